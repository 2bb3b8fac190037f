#include "xls/XLSStream.h"

#include "workbook/Types.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>

namespace tallyra {

namespace {

constexpr int64_t kMaxStreamSize = 0x7FFFFFFF; // positions are 32-bit

std::filesystem::path ToPath(const std::u16string& name) { return std::filesystem::path(Utf16ToUtf8(name)); }

std::string Quoted(const std::u16string& name) { return "\"" + Utf16ToUtf8(name) + "\""; }

TBytes ReadWholeFile(const std::u16string& name) {
  std::ifstream in(ToPath(name), std::ios::binary | std::ios::ate);
  if (!in) throw Exception("Cannot open file " + Quoted(name));
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxStreamSize) throw Exception("The file " + Quoted(name) + " is too large");
  TBytes bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw Exception("Cannot read file " + Quoted(name));
  return bytes;
}

// The rest of a stream from its current position.
TBytes ReadRest(TStream& s) {
  const int64_t size = s.Size() - s.Position();
  if (size > kMaxStreamSize) throw Exception("The workbook is too large");
  TBytes bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
  s.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IsContinuation(uint16_t id) {
  return id == BIFFID_CONTINUE || id == BIFFID_MSODRAWINGGROUP || id == 0x1066 || id == 0x0866;
}

// ContinueFrt12 ([MS-XLS] 2.4.61, id 0x0866) carries a 14-byte prefix ahead of
// the continued data.
constexpr int32_t kFrtPrefix = 14;

} // namespace

TXLSStream::TXLSStream(TXLSVBA* VBA) : FVBA(VBA) {}

TXLSStream::~TXLSStream() {
  try {
    CloseStorage();
  } catch (const std::exception&) {
    // A destructor cannot report; callers that need to know close explicitly.
  }
}

// ---------------------------------------------------------------------------
// Opening and closing

TExcelVersion TXLSStream::OpenStorageRead(const std::u16string& Filename) {
  if (!FSourceStream && !TCompoundFile::IsCompoundFile(ToPath(Filename)))
    OpenFlatBiffRead(Filename);
  else
    OpenCompoundRead(Filename);
  return FFileVersion;
}

std::unique_ptr<TStream> TXLSStream::FileInMemory(const std::u16string& Filename) {
  FReadBytes = ReadWholeFile(Filename);
  return std::make_unique<TPointerMemoryStream>(FReadBytes.data(), static_cast<int64_t>(FReadBytes.size()));
}

void TXLSStream::OpenPlain(TMode Mode, std::unique_ptr<TStream> Stream) {
  FOwnedStream = std::move(Stream);
  FStream = FOwnedStream.get();
  FMode = Mode;
  FStreamSize = 0;
  FFileVersion = TExcelVersion::xvExcel97;
}

void TXLSStream::OpenFlatBiffRead(const std::u16string& Filename) {
  CloseStorage();
  OpenPlain(TMode::Read, FileInMemory(Filename));
  FStreamSize = static_cast<int32_t>(FReadBytes.size());
  TBIFFHeader header;
  TExcelVersion version = TExcelVersion::xvNone;
  // A BIFF2-4 BOF: 0x0009, 0x0209 or 0x0409.
  if (ReadHeader(header) == 4 && (header.RecID & 0xFF) == 0x09) {
    if (header.RecID < 0x0100)
      version = TExcelVersion::xvExcel21;
    else if (header.RecID >> 8 == 0x02)
      version = TExcelVersion::xvExcel30;
    else if (header.RecID >> 8 == 0x04)
      version = TExcelVersion::xvExcel40;
  }
  Seek(0, 0);
  FFileVersion = version;
}

void TXLSStream::OpenCompoundRead(const std::u16string& Filename) {
  CloseStorage();
  TBytes bytes;
  if (FSourceStream) {
    bytes = ReadRest(*FSourceStream);
    FSourceStream->SetPosition(0);
  } else {
    bytes = ReadWholeFile(Filename);
  }
  FOleStorage = TCompoundFile::Open(std::move(bytes));

  if (FExtraObjects) {
    // Everything but the workbook stream travels into the next written file.
    FExtraObjects->Clear();
    auto saved = std::make_unique<TCompoundFile>();
    FOleStorage->Root().CopyTo(saved->Root());
    saved->Root().DestroyElement(u"Workbook");
    saved->Root().DestroyElement(u"Book");
    FExtraObjects->FSavedStorage = std::move(saved);
  }

  TExcelVersion version = TExcelVersion::xvExcel97;
  const TCompoundEntry* workbook = FOleStorage->Root().Find(u"Workbook");
  if (!workbook || !workbook->IsStream()) {
    // Excel 5.0 names it "Book"; so does ChemStation, with BIFF8 records in it.
    workbook = FOleStorage->Root().Find(u"Book");
    version = TExcelVersion::xvExcel50;
  }
  if (!workbook || !workbook->IsStream()) {
    FOleStorage.reset();
    throw Exception("The file is not an Excel workbook");
  }
  const TBytes& data = workbook->Data();
  if (static_cast<int64_t>(data.size()) > kMaxStreamSize) throw Exception("The workbook is too large");
  // The records tell the version, not the stream's name: ChemStation writes
  // BIFF8 records (BOF version 0x0600) into a "Book" stream.
  if (version == TExcelVersion::xvExcel50 && data.size() >= 6 && data[0] == 0x09 && data[1] == 0x08 &&
      data[4] == 0x00 && data[5] == 0x06)
    version = TExcelVersion::xvExcel97;
  FOleStreamName = workbook->Name();
  OpenPlain(TMode::Read,
            std::make_unique<TPointerMemoryStream>(data.data(), static_cast<int64_t>(data.size())));
  // The first header is consumed here; the reader seeks back to 0 itself.
  TBIFFHeader header;
  ReadHeader(header);
  FStreamSize = static_cast<int32_t>(data.size());
  if (FVBA) FVBA->ReadFromStorage(FOleStorage->Root());
  FFileVersion = version;
}

void TXLSStream::OpenStorageWrite(const std::u16string& Filename, TExcelVersion Version) {
  CloseStorage();
  FFileVersion = Version;
  if (Version < TExcelVersion::xvExcel50) {
    if (FTargetStream) {
      FStream = FTargetStream;
    } else {
      if (Filename.empty()) throw Exception("Filename is missing");
      FRawFileName = Filename;
      FOwnedStream = std::make_unique<TMemoryStream>();
      FStream = FOwnedStream.get();
    }
    FMode = TMode::Write;
    return;
  }
  if (!FTargetStream && Filename.empty()) throw Exception("Filename is missing");
  FOleStorage = std::make_unique<TCompoundFile>();
  if (FExtraObjects && FExtraObjects->SavedStorage())
    FExtraObjects->SavedStorage()->Root().CopyTo(FOleStorage->Root());
  FOleStreamName = Version == TExcelVersion::xvExcel50 ? u"Book" : u"Workbook";
  if (!FTargetStream) FRawFileName = Filename;
  FOwnedStream = std::make_unique<TMemoryStream>();
  FStream = FOwnedStream.get();
  FMode = TMode::Write;
}

void TXLSStream::OpenRawFileStreamRead(const std::u16string& Filename) {
  CloseStorage();
  OpenPlain(TMode::Read, FileInMemory(Filename));
}

void TXLSStream::OpenRawFileStreamWrite(const std::u16string& Filename) {
  CloseStorage();
  if (Filename.empty()) throw Exception("Filename is missing");
  FRawFileName = Filename;
  OpenPlain(TMode::Write, std::make_unique<TMemoryStream>());
}

void TXLSStream::OpenRawMemStreamRead() {
  CloseStorage();
  OpenPlain(TMode::Read, std::make_unique<TMemoryStream>());
}

void TXLSStream::OpenRawMemStreamWrite() {
  CloseStorage();
  OpenPlain(TMode::Write, std::make_unique<TMemoryStream>());
}

void TXLSStream::CloseStorage() {
  // Everything is released first; what was written is then handed over, so
  // a failure there still leaves the stream closed.
  const TMode mode = FMode;
  std::unique_ptr<TCompoundFile> doc = std::move(FOleStorage);
  std::unique_ptr<TStream> owned = std::move(FOwnedStream);
  const std::u16string fileName = std::move(FRawFileName);
  const std::u16string streamName = std::move(FOleStreamName);
  TBytes readBytes = std::move(FReadBytes);
  FOleStorage.reset();
  FRawFileName.clear();
  FOleStreamName.clear();
  FStream = nullptr;
  FMode = TMode::Closed;
  FReadCONTINUEActive = false;
  FReadCONTINUEPos = FPieceLength = FLastHeaderLength = 0;
  FLastBodyStart = -1;
  if (mode != TMode::Write || !owned) return;

  const TBytes& written = static_cast<TMemoryStream&>(*owned).Data();
  if (doc) {
    doc->Root().CreateStream(streamName).SetData(written);
    if (FTargetStream) {
      const TBytes bytes = doc->SaveToBytes();
      FTargetStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
      doc->SaveToFile(ToPath(fileName));
    }
  } else if (!fileName.empty()) {
    WriteFileAtomically(ToPath(fileName), written);
  }
}

void TXLSStream::WriteVBA() {
  if (FVBA && FVBA->HasData() && FOleStorage)
    FVBA->WriteToStorage(FOleStorage->Root().CreateStorage(u"_VBA_PROJECT_CUR"));
}

TStream& TXLSStream::Open(const char* operation) const {
  if (!FStream) throw Exception(std::string("Cannot ") + operation + ": the workbook stream is not open");
  return *FStream;
}

// ---------------------------------------------------------------------------
// Reading

int32_t TXLSStream::ReadAvailable(void* Buffer, int32_t Count, bool continued) {
  TStream& s = Open("read");
  if (Count <= 0) return 0;
  if (!continued) return static_cast<int32_t>(s.Read(Buffer, Count));
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    if (FReadCONTINUEPos >= FPieceLength) {
      // The piece is used up and more is wanted: the body goes on in the
      // next record, whose own header says how long that piece is.
      uint8_t raw[4];
      if (s.Read(raw, 4) < 4) break;
      const uint16_t id = Word(raw);
      if (!IsContinuation(id)) throw Exception("CONTINUE record is missing");
      FPieceLength = Word(raw + 2);
      FReadCONTINUEPos = 0;
      if (id == 0x0866) {
        uint8_t prefix[kFrtPrefix];
        if (FPieceLength < kFrtPrefix || s.Read(prefix, kFrtPrefix) < kFrtPrefix)
          throw Exception("Bad record in file: a continuation record is shorter than its prefix");
        FReadCONTINUEPos = kFrtPrefix;
      }
      continue;
    }
    const int32_t n = std::min(FPieceLength - FReadCONTINUEPos, Count - done);
    const auto got = static_cast<int32_t>(s.Read(out + done, n));
    done += got;
    FReadCONTINUEPos += got;
    if (got < n) break;
  }
  return done;
}

