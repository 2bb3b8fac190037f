#pragma once
// Zip archives in the PKWARE application-note format (APPNOTE.TXT): the entries
// of an archive held in memory or in a file are listed and inflated, and an
// archive can be written entry by entry. Entries are stored (method 0) or raw
// deflate (method 8, RFC 1951) through zlib. Only the classic 32-bit format is
// handled; Zip64 archives and encrypted entries are refused.
//
// The archive's bytes are a plain byte span (reading) or byte vector
// (writing); there is no stream class. An archive opened over a span does not
// copy it: the span must outlive the archive or its next OpenRead/Close.

#include "workbook/Types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

enum class TXLSZipOpenMode { xzomClosed, xzomRead, xzomWrite };

enum class TZipCompressionType { ctNormal, ctMaximum, ctFast, ctSuperFast, ctNone, ctUnknown };

enum class TZipSeekOrigin { zsoBeginning, zsoCurrent, zsoEnd };

// APPNOTE 4.3.16 end of central directory record (22 fixed bytes).
struct TEndOfCentralDir {
  uint32_t Signature = 0;
  uint16_t DiskNumber = 0;
  uint16_t CentralDirStartDisk = 0;
  uint16_t EntriesThisDisk = 0;
  uint16_t TotalEntries = 0;
  uint32_t CentralDirSize = 0;
  uint32_t CentralDirOffset = 0;
  uint16_t CommentLength = 0;
};

// APPNOTE 4.3.12 central directory file header (46 fixed bytes, then the
// variable fields, kept as the archive's 8-bit bytes).
struct TCentralDirectoryFile {
  uint32_t Signature = 0;
  uint16_t MadeBy = 0;
  uint16_t NeededToExtract = 0;
  uint16_t Flags = 0;
  uint16_t CompressionMethod = 0;
  uint32_t DateTime = 0; // DOS time in the low half, DOS date in the high half
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;
  std::string FileName;
  std::string ExtraField;
  std::string FileComment;
};

// APPNOTE 4.3.7 local file header (30 fixed bytes, then name and extra field).
struct TLocalFile {
  uint32_t Signature = 0;
  uint16_t NeededToExtract = 0;
  uint16_t Flags = 0;
  uint16_t CompressionMethod = 0;
  uint32_t DateTime = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FilenameLength = 0;
  uint16_t ExtraFieldLength = 0;
  std::string FileName;
  std::string ExtraField;
  uint32_t CompressedDataPos = 0; // where the entry's data begins in the archive
};

class TXLSZipArchive;
class TZipEntryReader;
class TZipDeflater;

// The compression stream CreateStream hands out: bytes written into it are
// deflated straight into the archive. Owned by the archive; valid until
// CloseStream or Close.
class TXLSZipWriteStream {
public:
  explicit TXLSZipWriteStream(std::vector<uint8_t>& ATarget);
  ~TXLSZipWriteStream();
  TXLSZipWriteStream(const TXLSZipWriteStream&) = delete;
  TXLSZipWriteStream& operator=(const TXLSZipWriteStream&) = delete;

  void Write(std::span<const uint8_t> ABuffer);

private:
  friend class TXLSZipArchive;
  std::unique_ptr<TZipDeflater> FDeflater;
};

// One entry of an open archive; reads the entry's uncompressed bytes.
class TXLSZipFile {
public:
  explicit TXLSZipFile(TXLSZipArchive* AParent);
  ~TXLSZipFile();
  TXLSZipFile(const TXLSZipFile&) = delete;
  TXLSZipFile& operator=(const TXLSZipFile&) = delete;

  // Opens the entry for reading; stored and deflated entries only, any other
  // method or an encrypted entry leaves it closed.
  void OpenRead();
  // Reads up to ABuffer.size() uncompressed bytes; 0 at the end of the data.
  // The CRC-32 is checked when the end is reached.
  size_t Read(std::span<uint8_t> ABuffer);
  // Positions are counted in uncompressed bytes from the entry's start.
  int64_t Seek(int64_t AOffset, TZipSeekOrigin AOrigin);
  void Write(std::span<const uint8_t> ABuffer);
  void Close();
  bool IsOpen() const { return FDStream != nullptr; }
  // Appends the entry's uncompressed bytes to AStream.
  void SaveToStream(std::vector<uint8_t>& AStream);

