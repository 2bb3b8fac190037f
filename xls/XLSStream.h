#pragma once
// The byte channel between the BIFF reader and writer and a workbook file:
// the "Workbook" (Excel 97) or "Book" (Excel 5.0) stream of a compound
// document, or a flat BIFF2-4 file, with the BIFF record framing above it
// ([MS-XLS] 2.1.4 records, 2.4.58 CONTINUE).
//
// Reading takes the whole workbook stream into memory; writing builds it in
// memory and hands it to the compound document (or the file) when the stream
// is closed, so a file is written whole or not at all.

#include "workbook/Exception.h"
#include "workbook/Stream.h"
#include "workbook/XLSTypes.h"
#include "xls/CompoundFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// The on-disk record header, read and written byte for byte.
struct TBIFFHeader {
  uint16_t RecID = 0;
  uint16_t Length = 0;
};

struct TRec32CellArea {
  uint32_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

struct TRecCellAreaI {
  int32_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

constexpr uint16_t BIFFID_CONTINUE = 0x003C;
constexpr uint16_t BIFFID_MSODRAWINGGROUP = 0x00EB;
// The largest record body of BIFF8.
constexpr int32_t MAXRECSZ_97 = 8224;

// The macro-project holder. What it keeps is its own business; the stream
// only asks it to read its project from an opened document and to write it
// into the "_VBA_PROJECT_CUR" storage of a written one.
class TXLSVBA {
public:
  virtual ~TXLSVBA() = default;
  virtual bool HasData() const = 0;
  virtual void ReadFromStorage(const TCompoundEntry& root) = 0;
  virtual void WriteToStorage(TCompoundEntry& storage) = 0;
};

// The elements of the last read document other than its workbook stream,
// kept to be copied into every document written afterwards.
class TExtraObjects {
public:
  void Clear() { FSavedStorage.reset(); }
  TCompoundFile* SavedStorage() const { return FSavedStorage.get(); }

private:
  friend class TXLSStream;
  std::unique_ptr<TCompoundFile> FSavedStorage;
};

class TXLSStream;

// Base of the drawing-file objects that read and write themselves.
class TXLSStreamObj {
public:
  virtual ~TXLSStreamObj() = default;
  virtual void Read(TXLSStream& Stream) = 0;
  virtual void Write(TXLSStream& Stream) = 0;
};

class TXLSStream {
public:
  explicit TXLSStream(TXLSVBA* VBA = nullptr);
  ~TXLSStream();
  TXLSStream(const TXLSStream&) = delete;
  TXLSStream& operator=(const TXLSStream&) = delete;

  // When set, a written document is built in memory and copied into this
  // stream at close. Not owned.
  TStream* TargetStream() const { return FTargetStream; }
  void SetTargetStream(TStream* Value) { FTargetStream = Value; }
  // When set, the document is read from this stream instead of a named file
  // (from its current position; it is left at position 0). Not owned.
  TStream* SourceStream() const { return FSourceStream; }
  void SetSourceStream(TStream* Value) { FSourceStream = Value; }
  TExtraObjects* ExtraObjects() const { return FExtraObjects; }
  void SetExtraObjects(TExtraObjects* Value) { FExtraObjects = Value; }
  TExcelVersion FileVersion() const { return FFileVersion; }
  int32_t Size() const { return FStreamSize; }
  int32_t WrittenBytes() const { return FWrittenBytes; }
  void SetWrittenBytes(int32_t Value) { FWrittenBytes = Value; }
  bool ReadCONTINUEActive() const { return FReadCONTINUEActive; }
  bool SaveVBA() const { return FSaveVBA; }
  void SetSaveVBA(bool Value) { FSaveVBA = Value; }
  // Kept for callers that ask for the deny-write open; a file is read whole
  // into memory at once, so it makes no difference here.
  bool ISAPIRead() const { return FISAPIRead; }
  void SetISAPIRead(bool Value) { FISAPIRead = Value; }
  // Enciphered workbooks are not handled by this stream.
  bool IsEncrypted() const { return false; }

