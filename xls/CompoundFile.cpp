#include "xls/CompoundFile.h"

#include "workbook/Types.h"
#include "xls/ByteCursor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace tallyra {

namespace {

// [MS-CFB] 2.1 special sector numbers and stream ids.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kDirEntrySize = 128;
constexpr size_t kHeaderDifatCount = 109;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kWriteSectorSize = 512;
// Storages nest only a few levels in real documents; the bound keeps the
// recursive copy, write and destruction of a hostile tree off the stack's edge.
constexpr int kMaxStorageDepth = 64;

// Owners recorded per sector so that a sector reached twice (a loop, or two
// chains sharing it) is caught; stream owners are kOwnerStream + directory id.
enum : uint32_t {
  kOwnerNone = 0,
  kOwnerFat,
  kOwnerDifat,
  kOwnerDirectory,
  kOwnerMiniFat,
  kOwnerMiniStream,
  kOwnerStream
};

// Every field is read and written through the checked accessors of the
// record reader: an offset past the bytes at hand raises instead of reading
// or writing beyond them.
void Put64(std::span<uint8_t> b, size_t at, uint64_t v) {
  PutLongWord(b, at, static_cast<uint32_t>(v));
  PutLongWord(b, at + 4, static_cast<uint32_t>(v >> 32));
}

[[noreturn]] void Corrupt(const std::string& what) { throw Exception("Corrupt compound document: " + what); }

std::string QuotedName(std::u16string_view name) { return "\"" + Utf16ToUtf8(name) + "\""; }

// Upper case of one UTF-16 unit for name comparison ([MS-CFB] 2.6.4): the
// simple case mapping of the Latin, Greek and Cyrillic blocks and the
// full-width forms, which covers every name seen in workbook files.
char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : char16_t(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) == 0 ? char16_t(c - 1) : c;
    return (c & 1) == 1 ? char16_t(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

void CheckNewName(std::u16string_view name) {
  if (name.empty() || name.size() > 31)
    throw Exception("Invalid compound document element name " + QuotedName(name) +
                    ": it must have 1 to 31 characters");
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0)
      throw Exception("Invalid compound document element name " + QuotedName(name));
}

} // namespace

int CompareCompoundNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t ua = UpperUnit(a[i]), ub = UpperUnit(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The parsed file behind an opened document: header, FAT and mini stream, and
// the bytes (in memory, or in an open file) from which streams are read on
// demand.

class TCompoundSource {
public:
  // Over bytes in memory; `owned` keeps them when they are the document's own.
  TCompoundSource(std::span<const uint8_t> bytes, std::unique_ptr<uint8_t[]> owned, TBytes ownedVector);
  explicit TCompoundSource(std::unique_ptr<TReadFile> file);

  uint16_t MajorVersion() const { return FMajorVersion; }
  // Parses the directory and builds the element tree under `root`.
  void BuildTree(TCompoundEntry& root);
  TBytes ReadStream(uint32_t dirId, uint32_t start, uint64_t size);
  std::unique_ptr<TStream> OpenStream(uint32_t dirId, uint32_t start, uint64_t size);
  // Whether a stream of this size lives in the mini stream.
  bool InMiniStream(uint64_t size) const;

  // For the chain reader: stream bytes [begin, end) of a stream made of
  // `sectors`, copied to `out` with one copy or read per run of sectors that
  // follow each other in the file.
  void CopyRange(const std::vector<uint32_t>& sectors, uint64_t begin, uint64_t end, uint8_t* out,
                 const std::string& what);
  uint32_t SectorSize() const { return FSectorSize; }
  // The bytes of sector `s` when the document lies in memory; none otherwise.
  const uint8_t* InMemory(uint32_t s) const {
    return FFile ? nullptr : FMem.data() + (uint64_t{s} + 1) * FSectorSize;
  }

private:
  struct TDirRecord {
    std::u16string Name;
    uint8_t Type = 0;
    uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
    TCLSID Clsid{};
    uint32_t StateBits = 0;
    uint64_t Created = 0, Modified = 0;
    uint32_t Start = 0;
    uint64_t Size = 0;
  };

  void ParseHeader();
  void ReadFat();
  // The first `count` (at most one sector's) bytes of sector `s`, which must
  // be in the file; valid until the next call.
  std::span<const uint8_t> Bytes(uint32_t s, size_t count, const std::string& what);
  // Bytes at a file offset that was checked to be in the file.
  void ReadAt(uint64_t offset, uint8_t* out, size_t count, const std::string& what);
  void Claim(uint32_t sector, uint32_t owner, const std::string& what);
  // The sectors of a chain. With `count` set, exactly that many sectors are
  // taken (a longer chain is tolerated); without, the chain runs to ENDOFCHAIN.
  std::vector<uint32_t> Chain(uint32_t start, std::optional<uint64_t> count, uint32_t owner,
                              const std::string& what);
  // The sectors holding `size` bytes from `start`, each checked to be in the file.
  std::vector<uint32_t> SizedChain(uint32_t start, uint64_t size, uint32_t owner, const std::string& what);
  // A regular stream's sectors, claimed once and kept for later reads.
  const std::vector<uint32_t>& StreamSectors(uint32_t dirId, uint32_t start, uint64_t size);
  TBytes ReadChain(uint32_t start, uint64_t size, uint32_t owner, const std::string& what);
  std::vector<uint32_t> ReadTable(uint32_t start, uint32_t owner, const std::string& what);
  TDirRecord ParseDirEntry(std::span<const uint8_t> e, uint32_t id) const;
  void LoadMiniStream();

  // Either bytes in memory or an open file.
  std::span<const uint8_t> FMem;
  std::unique_ptr<uint8_t[]> FOwned;
  TBytes FOwnedVector;
  std::unique_ptr<TReadFile> FFile;
  uint64_t FFileSize = 0;
  std::array<uint8_t, kHeaderSize> FHeader{};
  std::unique_ptr<uint8_t[]> FScratch; // one sector read from the file

  uint16_t FMajorVersion = 3;
  uint32_t FSectorSize = 512;
  uint32_t FSectorCount = 0; // sectors present in the file (a short last one counts)
  uint32_t FMiniCutoff = kMiniStreamCutoff;
  uint32_t FFirstDirSector = kEndOfChain;
  uint32_t FFirstMiniFatSector = kEndOfChain;
  std::vector<uint32_t> FFat;
  std::vector<uint32_t> FOwner;
  std::unordered_map<uint32_t, std::vector<uint32_t>> FStreamSectors; // by directory id

  uint32_t FRootStart = kEndOfChain;
  uint64_t FRootSize = 0;
  bool FMiniLoaded = false;
  std::string FMiniError;
  TBytes FMiniStream;
  std::vector<uint32_t> FMiniFat;
  std::vector<uint8_t> FMiniSeen;
  uint32_t FMiniCount = 0; // usable mini sectors
};

TCompoundSource::TCompoundSource(std::span<const uint8_t> bytes, std::unique_ptr<uint8_t[]> owned,
                                 TBytes ownedVector)
    : FMem(bytes), FOwned(std::move(owned)), FOwnedVector(std::move(ownedVector)), FFileSize(bytes.size()) {
  const size_t head = std::min<size_t>(bytes.size(), kHeaderSize);
  std::copy_n(bytes.begin(), head, FHeader.begin());
  ParseHeader();
  ReadFat();
}

TCompoundSource::TCompoundSource(std::unique_ptr<TReadFile> file)
    : FFile(std::move(file)), FFileSize(static_cast<uint64_t>(FFile->Size())) {
  const size_t head = static_cast<size_t>(std::min<uint64_t>(FFileSize, kHeaderSize));
  if (!FFile->ReadAt(0, FHeader.data(), head)) Corrupt("the file was cut short while it was read");
  ParseHeader();
  FScratch = std::make_unique_for_overwrite<uint8_t[]>(FSectorSize);
  ReadFat();
}

void TCompoundSource::ParseHeader() {
  const std::span<const uint8_t> h(FHeader.data(),
                                   static_cast<size_t>(std::min<uint64_t>(FFileSize, kHeaderSize)));
  if (!TCompoundFile::IsCompoundDocument(h)) throw Exception("The file is not a compound document");
  if (FFileSize < kHeaderSize)
    Corrupt("the file ends inside the header (" + std::to_string(FFileSize) + " bytes)");
  if (GetWord(h, 0x1C) != 0xFFFE) Corrupt("the byte-order mark is not 0xFFFE");
  FMajorVersion = GetWord(h, 0x1A);
  const uint16_t shift = GetWord(h, 0x1E);
  if (FMajorVersion == 3) {
    if (shift != 9)
      Corrupt("version 3 needs 512-byte sectors, the header gives shift " + std::to_string(shift));
  } else if (FMajorVersion == 4) {
    if (shift != 12)
      Corrupt("version 4 needs 4096-byte sectors, the header gives shift " + std::to_string(shift));
  } else {
    throw Exception("Unsupported compound document version " + std::to_string(FMajorVersion));
  }
  if (GetWord(h, 0x20) != 6) Corrupt("the mini sector size is not 64 bytes");
  FSectorSize = 1u << shift;
  // A short last sector still counts as a sector.
  const uint64_t body = FFileSize > FSectorSize ? FFileSize - FSectorSize : 0;
  const uint64_t sectors = (body + FSectorSize - 1) / FSectorSize;
  if (sectors > kMaxRegSect) Corrupt("the file is too large");
  FSectorCount = static_cast<uint32_t>(sectors);
  FOwner.assign(FSectorCount, kOwnerNone);
  FFirstDirSector = GetLongWord(h, 0x30);
  // Other readers honour the header's cutoff; so do we.
  FMiniCutoff = GetLongWord(h, 0x38);
  FFirstMiniFatSector = GetLongWord(h, 0x3C);
}

void TCompoundSource::ReadAt(uint64_t offset, uint8_t* out, size_t count, const std::string& what) {
  if (!FFile) {
    std::memcpy(out, FMem.data() + offset, count);
    return;
  }
  if (!FFile->ReadAt(static_cast<int64_t>(offset), out, count))
    Corrupt("the file was cut short while " + what + " was read");
}

std::span<const uint8_t> TCompoundSource::Bytes(uint32_t s, size_t count, const std::string& what) {
  // A file may end part-way through its last sector (ChemStation's REPORT01.XLS
  // ends right after the stream's last byte); only bytes actually needed must
  // be there.
  const uint64_t offset = (uint64_t{s} + 1) * FSectorSize;
  if (offset + count > FFileSize) Corrupt("the file ends inside " + what);
  if (!FFile) return FMem.subspan(static_cast<size_t>(offset), count);
  ReadAt(offset, FScratch.get(), count, what);
  return {FScratch.get(), count};
}

void TCompoundSource::Claim(uint32_t sector, uint32_t owner, const std::string& what) {
  if (sector >= FSectorCount)
    Corrupt(what + " refers to sector " + std::to_string(sector) + " but the file has only " +
            std::to_string(FSectorCount) + " sectors");
  if (FOwner[sector] != kOwnerNone)
    Corrupt(what + " reaches sector " + std::to_string(sector) +
            " a second time (a loop, or a sector shared by two chains)");
  FOwner[sector] = owner;
}

void TCompoundSource::ReadFat() {
  const std::span<const uint8_t> h(FHeader);
  const uint32_t perSector = FSectorSize / 4;
  std::vector<uint32_t> difat;
  for (size_t i = 0; i < kHeaderDifatCount; ++i)
    difat.push_back(GetLongWord(h, 0x4C + 4 * i));

  // [MS-CFB] 2.5: DIFAT sectors are chained through their last entry, not the
  // FAT. Writers leave 0 or FREESECT as the start when there are none.
  const uint32_t difatCount = GetLongWord(h, 0x48);
  uint32_t s = GetLongWord(h, 0x44);
  if (!(difatCount == 0 && (s == kEndOfChain || s == kFreeSect || s == 0))) {
    while (s != kEndOfChain && s != kFreeSect) {
      Claim(s, kOwnerDifat, "the DIFAT chain");
      const auto sec = Bytes(s, FSectorSize, "the DIFAT");
      for (uint32_t i = 0; i + 1 < perSector; ++i)
        difat.push_back(GetLongWord(sec, 4 * i));
      s = GetLongWord(sec, 4 * (perSector - 1));
    }
  }

  for (uint32_t fatSector : difat) {
    // Unused slots hold FREESECT; some writers leave ENDOFCHAIN there too.
    if (fatSector == kFreeSect || fatSector == kEndOfChain) continue;
    if (fatSector > kMaxRegSect)
      Corrupt("the DIFAT lists the invalid sector id " + std::to_string(fatSector));
    // Entries for sectors past the end of the file are never followed, so a
    // FAT sector that covers only those is checked but not read.
    const bool needed = FFat.size() < FSectorCount;
    if (fatSector >= FSectorCount) {
      // A truncated file: this part of the FAT is lost; chains through it fail.
      if (needed) FFat.insert(FFat.end(), perSector, kFreeSect);
      continue;
    }
    Claim(fatSector, kOwnerFat, "the DIFAT");
    if (!needed) continue;
    const auto sec = Bytes(fatSector, FSectorSize, "the FAT");
    for (uint32_t i = 0; i < perSector; ++i)
      FFat.push_back(GetLongWord(sec, 4 * i));
  }
  if (FFat.empty()) Corrupt("the header lists no FAT sector");
}

std::vector<uint32_t> TCompoundSource::Chain(uint32_t start, std::optional<uint64_t> count, uint32_t owner,
                                             const std::string& what) {
  std::vector<uint32_t> sectors;
  if (count) {
    if (*count > FSectorCount)
      Corrupt(what + " needs " + std::to_string(*count) + " sectors but the file has only " +
              std::to_string(FSectorCount));
    sectors.reserve(static_cast<size_t>(*count));
  }
  uint32_t s = start;
  while (count ? sectors.size() < *count : s != kEndOfChain) {
    if (s == kEndOfChain) Corrupt(what + " ends before its stated size");
    if (s > kMaxRegSect) Corrupt(what + " runs into the invalid sector id " + std::to_string(s));
    Claim(s, owner, what);
    sectors.push_back(s);
    s = s < FFat.size() ? FFat[s] : kFreeSect;
  }
  return sectors;
}

std::vector<uint32_t> TCompoundSource::SizedChain(uint32_t start, uint64_t size, uint32_t owner,
                                                  const std::string& what) {
  // A size near 2^64 would wrap the round-up below to a small count; no
  // stream can be larger than the sectors the file holds.
  if (size > uint64_t{FSectorCount} * FSectorSize)
    Corrupt(what + " has a size of " + std::to_string(size) + " bytes but the file has only " +
            std::to_string(FSectorCount) + " sectors");
  const uint64_t count = (size + FSectorSize - 1) / FSectorSize;
  std::vector<uint32_t> sectors = Chain(start, count, owner, what);
  // Every sector's bytes must be there, the last one's only as far as the
  // stream goes, so that a reader of the chain never runs past the file.
  for (size_t i = 0; i < sectors.size(); ++i) {
    const uint64_t need = i + 1 < sectors.size() ? FSectorSize : size - i * uint64_t{FSectorSize};
    if ((uint64_t{sectors[i]} + 1) * FSectorSize + need > FFileSize) Corrupt("the file ends inside " + what);
  }
  return sectors;
}

const std::vector<uint32_t>& TCompoundSource::StreamSectors(uint32_t dirId, uint32_t start, uint64_t size) {
  if (const auto it = FStreamSectors.find(dirId); it != FStreamSectors.end()) return it->second;
  std::vector<uint32_t> sectors =
      SizedChain(start, size, kOwnerStream + dirId, "stream " + std::to_string(dirId));
  return FStreamSectors.emplace(dirId, std::move(sectors)).first->second;
}

void TCompoundSource::CopyRange(const std::vector<uint32_t>& sectors, uint64_t begin, uint64_t end,
                                uint8_t* out, const std::string& what) {
  const uint64_t ss = FSectorSize;
  uint64_t pos = begin;
  while (pos < end) {
    size_t i = static_cast<size_t>(pos / ss);
    const uint64_t first = sectors[i];
    // The run of sectors that follow each other in the file from here.
    size_t n = 1;
    while (i + n < sectors.size() && sectors[i + n] == first + n && (i + n) * ss < end)
      ++n;
    const uint64_t runEnd = std::min<uint64_t>(end, (i + n) * ss);
    const uint64_t offset = (first + 1) * ss + pos % ss;
    ReadAt(offset, out, static_cast<size_t>(runEnd - pos), what);
    out += runEnd - pos;
    pos = runEnd;
  }
}

TBytes TCompoundSource::ReadChain(uint32_t start, uint64_t size, uint32_t owner, const std::string& what) {
  const std::vector<uint32_t> sectors = SizedChain(start, size, owner, what);
  TBytes out(static_cast<size_t>(size));
  CopyRange(sectors, 0, size, out.data(), what);
  return out;
}

std::vector<uint32_t> TCompoundSource::ReadTable(uint32_t start, uint32_t owner, const std::string& what) {
  std::vector<uint32_t> table;
  for (uint32_t s : Chain(start, std::nullopt, owner, what)) {
    const auto sec = Bytes(s, FSectorSize, what);
    for (uint32_t i = 0; i < FSectorSize / 4; ++i)
      table.push_back(GetLongWord(sec, 4 * i));
  }
  return table;
}

TCompoundSource::TDirRecord TCompoundSource::ParseDirEntry(std::span<const uint8_t> e, uint32_t id) const {
  // [MS-CFB] 2.6.1 directory entry, field by field.
  TDirRecord r;
  TByteCursor c(e);
  const auto nameField = c.Bytes(64);
  const uint16_t nameBytes = c.Word();
  if (nameBytes > 64)
    Corrupt("directory entry " + std::to_string(id) + " has a name of " + std::to_string(nameBytes) +
            " bytes");
  const size_t units = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c16 = GetWord(nameField, 2 * i);
    if (c16 == 0) break;
    r.Name.push_back(c16);
  }
  r.Type = c.Byte();
  c.Skip(1); // colour of the red-black tree
  r.Left = c.LongWord();
  r.Right = c.LongWord();
  r.Child = c.LongWord();
  const auto clsid = c.Bytes(16);
  std::copy(clsid.begin(), clsid.end(), r.Clsid.begin());
  r.StateBits = c.LongWord();
  r.Created = c.Int64Bits();
  r.Modified = c.Int64Bits();
  r.Start = c.LongWord();
  // [MS-CFB] 2.6.1: version 3 readers use only the low 32 bits of the size,
  // since old writers left garbage in the high ones.
  const uint64_t size = c.Int64Bits();
  r.Size = FMajorVersion == 3 ? size & 0xFFFFFFFF : size;
  return r;
}