int32_t TXLSStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const int32_t got = ReadAvailable(Buffer, Count, FReadCONTINUEActive);
  if (got < Count)
    throw Exception("Unexpected end of the workbook stream: " + std::to_string(Count) + " bytes wanted, " +
                    std::to_string(got) + " left");
  return got;
}

int32_t TXLSStream::ReadHeader(TBIFFHeader& Header) {
  uint8_t raw[4];
  const auto n = static_cast<int32_t>(Open("read").Read(raw, 4));
  if (n == 4) {
    Header.RecID = Word(raw);
    Header.Length = Word(raw + 2);
    FLastHeaderLength = Header.Length;
    FLastBodyStart = Pos();
    // A header read while continued reading is on starts a new piece.
    FPieceLength = Header.Length;
    FReadCONTINUEPos = 0;
  }
  return n;
}

int32_t TXLSStream::ReadOtherHeader(TBIFFHeader& Header) {
  uint8_t raw[4];
  const int32_t n = ReadAvailable(raw, 4, FReadCONTINUEActive);
  if (n == 4) {
    Header.RecID = Word(raw);
    Header.Length = Word(raw + 2);
    if (!FReadCONTINUEActive) {
      FLastHeaderLength = Header.Length;
      FLastBodyStart = Pos();
    }
  }
  return n;
}