  // The local header's file name: UTF-8 when its flag bit 11 is set, else
  // code page 437 as the format prescribes.
  const std::u16string& Name() const { return FName; }
  uint32_t CompressedSize() const { return FLocalFile.CompressedSize; }
  uint32_t UncompressedSize() const { return FLocalFile.UncompressedSize; }
  TDateTime Date() const { return FDate; }
  bool IsEncrypted() const { return FIsEncrypted; }
  bool IsFolder() const { return FIsFolder; }
  TZipCompressionType CompressionType() const { return FCompressionType; }
  const TCentralDirectoryFile& CentralDirectoryFile() const { return FCentralDirectoryFile; }
  const TLocalFile& LocalFile() const { return FLocalFile; }
  TXLSZipArchive* Parent() const { return FParent; }

private:
  friend class TXLSZipArchive;
  void SetFromCentral(const TCentralDirectoryFile& ACentral);
  void SetLocalFile(const TLocalFile& ALocal);

  TXLSZipArchive* FParent;
  std::u16string FName;
  TDateTime FDate = 0;
  bool FIsEncrypted = false;
  bool FIsFolder = false;
  TZipCompressionType FCompressionType = TZipCompressionType::ctUnknown;
  TCentralDirectoryFile FCentralDirectoryFile;
  TLocalFile FLocalFile;
  std::unique_ptr<TZipEntryReader> FDStream;
};

class TXLSZipArchive {
public:
  TXLSZipArchive();
  // Closes the archive; a failure while writing the file is swallowed here
  // (the target is then left untouched), so call Close to see it.
  ~TXLSZipArchive();
  TXLSZipArchive(const TXLSZipArchive&) = delete;
  TXLSZipArchive& operator=(const TXLSZipArchive&) = delete;

  void OpenRead(std::span<const uint8_t> AStream);
  void OpenRead(const std::filesystem::path& AFilename);
  // The archive is built in AStream, which is emptied first and must outlive
  // the archive's Close (the destructor closes too).
  void OpenWrite(std::vector<uint8_t>& AStream);
  // The archive is built in memory and written to AFilename by Close,
  // through a temporary file in the same folder renamed over the target.
  void OpenWrite(const std::filesystem::path& AFilename);

  int32_t Find(std::u16string_view AFilename) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXLSZipFile& Items(int32_t Index);

  TXLSZipWriteStream& CreateStream(std::u16string_view AFilename);
  void CloseStream(TXLSZipWriteStream& AStream);
  void AddStream(std::u16string_view AFilename, std::span<const uint8_t> AStream);
  void Close();

  TXLSZipOpenMode OpenMode() const { return FOpenMode; }
  const std::u16string& Comment() const { return FComment; }
  uint32_t EndOfCentralDirPos() const { return FEndOfCentralDirPos; }
  const TEndOfCentralDir& EndOfCentralDir() const { return FEndOfCentralDir; }
  bool HasBadEntries() const { return FHasBadEntries; }
  int32_t LocalHeaderNumFiles() const { return FLocalHeaderNumFiles; }
  bool StoreFolders() const { return FStoreFolders; }
  void SetStoreFolders(bool AValue) { FStoreFolders = AValue; }
  bool StoreRelativePath() const { return FStoreRelativePath; }
  void SetStoreRelativePath(bool AValue) { FStoreRelativePath = AValue; }

private:
  friend class TXLSZipFile;

  void Open(std::span<const uint8_t> AStream);
  void StartWriting(std::vector<uint8_t>& AOutput);
  void Reset();
  bool FindEndOfCentralDir();
  void ReadCentralDir();
  void ReadLocalHeader(TXLSZipFile& AEntry);
  void RebuildFromLocalHeaders();
  std::u16string EntryName(std::u16string_view AFilename) const;
  TXLSZipFile& StartEntry(std::u16string_view AFilename, uint16_t AMethod);
  void FinishEntry(uint32_t ACRC32, uint64_t AUncompressedSize);
  void DropCurrentEntry();
  void WriteArchiveEnd();

  TXLSZipOpenMode FOpenMode = TXLSZipOpenMode::xzomClosed;
  std::span<const uint8_t> FStream;        // reading: the archive's bytes
  std::vector<uint8_t>* FOutput = nullptr; // writing: where the archive is built
  std::vector<uint8_t> FOwnedBytes;        // the bytes of a file the archive opened itself
  bool FOwnsStream = false;
  std::filesystem::path FFilename; // writing to a file: the target
  std::u16string FComment;
  uint32_t FEndOfCentralDirPos = 0;
  TEndOfCentralDir FEndOfCentralDir;
  bool FHasBadEntries = false;
  int32_t FLocalHeaderNumFiles = 0;
  bool FStoreFolders = true;
  bool FStoreRelativePath = true;
  TXLSZipFile* FCurrZip = nullptr;
  std::unique_ptr<TXLSZipWriteStream> FCurrStream;
  uint32_t FCurrStreamStart = 0;
  std::vector<std::unique_ptr<TXLSZipFile>> FItems;
};

} // namespace tallyra