void TCompoundSource::BuildTree(TCompoundEntry& root) {
  if (FFirstDirSector == kEndOfChain) Corrupt("the header names no directory sector");
  std::vector<uint8_t> dirBytes;
  for (uint32_t s : Chain(FFirstDirSector, std::nullopt, kOwnerDirectory, "the directory")) {
    const auto sec = Bytes(s, FSectorSize, "the directory");
    dirBytes.insert(dirBytes.end(), sec.begin(), sec.end());
  }
  const uint32_t entryCount = static_cast<uint32_t>(dirBytes.size() / kDirEntrySize);
  const std::span<const uint8_t> all(dirBytes);
  auto entry = [&](uint32_t id) { return ParseDirEntry(all.subspan(id * kDirEntrySize, kDirEntrySize), id); };

  const TDirRecord rootRec = entry(0);
  if (rootRec.Type != 5) Corrupt("the first directory entry is not the root storage");
  root.FCLSID = rootRec.Clsid;
  root.FStateBits = rootRec.StateBits;
  root.FCreationTime = rootRec.Created;
  root.FModifiedTime = rootRec.Modified;
  FRootStart = rootRec.Start;
  FRootSize = rootRec.Size;

  // Walk every storage's sibling tree with explicit stacks; each entry may be
  // reached once, which bounds the walk and rejects cycles.
  std::vector<bool> visited(entryCount, false);
  visited[0] = true;
  struct TStorageWork {
    uint32_t ChildTree;
    TCompoundEntry* Entry;
    int Depth;
  };
  std::vector<TStorageWork> storages{{rootRec.Child, &root, 0}};
  while (!storages.empty()) {
    const TStorageWork work = storages.back();
    storages.pop_back();
    std::vector<uint32_t> nodes;
    std::vector<std::pair<uint32_t, TDirRecord>> children;
    if (work.ChildTree != kNoStream) nodes.push_back(work.ChildTree);
    while (!nodes.empty()) {
      const uint32_t id = nodes.back();
      nodes.pop_back();
      if (id >= entryCount)
        Corrupt("a directory link points to entry " + std::to_string(id) + " of " +
                std::to_string(entryCount));
      if (visited[id]) Corrupt("the directory tree reaches entry " + std::to_string(id) + " twice");
      visited[id] = true;
      TDirRecord r = entry(id);
      if (r.Type != 1 && r.Type != 2)
        Corrupt("directory entry " + std::to_string(id) + " has the type " + std::to_string(r.Type));
      if (r.Left != kNoStream) nodes.push_back(r.Left);
      if (r.Right != kNoStream) nodes.push_back(r.Right);
      children.emplace_back(id, std::move(r));
    }
    // Children are kept in directory order. A second element of the same name
    // (which no conforming writer makes) is dropped, as look-ups never reach it.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
      return CompareCompoundNames(a.second.Name, b.second.Name) < 0;
    });
    children.erase(std::unique(children.begin(), children.end(),
                               [](const auto& a, const auto& b) {
                                 return CompareCompoundNames(a.second.Name, b.second.Name) == 0;
                               }),
                   children.end());
    for (const auto& [id, r] : children) {
      const auto type = r.Type == 1 ? TCompoundEntryType::cetStorage : TCompoundEntryType::cetStream;
      work.Entry->FChildren.push_back(std::unique_ptr<TCompoundEntry>(new TCompoundEntry(r.Name, type)));
      TCompoundEntry& child = *work.Entry->FChildren.back();
      if (type == TCompoundEntryType::cetStorage) {
        child.FCLSID = r.Clsid;
        child.FStateBits = r.StateBits;
        child.FCreationTime = r.Created;
        child.FModifiedTime = r.Modified;
        if (r.Child != kNoStream) {
          if (work.Depth + 1 >= kMaxStorageDepth) Corrupt("storages are nested too deeply");
          storages.push_back({r.Child, &child, work.Depth + 1});
        }
      } else {
        child.FSource = this;
        child.FSourceId = id;
        child.FSourceStart = r.Start;
        child.FSourceSize = r.Size;
      }
    }
  }
}