uint16_t TXLSStream::PeekHeader() {
  uint8_t raw[4];
  if (Open("read").Read(raw, 4) < 4) return 0;
  Seek(-4, 1);
  return Word(raw);
}

uint16_t TXLSStream::PeekMSOHeader() {
  const int32_t pos = Pos();
  const int32_t piecePos = FReadCONTINUEPos, pieceLength = FPieceLength;
  uint8_t first[2], second[2];
  ReadAvailable(first, 2, FReadCONTINUEActive);
  if (ReadAvailable(second, 2, FReadCONTINUEActive) < 2) return 0;
  // Back to where we were, also when the peek crossed into a CONTINUE record.
  Seek(pos, 0);
  FReadCONTINUEPos = piecePos;
  FPieceLength = pieceLength;
  return Word(second);
}

int32_t TXLSStream::ReadWideString(int32_t Length, std::u16string& Str) {
  if (Length < 0) throw Exception("Bad record in file: negative string length");
  uint8_t flag = 0;
  Read(&flag, 1);
  const int64_t bytes = flag == 1 ? int64_t{Length} * 2 : Length;
  // Checked before anything is allocated: a hostile length cannot be larger
  // than what is left of the stream.
  TStream& s = Open("read");
  if (bytes > s.Size() - s.Position())
    throw Exception("Unexpected end of the workbook stream: a string of " + std::to_string(bytes) +
                    " bytes does not fit");
  TBytes raw(static_cast<size_t>(bytes));
  Read(raw.data(), static_cast<int32_t>(bytes));
  Str.clear();
  Str.reserve(static_cast<size_t>(Length));
  if (flag == 1)
    for (size_t i = 0; i < raw.size(); i += 2)
      Str.push_back(static_cast<char16_t>(Word(&raw[i])));
  else
    for (uint8_t c : raw)
      Str.push_back(c);
  return static_cast<int32_t>(1 + bytes);
}