  // Opening and closing. Every open first closes what is open.
  TExcelVersion OpenStorageRead(const std::u16string& Filename);
  void OpenStorageWrite(const std::u16string& Filename, TExcelVersion Version);
  void OpenRawFileStreamRead(const std::u16string& Filename);
  void OpenRawFileStreamWrite(const std::u16string& Filename);
  void OpenRawMemStreamRead();
  void OpenRawMemStreamWrite();
  // Hands a written document or file to its target and releases everything;
  // raises Exception when that fails (everything is released all the same).
  void CloseStorage();
  void CloseStream() {}
  void WriteVBA();
  // Streams kept from the file read that could not be read, left out of the
  // document the last write closed (empty after any other close).
  const std::vector<TCompoundLostStream>& LostStreams() const { return FLostStreams; }
  // Makes AData the whole workbook stream written so far, taken over without
  // a copy (for a writer that built the stream in one buffer); only right
  // after OpenStorageWrite.
  void AdoptWorkbookStream(TBytes AData);

  // Reading. Read delivers exactly Count bytes or raises Exception: a record
  // body cut short by the end of the stream is an error.
  int32_t Read(void* Buffer, int32_t Count);
  // The next 4 bytes as a record header, with continued reading off for them;
  // returns the bytes read (less than 4 at the end of the stream, which is how
  // record loops end).
  int32_t ReadHeader(TBIFFHeader& Header);
  // As ReadHeader, but through continued reading when it is on.
  int32_t ReadOtherHeader(TBIFFHeader& Header);
  int32_t ReadUnencrypted(void* Buffer, int32_t Count) { return Read(Buffer, Count); }
  int32_t ReadUnencryptedSync(void* Buffer, int32_t Count) { return Read(Buffer, Count); }
  // The id of the next record header without consuming it; 0 (position left
  // where the short read left it) when fewer than 4 bytes remain.
  uint16_t PeekHeader();
  // A flag byte, then Length characters: 16-bit for flag 1, else 8-bit.
  // Returns the bytes consumed.
  int32_t ReadWideString(int32_t Length, std::u16string& Str);
  // Reads the next record whole: false at the end of the stream (fewer than
  // 4 header bytes left); a body shorter than its header says raises.
  bool ReadRecord(TBIFFHeader& Header, TBytes& Body);

  // Continued reading: a body running on into the CONTINUE records that
  // follow it. Each piece is as long as its own record header says.
  void BeginCONTINUERead();
  void ResetCONTINUERead();
  void EndCONTINUERead();
  // Bytes left in the current piece while continued reading is on.
  int32_t CONTINUEPieceRemaining() const { return FPieceLength - FReadCONTINUEPos; }

  // Writing. "Raw" writes go straight to the stream; Write counts into
  // WrittenBytes and splits into CONTINUE records while splitting is on.
  int32_t Write(const void* Buffer, int32_t Count);
  void WriteHeader(uint16_t RecId, uint16_t Length);
  void WriteBufHeader(const void* Buffer, uint16_t RecId, uint16_t Length);
  void WriteWord(uint16_t RecId, uint16_t Value);
  void WLWord(uint32_t Value);
  void WWord(uint16_t Value);
  void WByte(uint8_t Value);
  // Value: a flag byte (1: 16-bit characters follow, else 8-bit) and the
  // characters, as bytes.
  void WriteUnicodeStr16(std::string_view Value) { WriteUnicodeStr(Value, true); }
  void WriteUnicodeStr8(std::string_view Value) { WriteUnicodeStr(Value, false); }
  void WriteWideString(std::u16string_view Value, bool WriteLen);
  void WriteCONTINUE(uint16_t RecId, const void* Buffer, int32_t Count);
  void WriteCellArea(const TRec32CellArea& Area);
  void WriteCellAreaI(const TRecCellAreaI& Area);
  void WriteMSOHeader(uint8_t Version, uint16_t Instance, uint16_t FBT, uint32_t Length);
  void WriteFile(uint16_t RecId, uint16_t Length, const std::u16string& Filename);
  void BeginCONTINUEWrite(int32_t MaxRecSize);
  void EndCONTINUEWrite();

