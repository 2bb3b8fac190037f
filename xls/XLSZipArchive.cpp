/*
 * Reads and writes classic 32-bit ZIP archives held entirely in memory. Reading finds the end
 * record, walks the central directory and then each entry's local header to learn where its data
 * starts. Without an end record it rebuilds the entry list by walking the local headers instead.
 * TXLSZipFile then streams one entry at a time through TZipEntryReader, which bounds the output
 * and checks the CRC-32. Writing appends local headers and deflated data to FOwnedBytes and
 * patches each header once TZipDeflater reports the size and CRC-32; Close then appends the
 * central directory and end record and hands the bytes to a stream or file. Only one entry can be
 * written at a time, and nothing reaches the target until Close.
 */
#include "xls/XLSZipArchive.h"

#include "workbook/Exception.h"
#include "xls/CompoundFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tallyra {

namespace {

constexpr uint32_t kLocalFileSignature = 0x04034B50;       // "PK" 3 4
constexpr uint32_t kCentralFileSignature = 0x02014B50;     // "PK" 1 2
constexpr uint32_t kEndOfCentralDirSignature = 0x06054B50; // "PK" 5 6
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;  // "PK" 7 8
// Sizes in bytes of the fixed parts of the end record, a central record and a local header; the
// variable name, extra field and comment fields follow each of them.
constexpr size_t kEndOfCentralDirSize = 22;
constexpr size_t kCentralFileSize = 46;
constexpr size_t kLocalFileSize = 30;
// The largest comment the 16-bit length field allows, which bounds how far back the end record is
// searched.
constexpr size_t kMaxCommentLength = 0xFFFF;
// Every offset and size field is 32-bit, so archives and entries above this value are refused.
constexpr uint64_t kMaxZip32 = 0xFFFFFFFF;

// Bit 0 marks encryption, bit 3 a data descriptor after the data, and bit 11 a UTF-8 name.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kVersion20 = 20;
// The high byte is the host system of the "version made by" field and the low byte is version 2.0;
// StartEntry uses it only for non-ASCII names.
constexpr uint16_t kMadeByNtfs = 0x0A00 | kVersion20;
// DOS attribute bits stored in the external attributes: archive for files, folder for directories.
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrFolder = 0x10;

// Error texts shared by the parsers; ReadLocalHeader uses the second, so a bad local header reads
// differently from a bad directory.
const char* const kNotValidZip = "File is not a valid ZIP file";
const char* const kUnknownZip = "Unknown zip file";

// Upper half of code page 437, the name encoding of entries without the UTF-8 flag.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Turns raw name bytes into UTF-16: as UTF-8 when flag bit 11 is set, otherwise one char16_t per
// byte, with ASCII kept as is and bytes 0x80 to 0xFF mapped through kCp437High, so the output is
// exactly as long as the input.
std::u16string DecodeName(const std::string& ABytes, uint16_t AFlags) {
  if (AFlags & kFlagUtf8Name) return Utf8ToUtf16(ABytes);
  std::u16string out;
  out.reserve(ABytes.size());
  for (char ch : ABytes) {
    // The cast comes before the comparison because plain char may be signed, and a byte such as
    // 0xC7 would then be negative.
    const auto b = static_cast<uint8_t>(ch);
    out.push_back(b < 0x80 ? char16_t(b) : kCp437High[b - 0x80]);
  }
  return out;
}

// Folds only a to z; other letters compare exactly, so Find treats an accented capital and its
// small form as different names.
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool SameTextAscii(std::u16string_view A, std::u16string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char16_t x, char16_t y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// Maps the method and flag bits 1 and 2 to a level; only methods 8 and 9 carry a level, so stored
// entries give ctUnknown. Example: flags 0x0004 give ctFast, flags 0x0808 give ctNormal.
TZipCompressionType CompressionTypeOf(uint16_t AMethod, uint16_t AFlags) {
  if (AMethod != 8 && AMethod != 9) return TZipCompressionType::ctUnknown;
  switch (AFlags & 6) {
  case 2:
    return TZipCompressionType::ctMaximum;
  case 4:
    return TZipCompressionType::ctFast;
  case 6:
    return TZipCompressionType::ctSuperFast;
  default:
    return TZipCompressionType::ctNormal;
  }
}

// ---- DOS time stamps ------------------------------------------------------

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts days with the year starting in March, so the leap day falls last; only the difference
  // of two results is used, in DosToDateTime, so the fixed offset at the end cancels out.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // doy is the day within the March-based year: March 1 gives 0, and January and February fall at
  // the end as months 10 and 11, so January 1 gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Precondition: m is 1 to 12, since it indexes kDays; DosToDateTime checks the month before it
// calls this.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: years divisible by 100 are leap only when also divisible by 400.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// A stamp that names no real moment (month 0 and the like, which some writers
// leave) gives 0 rather than failing: the date is informative only.
TDateTime DosToDateTime(uint32_t ADateTime) {
  // The high 16 bits hold the date and the low 16 bits the time, each packed as bit fields, with
  // the seconds stored halved.
  const unsigned time = ADateTime & 0xFFFF;
  const unsigned date = ADateTime >> 16;
  // The year field counts from 1980, so a field of n gives year 1980 + n; the seconds field is
  // doubled, so 7 gives 14 seconds.
  const unsigned year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  const unsigned hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  // The month is tested before DaysInMonth is called, which keeps its table index in range; a
  // seconds field of 30 or 31 gives 60 or 62 and is refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return 0;
  // The result counts days from the epoch named here, with the time of day as the fraction: hour
  // 10, minute 30 and seconds field 7 give 37814 seconds, added as 37814/86400, about 0.4377.
  const int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
  return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

uint32_t NowAsDos() {
  const std::time_t now = std::time(nullptr);
  std::tm lt{};
  // DOS stamps carry no time zone, so local time is used; localtime_r fills a caller-owned struct
  // rather than shared static storage.
  localtime_r(&now, &lt);
  // The year field has 7 bits counting from 1980, so only 1980 to 2107 fit; years outside that
  // range are clamped rather than wrapped.
  const int year = std::clamp(lt.tm_year + 1900, 1980, 2107);
  const auto date = static_cast<uint32_t>(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  // A leap second of 60 is held to 59, so the halved seconds stay within 29.
  const auto time =
      static_cast<uint32_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (std::min(lt.tm_sec, 59) / 2));
  return (date << 16) | time;
}

// ---- little-endian reading and writing ------------------------------------

// The one way this file reads archive bytes: every read is checked against
// the span first and fails with the text of the structure being read.
class TZipCursor {
public:
  // APos may start anywhere; a position past the end is not refused here, but every later read
  // then fails through Has.
  TZipCursor(std::span<const uint8_t> AData, uint64_t APos, const char* AFailText)
      : FData(AData), FPos(APos), FFailText(AFailText) {}

  uint64_t Pos() const { return FPos; }
  // Compares the count with the bytes left rather than computing FPos + ACount, so a huge count
  // cannot wrap around. Example: with size 10 and position 8, Has(2) is true and Has(3) is false.
  bool Has(uint64_t ACount) const { return FPos <= FData.size() && ACount <= FData.size() - FPos; }
  // Reads the next four bytes without moving, which lets callers test a signature before
  // committing to a record.
  uint32_t PeekU32() const {
    Need(4);
    return Le(FPos, 4);
  }
  uint16_t U16() {
    Need(2);
    const auto v = static_cast<uint16_t>(Le(FPos, 2));
    FPos += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    const uint32_t v = Le(FPos, 4);
    FPos += 4;
    return v;
  }
  std::string Bytes(uint64_t ACount) {
    Need(ACount);
    const auto first = FData.begin() + static_cast<std::ptrdiff_t>(FPos);
    std::string s(first, first + static_cast<std::ptrdiff_t>(ACount));
    FPos += ACount;
    return s;
  }

private:
  void Need(uint64_t ACount) const {
    if (!Has(ACount)) throw Exception(FFailText);
  }
  // Assembles ACount bytes little-endian, so the bytes 0x01 0x02 give 0x0201; callers have already
  // checked the range through Need.
  uint32_t Le(uint64_t APos, unsigned ACount) const {
    uint32_t v = 0;
    for (unsigned i = 0; i < ACount; ++i)
      v |= uint32_t(FData[APos + i]) << (8 * i);
    return v;
  }

  std::span<const uint8_t> FData;
  uint64_t FPos;
  // Kept as a pointer, so the text must outlive the cursor; every caller here passes one of the
  // file's string constants.
  const char* FFailText;
};

// The writers append little-endian, the byte order of every ZIP field, matching TZipCursor's Le.
void PutU16(std::vector<uint8_t>& AOut, uint16_t AValue) {
  AOut.push_back(static_cast<uint8_t>(AValue));
  AOut.push_back(static_cast<uint8_t>(AValue >> 8));
}

void PutU32(std::vector<uint8_t>& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i)
    AOut.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& AOut, const std::string& ABytes) {
  AOut.insert(AOut.end(), ABytes.begin(), ABytes.end());
}

// Encodes exactly the 30 fixed bytes of a local header, without the name or extra field;
// FinishEntry relies on this fixed length to overwrite a header in place.
std::vector<uint8_t> EncodeLocalFixed(const TLocalFile& L) {
  std::vector<uint8_t> out;
  out.reserve(kLocalFileSize);
  PutU32(out, L.Signature);
  PutU16(out, L.NeededToExtract);
  PutU16(out, L.Flags);
  PutU16(out, L.CompressionMethod);
  PutU32(out, L.DateTime);
  PutU32(out, L.CRC32);
  PutU32(out, L.CompressedSize);
  PutU32(out, L.UncompressedSize);
  PutU16(out, L.FilenameLength);
  PutU16(out, L.ExtraFieldLength);
  return out;
}

// Appends the 46 fixed bytes followed by the name, extra field and comment; the length fields are
// written as stored, so they must match the strings.
void PutCentral(std::vector<uint8_t>& AOut, const TCentralDirectoryFile& C) {
  PutU32(AOut, C.Signature);
  PutU16(AOut, C.MadeBy);
  PutU16(AOut, C.NeededToExtract);
  PutU16(AOut, C.Flags);
  PutU16(AOut, C.CompressionMethod);
  PutU32(AOut, C.DateTime);
  PutU32(AOut, C.CRC32);
  PutU32(AOut, C.CompressedSize);
  PutU32(AOut, C.UncompressedSize);
  PutU16(AOut, C.FilenameLength);
  PutU16(AOut, C.ExtraFieldLength);
  PutU16(AOut, C.FileCommentLength);
  PutU16(AOut, C.DiskNumberStart);
  PutU16(AOut, C.InternalAttributes);
  PutU32(AOut, C.ExternalAttributes);
  PutU32(AOut, C.LocalHeaderOffset);
  PutBytes(AOut, C.FileName);
  PutBytes(AOut, C.ExtraField);
  PutBytes(AOut, C.FileComment);
}

// Writes the 22 fixed bytes only; no comment bytes are appended after them.
void PutEndOfCentralDir(std::vector<uint8_t>& AOut, const TEndOfCentralDir& E) {
  PutU32(AOut, E.Signature);
  PutU16(AOut, E.DiskNumber);
  PutU16(AOut, E.CentralDirStartDisk);
  PutU16(AOut, E.EntriesThisDisk);
  PutU16(AOut, E.TotalEntries);
  PutU32(AOut, E.CentralDirSize);
  PutU32(AOut, E.CentralDirOffset);
  PutU16(AOut, E.CommentLength);
}

// Reads the 30 fixed bytes, the name and the extra field of a local header.
TLocalFile ReadLocalFile(TZipCursor& C) {
  // The signature is read but not checked here, since callers peek it first; any short read throws
  // the cursor's text.
  TLocalFile L;
  L.Signature = C.U32();
  L.NeededToExtract = C.U16();
  L.Flags = C.U16();
  L.CompressionMethod = C.U16();
  L.DateTime = C.U32();
  L.CRC32 = C.U32();
  L.CompressedSize = C.U32();
  L.UncompressedSize = C.U32();
  L.FilenameLength = C.U16();
  L.ExtraFieldLength = C.U16();
  L.FileName = C.Bytes(L.FilenameLength);
  L.ExtraField = C.Bytes(L.ExtraFieldLength);
  // The data starts right after the extra field; the position is relative to the cursor's span,
  // which is the whole archive for both callers.
  L.CompressedDataPos = static_cast<uint32_t>(C.Pos());
  return L;
}

// ---- files ------------------------------------------------------------------

std::string PathText(const std::filesystem::path& APath) { return "\"" + APath.string() + "\""; }

// Takes the size from the file system before reading, refuses anything beyond the 32-bit limit
// before allocating, and fails if fewer bytes can be read than that size.
std::vector<uint8_t> LoadFile(const std::filesystem::path& AFilename) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(AFilename, ec);
  if (ec) throw Exception("Cannot open file " + PathText(AFilename));
  // Offsets in a classic archive are 32-bit.
  if (size > kMaxZip32) throw Exception(kNotValidZip);
  std::ifstream in(AFilename, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    throw Exception("Cannot read file " + PathText(AFilename));
  return bytes;
}

// Never returns; the message names the entry, its size and the limit, so a too-large entry can be
// told apart from a damaged one.
[[noreturn]] void TooLargeEntry(const std::u16string& AName, uint64_t ASize, uint32_t AMax) {
  throw Exception(u"Zip entry " + Quoted(AName) + u" is too large: " + Utf8ToUtf16(std::to_string(ASize)) +
                  u" bytes, at most " + Utf8ToUtf16(std::to_string(AMax)) + u" are read");
}

} // namespace

// ---- inflating an entry ------------------------------------------------------

// Reads one entry's data: stored bytes as they are, deflated bytes through
// zlib's raw inflate. The output is held to the stated uncompressed size, so
// a forged entry cannot produce more than it declares, and the CRC-32 of the
// bytes is compared with the stated one when the data ends.
class TZipEntryReader {
public:
  // ALimit is the stated uncompressed size and AExpectedCRC the stated CRC-32; the reader keeps
  // only a view on AData, so the archive bytes must outlive it.
  TZipEntryReader(std::span<const uint8_t> AData, bool ADeflated, uint32_t AExpectedCRC, uint64_t ALimit,
                  std::u16string AName)
      : FData(AData), FDeflated(ADeflated), FExpectedCRC(AExpectedCRC), FLimit(ALimit),
        FName(std::move(AName)) {
    if (FDeflated) {
      // A negative window size selects raw deflate, without the zlib header and trailer, which is
      // the form in which ZIP stores deflated data.
      if (inflateInit2(&FZ, -MAX_WBITS) != Z_OK) throw Exception("Zip decompression could not start");
      // Set only after a successful init, so the destructor and Restart call inflateEnd and
      // inflateReset only on a live stream.
      FZInit = true;
      Rewind();
    }
  }
  ~TZipEntryReader() {
    if (FZInit) inflateEnd(&FZ);
  }
  TZipEntryReader(const TZipEntryReader&) = delete;
  TZipEntryReader& operator=(const TZipEntryReader&) = delete;