bool TXLSStream::ReadRecord(TBIFFHeader& Header, TBytes& Body) {
  if (ReadHeader(Header) < 4) return false;
  Body.resize(Header.Length);
  const int32_t got = ReadAvailable(Body.data(), Header.Length, false);
  if (got < Header.Length)
    throw Exception("Unexpected end of the workbook stream: record " + std::to_string(Header.RecID) +
                    " needs " + std::to_string(Header.Length) + " bytes, " + std::to_string(got) + " left");
  return true;
}

void TXLSStream::BeginCONTINUERead() {
  if (FReadCONTINUEActive) throw Exception("CONTINUE read active");
  FReadCONTINUEActive = true;
  // The current piece is the body of the last record header read; part of it
  // may have been taken already.
  FPieceLength = FLastHeaderLength;
  const int32_t taken = FLastBodyStart >= 0 && FStream ? Pos() - FLastBodyStart : 0;
  FReadCONTINUEPos = std::clamp(taken, 0, FPieceLength);
}

void TXLSStream::ResetCONTINUERead() {
  FReadCONTINUEPos = 0;
  FPieceLength = FLastHeaderLength;
}

void TXLSStream::EndCONTINUERead() {
  FReadCONTINUEActive = false;
  FReadCONTINUEPos = 0;
}

// ---------------------------------------------------------------------------
// Writing

void TXLSStream::RawWrite(const void* Buffer, int32_t Count) {
  if (Count > 0) Open("write").WriteBuffer(Buffer, Count);
}

