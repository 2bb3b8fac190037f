#pragma once
// Zip archives in the PKWARE application-note format (APPNOTE.TXT): the entries
// of an archive held in memory or in a file are listed and inflated, and an
// archive can be written entry by entry. Entries are stored (method 0) or raw
// deflate (method 8, RFC 1951) through zlib. Only the classic 32-bit format is
// handled; Zip64 archives and encrypted entries are refused.
//
// A memory stream handed to OpenRead is read in place, not copied: its bytes
// must stay alive and unchanged until the archive is closed or opened again.
// Other streams are read into memory first. A written archive is built in
// memory and handed over whole by Close.

#include "workbook/Stream.h"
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
// deflated straight into the archive. It can be written only; its position
// and size count the bytes written. Owned by the archive; valid until
// CloseStream or Close.
class TXLSZipWriteStream : public TStream {
public:
  explicit TXLSZipWriteStream(std::vector<uint8_t>& ATarget);
  ~TXLSZipWriteStream() override;
  TXLSZipWriteStream(const TXLSZipWriteStream&) = delete;
  TXLSZipWriteStream& operator=(const TXLSZipWriteStream&) = delete;

  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  int64_t Size() const override;

private:
  friend class TXLSZipArchive;
  std::unique_ptr<TZipDeflater> FDeflater;
};

// One entry of an open archive: a read-only stream over the entry's
// uncompressed bytes, between OpenRead and Close.
class TXLSZipFile : public TStream {
public:
  explicit TXLSZipFile(TXLSZipArchive* AParent);
  ~TXLSZipFile() override;
  TXLSZipFile(const TXLSZipFile&) = delete;
  TXLSZipFile& operator=(const TXLSZipFile&) = delete;

  // Opens the entry for reading; stored and deflated entries only, any other
  // method or an encrypted entry leaves it closed. An entry stating more than
  // the archive's MaxEntrySize raises.
  void OpenRead();
  // Reads up to ACount uncompressed bytes; 0 at the end of the data. The
  // CRC-32 is checked when the end is reached.
  int64_t Read(void* ABuffer, int64_t ACount) override;
  int64_t Write(const void* ABuffer, int64_t ACount) override;
  // Positions count uncompressed bytes from the entry's start; soEnd is
  // relative to the stated uncompressed size. A position beyond the data
  // stops at its end, which is returned.
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override;
  // The stated uncompressed size.
  int64_t Size() const override { return UncompressedSize(); }
  void Close();
  bool IsOpen() const { return FDStream != nullptr; }
  // Writes the entry's uncompressed bytes into AStream at its position.
  void SaveToStream(TStream& AStream);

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

  void OpenRead(TStream& AStream);
  void OpenRead(const std::filesystem::path& AFilename);
  // Close writes the archive into AStream at its position; the stream must
  // outlive the archive's Close (the destructor closes too).
  void OpenWrite(TStream& AStream);
  // The archive is built in memory and written to AFilename by Close,
  // through a temporary file in the same folder renamed over the target.
  void OpenWrite(const std::filesystem::path& AFilename);

  int32_t Find(std::u16string_view AFilename) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TXLSZipFile& Items(int32_t Index);

  TXLSZipWriteStream& CreateStream(std::u16string_view AFilename);
  void CloseStream(TXLSZipWriteStream& AStream);
  // An entry holding the rest of AStream, from its position to its end.
  void AddStream(std::u16string_view AFilename, TStream& AStream);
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
  // The DOS time and date (time in the low half) that entries started from
  // now on carry; 0, the default, stamps each with the current local time.
  // An archive that must come out the same byte for byte sets one.
  uint32_t EntryDateTime() const { return FEntryDateTime; }
  void SetEntryDateTime(uint32_t AValue) { FEntryDateTime = AValue; }
  // The largest uncompressed entry that is read: an entry stating more is
  // refused when it is opened, and an entry whose size is found only by
  // inflating it (sizes after the data, no directory) is inflated no further.
  // Zip bombs state or reach gigabytes from a few kilobytes.
  uint32_t MaxEntrySize() const { return FMaxEntrySize; }
  void SetMaxEntrySize(uint32_t AValue) { FMaxEntrySize = AValue; }

  // What MaxEntrySize starts at: ample for the workbooks archives carry here
  // (the built-in empty workbook is 13,824 bytes).
  static constexpr uint32_t kDefaultMaxEntrySize = 16 * 1024 * 1024;

private:
  friend class TXLSZipFile;

  void Open(std::span<const uint8_t> AStream);
  void StartWriting();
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
  std::span<const uint8_t> FStream; // reading: the archive's bytes
  std::vector<uint8_t> FOwnedBytes; // bytes read from a file or a stream, or the archive being written
  bool FOwnsStream = false;         // the archive opened a file itself
  TStream* FTarget = nullptr;       // writing into a stream: where Close puts the archive
  std::filesystem::path FFilename;  // writing a file: the target
  std::u16string FComment;
  uint32_t FEndOfCentralDirPos = 0;
  TEndOfCentralDir FEndOfCentralDir;
  bool FHasBadEntries = false;
  int32_t FLocalHeaderNumFiles = 0;
  bool FStoreFolders = true;
  bool FStoreRelativePath = true;
  uint32_t FEntryDateTime = 0;
  uint32_t FMaxEntrySize = kDefaultMaxEntrySize;
  TXLSZipFile* FCurrZip = nullptr;
  std::unique_ptr<TXLSZipWriteStream> FCurrStream;
  uint32_t FCurrStreamStart = 0;
  std::vector<std::unique_ptr<TXLSZipFile>> FItems;
};

} // namespace tallyra