  // RebuildFromLocalHeaders turns this off, because it inflates before the CRC-32 is known.
  void SetCheckCRC(bool AValue) { FCheckCRC = AValue; }
  uint64_t Position() const { return FOutPos; }
  bool Ended() const { return FEnded; }
  // Input bytes consumed so far; for deflate this is what zlib has not yet taken from the span,
  // and RebuildFromLocalHeaders uses it to find where the data descriptor begins.
  uint64_t InputUsed() const { return FDeflated ? FData.size() - FZ.avail_in : FInPos; }
  uint32_t CRC() const { return FCRC; }

  // Returns to the entry's first byte with a fresh CRC-32 and counters; TXLSZipFile::Seek uses it
  // to move backwards.
  void Restart() {
    if (FZInit) {
      inflateReset(&FZ);
      Rewind();
    }
    FInPos = 0;
    FOutPos = 0;
    FCRC = 0;
    FEnded = false;
  }

  size_t Read(std::span<uint8_t> ABuffer) {
    if (FEnded || ABuffer.empty()) return 0;
    // One byte beyond the stated size is let through so that an overlong
    // entry is caught instead of being cut silently.
    const uint64_t room = FLimit - FOutPos + 1;
    // want is capped at UINT_MAX because zlib's avail_out is a uInt. Example: with a limit of 100
    // and a position of 100, room is 1, so one extra byte, if any, is produced and triggers the
    // size error below.
    const auto want = static_cast<size_t>(std::min<uint64_t>({ABuffer.size(), room, UINT_MAX}));
    const size_t got = FDeflated ? InflateInto(ABuffer.first(want)) : CopyInto(ABuffer.first(want));
    FOutPos += got;
    // Even one byte past the stated size is an error; because FOutPos is never left above FLimit,
    // the room computed above cannot wrap.
    if (FOutPos > FLimit) throw Exception(u"Zip entry " + Quoted(FName) + u" is larger than its stated size");
    // The CRC-32 covers every byte handed out, including bytes that Seek skips, so it is complete
    // when the data ends.
    FCRC = static_cast<uint32_t>(crc32_z(FCRC, ABuffer.data(), got));
    // The check runs only once the data has ended, so a caller that stops reading early gets no
    // CRC-32 check.
    if (FEnded && FCheckCRC && FCRC != FExpectedCRC)
      throw Exception(u"CRC-32 mismatch in zip entry " + Quoted(FName));
    return got;
  }

private:
  void Rewind() {
    FZ.next_in = const_cast<Bytef*>(FData.data()); // zlib only reads through next_in
    // The cap matches zlib's uInt input count.
    FZ.avail_in = static_cast<uInt>(std::min<uint64_t>(FData.size(), UINT_MAX));
  }