  // Origin 0 from the start, 1 from the current position, 2 from the end.
  int32_t Seek(int32_t Offset, uint16_t Origin);
  int32_t Pos();

private:
  enum class TMode { Closed, Read, Write };

  void OpenFlatBiffRead(std::unique_ptr<TStream> Bytes);
  void OpenPlain(TMode Mode, std::unique_ptr<TStream> Stream);
  // From the open file, or from SourceStream when File is none.
  void OpenCompoundRead(std::unique_ptr<TReadFile> File);
  // Finds the workbook stream of an open compound document and reads from it.
  void OpenCompoundStorage(std::unique_ptr<TCompoundFile> Storage);
  TStream& Open(const char* operation) const;
  // Reads up to Count bytes; short only at the end of the stream.
  int32_t ReadAvailable(void* Buffer, int32_t Count, bool continued);
  // Up to Count bytes at the read position, through the view.
  int32_t RawRead(void* Buffer, int32_t Count);
  // Moves the view to the read position; false at the end of the stream.
  bool FillView();
  int64_t Size64() const;
  void RawWrite(const void* Buffer, int32_t Count);
  void WriteUnicodeStr(std::string_view Value, bool WordCount);
  void PatchLength(int32_t headerPos, uint16_t Length);

  TMode FMode = TMode::Closed;
  std::unique_ptr<TCompoundFile> FOleStorage; // the open compound document (outlives FOwnedStream)
  std::u16string FOleStreamName;              // "Workbook" or "Book" while one is open
  TStream* FTargetStream = nullptr;
  TStream* FSourceStream = nullptr;
  TExtraObjects* FExtraObjects = nullptr;
  TXLSVBA* FVBA = nullptr;
  TExcelVersion FFileVersion = TExcelVersion::xvNone;
  TStream* FStream = nullptr;            // what reads and writes go to
  std::unique_ptr<TStream> FOwnedStream; // FStream when this object made it
  std::u16string FRawFileName;           // written at close (raw or flat file output)
  std::vector<TCompoundLostStream> FLostStreams;
  int32_t FStreamSize = 0;
  // Reading: the bytes of stream positions [FViewBegin, FViewEnd) lie at
  // FView, either the whole stream in place or FWindow.
  static constexpr int64_t kReadWindow = 64 * 1024;
  const uint8_t* FView = nullptr;
  int64_t FViewBegin = 0, FViewEnd = 0;
  int64_t FReadPos = 0, FReadSize = 0;
  bool FInPlace = false;
  std::unique_ptr<uint8_t[]> FWindow;
  int32_t FWrittenBytes = 0;
  int32_t FWriteCONTINUEPos = -1;
  int32_t FReadCONTINUEPos = 0;
  int32_t FPieceLength = 0;      // body length of the current piece
  int32_t FLastHeaderLength = 0; // length of the last header read
  int32_t FLastBodyStart = -1;   // stream position just after that header
  bool FReadCONTINUEActive = false;
  int32_t FMaxBytesWrite = 0;
  bool FSaveVBA = false;
  bool FISAPIRead = false;
};

// Builds one record body. It grows as needed and starts empty for every
// record, so a long body never overflows and no byte of an earlier record
// is ever written with a later one.
class TXLSRecordBuilder {
public:
  void Clear() { FBody.clear(); }
  size_t Size() const { return FBody.size(); }
  std::span<const uint8_t> Body() const { return FBody; }

  void WByte(uint8_t Value) { FBody.push_back(Value); }
  void WWord(uint16_t Value);
  void WLWord(uint32_t Value);
  void WDouble(double Value);
  void WBytes(std::span<const uint8_t> Bytes) { FBody.insert(FBody.end(), Bytes.begin(), Bytes.end()); }
  void WZeros(size_t Count) { FBody.insert(FBody.end(), Count, 0); }
  // Overwrites a word already written (a count known only at the end).
  void PutWord(size_t At, uint16_t Value);

  // Writes the record; a body over 8224 bytes continues in CONTINUE records.
  void WriteTo(TXLSStream& Stream, uint16_t RecId) const;

private:
  TBytes FBody;
};

} // namespace tallyra