void TCompoundSource::LoadMiniStream() {
  if (FMiniLoaded) {
    if (!FMiniError.empty()) throw Exception(FMiniError);
    return;
  }
  FMiniLoaded = true;
  try {
    FMiniStream = ReadChain(FRootStart, FRootSize, kOwnerMiniStream, "the mini stream");
    if (FFirstMiniFatSector != kEndOfChain && FFirstMiniFatSector != kFreeSect)
      FMiniFat = ReadTable(FFirstMiniFatSector, kOwnerMiniFat, "the mini FAT");
    // Either table may be longer than the other needs; the shorter one bounds
    // the usable mini sectors.
    const uint64_t miniSectors = (FMiniStream.size() + kMiniSectorSize - 1) / kMiniSectorSize;
    FMiniCount = static_cast<uint32_t>(std::min<uint64_t>(FMiniFat.size(), miniSectors));
    FMiniSeen.assign(FMiniCount, 0);
  } catch (const Exception& e) {
    FMiniError = e.what();
    throw;
  }
}

bool TCompoundSource::InMiniStream(uint64_t size) const {
  // Streams under the cutoff live in the mini stream. ChemStation declares a
  // mini FAT but leaves the mini stream empty; a short stream of such a file
  // can only be in regular sectors, so it is read from there.
  const bool miniStreamExists = FRootSize > 0 && FRootStart <= kMaxRegSect;
  return size < FMiniCutoff && miniStreamExists;
}

TBytes TCompoundSource::ReadStream(uint32_t dirId, uint32_t start, uint64_t size) {
  const std::string what = "stream " + std::to_string(dirId);
  if (size == 0) return {};
  if (!InMiniStream(size)) {
    const std::vector<uint32_t>& sectors = StreamSectors(dirId, start, size);
    TBytes out(static_cast<size_t>(size));
    CopyRange(sectors, 0, size, out.data(), what);
    return out;
  }

  LoadMiniStream();
  const uint64_t count = (size + kMiniSectorSize - 1) / kMiniSectorSize;
  if (count > FMiniCount)
    Corrupt(what + " needs " + std::to_string(count) + " mini sectors but the mini stream has " +
            std::to_string(FMiniCount));
  TBytes out;
  out.reserve(static_cast<size_t>(size));
  uint32_t m = start;
  for (uint64_t k = 0; k < count; ++k) {
    if (m >= FMiniCount)
      Corrupt(what + " refers to mini sector " + std::to_string(m) + " of " + std::to_string(FMiniCount));
    if (FMiniSeen[m]) Corrupt(what + " reaches mini sector " + std::to_string(m) + " a second time");
    FMiniSeen[m] = 1;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize, size - out.size()));
    if (size_t{m} * kMiniSectorSize + n > FMiniStream.size())
      Corrupt(what + " runs past the end of the mini stream");
    const auto from = FMiniStream.begin() + static_cast<ptrdiff_t>(size_t{m} * kMiniSectorSize);
    out.insert(out.end(), from, from + static_cast<ptrdiff_t>(n));
    m = FMiniFat[m];
  }
  return out;
}

