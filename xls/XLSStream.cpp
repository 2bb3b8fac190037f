#include "xls/XLSStream.h"

#include "workbook/Types.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tallyra {

namespace {

constexpr int64_t kMaxStreamSize = 0x7FFFFFFF; // positions are 32-bit
// Files up to this size are read whole; larger ones stay on disk and are read
// as their records are.
constexpr int64_t kWholeReadLimit = int64_t{4} << 20;

std::filesystem::path ToPath(const std::u16string& name) { return std::filesystem::path(Utf16ToUtf8(name)); }

// The whole of a plain file with one read, where a reader takes it in place.
std::unique_ptr<TStream> WholeFile(const TReadFile& file) {
  if (file.Size() > kMaxStreamSize) throw Exception("The file \"" + file.Path().string() + "\" is too large");
  return std::make_unique<TBytesStream>(file.ReadAll(), file.Size());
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
  if (FSourceStream) {
    OpenCompoundRead(nullptr);
    return FFileVersion;
  }
  auto file = std::make_unique<TReadFile>(ToPath(Filename));
  if (file->Size() >= 8 && file->Size() <= kWholeReadLimit) {
    // A small file (every results workbook is one) is read with one call and
    // parsed in memory: reading it sector by sector costs a call each.
    const auto size = static_cast<size_t>(file->Size());
    std::unique_ptr<uint8_t[]> bytes = file->ReadAll();
    if (TCompoundFile::IsCompoundDocument(std::span<const uint8_t>(bytes.get(), 8))) {
      CloseStorage();
      OpenCompoundStorage(TCompoundFile::Open(std::move(bytes), size));
    } else {
      OpenFlatBiffRead(std::make_unique<TBytesStream>(std::move(bytes), file->Size()));
    }
    return FFileVersion;
  }
  uint8_t head[8];
  if (file->Size() >= 8 && file->ReadAt(0, head, sizeof head) && TCompoundFile::IsCompoundDocument(head))
    OpenCompoundRead(std::move(file));
  else
    OpenFlatBiffRead(WholeFile(*file));
  return FFileVersion;
}

void TXLSStream::OpenPlain(TMode Mode, std::unique_ptr<TStream> Stream) {
  FOwnedStream = std::move(Stream);
  FStream = FOwnedStream.get();
  FMode = Mode;
  FStreamSize = 0;
  FFileVersion = TExcelVersion::xvExcel97;
  if (Mode != TMode::Read) return;
  // Records are read from a view of the stream: all of it when its bytes lie
  // in memory, else a window of it read at a time.
  FReadPos = FStream->Position();
  FReadSize = FStream->Size();
  const std::span<const uint8_t> inPlace = FStream->InPlaceBytes();
  FInPlace = static_cast<int64_t>(inPlace.size()) == FReadSize;
  FView = FInPlace ? inPlace.data() : nullptr;
  FViewBegin = 0;
  FViewEnd = FInPlace ? FReadSize : 0;
}

void TXLSStream::OpenFlatBiffRead(std::unique_ptr<TStream> Bytes) {
  CloseStorage();
  OpenPlain(TMode::Read, std::move(Bytes));
  FStreamSize = static_cast<int32_t>(FStream->Size());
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

void TXLSStream::OpenCompoundRead(std::unique_ptr<TReadFile> File) {
  CloseStorage();
  if (File) {
    // The file stays open under the document and its sectors are read as the
    // records are: a large workbook is never in memory whole.
    FOleStorage = TCompoundFile::OpenFile(std::move(File));
  } else {
    const int64_t start = FSourceStream->Position();
    const std::span<const uint8_t> inPlace = FSourceStream->InPlaceBytes();
    if (!inPlace.empty() && static_cast<int64_t>(inPlace.size()) == FSourceStream->Size()) {
      // The caller's bytes are read where they lie, for as long as the read
      // lasts; nothing of them is kept afterwards.
      FOleStorage = TCompoundFile::OpenView(
          inPlace.subspan(static_cast<size_t>(std::min(start, FSourceStream->Size()))));
    } else {
      const int64_t size = std::max<int64_t>(FSourceStream->Size() - start, 0);
      if (size > kMaxStreamSize) throw Exception("The workbook is too large");
      auto bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
      FSourceStream->ReadBuffer(bytes.get(), size);
      FOleStorage = TCompoundFile::Open(std::move(bytes), static_cast<size_t>(size));
    }
    FSourceStream->SetPosition(0);
  }
  OpenCompoundStorage(std::move(FOleStorage));
}

void TXLSStream::OpenCompoundStorage(std::unique_ptr<TCompoundFile> Storage) {
  FOleStorage = std::move(Storage);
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
  // The workbook stream takes its sectors first: a damaged side stream that
  // runs into them is then the one that cannot be read. Opening it checks its
  // stated size against the file, which names the defect better than the
  // size limit below does.
  std::unique_ptr<TStream> data = workbook->OpenStream();
  if (workbook->Size() > static_cast<uint64_t>(kMaxStreamSize)) throw Exception("The workbook is too large");

  if (FExtraObjects) {
    // Everything but the workbook stream travels into the next written file,
    // as bytes of its own: the file or the caller's memory is gone by then. A
    // stream that cannot be read does not stop the load; it is left out of a
    // later write, which says so.
    FExtraObjects->Clear();
    auto saved = std::make_unique<TCompoundFile>();
    static constexpr std::u16string_view kWorkbookStreams[] = {u"Workbook", u"Book"};
    FOleStorage->Root().CopyTo(saved->Root(), kWorkbookStreams);
    FExtraObjects->FSavedStorage = std::move(saved);
  }

  // The records tell the version, not the stream's name: ChemStation writes
  // BIFF8 records (BOF version 0x0600) into a "Book" stream.
  uint8_t bof[6] = {};
  if (version == TExcelVersion::xvExcel50 && data->Read(bof, 6) == 6 && bof[0] == 0x09 && bof[1] == 0x08 &&
      bof[4] == 0x00 && bof[5] == 0x06)
    version = TExcelVersion::xvExcel97;
  data->SetPosition(0);
  const auto size = static_cast<int32_t>(data->Size());
  FOleStreamName = workbook->Name();
  OpenPlain(TMode::Read, std::move(data));
  // The first header is consumed here; the reader seeks back to 0 itself.
  TBIFFHeader header;
  ReadHeader(header);
  FStreamSize = size;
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
  OpenPlain(TMode::Read, WholeFile(TReadFile(ToPath(Filename))));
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
  // a failure there still leaves the stream closed. The document goes after
  // the stream read from it.
  const TMode mode = FMode;
  FLostStreams.clear();
  std::unique_ptr<TCompoundFile> doc = std::move(FOleStorage);
  std::unique_ptr<TStream> owned = std::move(FOwnedStream);
  const std::u16string fileName = std::move(FRawFileName);
  const std::u16string streamName = std::move(FOleStreamName);
  FOleStorage.reset();
  FRawFileName.clear();
  FOleStreamName.clear();
  FStream = nullptr;
  FMode = TMode::Closed;
  FView = nullptr;
  FViewBegin = FViewEnd = FReadPos = FReadSize = 0;
  FInPlace = false;
  FReadCONTINUEActive = false;
  FReadCONTINUEPos = FPieceLength = FLastHeaderLength = 0;
  FLastBodyStart = -1;
  if (mode != TMode::Write || !owned) return;

  auto& written = static_cast<TMemoryStream&>(*owned);
  if (doc) {
    doc->Root().CreateStream(streamName).SetData(written.TakeData());
    // A stream kept from the file read that could not be read then cannot be
    // written now; the workbook is written without it.
    FLostStreams = doc->Root().RemoveUnreadable();
    if (FTargetStream)
      doc->SaveTo([this](std::span<const uint8_t> piece) {
        FTargetStream->WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
      });
    else
      doc->SaveToFile(ToPath(fileName));
  } else if (!fileName.empty()) {
    WriteFileAtomically(ToPath(fileName), written.Data());
  }
}

void TXLSStream::AdoptWorkbookStream(TBytes AData) {
  if (FMode != TMode::Write || !FStream || FStream->Size() != 0)
    throw Exception("The workbook stream can be taken over only right after it is opened for writing");
  if (AData.size() > static_cast<size_t>(kMaxStreamSize)) throw Exception("The workbook is too large");
  const auto size = static_cast<int32_t>(AData.size());
  if (FOwnedStream && FStream == FOwnedStream.get())
    static_cast<TMemoryStream&>(*FOwnedStream).Adopt(std::move(AData));
  else
    RawWrite(AData.data(), size); // a caller's stream as plain output
  FWrittenBytes += size;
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

bool TXLSStream::FillView() {
  if (FInPlace || FReadPos >= FReadSize) return false;
  if (!FWindow) FWindow = std::make_unique_for_overwrite<uint8_t[]>(kReadWindow);
  FView = nullptr;
  FViewBegin = FViewEnd = 0; // nothing held should the read fail
  FStream->SetPosition(FReadPos);
  const int64_t got = FStream->Read(FWindow.get(), kReadWindow);
  if (got <= 0) return false;
  FView = FWindow.get();
  FViewBegin = FReadPos;
  FViewEnd = FReadPos + got;
  return true;
}

int32_t TXLSStream::RawRead(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FMode != TMode::Read) return static_cast<int32_t>(Open("read").Read(Buffer, Count));
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    if (FReadPos < FViewBegin || FReadPos >= FViewEnd) {
      if (!FillView()) break;
    }
    const auto n = static_cast<int32_t>(std::min<int64_t>(FViewEnd - FReadPos, Count - done));
    std::memcpy(out + done, FView + (FReadPos - FViewBegin), static_cast<size_t>(n));
    done += n;
    FReadPos += n;
  }
  return done;
}

int32_t TXLSStream::ReadAvailable(void* Buffer, int32_t Count, bool continued) {
  Open("read");
  if (Count <= 0) return 0;
  if (!continued) return RawRead(Buffer, Count);
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    if (FReadCONTINUEPos >= FPieceLength) {
      // The piece is used up and more is wanted: the body goes on in the
      // next record, whose own header says how long that piece is.
      uint8_t raw[4];
      if (RawRead(raw, 4) < 4) break;
      const uint16_t id = Word(raw);
      if (!IsContinuation(id)) throw Exception("CONTINUE record is missing");
      FPieceLength = Word(raw + 2);
      FReadCONTINUEPos = 0;
      if (id == 0x0866) {
        uint8_t prefix[kFrtPrefix];
        if (FPieceLength < kFrtPrefix || RawRead(prefix, kFrtPrefix) < kFrtPrefix)
          throw Exception("Bad record in file: a continuation record is shorter than its prefix");
        FReadCONTINUEPos = kFrtPrefix;
      }
      continue;
    }
    const int32_t n = std::min(FPieceLength - FReadCONTINUEPos, Count - done);
    const auto got = RawRead(out + done, n);
    done += got;
    FReadCONTINUEPos += got;
    if (got < n) break;
  }
  return done;
}