void TXLSStream::PatchLength(int32_t headerPos, uint16_t Length) {
  Seek(headerPos + 2, 0);
  WWord(Length);
  Seek(0, 2);
}

int32_t TXLSStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FMaxBytesWrite < 1) {
    RawWrite(Buffer, Count);
    FWrittenBytes += Count;
    return Count;
  }
  // Splitting: whatever does not fit in the current record goes on in a
  // CONTINUE record, each piece at most FMaxBytesWrite bytes long.
  const auto* p = static_cast<const uint8_t*>(Buffer);
  int32_t left = Count;
  while (FWrittenBytes + left > FMaxBytesWrite) {
    const int32_t n = std::max(FMaxBytesWrite - FWrittenBytes, 0);
    PatchLength(FWriteCONTINUEPos, static_cast<uint16_t>(FMaxBytesWrite));
    RawWrite(p, n);
    p += n;
    left -= n;
    FWriteCONTINUEPos = Pos();
    WriteHeader(BIFFID_CONTINUE, 0);
    FWrittenBytes = 0;
  }
  RawWrite(p, left);
  FWrittenBytes += left;
  return 0;
}

void TXLSStream::WriteHeader(uint16_t RecId, uint16_t Length) {
  WWord(RecId);
  WWord(Length);
}

void TXLSStream::WriteBufHeader(const void* Buffer, uint16_t RecId, uint16_t Length) {
  WriteHeader(RecId, Length);
  RawWrite(Buffer, Length);
}

void TXLSStream::WriteWord(uint16_t RecId, uint16_t Value) {
  WriteHeader(RecId, 2);
  WWord(Value);
}