// Reads a regular stream where its sectors lie: from memory sector by sector,
// or from the file through a window of sectors read at a time, so that a large
// stream is never held whole.
class TCompoundChainStream final : public TStream {
public:
  TCompoundChainStream(TCompoundSource& source, const std::vector<uint32_t>& sectors, uint64_t size,
                       std::string what)
      : FSource(source), FSectors(sectors), FSize(static_cast<int64_t>(size)), FWhat(std::move(what)),
        FInMemory(!sectors.empty() && source.InMemory(sectors[0]) != nullptr) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { throw Exception("Can not write to a stream being read"); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override { return FSize; }

private:
  // 64 KiB: a whole number of sectors of either size, and small enough to
  // stay off the allocator's mapped-memory path.
  static constexpr int64_t kWindow = 64 * 1024;
  void Fill();

  TCompoundSource& FSource;
  const std::vector<uint32_t>& FSectors; // kept by the source
  int64_t FSize;
  std::string FWhat;
  bool FInMemory;
  int64_t FPosition = 0;
  std::unique_ptr<uint8_t[]> FWindow;
  int64_t FWindowBegin = 0, FWindowEnd = 0; // stream bytes the window holds
};

int64_t TCompoundChainStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  const int64_t ss = FSource.SectorSize();
  auto* out = static_cast<uint8_t*>(buffer);
  if (!FInMemory && n >= kWindow) {
    // A large read goes from the file straight to the caller.
    FSource.CopyRange(FSectors, static_cast<uint64_t>(FPosition), static_cast<uint64_t>(FPosition + n), out,
                      FWhat);
    FPosition += n;
    return n;
  }
  for (int64_t done = 0; done < n;) {
    int64_t chunk;
    const uint8_t* from;
    if (FInMemory) {
      const int64_t offset = FPosition % ss;
      chunk = std::min(ss - offset, n - done);
      from = FSource.InMemory(FSectors[static_cast<size_t>(FPosition / ss)]) + offset;
    } else {
      if (FPosition < FWindowBegin || FPosition >= FWindowEnd) Fill();
      chunk = std::min(FWindowEnd - FPosition, n - done);
      from = FWindow.get() + (FPosition - FWindowBegin);
    }
    std::memcpy(out + done, from, static_cast<size_t>(chunk));
    done += chunk;
    FPosition += chunk;
  }
  return n;
}

void TCompoundChainStream::Fill() {
  if (!FWindow) FWindow = std::make_unique_for_overwrite<uint8_t[]>(kWindow);
  const int64_t ss = FSource.SectorSize();
  const int64_t begin = FPosition - FPosition % ss;
  const int64_t end = std::min(FSize, begin + kWindow);
  FWindowBegin = FWindowEnd = 0; // nothing held should the read fail
  FSource.CopyRange(FSectors, static_cast<uint64_t>(begin), static_cast<uint64_t>(end), FWindow.get(), FWhat);
  FWindowBegin = begin;
  FWindowEnd = end;
}

int64_t TCompoundChainStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? FPosition
                                                          : FSize;
  if (offset < 0 ? base + offset < 0 : offset > INT64_MAX - base) throw Exception("Stream seek out of range");
  FPosition = base + offset;
  return FPosition;
}

std::unique_ptr<TStream> TCompoundSource::OpenStream(uint32_t dirId, uint32_t start, uint64_t size) {
  const std::vector<uint32_t>& sectors = StreamSectors(dirId, start, size);
  const bool contiguous = std::adjacent_find(sectors.begin(), sectors.end(), [](uint32_t a, uint32_t b) {
                            return b != a + 1;
                          }) == sectors.end();
  // The common case of a writer that lays each stream out in one piece: the
  // file's own bytes are the stream.
  if (!FFile && !sectors.empty() && contiguous)
    return std::make_unique<TPointerMemoryStream>(InMemory(sectors[0]), static_cast<int64_t>(size));
  return std::make_unique<TCompoundChainStream>(*this, sectors, size, "stream " + std::to_string(dirId));
}

// ---------------------------------------------------------------------------

TCompoundEntry::TCompoundEntry(std::u16string name, TCompoundEntryType type)
    : FName(std::move(name)), FType(type) {}

TCompoundEntry::~TCompoundEntry() = default;

void TCompoundEntry::SetTimes(uint64_t creation, uint64_t modified) {
  FCreationTime = creation;
  FModifiedTime = modified;
}

uint64_t TCompoundEntry::Size() const { return FData ? FData->size() : FSourceSize; }

const TBytes& TCompoundEntry::Data() const {
  if (!IsStream()) throw Exception("Compound document element " + QuotedName(FName) + " is not a stream");
  if (!FData) {
    if (!FLoadError.empty()) throw Exception(FLoadError);
    if (!FSource) {
      FData.emplace();
    } else {
      try {
        FData = FSource->ReadStream(FSourceId, FSourceStart, FSourceSize);
      } catch (const Exception& e) {
        FLoadError = std::string(e.what()) + " (" + QuotedName(FName) + ")";
        throw Exception(FLoadError);
      }
    }
  }
  return *FData;
}

std::unique_ptr<TStream> TCompoundEntry::OpenStream() const {
  if (!IsStream()) throw Exception("Compound document element " + QuotedName(FName) + " is not a stream");
  // Bytes in memory already, and short streams (whose sectors are 64 bytes
  // apiece in the mini stream), are read from Data().
  if (FData || !FSource || !FLoadError.empty() || FSourceSize == 0 || FSource->InMiniStream(FSourceSize)) {
    const TBytes& data = Data();
    return std::make_unique<TPointerMemoryStream>(data.data(), static_cast<int64_t>(data.size()));
  }
  try {
    return FSource->OpenStream(FSourceId, FSourceStart, FSourceSize);
  } catch (const Exception& e) {
    FLoadError = std::string(e.what()) + " (" + QuotedName(FName) + ")";
    throw Exception(FLoadError);
  }
}