int32_t TXLSStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (!FReadCONTINUEActive && FMode == TMode::Read && FReadPos >= FViewBegin &&
      FViewEnd - FReadPos >= Count) {
    // A record body inside the view, as nearly all are.
    std::memcpy(Buffer, FView + (FReadPos - FViewBegin), static_cast<size_t>(Count));
    FReadPos += Count;
    return Count;
  }
  const int32_t got = ReadAvailable(Buffer, Count, FReadCONTINUEActive);
  if (got < Count)
    throw Exception("Unexpected end of the workbook stream: " + std::to_string(Count) + " bytes wanted, " +
                    std::to_string(got) + " left");
  return got;
}

int32_t TXLSStream::ReadHeader(TBIFFHeader& Header) {
  uint8_t raw[4];
  const uint8_t* p = raw;
  int32_t n = 4;
  if (FMode == TMode::Read && FReadPos >= FViewBegin && FViewEnd - FReadPos >= 4) {
    // Most headers lie inside the view: read where they are.
    p = FView + (FReadPos - FViewBegin);
    FReadPos += 4;
  } else {
    Open("read");
    n = RawRead(raw, 4);
  }
  if (n == 4) {
    Header.RecID = Word(p);
    Header.Length = Word(p + 2);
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
  Open("read");
  if (RawRead(raw, 4) < 4) return 0;
  Seek(-4, 1);
  return Word(raw);
}

int32_t TXLSStream::ReadWideString(int32_t Length, std::u16string& Str) {
  if (Length < 0) throw Exception("Bad record in file: negative string length");
  uint8_t flag = 0;
  Read(&flag, 1);
  const int64_t bytes = flag == 1 ? int64_t{Length} * 2 : Length;
  // Checked before anything is allocated: a hostile length cannot be larger
  // than what is left of the stream.
  if (bytes > int64_t{Size64()} - Pos())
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
  const TReadFile file(ToPath(Filename));
  const std::unique_ptr<uint8_t[]> bytes = file.ReadAll();
  const std::span<const uint8_t> text(bytes.get(), static_cast<size_t>(file.Size()));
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
  TStream& s = Open("seek");
  if (FMode != TMode::Read) return static_cast<int32_t>(s.Seek(Offset, origin));
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? FReadPos
                                                          : FReadSize;
  if (base + Offset < 0) throw Exception("Stream seek out of range");
  FReadPos = base + Offset;
  return static_cast<int32_t>(FReadPos);
}

int32_t TXLSStream::Pos() { return FMode == TMode::Read ? static_cast<int32_t>(FReadPos) : Seek(0, 1); }

int64_t TXLSStream::Size64() const { return FMode == TMode::Read ? FReadSize : Open("size").Size(); }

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