  // Stored data: copies what fits and ends once the whole span has been handed out; an empty
  // stored entry ends on the first read, which returns 0 bytes.
  size_t CopyInto(std::span<uint8_t> AOut) {
    const size_t n = std::min<uint64_t>(AOut.size(), FData.size() - FInPos);
    std::copy_n(FData.begin() + static_cast<std::ptrdiff_t>(FInPos), n, AOut.begin());
    FInPos += n;
    FEnded = FInPos == FData.size();
    return n;
  }

  // Loops until the output window is full or the stream ends; Z_OK means progress was made, so the
  // loop goes on.
  size_t InflateInto(std::span<uint8_t> AOut) {
    FZ.next_out = AOut.data();
    FZ.avail_out = static_cast<uInt>(AOut.size());
    while (FZ.avail_out > 0) {
      const int ret = inflate(&FZ, Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        FEnded = true;
        break;
      }
      if (ret == Z_OK) continue;
      // No progress with room left for output: the compressed data ran out.
      if (ret == Z_BUF_ERROR) throw Exception(u"Zip entry " + Quoted(FName) + u" is truncated");
      throw Exception(u"Invalid compressed data in zip entry " + Quoted(FName));
    }
    return AOut.size() - FZ.avail_out;
  }

  // FData holds only this entry's compressed bytes; FInPos is used for stored data, FOutPos counts
  // bytes handed out, and FEnded is set when the data ends.
  std::span<const uint8_t> FData;
  bool FDeflated;
  uint32_t FExpectedCRC;
  uint64_t FLimit;
  std::u16string FName;
  z_stream FZ{};
  bool FZInit = false;
  bool FCheckCRC = true;
  uint64_t FInPos = 0;
  uint64_t FOutPos = 0;
  uint32_t FCRC = 0;
  bool FEnded = false;
};

// ---- deflating an entry ------------------------------------------------------

class TZipDeflater {
public:
  // Compresses into a caller-owned vector that must outlive the deflater, using raw deflate at the
  // default level with memory level 8, since ZIP entries carry no zlib wrapper.
  explicit TZipDeflater(std::vector<uint8_t>& ATarget) : FTarget(ATarget) {
    if (deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw Exception("Zip compression could not start");
  }
  // An init failure throws from the constructor, so the destructor only runs on a stream that was
  // set up.
  ~TZipDeflater() { deflateEnd(&FZ); }
  TZipDeflater(const TZipDeflater&) = delete;
  TZipDeflater& operator=(const TZipDeflater&) = delete;

  // Counts and checksums the raw input before compressing it; input that would take the entry past
  // 0xFFFFFFFF bytes is refused before any of it is taken.
  void Write(std::span<const uint8_t> AIn) {
    if (AIn.empty()) return;
    if (AIn.size() > kMaxZip32 - FTotalIn) throw Exception("Zip entry is too large");
    FTotalIn += AIn.size();
    FCRC = static_cast<uint32_t>(crc32_z(FCRC, AIn.data(), AIn.size()));
    Pump(AIn, Z_NO_FLUSH);
  }

  uint64_t TotalIn() const { return FTotalIn; }

  // Ends the deflate data; gives the CRC-32 and size of what was written.
  std::pair<uint32_t, uint64_t> Finish() {
    // Pumps an empty input with Z_FINISH so that zlib flushes everything it still holds.
    Pump({}, Z_FINISH);
    return {FCRC, FTotalIn};
  }

private:
  // Input goes to zlib in slices of at most 1 GiB because avail_in is a uInt; output grows in 64
  // KiB steps.
  static constexpr size_t kInChunk = size_t{1} << 30;
  static constexpr size_t kOutChunk = 64 * 1024;

  // Only the last slice gets AFlush. deflate is called again while it filled the whole output
  // window, since more output may be pending, or while a finish has not yet reached Z_STREAM_END.
  // An empty AIn still runs once, which is how Finish works.
  void Pump(std::span<const uint8_t> AIn, int AFlush) {
    size_t consumed = 0;
    for (;;) {
      const size_t chunk = std::min(AIn.size() - consumed, kInChunk);
      const bool last = consumed + chunk == AIn.size();
      const int flush = last ? AFlush : Z_NO_FLUSH;
      FZ.next_in = const_cast<Bytef*>(AIn.data() + consumed); // zlib only reads through next_in
      FZ.avail_in = static_cast<uInt>(chunk);
      int ret;
      do {
        const size_t old = FTarget.size();
        FTarget.resize(old + kOutChunk);
        FZ.next_out = FTarget.data() + old;
        FZ.avail_out = static_cast<uInt>(kOutChunk);
        ret = deflate(&FZ, flush);
        // Trims the unused part of the window, so FTarget holds only compressed bytes.
        FTarget.resize(old + kOutChunk - FZ.avail_out);
        if (ret == Z_STREAM_ERROR) throw Exception("Zip compression failed");
      } while (FZ.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
      consumed += chunk;
      if (last) break;
    }
  }

  // A reference to the archive's buffer: compressed bytes are appended directly after the entry's
  // local header.
  std::vector<uint8_t>& FTarget;
  z_stream FZ{};
  uint32_t FCRC = 0;
  uint64_t FTotalIn = 0;
};

// The deflater appends straight into ATarget, so writes land in the archive buffer with nothing
// copied later.
TXLSZipWriteStream::TXLSZipWriteStream(std::vector<uint8_t>& ATarget)
    : FDeflater(std::make_unique<TZipDeflater>(ATarget)) {}

TXLSZipWriteStream::~TXLSZipWriteStream() = default;

int64_t TXLSZipWriteStream::Read(void*, int64_t) {
  throw Exception("A zip compression stream can not be read");
}

// Non-positive counts are ignored; the size_t conversion happens only after that check, so a
// negative count is never converted.
int64_t TXLSZipWriteStream::Write(const void* ABuffer, int64_t ACount) {
  if (ACount <= 0) return 0;
  FDeflater->Write(std::span(static_cast<const uint8_t*>(ABuffer), static_cast<size_t>(ACount)));
  return ACount;
}

// Deflate output cannot be moved in; asking where it stands is all there is.
int64_t TXLSZipWriteStream::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  // Position means uncompressed bytes written, not compressed output. Example: after 100 bytes,
  // Seek(0, soCurrent), Seek(100, soBeginning) and Seek(0, soEnd) all return 100, while Seek(50,
  // soBeginning) throws.
  const auto position = static_cast<int64_t>(FDeflater->TotalIn());
  // The end is the position: everything written so far.
  const int64_t target = AOrigin == TSeekOrigin::soBeginning ? AOffset : position + AOffset;
  if (target != position) throw Exception("A zip compression stream can not seek");
  return position;
}

int64_t TXLSZipWriteStream::Size() const { return static_cast<int64_t>(FDeflater->TotalIn()); }

// ---- TXLSZipFile ---------------------------------------------------------------

TXLSZipFile::TXLSZipFile(TXLSZipArchive* AParent) : FParent(AParent) {}

TXLSZipFile::~TXLSZipFile() = default;

// Takes the entry's date, encryption flag, folder bit and level from its central record; the name
// comes later, from SetLocalFile.
void TXLSZipFile::SetFromCentral(const TCentralDirectoryFile& ACentral) {
  FDate = DosToDateTime(ACentral.DateTime);
  FIsEncrypted = (ACentral.Flags & kFlagEncrypted) != 0;
  FIsFolder = (ACentral.ExternalAttributes & kAttrFolder) != 0;
  FCompressionType = CompressionTypeOf(ACentral.CompressionMethod, ACentral.Flags);
  FCentralDirectoryFile = ACentral;
}

// The name is decoded from the local header's bytes and flags, not from the central record's.
void TXLSZipFile::SetLocalFile(const TLocalFile& ALocal) {
  FLocalFile = ALocal;
  FName = DecodeName(ALocal.FileName, ALocal.Flags);
}

// Any earlier reader is dropped first, so each call starts at the entry's first byte.
void TXLSZipFile::OpenRead() {
  Close();
  const uint16_t method = FLocalFile.CompressionMethod;
  // Other methods and encrypted data stay closed: reading them then fails
  // plainly instead of yielding scrambled bytes.
  if ((method != kMethodStored && method != kMethodDeflated) || FIsEncrypted) return;
  // The stated uncompressed size is checked against the archive's limit before any data is
  // inflated.
  if (FLocalFile.UncompressedSize > FParent->FMaxEntrySize)
    TooLargeEntry(FName, FLocalFile.UncompressedSize, FParent->FMaxEntrySize);
  const std::span<const uint8_t> archive = FParent->FStream;
  const uint64_t pos = FLocalFile.CompressedDataPos;
  // Data that reaches past the archive leaves the entry closed, as unsupported methods do; Read
  // then throws.
  if (pos > archive.size() || FLocalFile.CompressedSize > archive.size() - pos) return;
  // The reader keeps a view on the archive bytes, so the archive must stay open while the entry is
  // read.
  FDStream = std::make_unique<TZipEntryReader>(archive.subspan(pos, FLocalFile.CompressedSize),
                                               method == kMethodDeflated, FLocalFile.CRC32,
                                               FLocalFile.UncompressedSize, FName);
}

// Throws when OpenRead left the entry closed; near the end it returns fewer bytes than asked, and
// 0 once the data has ended.
int64_t TXLSZipFile::Read(void* ABuffer, int64_t ACount) {
  if (!FDStream) throw Exception("ZIP file is not open");
  if (ACount <= 0) return 0;
  return static_cast<int64_t>(
      FDStream->Read(std::span(static_cast<uint8_t*>(ABuffer), static_cast<size_t>(ACount))));
}

int64_t TXLSZipFile::Seek(int64_t AOffset, TSeekOrigin AOrigin) {
  if (!FDStream) throw Exception("ZIP file is not open");
  const auto current = static_cast<int64_t>(FDStream->Position());
  const int64_t base = AOrigin == TSeekOrigin::soBeginning ? 0
                       : AOrigin == TSeekOrigin::soCurrent ? current
                                                           : Size();
  if (AOffset < 0 && base + AOffset < 0) throw Exception("Stream seek out of range");
  // soEnd is measured from Size(); a target that would overflow is held at INT64_MAX, which then
  // reads to the end.
  const int64_t target = AOffset > INT64_MAX - base ? INT64_MAX : base + AOffset;
  // Deflate data can only be walked forwards: going back restarts the entry.
  // Skipped bytes are read like any others, so the CRC-32 check still holds.
  if (target < current) FDStream->Restart();
  std::array<uint8_t, 4096> scratch;
  // Moves forward by reading into a 4 KiB scratch buffer; if the data ends first, the loop stops
  // and the returned position is where it ended, not the target. Example: for a 10-byte entry,
  // Seek(25, soBeginning) returns 10.
  while (static_cast<int64_t>(FDStream->Position()) < target) {
    const auto step = static_cast<size_t>(
        std::min<int64_t>(scratch.size(), target - static_cast<int64_t>(FDStream->Position())));
    if (FDStream->Read(std::span(scratch).first(step)) == 0) break;
  }
  return static_cast<int64_t>(FDStream->Position());
}

// Entries read from an archive cannot be written; writing goes through
// TXLSZipArchive::CreateStream.
int64_t TXLSZipFile::Write(const void*, int64_t) { throw Exception("Not implemented, write"); }

void TXLSZipFile::Close() { FDStream.reset(); }

// Opens the entry, copies all of it into AStream and closes it again, also when a read or write
// throws, so the entry is left closed either way.
void TXLSZipFile::SaveToStream(TStream& AStream) {
  OpenRead();
  try {
    std::array<uint8_t, 4095> buffer;
    // Read until the data ends, not only up to the stated size: the end is
    // where the CRC-32 is checked and where an overlong entry shows.
    for (;;) {
      const int64_t n = Read(buffer.data(), static_cast<int64_t>(buffer.size()));
      if (n == 0) break;
      AStream.WriteBuffer(buffer.data(), n);
    }
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

// ---- TXLSZipArchive: reading ---------------------------------------------------

TXLSZipArchive::TXLSZipArchive() = default;

// Close resets the archive even when it throws, so nothing is left half open; only the error
// itself is lost.
TXLSZipArchive::~TXLSZipArchive() {
  try {
    Close();
  } catch (...) { // NOLINT(bugprone-empty-catch): a destructor must not throw
  }
}

// Close comes first, so an archive open for writing is finished before reading starts.
void TXLSZipArchive::OpenRead(TStream& AStream) {
  Close();
  const int64_t size = AStream.Size();
  // Offsets in a classic archive are 32-bit.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxZip32) throw Exception(kNotValidZip);
  // Memory streams are read in place; others are read into memory once.
  if (const auto* memory = dynamic_cast<const TPointerMemoryStream*>(&AStream)) {
    // The archive keeps a view on the stream's memory, so the stream must stay alive and unchanged
    // while the archive is open.
    Open(std::span(memory->Memory(), static_cast<size_t>(size)));
  } else if (const auto* owned = dynamic_cast<const TMemoryStream*>(&AStream)) {
    Open(owned->Data());
  } else {
    try {
      // Other streams are copied whole from position 0 into FOwnedBytes; a failed read leaves the
      // archive closed.
      FOwnedBytes.resize(static_cast<size_t>(size));
      AStream.SetPosition(0);
      AStream.ReadBuffer(FOwnedBytes.data(), size);
    } catch (...) {
      Reset();
      throw;
    }
    Open(FOwnedBytes);
  }
}

// The file's bytes are loaded into FOwnedBytes and owned by the archive.
void TXLSZipArchive::OpenRead(const std::filesystem::path& AFilename) {
  Close();
  FOwnedBytes = LoadFile(AFilename);
  FOwnsStream = true;
  Open(FOwnedBytes);
}

// Any failure resets the archive, so it ends up either fully open or closed.
void TXLSZipArchive::Open(std::span<const uint8_t> AStream) {
  FStream = AStream;
  FOpenMode = TXLSZipOpenMode::xzomRead;
  try {
    // Offsets in a classic archive are 32-bit.
    if (FStream.size() > kMaxZip32) throw Exception(kNotValidZip);
    // Without an end record, entries are rebuilt from the local headers, and FHasBadEntries
    // records that the list came from such a rebuild.
    if (FindEndOfCentralDir()) {
      ReadCentralDir();
      for (auto& entry : FItems)
        ReadLocalHeader(*entry);
    } else {
      RebuildFromLocalHeaders();
      FHasBadEntries = !FItems.empty();
    }
  } catch (...) {
    Reset();
    throw;
  }
}

// APPNOTE 4.3.16: the end record is the last thing in the archive but for
// its comment, so it is searched backwards from 22 bytes before the end, as
// far back as the longest comment reaches.
bool TXLSZipArchive::FindEndOfCentralDir() {
  const size_t size = FStream.size();
  if (size < kEndOfCentralDirSize) return false;
  const size_t first = size - kEndOfCentralDirSize;
  const size_t last = first > kMaxCommentLength ? first - kMaxCommentLength : 0;
  // Counts down from first to last inclusive; pos + 3 stays in range because pos is at most the
  // size minus 22. Example: a 100-byte archive checks positions 78, 77 and so on down to 0, taking
  // the match nearest the end.
  for (size_t pos = first + 1; pos-- > last;) {
    if (FStream[pos] != 'P' || FStream[pos + 1] != 'K' || FStream[pos + 2] != 5 || FStream[pos + 3] != 6)
      continue;
    TZipCursor c(FStream, pos, kNotValidZip);
    FEndOfCentralDirPos = static_cast<uint32_t>(pos);
    FEndOfCentralDir.Signature = c.U32();
    FEndOfCentralDir.DiskNumber = c.U16();
    FEndOfCentralDir.CentralDirStartDisk = c.U16();
    FEndOfCentralDir.EntriesThisDisk = c.U16();
    FEndOfCentralDir.TotalEntries = c.U16();
    FEndOfCentralDir.CentralDirSize = c.U32();
    FEndOfCentralDir.CentralDirOffset = c.U32();
    FEndOfCentralDir.CommentLength = c.U16();
    return true;
  }
  return false;
}

// APPNOTE 4.3.12. The directory must lie between the start of the archive and
// the end record and hold the number of records the end record states.
void TXLSZipArchive::ReadCentralDir() {
  const TEndOfCentralDir& e = FEndOfCentralDir;
  const uint64_t endPos = FEndOfCentralDirPos;
  // Each test is written so that no sum can wrap. The entry-count test makes a forged count fail
  // before memory is reserved: 3 entries need at least 138 bytes of directory.
  if (endPos + kEndOfCentralDirSize + e.CommentLength > FStream.size() || e.CentralDirOffset > endPos ||
      e.CentralDirSize > endPos - e.CentralDirOffset ||
      uint64_t(e.EntriesThisDisk) * kCentralFileSize > e.CentralDirSize)
    throw Exception(kNotValidZip);
  // The cursor spans only the directory, so a record that runs past CentralDirSize fails instead
  // of reading into the end record.
  TZipCursor c(FStream.subspan(e.CentralDirOffset, e.CentralDirSize), 0, kNotValidZip);
  FItems.reserve(e.EntriesThisDisk);
  // Only EntriesThisDisk is used; TotalEntries and the disk numbers are not compared with it.
  for (int32_t i = 0; i < e.EntriesThisDisk; ++i) {
    TCentralDirectoryFile r;
    r.Signature = c.U32();
    if (r.Signature != kCentralFileSignature) throw Exception(kNotValidZip);
    r.MadeBy = c.U16();
    r.NeededToExtract = c.U16();
    r.Flags = c.U16();
    r.CompressionMethod = c.U16();
    r.DateTime = c.U32();
    r.CRC32 = c.U32();
    r.CompressedSize = c.U32();
    r.UncompressedSize = c.U32();
    r.FilenameLength = c.U16();
    r.ExtraFieldLength = c.U16();
    r.FileCommentLength = c.U16();
    r.DiskNumberStart = c.U16();
    r.InternalAttributes = c.U16();
    r.ExternalAttributes = c.U32();
    r.LocalHeaderOffset = c.U32();
    r.FileName = c.Bytes(r.FilenameLength);
    r.ExtraField = c.Bytes(r.ExtraFieldLength);
    r.FileComment = c.Bytes(r.FileCommentLength);
    // Local headers are read afterwards, by Open, once every central record is in.
    auto entry = std::make_unique<TXLSZipFile>(this);
    entry->SetFromCentral(r);
    FItems.push_back(std::move(entry));
  }
}

// Follows the central record's offset to its local header; the cursor bounds every read, and
// failures here use kUnknownZip.
void TXLSZipArchive::ReadLocalHeader(TXLSZipFile& AEntry) {
  const TCentralDirectoryFile& r = AEntry.FCentralDirectoryFile;
  TZipCursor c(FStream, r.LocalHeaderOffset, kUnknownZip);
  if (!c.Has(4) || c.PeekU32() != kLocalFileSignature) throw Exception(kUnknownZip);
  TLocalFile l = ReadLocalFile(c);
  // APPNOTE 4.4.4 bit 3: the sizes and CRC-32 follow the data; the central
  // directory holds them too.
  if (l.Flags & kFlagDataDescriptor) {
    l.CRC32 = r.CRC32;
    l.CompressedSize = r.CompressedSize;
    l.UncompressedSize = r.UncompressedSize;
  }
  AEntry.SetLocalFile(l);
  // CompressedDataPos is at most the archive size, since the cursor has read up to it, so the
  // subtraction cannot wrap.
  if (l.CompressedSize > FStream.size() - l.CompressedDataPos)
    throw Exception(u"Zip entry " + Quoted(AEntry.Name()) + u" lies outside the archive");
}

// Without an end record, the entries are found by walking the local headers
// from the start of the archive, each followed by its data.
void TXLSZipArchive::RebuildFromLocalHeaders() {
  // The walk stops at the first position without a local signature, such as the start of a damaged
  // directory or the end of the archive; every header before that must parse.
  uint64_t pos = 0;
  uint64_t directorySize = 0;
  for (;;) {
    TZipCursor c(FStream, pos, kNotValidZip);
    if (!c.Has(4) || c.PeekU32() != kLocalFileSignature) break;
    // Counts every header seen, including one whose parsing then throws.
    ++FLocalHeaderNumFiles;
    TLocalFile l = ReadLocalFile(c);
    const std::span<const uint8_t> rest = FStream.subspan(l.CompressedDataPos);
    uint64_t next;
    if (l.Flags & kFlagDataDescriptor) {
      // The sizes follow the data (APPNOTE 4.3.9). Only deflate data marks its
      // own end; it is inflated (output discarded) to find where it stops.
      if (l.CompressionMethod != kMethodDeflated) throw Exception(kNotValidZip);
      // Inflating stops once the output passes what a caller would accept,
      // so a bomb costs no more than one entry of the largest allowed size.
      const std::u16string name = DecodeName(l.FileName, l.Flags);
      // A limit of kMaxZip32 stands in for the missing stated size; the real bound is the
      // FMaxEntrySize check in the loop.
      TZipEntryReader probe(rest, true, 0, kMaxZip32, name);
      probe.SetCheckCRC(false);
      std::array<uint8_t, 16384> scratch;
      while (probe.Read(scratch) > 0)
        if (probe.Position() > FMaxEntrySize) TooLargeEntry(name, probe.Position(), FMaxEntrySize);
      if (!probe.Ended()) throw Exception(kNotValidZip);
      // The descriptor follows the last input byte zlib took; its signature is optional, so it is
      // skipped only when present.
      TZipCursor d(FStream, l.CompressedDataPos + probe.InputUsed(), kNotValidZip);
      if (d.Has(4) && d.PeekU32() == kDataDescriptorSignature) d.U32();
      l.CRC32 = d.U32();
      l.CompressedSize = d.U32();
      l.UncompressedSize = d.U32();
      // The descriptor's compressed size must match what inflating consumed, so unrelated bytes
      // are not taken for a descriptor.
      if (l.CompressedSize != probe.InputUsed()) throw Exception(kNotValidZip);
      next = d.Pos();
    } else {
      if (l.CompressedSize > rest.size()) throw Exception(kNotValidZip);
      // Without a descriptor, the next header follows the stated compressed size.
      next = l.CompressedDataPos + uint64_t(l.CompressedSize);
    }
    TCentralDirectoryFile r;
    r.Signature = kCentralFileSignature;
    r.MadeBy = kVersion20;
    r.NeededToExtract = l.NeededToExtract;
    r.Flags = l.Flags;
    r.CompressionMethod = l.CompressionMethod;
    r.DateTime = l.DateTime;
    r.CRC32 = l.CRC32;
    r.CompressedSize = l.CompressedSize;
    r.UncompressedSize = l.UncompressedSize;
    r.FilenameLength = l.FilenameLength;
    r.ExtraFieldLength = l.ExtraFieldLength;
    // Rebuilt entries have no external attributes to copy, so a trailing '/' in the name marks a
    // folder.
    r.ExternalAttributes = !l.FileName.empty() && l.FileName.back() == '/' ? kAttrFolder : kAttrArchive;
    r.LocalHeaderOffset = static_cast<uint32_t>(pos);
    r.FileName = l.FileName;
    r.ExtraField = l.ExtraField;
    auto entry = std::make_unique<TXLSZipFile>(this);
    entry->SetFromCentral(r);
    entry->SetLocalFile(l);
    FItems.push_back(std::move(entry));
    // Sums the central records a writer would need, for the synthetic end record.
    directorySize += kCentralFileSize + r.FilenameLength + r.ExtraFieldLength;
    pos = next;
  }
  FEndOfCentralDir = TEndOfCentralDir{};
  FEndOfCentralDir.Signature = kEndOfCentralDirSignature;
  // The 16-bit count field is capped at 0xFFFF, although FItems can hold more.
  FEndOfCentralDir.EntriesThisDisk = static_cast<uint16_t>(std::min<size_t>(FItems.size(), 0xFFFF));
  FEndOfCentralDir.TotalEntries = FEndOfCentralDir.EntriesThisDisk;
  FEndOfCentralDir.CentralDirSize = static_cast<uint32_t>(std::min(directorySize, kMaxZip32));
  // The directory is taken to start where the walk stopped.
  FEndOfCentralDir.CentralDirOffset = static_cast<uint32_t>(pos);
}

// Linear search with ASCII case folding; returns the index of the first match, or -1 when there is
// none.
int32_t TXLSZipArchive::Find(std::u16string_view AFilename) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameTextAscii(FItems[i]->Name(), AFilename)) return static_cast<int32_t>(i);
  return -1;
}

TXLSZipFile& TXLSZipArchive::Items(int32_t Index) {
  if (Index < 0 || Index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

// ---- TXLSZipArchive: writing ---------------------------------------------------

void TXLSZipArchive::OpenWrite(TStream& AStream) {
  // Bytes collect in memory and reach AStream only on Close.
  Close();
  FTarget = &AStream;
  StartWriting();
}

void TXLSZipArchive::OpenWrite(const std::filesystem::path& AFilename) {
  Close();
  // The file is written only by Close.
  FFilename = AFilename;
  FOwnsStream = true;
  StartWriting();
}

// The archive is built in memory, where local headers are completed in place
// once their entry's sizes are known, and handed over whole by Close.
void TXLSZipArchive::StartWriting() {
  FOpenMode = TXLSZipOpenMode::xzomWrite;
  FEndOfCentralDir = TEndOfCentralDir{};
  FEndOfCentralDir.Signature = kEndOfCentralDirSignature;
}

// Entry names use "/" and are relative: a drive ("C:/"), a server and share
// ("//server/share/"), leading slashes and "." or ".." steps are dropped, so
// that no unpacker is led outside its target folder.
std::u16string TXLSZipArchive::EntryName(std::u16string_view AFilename) const {
  // With FStoreRelativePath off, only the part after the last '\', '/' or ':' is kept, so
  // "C:\data\a.xml" becomes "a.xml"; with it on, the same name becomes "data/a.xml" once the drive
  // is dropped.
  std::u16string name(AFilename);
  if (!FStoreRelativePath) {
    const size_t cut = name.find_last_of(u"\\/:");
    if (cut != std::u16string::npos) name.erase(0, cut + 1);
  }
  std::replace(name.begin(), name.end(), u'\\', u'/');
  const auto isLetter = [](char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
  if (name.size() >= 3 && isLetter(name[0]) && name[1] == u':' && name[2] == u'/') {
    name.erase(0, 3);
  } else if (name.starts_with(u"//")) {
    const size_t server = name.find(u'/', 2);
    const size_t share = server == std::u16string::npos ? server : name.find(u'/', server + 1);
    // A server with no share after it, as in "//server", is left for the loop below, which turns
    // it into "server".
    if (share != std::u16string::npos) name.erase(0, share + 1);
  }
  std::u16string clean;
  size_t start = 0;
  // Uses <= so the step after the last '/' is handled; empty steps from doubled slashes and '.'
  // and '..' steps are dropped, not resolved, so "a/../b" becomes "a/b".
  while (start <= name.size()) {
    size_t stop = name.find(u'/', start);
    if (stop == std::u16string::npos) stop = name.size();
    const std::u16string_view step = std::u16string_view(name).substr(start, stop - start);
    if (!step.empty() && step != u"." && step != u"..") {
      if (!clean.empty()) clean += u'/';
      clean += step;
    }
    start = stop + 1;
  }
  // Names with nothing left, such as "" or "./", are refused.
  if (clean.empty()) throw Exception(u"Invalid file name " + Quoted(AFilename) + u" in Zip");
  // A trailing '/' is kept, so folders stay folders.
  if (name.ends_with(u'/')) clean += u'/';
  return clean;
}

// Every check comes before any byte is written, so a refused name leaves the archive unchanged;
// duplicates are found through Find, so names that differ only in ASCII case clash.
TXLSZipFile& TXLSZipArchive::StartEntry(std::u16string_view AFilename, uint16_t AMethod) {
  if (FOpenMode != TXLSZipOpenMode::xzomWrite) throw Exception("Zip archive is not open for writing");
  if (FCurrZip) throw Exception("There is an active zip");
  const std::u16string name = EntryName(AFilename);
  if (Find(name) >= 0) throw Exception(u"Duplicate file " + Quoted(name) + u" in Zip");
  if (FItems.size() >= 0xFFFF) throw Exception("Too many files in Zip");
  const std::string bytes = Utf16ToUtf8(name);
  if (bytes.size() > 0xFFFF) throw Exception("File name too long for Zip");
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char ch) { return uint8_t(ch) < 0x80; });
  // A zero FEntryDateTime means the current local time is used.
  const uint32_t stamp = FEntryDateTime ? FEntryDateTime : NowAsDos();

  TLocalFile l;
  l.Signature = kLocalFileSignature;
  l.NeededToExtract = kVersion20;
  // Plain names go as they are; others as UTF-8, marked so (APPNOTE 4.4.4 bit 11).
  l.Flags = ascii ? 0 : kFlagUtf8Name;
  l.CompressionMethod = AMethod;
  l.DateTime = stamp;
  l.FilenameLength = static_cast<uint16_t>(bytes.size());
  l.FileName = bytes;

  TCentralDirectoryFile r;
  r.Signature = kCentralFileSignature;
  // A DOS host makes Info-ZIP's unzip read the name in code page 437 despite
  // the UTF-8 flag; Windows NTFS as the host keeps it UTF-8.
  r.MadeBy = ascii ? kVersion20 : kMadeByNtfs;
  r.NeededToExtract = kVersion20;
  r.Flags = l.Flags;
  r.CompressionMethod = AMethod;
  r.DateTime = stamp;
  r.FilenameLength = l.FilenameLength;
  r.ExternalAttributes = kAttrArchive;
  // While writing, CentralDirOffset holds where the next local header starts; WriteArchiveEnd sets
  // its real value.
  r.LocalHeaderOffset = FEndOfCentralDir.CentralDirOffset;
  r.FileName = bytes;

  // The header is written now with a zero CRC-32 and zero sizes, and FinishEntry overwrites it in
  // place once they are known; no extra field is written, so the data starts right after the name.
  const std::vector<uint8_t> fixed = EncodeLocalFixed(l);
  FOwnedBytes.insert(FOwnedBytes.end(), fixed.begin(), fixed.end());
  PutBytes(FOwnedBytes, bytes);
  l.CompressedDataPos = static_cast<uint32_t>(std::min<uint64_t>(FOwnedBytes.size(), kMaxZip32));
  // FinishEntry measures the compressed size from here.
  FCurrStreamStart = l.CompressedDataPos;

  auto entry = std::make_unique<TXLSZipFile>(this);
  entry->SetFromCentral(r);
  entry->SetLocalFile(l);
  // The new entry stays at the back of FItems until it is finished, which DropCurrentEntry relies
  // on.
  FCurrZip = entry.get();
  FItems.push_back(std::move(entry));
  return *FCurrZip;
}

// The stream is made before StartEntry, so if zlib cannot start no entry has been added; if
// StartEntry throws, the new stream is discarded.
TXLSZipWriteStream& TXLSZipArchive::CreateStream(std::u16string_view AFilename) {
  if (FOpenMode != TXLSZipOpenMode::xzomWrite) throw Exception("Zip archive is not open for writing");
  if (FCurrZip) throw Exception("There is an active zip");
  auto stream = std::make_unique<TXLSZipWriteStream>(FOwnedBytes);
  StartEntry(AFilename, kMethodDeflated);
  FCurrStream = std::move(stream);
  return *FCurrStream;
}

// A failure while finishing deflate takes the entry back out; otherwise the stream is released
// before FinishEntry patches the header.
void TXLSZipArchive::CloseStream(TXLSZipWriteStream& AStream) {
  if (&AStream != FCurrStream.get()) throw Exception("The stream is not the active zip stream");
  std::pair<uint32_t, uint64_t> written;
  try {
    written = FCurrStream->FDeflater->Finish();
  } catch (...) {
    DropCurrentEntry();
    throw;
  }
  FCurrStream.reset();
  FinishEntry(written.first, written.second);
}

void TXLSZipArchive::AddStream(std::u16string_view AFilename, TStream& AStream) {
  // An empty or fully read source becomes a stored entry with no data, without going through
  // deflate.
  if (AStream.Position() >= AStream.Size()) {
    StartEntry(AFilename, kMethodStored);
    FinishEntry(0, 0);
    return;
  }
  TXLSZipWriteStream& stream = CreateStream(AFilename);
  try {
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
      const int64_t n = AStream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
      // Copies in 64 KiB pieces until the source reports no more bytes.
      if (n <= 0) break;
      stream.WriteBuffer(buffer.data(), n);
    }
  } catch (...) {
    // On any failure the half-written entry is removed, so the archive stays usable.
    DropCurrentEntry();
    throw;
  }
  CloseStream(stream);
}

// The compressed size is everything appended since the header. Example: a header at 0 with a
// 5-byte name puts the data at 35; if the buffer then holds 135 bytes, the compressed size is 100.
void TXLSZipArchive::FinishEntry(uint32_t ACRC32, uint64_t AUncompressedSize) {
  const uint64_t compressed = FOwnedBytes.size() - FCurrStreamStart;
  // Checked before any field is narrowed to 32 bits; on overflow the entry is removed, so the
  // archive stays consistent.
  if (FOwnedBytes.size() > kMaxZip32 || AUncompressedSize > kMaxZip32) {
    DropCurrentEntry();
    throw Exception("Zip archive is too large");
  }
  TLocalFile l = FCurrZip->FLocalFile;
  TCentralDirectoryFile r = FCurrZip->FCentralDirectoryFile;
  l.CRC32 = r.CRC32 = ACRC32;
  l.CompressedSize = r.CompressedSize = static_cast<uint32_t>(compressed);
  l.UncompressedSize = r.UncompressedSize = static_cast<uint32_t>(AUncompressedSize);
  const std::vector<uint8_t> fixed = EncodeLocalFixed(l);
  // Overwrites the 30 fixed bytes at the header's offset; the name after them stays as it is.
  std::copy(fixed.begin(), fixed.end(), FOwnedBytes.begin() + r.LocalHeaderOffset);
  // The next entry's header starts at the current end of the buffer.
  FEndOfCentralDir.CentralDirOffset = static_cast<uint32_t>(FOwnedBytes.size());
  ++FEndOfCentralDir.EntriesThisDisk;
  ++FEndOfCentralDir.TotalEntries;
  FCurrZip->SetLocalFile(l);
  FCurrZip->SetFromCentral(r);
  FCurrZip = nullptr;
}

// Takes back an entry whose writing failed, so the archive stays whole
// without it.
void TXLSZipArchive::DropCurrentEntry() {
  // Does nothing when no entry is being written.
  if (!FCurrZip) return;
  // Cutting the buffer back to the header's offset removes the header and any data written after
  // it.
  FOwnedBytes.resize(FCurrZip->FCentralDirectoryFile.LocalHeaderOffset);
  FItems.pop_back();
  FCurrZip = nullptr;
  FCurrStream.reset();
}

// Appends a central record for each entry in order, then the end record, whose offset and size
// describe the records just written.
void TXLSZipArchive::WriteArchiveEnd() {
  const uint64_t start = FOwnedBytes.size();
  for (const auto& entry : FItems)
    PutCentral(FOwnedBytes, entry->FCentralDirectoryFile);
  const uint64_t end = FOwnedBytes.size();
  // Checked after appending, because the end record's own position must also fit in 32 bits.
  if (end > kMaxZip32) throw Exception("Zip archive is too large");
  FEndOfCentralDirPos = static_cast<uint32_t>(end);
  FEndOfCentralDir.CentralDirOffset = static_cast<uint32_t>(start);
  FEndOfCentralDir.CentralDirSize = static_cast<uint32_t>(end - start);
  PutEndOfCentralDir(FOwnedBytes, FEndOfCentralDir);
}

// In read mode only Reset runs. In write mode the archive is finished and delivered to the target
// stream, the file, or both, and it is reset either way, also after an error.
void TXLSZipArchive::Close() {
  if (FOpenMode == TXLSZipOpenMode::xzomWrite) {
    try {
      // An entry still being written is completed rather than left with an
      // empty header.
      if (FCurrStream) CloseStream(*FCurrStream);
      WriteArchiveEnd();
      if (FTarget) FTarget->WriteBuffer(FOwnedBytes.data(), static_cast<int64_t>(FOwnedBytes.size()));
      if (FOwnsStream) WriteFileAtomically(FFilename, FOwnedBytes);
    } catch (...) {
      Reset();
      throw;
    }
  }
  Reset();
}

// Returns every field to its closed state; assigning a new vector to FOwnedBytes releases its
// memory instead of keeping its capacity.
void TXLSZipArchive::Reset() {
  FItems.clear();
  FCurrStream.reset();
  FCurrZip = nullptr;
  FCurrStreamStart = 0;
  FStream = {};
  FTarget = nullptr;
  FOwnedBytes = std::vector<uint8_t>();
  FOwnsStream = false;
  FFilename.clear();
  FComment.clear();
  FEndOfCentralDirPos = 0;
  FEndOfCentralDir = TEndOfCentralDir{};
  FHasBadEntries = false;
  FLocalHeaderNumFiles = 0;
  FOpenMode = TXLSZipOpenMode::xzomClosed;
}

} // namespace tallyra