void TCompoundEntry::SetData(TBytes data) {
  if (!IsStream()) throw Exception("Compound document element " + QuotedName(FName) + " is not a stream");
  FData = std::move(data);
  FLoadError.clear();
  FSource = nullptr;
}

void TCompoundEntry::CheckStorage(const char* operation) const {
  if (IsStream()) throw Exception(std::string("Cannot ") + operation + " in the stream " + QuotedName(FName));
}

TCompoundEntry* TCompoundEntry::Find(std::u16string_view name) const {
  const auto it =
      std::lower_bound(FChildren.begin(), FChildren.end(), name, [](const auto& c, std::u16string_view n) {
        return CompareCompoundNames(c->FName, n) < 0;
      });
  return it != FChildren.end() && CompareCompoundNames((*it)->FName, name) == 0 ? it->get() : nullptr;
}

TCompoundEntry& TCompoundEntry::AddChild(std::u16string_view name, TCompoundEntryType type) {
  DestroyElement(name);
  const auto it =
      std::lower_bound(FChildren.begin(), FChildren.end(), name, [](const auto& c, std::u16string_view n) {
        return CompareCompoundNames(c->FName, n) < 0;
      });
  auto child = std::unique_ptr<TCompoundEntry>(new TCompoundEntry(std::u16string(name), type));
  return **FChildren.insert(it, std::move(child));
}

TCompoundEntry& TCompoundEntry::CreateStream(std::u16string_view name) {
  CheckStorage("create a stream");
  CheckNewName(name);
  return AddChild(name, TCompoundEntryType::cetStream);
}

TCompoundEntry& TCompoundEntry::CreateStorage(std::u16string_view name) {
  CheckStorage("create a storage");
  CheckNewName(name);
  return AddChild(name, TCompoundEntryType::cetStorage);
}

bool TCompoundEntry::DestroyElement(std::u16string_view name) {
  for (auto it = FChildren.begin(); it != FChildren.end(); ++it)
    if (CompareCompoundNames((*it)->FName, name) == 0) {
      FChildren.erase(it);
      return true;
    }
  return false;
}

void TCompoundEntry::CopyTo(TCompoundEntry& dest, std::span<const std::u16string_view> skip) const {
  CheckStorage("copy elements");
  dest.CheckStorage("copy elements");
  if (&dest == this) return;
  dest.FCLSID = FCLSID;
  dest.FStateBits = FStateBits;
  for (const auto& child : FChildren) {
    if (std::any_of(skip.begin(), skip.end(),
                    [&](std::u16string_view name) { return CompareCompoundNames(child->FName, name) == 0; }))
      continue;
    if (child->IsStream()) {
      TCompoundEntry& copy = dest.AddChild(child->FName, TCompoundEntryType::cetStream);
      try {
        copy.SetData(child->Data());
      } catch (const Exception& e) {
        // The loss travels with the copy; whoever needs the bytes hears of it.
        copy.FLoadError = e.what();
      }
      continue;
    }
    TCompoundEntry* target = dest.Find(child->FName);
    if (!target || target->IsStream()) target = &dest.AddChild(child->FName, TCompoundEntryType::cetStorage);
    target->SetTimes(child->FCreationTime, child->FModifiedTime);
    child->CopyTo(*target);
  }
}

std::vector<TCompoundLostStream> TCompoundEntry::RemoveUnreadable() {
  CheckStorage("remove elements");
  std::vector<TCompoundLostStream> lost;
  RemoveUnreadable(u"", 0, lost);
  return lost;
}