void TXLSStream::WLWord(uint32_t Value) {
  const uint8_t b[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
  RawWrite(b, 4);
}

void TXLSStream::WWord(uint16_t Value) {
  const uint8_t b[2] = {uint8_t(Value), uint8_t(Value >> 8)};
  RawWrite(b, 2);
}

void TXLSStream::WByte(uint8_t Value) { RawWrite(&Value, 1); }

// An empty value is a raw word 0 in both forms (for the one-byte form that is
// a zero count and a zero flag byte).
void TXLSStream::WriteUnicodeStr(std::string_view Value, bool WordCount) {
  if (Value.empty()) {
    WWord(0);
    return;
  }
  const size_t chars = Value[0] == 1 ? (Value.size() - 1) / 2 : Value.size() - 1;
  if (WordCount)
    WWord(static_cast<uint16_t>(chars));
  else
    WByte(static_cast<uint8_t>(chars));
  Write(Value.data(), static_cast<int32_t>(Value.size()));
}

void TXLSStream::WriteWideString(std::u16string_view Value, bool WriteLen) {
  if (WriteLen) WWord(static_cast<uint16_t>(Value.size()));
  if (Value.empty()) return;
  WByte(1);
  TBytes bytes;
  bytes.reserve(Value.size() * 2);
  for (char16_t c : Value) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TXLSStream::WriteCONTINUE(uint16_t RecId, const void* Buffer, int32_t Count) {
  if (Count < 0) return;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  WWord(RecId);
  int32_t piece = std::min(Count, MAXRECSZ_97);
  WWord(static_cast<uint16_t>(piece));
  RawWrite(p, piece);
  for (int32_t done = piece; done < Count; done += piece) {
    piece = std::min(Count - done, MAXRECSZ_97);
    WriteHeader(BIFFID_CONTINUE, static_cast<uint16_t>(piece));
    RawWrite(p + done, piece);
  }
}

void TXLSStream::WriteCellArea(const TRec32CellArea& Area) {
  if (FFileVersion > TExcelVersion::xvExcel97) throw Exception("Unhandled Excel version");
  WWord(static_cast<uint16_t>(Area.Row1));
  WWord(static_cast<uint16_t>(Area.Row2));
  WWord(static_cast<uint16_t>(Area.Col1));
  WWord(static_cast<uint16_t>(Area.Col2));
}

void TXLSStream::WriteCellAreaI(const TRecCellAreaI& Area) {
  WriteCellArea({static_cast<uint32_t>(Area.Row1), static_cast<uint32_t>(Area.Row2),
                 static_cast<uint32_t>(Area.Col1), static_cast<uint32_t>(Area.Col2)});
}

void TXLSStream::WriteMSOHeader(uint8_t Version, uint16_t Instance, uint16_t FBT, uint32_t Length) {
  const auto verInst = static_cast<uint16_t>(Instance * 16 + Version);
  const uint8_t b[8] = {uint8_t(verInst),      uint8_t(verInst >> 8), uint8_t(FBT),
                        uint8_t(FBT >> 8),     uint8_t(Length),       uint8_t(Length >> 8),
                        uint8_t(Length >> 16), uint8_t(Length >> 24)};
  Write(b, 8);
}

void TXLSStream::WriteFile(uint16_t RecId, uint16_t Length, const std::u16string& Filename) {
  const TBytes text = ReadWholeFile(Filename);
  WriteHeader(RecId, Length);
  const auto digit = [](uint8_t c) -> uint8_t {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  size_t at = 0;
  for (uint16_t i = 0; i < Length; ++i) {
    // Two hexadecimal digits and a separator per byte. A file that runs out
    // early is padded with zero bytes, so the body always has the length its
    // header states.
    uint8_t b = 0;
    if (at + 3 <= text.size()) {
      b = static_cast<uint8_t>(digit(text[at]) << 4 | digit(text[at + 1]));
      at += 3;
    }
    WByte(b);
  }
}

void TXLSStream::BeginCONTINUEWrite(int32_t MaxRecSize) {
  if (MaxRecSize < 1 || MaxRecSize > 0xFFFF)
    throw Exception("Invalid record size " + std::to_string(MaxRecSize));
  FMaxBytesWrite = MaxRecSize;
  FWrittenBytes = 0;
  FWriteCONTINUEPos = Pos();
}

void TXLSStream::EndCONTINUEWrite() {
  if (FWrittenBytes > 0) PatchLength(FWriteCONTINUEPos, static_cast<uint16_t>(FWrittenBytes));
  FMaxBytesWrite = -1;
}

int32_t TXLSStream::Seek(int32_t Offset, uint16_t Origin) {
  if (Origin > 2) throw Exception("Invalid seek origin " + std::to_string(Origin));
  const auto origin = Origin == 0   ? TSeekOrigin::soBeginning
                      : Origin == 1 ? TSeekOrigin::soCurrent
                                    : TSeekOrigin::soEnd;
  return static_cast<int32_t>(Open("seek").Seek(Offset, origin));
}

int32_t TXLSStream::Pos() { return Seek(0, 1); }

// ---------------------------------------------------------------------------

void TXLSRecordBuilder::WWord(uint16_t Value) {
  FBody.push_back(static_cast<uint8_t>(Value));
  FBody.push_back(static_cast<uint8_t>(Value >> 8));
}

void TXLSRecordBuilder::WLWord(uint32_t Value) {
  for (int i = 0; i < 4; ++i)
    FBody.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

void TXLSRecordBuilder::WDouble(double Value) {
  const auto bits = std::bit_cast<uint64_t>(Value);
  for (int i = 0; i < 8; ++i)
    FBody.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void TXLSRecordBuilder::PutWord(size_t At, uint16_t Value) {
  if (At + 2 > FBody.size())
    throw Exception("Record builder: word at " + std::to_string(At) + " is past the body");
  FBody[At] = static_cast<uint8_t>(Value);
  FBody[At + 1] = static_cast<uint8_t>(Value >> 8);
}

void TXLSRecordBuilder::WriteTo(TXLSStream& Stream, uint16_t RecId) const {
  if (FBody.size() > static_cast<size_t>(kMaxStreamSize)) throw Exception("Record body too large");
  Stream.WriteCONTINUE(RecId, FBody.data(), static_cast<int32_t>(FBody.size()));
}

} // namespace tallyra