void TCompoundEntry::RemoveUnreadable(const std::u16string& path, int depth,
                                      std::vector<TCompoundLostStream>& lost) {
  if (depth > kMaxStorageDepth) throw Exception("Compound document storages are nested too deeply");
  for (size_t i = 0; i < FChildren.size();) {
    TCompoundEntry& child = *FChildren[i];
    const std::u16string childPath = path.empty() ? child.FName : path + u"/" + child.FName;
    if (child.IsStorage()) {
      child.RemoveUnreadable(childPath, depth + 1, lost);
      ++i;
      continue;
    }
    try {
      (void)child.Data();
      ++i;
    } catch (const Exception& e) {
      lost.push_back({childPath, e.what()});
      FChildren.erase(FChildren.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

// ---------------------------------------------------------------------------

TCompoundFile::TCompoundFile() : FRoot(new TCompoundEntry(u"Root Entry", TCompoundEntryType::cetRoot)) {}

TCompoundFile::~TCompoundFile() = default;

bool TCompoundFile::IsCompoundDocument(std::span<const uint8_t> head) {
  return head.size() >= sizeof kSignature &&
         std::equal(std::begin(kSignature), std::end(kSignature), head.begin());
}

bool TCompoundFile::IsCompoundFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  uint8_t head[sizeof kSignature] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return IsCompoundDocument(head);
}

std::unique_ptr<TCompoundFile> TCompoundFile::Build(std::unique_ptr<TCompoundSource> source) {
  auto doc = std::make_unique<TCompoundFile>();
  doc->FSource = std::move(source);
  doc->FMajorVersion = doc->FSource->MajorVersion();
  doc->FSource->BuildTree(*doc->FRoot);
  return doc;
}

std::unique_ptr<TCompoundFile> TCompoundFile::Open(TBytes bytes) {
  const std::span<const uint8_t> view(bytes);
  return Build(std::make_unique<TCompoundSource>(view, nullptr, std::move(bytes)));
}

std::unique_ptr<TCompoundFile> TCompoundFile::Open(std::unique_ptr<uint8_t[]> bytes, size_t size) {
  const std::span<const uint8_t> view(bytes.get(), size);
  return Build(std::make_unique<TCompoundSource>(view, std::move(bytes), TBytes()));
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenView(std::span<const uint8_t> bytes) {
  return Build(std::make_unique<TCompoundSource>(bytes, nullptr, TBytes()));
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(std::unique_ptr<TReadFile> file) {
  // Streams are addressed with 32-bit offsets by the workbook code.
  if (file->Size() > 0x7FFFFFFF) throw Exception("The file \"" + file->Path().string() + "\" is too large");
  return Build(std::make_unique<TCompoundSource>(std::move(file)));
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(const std::filesystem::path& file) {
  return OpenFile(std::make_unique<TReadFile>(file));
}

// ---------------------------------------------------------------------------
// Writing: a version 3 file laid out as FAT, DIFAT, directory, mini FAT, mini
// stream, then the regular streams, each chain contiguous.

namespace {

// Sector numbers of a written file; the layout code checked they fit.
uint32_t at(uint64_t sector) { return static_cast<uint32_t>(sector); }

class TCompoundWriter {
public:
  explicit TCompoundWriter(const TCompoundEntry& root) {
    FEntries.push_back({&root});
    FEntries[0].Child = AddTree(root);
  }
  // Hands the file to `sink`: the structures and short streams as one piece,
  // then each regular stream from its own bytes, padded to whole sectors.
  void Write(const TCompoundSink& sink);

private:
  struct TOutEntry {
    const TCompoundEntry* Entry;
    uint32_t Left = kNoStream, Right = kNoStream, Child = kNoStream;
    uint32_t Start = kEndOfChain;
    uint64_t Size = 0;
  };

  uint32_t AddTree(const TCompoundEntry& storage);
  uint32_t Balance(const std::vector<uint32_t>& ids, size_t lo, size_t hi);
  void WriteEntry(std::span<uint8_t> out, const TOutEntry& e) const;

  std::vector<TOutEntry> FEntries;
};

// The children are kept in directory order, so a tree built from the middle
// outwards is a valid search tree; all nodes black satisfies the red-black rules.
uint32_t TCompoundWriter::AddTree(const TCompoundEntry& storage) {
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < storage.Count(); ++i) {
    ids.push_back(static_cast<uint32_t>(FEntries.size()));
    FEntries.push_back({&storage.Item(i)});
  }
  const uint32_t top = Balance(ids, 0, ids.size());
  for (uint32_t id : ids)
    if (FEntries[id].Entry->IsStorage()) {
      const uint32_t child = AddTree(*FEntries[id].Entry);
      FEntries[id].Child = child;
    }
  return top;
}

uint32_t TCompoundWriter::Balance(const std::vector<uint32_t>& ids, size_t lo, size_t hi) {
  if (lo >= hi) return kNoStream;
  const size_t mid = lo + (hi - lo) / 2;
  const uint32_t id = ids[mid];
  const uint32_t left = Balance(ids, lo, mid);
  const uint32_t right = Balance(ids, mid + 1, hi);
  FEntries[id].Left = left;
  FEntries[id].Right = right;
  return id;
}

void TCompoundWriter::WriteEntry(std::span<uint8_t> out, const TOutEntry& e) const {
  const TCompoundEntry& x = *e.Entry;
  const std::u16string& name = x.Name();
  for (size_t i = 0; i < name.size() && i < 31; ++i)
    PutWord(out, 2 * i, name[i]);
  PutWord(out, 0x40, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
  out[0x42] = static_cast<uint8_t>(x.EntryType());
  out[0x43] = 1; // black
  PutLongWord(out, 0x44, e.Left);
  PutLongWord(out, 0x48, e.Right);
  PutLongWord(out, 0x4C, e.Child);
  if (x.IsStorage()) {
    std::copy(x.CLSID().begin(), x.CLSID().end(), out.begin() + 0x50);
    PutLongWord(out, 0x60, x.StateBits());
    // The root's creation time must be zero ([MS-CFB] 2.6.2).
    if (x.EntryType() != TCompoundEntryType::cetRoot) Put64(out, 0x64, x.CreationTime());
    Put64(out, 0x6C, x.ModifiedTime());
  }
  PutLongWord(out, 0x74, x.EntryType() == TCompoundEntryType::cetStorage ? 0 : e.Start);
  Put64(out, 0x78, e.Size);
}

void TCompoundWriter::Write(const TCompoundSink& sink) {
  constexpr uint32_t ss = kWriteSectorSize;
  constexpr uint32_t perSector = ss / 4;
  auto sectorsFor = [](uint64_t bytes, uint64_t unit) { return (bytes + unit - 1) / unit; };

  std::vector<const TBytes*> data(FEntries.size(), nullptr);
  uint64_t miniSectors = 0, bigSectors = 0;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TOutEntry& e = FEntries[i];
    if (!e.Entry->IsStream()) continue;
    data[i] = &e.Entry->Data();
    e.Size = data[i]->size();
    if (e.Size > 0x7FFFFFFF) throw Exception("Stream " + QuotedName(e.Entry->Name()) + " is too large");
    if (e.Size == 0) continue;
    if (e.Size < kMiniStreamCutoff) {
      e.Start = static_cast<uint32_t>(miniSectors);
      miniSectors += sectorsFor(e.Size, kMiniSectorSize);
    } else {
      bigSectors += sectorsFor(e.Size, ss);
    }
  }
  const uint64_t dirSectors = sectorsFor(FEntries.size(), ss / kDirEntrySize);
  const uint64_t miniFatSectors = sectorsFor(miniSectors, perSector);
  const uint64_t miniStreamSectors = sectorsFor(miniSectors * kMiniSectorSize, ss);
  const uint64_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
  // The FAT must also cover its own sectors and the DIFAT's.
  uint64_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    const uint64_t f = sectorsFor(dataSectors + fatSectors + difatSectors, perSector);
    const uint64_t x = f > kHeaderDifatCount ? sectorsFor(f - kHeaderDifatCount, perSector - 1) : 0;
    if (f == fatSectors && x == difatSectors) break;
    fatSectors = f;
    difatSectors = x;
  }
  const uint64_t total = dataSectors + fatSectors + difatSectors;
  if (total > 0x7FFFFFFF / ss) throw Exception("The compound document is too large");

  const uint32_t difatStart = at(fatSectors);
  const uint32_t dirStart = at(difatStart + difatSectors);
  const uint32_t miniFatStart = at(dirStart + dirSectors);
  const uint32_t miniStreamStart = at(miniFatStart + miniFatSectors);
  uint32_t nextBig = at(miniStreamStart + miniStreamSectors);

  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors * perSector), kFreeSect);
  const auto link = [](std::vector<uint32_t>& table, uint32_t first, uint64_t count) {
    for (uint64_t k = 0; k < count; ++k)
      table[first + k] = k + 1 < count ? at(first + k + 1) : kEndOfChain;
  };
  for (uint32_t s = 0; s < fatSectors; ++s)
    fat[s] = kFatSect;
  for (uint32_t s = difatStart; s < dirStart; ++s)
    fat[s] = kDifSect;
  link(fat, dirStart, dirSectors);
  link(fat, miniFatStart, miniFatSectors);
  link(fat, miniStreamStart, miniStreamSectors);
  std::vector<uint32_t> miniFat(static_cast<size_t>(miniFatSectors * perSector), kFreeSect);
  for (TOutEntry& e : FEntries) {
    if (!e.Entry->IsStream() || e.Size == 0) continue;
    if (e.Size < kMiniStreamCutoff) {
      link(miniFat, e.Start, sectorsFor(e.Size, kMiniSectorSize));
    } else {
      e.Start = nextBig;
      link(fat, nextBig, sectorsFor(e.Size, ss));
      nextBig = at(nextBig + sectorsFor(e.Size, ss));
    }
  }
  FEntries[0].Start = miniSectors > 0 ? miniStreamStart : kEndOfChain;
  FEntries[0].Size = miniSectors * kMiniSectorSize;

  // Everything before the first regular stream is built here; the regular
  // streams follow from their own bytes.
  const uint64_t headSectors = uint64_t{miniStreamStart} + miniStreamSectors;
  TBytes out(static_cast<size_t>(kHeaderSize + headSectors * ss), 0);
  const std::span<uint8_t> all(out);
  const auto sector = [&](uint64_t s) { return all.subspan(static_cast<size_t>(kHeaderSize + s * ss), ss); };

  // Header ([MS-CFB] 2.2).
  std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
  PutWord(all, 0x18, 0x003E);
  PutWord(all, 0x1A, 3);
  PutWord(all, 0x1C, 0xFFFE);
  PutWord(all, 0x1E, 9);
  PutWord(all, 0x20, 6);
  PutLongWord(all, 0x2C, at(fatSectors));
  PutLongWord(all, 0x30, dirStart);
  PutLongWord(all, 0x38, kMiniStreamCutoff);
  PutLongWord(all, 0x3C, miniFatSectors > 0 ? miniFatStart : kEndOfChain);
  PutLongWord(all, 0x40, at(miniFatSectors));
  PutLongWord(all, 0x44, difatSectors > 0 ? difatStart : kEndOfChain);
  PutLongWord(all, 0x48, at(difatSectors));
  for (size_t i = 0; i < kHeaderDifatCount; ++i)
    PutLongWord(all, 0x4C + 4 * i, i < fatSectors ? at(i) : kFreeSect);

  // DIFAT sectors: the FAT sector ids after the header's 109, then the link.
  for (uint64_t d = 0; d < difatSectors; ++d) {
    const auto sec = sector(difatStart + d);
    for (uint32_t i = 0; i + 1 < perSector; ++i) {
      const uint64_t fatIndex = kHeaderDifatCount + d * (perSector - 1) + i;
      PutLongWord(sec, 4 * i, fatIndex < fatSectors ? at(fatIndex) : kFreeSect);
    }
    PutLongWord(sec, 4 * (perSector - 1), d + 1 < difatSectors ? at(difatStart + d + 1) : kEndOfChain);
  }
  for (size_t i = 0; i < fat.size(); ++i)
    PutLongWord(sector(i / perSector), 4 * (i % perSector), fat[i]);
  for (size_t i = 0; i < miniFat.size(); ++i)
    PutLongWord(sector(miniFatStart + i / perSector), 4 * (i % perSector), miniFat[i]);

  // Directory; unused entries at the end are free (type 0, no links).
  const size_t entriesPerSector = ss / kDirEntrySize;
  for (size_t i = 0; i < dirSectors * entriesPerSector; ++i) {
    const auto e = sector(dirStart + i / entriesPerSector)
                       .subspan((i % entriesPerSector) * kDirEntrySize, kDirEntrySize);
    if (i < FEntries.size()) {
      WriteEntry(e, FEntries[i]);
    } else {
      PutLongWord(e, 0x44, kNoStream);
      PutLongWord(e, 0x48, kNoStream);
      PutLongWord(e, 0x4C, kNoStream);
    }
  }

  for (size_t i = 0; i < FEntries.size(); ++i) {
    const TOutEntry& e = FEntries[i];
    if (!data[i] || e.Size == 0 || e.Size >= kMiniStreamCutoff) continue;
    const size_t offset = static_cast<size_t>(kHeaderSize + uint64_t{miniStreamStart} * ss +
                                              uint64_t{e.Start} * kMiniSectorSize);
    std::copy(data[i]->begin(), data[i]->end(), out.begin() + static_cast<ptrdiff_t>(offset));
  }
  sink(out);
  // The regular streams were given their sectors in this order, back to back.
  static constexpr std::array<uint8_t, ss> kZeros{};
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const TOutEntry& e = FEntries[i];
    if (!data[i] || e.Size < kMiniStreamCutoff) continue;
    sink(*data[i]);
    if (const size_t tail = static_cast<size_t>(e.Size % ss)) sink(std::span(kZeros).first(ss - tail));
  }
}

std::string ErrnoText() { return std::generic_category().message(errno); }

} // namespace

TBytes TCompoundFile::SaveToBytes() const {
  TBytes bytes;
  SaveTo([&](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  return bytes;
}

void TCompoundFile::SaveTo(const TCompoundSink& sink) const { TCompoundWriter(*FRoot).Write(sink); }

void TCompoundFile::SaveToFile(const std::filesystem::path& file) const {
  WriteFileAtomically(file, [this](const TCompoundSink& sink) { SaveTo(sink); });
}

void WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  WriteFileAtomically(file, [bytes](const TCompoundSink& sink) { sink(bytes); });
}

void WriteFileAtomically(const std::filesystem::path& file,
                         const std::function<void(const TCompoundSink&)>& produce) {
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string target = file.string();
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir / ("." + file.filename().string() + "." + std::to_string(random() % 1000000000) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw Exception("Cannot write file \"" + target + "\": " + ErrnoText());
  }
  if (fd < 0) throw Exception("Cannot write file \"" + target + "\": no free temporary name");

  const auto fail = [&](const std::string& text) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw Exception("Cannot write file \"" + target + "\": " + text);
  };
  // A replaced file keeps its permissions.
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  const TCompoundSink sink = [&](std::span<const uint8_t> piece) {
    size_t done = 0;
    while (done < piece.size()) {
      const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Cleaned up below, with any failure of the producer.
      if (n <= 0) throw Exception("Cannot write file \"" + target + "\": " + ErrnoText());
      done += static_cast<size_t>(n);
    }
  };
  try {
    produce(sink);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::fsync(fd) != 0) fail(ErrnoText());
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(ErrnoText());
  if (::rename(temp.c_str(), file.c_str()) != 0) fail(ErrnoText());
  // Make the rename itself durable; a failure here no longer endangers data.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

} // namespace tallyra
