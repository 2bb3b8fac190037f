#include "xls/CompoundFile.h"

#include "workbook/Types.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}
uint64_t Get64(std::span<const uint8_t> b, size_t at) {
  return uint64_t{Get32(b, at)} | (uint64_t{Get32(b, at + 4)} << 32);
}
void Put16(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(std::span<uint8_t> b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

[[noreturn]] void Corrupt(const std::string& what) { throw Exception("Corrupt compound document: " + what); }

std::string Quoted(std::u16string_view name) { return "\"" + Utf16ToUtf8(name) + "\""; }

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
    throw Exception("Invalid compound document element name " + Quoted(name) +
                    ": it must have 1 to 31 characters");
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0)
      throw Exception("Invalid compound document element name " + Quoted(name));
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
// The parsed file behind an opened document: header, FAT, mini stream and the
// raw bytes from which streams are read on demand.

class TCompoundSource {
public:
  explicit TCompoundSource(TBytes bytes);

  uint16_t MajorVersion() const { return FMajorVersion; }
  // Parses the directory and builds the element tree under `root`.
  void BuildTree(TCompoundEntry& root);
  TBytes ReadStream(uint32_t dirId, uint32_t start, uint64_t size);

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
  // The first `count` bytes of sector `s`, which must be in the file.
  std::span<const uint8_t> Bytes(uint32_t s, size_t count, const std::string& what) const;
  void Claim(uint32_t sector, uint32_t owner, const std::string& what);
  // The sectors of a chain. With `count` set, exactly that many sectors are
  // taken (a longer chain is tolerated); without, the chain runs to ENDOFCHAIN.
  std::vector<uint32_t> Chain(uint32_t start, std::optional<uint64_t> count, uint32_t owner,
                              const std::string& what);
  TBytes ReadChain(uint32_t start, uint64_t size, uint32_t owner, const std::string& what);
  std::vector<uint32_t> ReadTable(uint32_t start, uint32_t owner, const std::string& what);
  TDirRecord ParseDirEntry(std::span<const uint8_t> e, uint32_t id) const;
  void LoadMiniStream();

  TBytes FBytes;
  uint16_t FMajorVersion = 3;
  uint32_t FSectorSize = 512;
  uint32_t FSectorCount = 0; // sectors present in the file (a short last one counts)
  uint32_t FMiniCutoff = kMiniStreamCutoff;
  uint32_t FFirstDirSector = kEndOfChain;
  uint32_t FFirstMiniFatSector = kEndOfChain;
  std::vector<uint32_t> FFat;
  std::vector<uint32_t> FOwner;

  uint32_t FRootStart = kEndOfChain;
  uint64_t FRootSize = 0;
  bool FMiniLoaded = false;
  std::string FMiniError;
  TBytes FMiniStream;
  std::vector<uint32_t> FMiniFat;
  std::vector<uint8_t> FMiniSeen;
  uint32_t FMiniCount = 0; // usable mini sectors
};

TCompoundSource::TCompoundSource(TBytes bytes) : FBytes(std::move(bytes)) {
  ParseHeader();
  ReadFat();
}

void TCompoundSource::ParseHeader() {
  const std::span<const uint8_t> h(FBytes);
  if (!TCompoundFile::IsCompoundDocument(h)) throw Exception("The file is not a compound document");
  if (FBytes.size() < kHeaderSize)
    Corrupt("the file ends inside the header (" + std::to_string(FBytes.size()) + " bytes)");
  if (Get16(h, 0x1C) != 0xFFFE) Corrupt("the byte-order mark is not 0xFFFE");
  FMajorVersion = Get16(h, 0x1A);
  const uint16_t shift = Get16(h, 0x1E);
  if (FMajorVersion == 3) {
    if (shift != 9)
      Corrupt("version 3 needs 512-byte sectors, the header gives shift " + std::to_string(shift));
  } else if (FMajorVersion == 4) {
    if (shift != 12)
      Corrupt("version 4 needs 4096-byte sectors, the header gives shift " + std::to_string(shift));
  } else {
    throw Exception("Unsupported compound document version " + std::to_string(FMajorVersion));
  }
  if (Get16(h, 0x20) != 6) Corrupt("the mini sector size is not 64 bytes");
  FSectorSize = 1u << shift;
  // A short last sector still counts as a sector.
  const uint64_t body = FBytes.size() > FSectorSize ? FBytes.size() - FSectorSize : 0;
  const uint64_t sectors = (body + FSectorSize - 1) / FSectorSize;
  if (sectors > kMaxRegSect) Corrupt("the file is too large");
  FSectorCount = static_cast<uint32_t>(sectors);
  FOwner.assign(FSectorCount, kOwnerNone);
  FFirstDirSector = Get32(h, 0x30);
  // Other readers honour the header's cutoff; so do we.
  FMiniCutoff = Get32(h, 0x38);
  FFirstMiniFatSector = Get32(h, 0x3C);
}

std::span<const uint8_t> TCompoundSource::Bytes(uint32_t s, size_t count, const std::string& what) const {
  // A file may end part-way through its last sector (ChemStation's REPORT01.XLS
  // ends right after the stream's last byte); only bytes actually needed must
  // be there.
  const uint64_t offset = (uint64_t{s} + 1) * FSectorSize;
  if (offset + count > FBytes.size()) Corrupt("the file ends inside " + what);
  return std::span<const uint8_t>(FBytes).subspan(static_cast<size_t>(offset), count);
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
  const std::span<const uint8_t> h(FBytes);
  const uint32_t perSector = FSectorSize / 4;
  std::vector<uint32_t> difat;
  for (size_t i = 0; i < kHeaderDifatCount; ++i)
    difat.push_back(Get32(h, 0x4C + 4 * i));

  // [MS-CFB] 2.5: DIFAT sectors are chained through their last entry, not the
  // FAT. Writers leave 0 or FREESECT as the start when there are none.
  const uint32_t difatCount = Get32(h, 0x48);
  uint32_t s = Get32(h, 0x44);
  if (!(difatCount == 0 && (s == kEndOfChain || s == kFreeSect || s == 0))) {
    while (s != kEndOfChain && s != kFreeSect) {
      Claim(s, kOwnerDifat, "the DIFAT chain");
      const auto sec = Bytes(s, FSectorSize, "the DIFAT");
      for (uint32_t i = 0; i + 1 < perSector; ++i)
        difat.push_back(Get32(sec, 4 * i));
      s = Get32(sec, 4 * (perSector - 1));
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
      FFat.push_back(Get32(sec, 4 * i));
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

TBytes TCompoundSource::ReadChain(uint32_t start, uint64_t size, uint32_t owner, const std::string& what) {
  // A size near 2^64 would wrap the round-up below to a small count; no
  // stream can be larger than the sectors the file holds.
  if (size > uint64_t{FSectorCount} * FSectorSize)
    Corrupt(what + " has a size of " + std::to_string(size) + " bytes but the file has only " +
            std::to_string(FSectorCount) + " sectors");
  const uint64_t count = (size + FSectorSize - 1) / FSectorSize;
  const std::vector<uint32_t> sectors = Chain(start, count, owner, what);
  TBytes out;
  out.reserve(static_cast<size_t>(size));
  for (uint32_t s : sectors) {
    const auto sec = Bytes(s, static_cast<size_t>(std::min<uint64_t>(FSectorSize, size - out.size())), what);
    out.insert(out.end(), sec.begin(), sec.end());
  }
  return out;
}

std::vector<uint32_t> TCompoundSource::ReadTable(uint32_t start, uint32_t owner, const std::string& what) {
  std::vector<uint32_t> table;
  for (uint32_t s : Chain(start, std::nullopt, owner, what)) {
    const auto sec = Bytes(s, FSectorSize, what);
    for (uint32_t i = 0; i < FSectorSize / 4; ++i)
      table.push_back(Get32(sec, 4 * i));
  }
  return table;
}

TCompoundSource::TDirRecord TCompoundSource::ParseDirEntry(std::span<const uint8_t> e, uint32_t id) const {
  TDirRecord r;
  const uint16_t nameBytes = Get16(e, 0x40);
  if (nameBytes > 64)
    Corrupt("directory entry " + std::to_string(id) + " has a name of " + std::to_string(nameBytes) +
            " bytes");
  const size_t units = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = Get16(e, 2 * i);
    if (c == 0) break;
    r.Name.push_back(c);
  }
  r.Type = e[0x42];
  r.Left = Get32(e, 0x44);
  r.Right = Get32(e, 0x48);
  r.Child = Get32(e, 0x4C);
  std::copy_n(e.begin() + 0x50, 16, r.Clsid.begin());
  r.StateBits = Get32(e, 0x60);
  r.Created = Get64(e, 0x64);
  r.Modified = Get64(e, 0x6C);
  r.Start = Get32(e, 0x74);
  // [MS-CFB] 2.6.1: version 3 readers use only the low 32 bits of the size,
  // since old writers left garbage in the high ones.
  r.Size = FMajorVersion == 3 ? Get32(e, 0x78) : Get64(e, 0x78);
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

TBytes TCompoundSource::ReadStream(uint32_t dirId, uint32_t start, uint64_t size) {
  const std::string what = "stream " + std::to_string(dirId);
  if (size == 0) return {};
  // Streams under the cutoff live in the mini stream. ChemStation declares a
  // mini FAT but leaves the mini stream empty; a short stream of such a file
  // can only be in regular sectors, so it is read from there.
  const bool miniStreamExists = FRootSize > 0 && FRootStart <= kMaxRegSect;
  if (size >= FMiniCutoff || !miniStreamExists) return ReadChain(start, size, kOwnerStream + dirId, what);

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
  if (!IsStream()) throw Exception("Compound document element " + Quoted(FName) + " is not a stream");
  if (!FData) {
    if (!FLoadError.empty()) throw Exception(FLoadError);
    if (!FSource) {
      FData.emplace();
    } else {
      try {
        FData = FSource->ReadStream(FSourceId, FSourceStart, FSourceSize);
      } catch (const Exception& e) {
        FLoadError = std::string(e.what()) + " (" + Quoted(FName) + ")";
        throw Exception(FLoadError);
      }
    }
  }
  return *FData;
}

void TCompoundEntry::SetData(TBytes data) {
  if (!IsStream()) throw Exception("Compound document element " + Quoted(FName) + " is not a stream");
  FData = std::move(data);
  FLoadError.clear();
  FSource = nullptr;
}

void TCompoundEntry::CheckStorage(const char* operation) const {
  if (IsStream()) throw Exception(std::string("Cannot ") + operation + " in the stream " + Quoted(FName));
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

void TCompoundEntry::CopyTo(TCompoundEntry& dest) const {
  CheckStorage("copy elements");
  dest.CheckStorage("copy elements");
  if (&dest == this) return;
  dest.FCLSID = FCLSID;
  dest.FStateBits = FStateBits;
  for (const auto& child : FChildren) {
    if (child->IsStream()) {
      dest.AddChild(child->FName, TCompoundEntryType::cetStream).SetData(child->Data());
      continue;
    }
    TCompoundEntry* target = dest.Find(child->FName);
    if (!target || target->IsStream()) target = &dest.AddChild(child->FName, TCompoundEntryType::cetStorage);
    target->SetTimes(child->FCreationTime, child->FModifiedTime);
    child->CopyTo(*target);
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

std::unique_ptr<TCompoundFile> TCompoundFile::Open(TBytes bytes) {
  auto doc = std::make_unique<TCompoundFile>();
  doc->FSource = std::make_unique<TCompoundSource>(std::move(bytes));
  doc->FMajorVersion = doc->FSource->MajorVersion();
  doc->FSource->BuildTree(*doc->FRoot);
  return doc;
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw Exception("Cannot open file \"" + file.string() + "\"");
  const std::streamoff size = in.tellg();
  // Streams are addressed with 32-bit offsets by the workbook code.
  if (size < 0 || size > 0x7FFFFFFF) throw Exception("The file \"" + file.string() + "\" is too large");
  TBytes bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw Exception("Cannot read file \"" + file.string() + "\"");
  return Open(std::move(bytes));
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
  TBytes Write();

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
    Put16(out, 2 * i, name[i]);
  Put16(out, 0x40, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
  out[0x42] = static_cast<uint8_t>(x.EntryType());
  out[0x43] = 1; // black
  Put32(out, 0x44, e.Left);
  Put32(out, 0x48, e.Right);
  Put32(out, 0x4C, e.Child);
  if (x.IsStorage()) {
    std::copy(x.CLSID().begin(), x.CLSID().end(), out.begin() + 0x50);
    Put32(out, 0x60, x.StateBits());
    // The root's creation time must be zero ([MS-CFB] 2.6.2).
    if (x.EntryType() != TCompoundEntryType::cetRoot) Put64(out, 0x64, x.CreationTime());
    Put64(out, 0x6C, x.ModifiedTime());
  }
  Put32(out, 0x74, x.EntryType() == TCompoundEntryType::cetStorage ? 0 : e.Start);
  Put64(out, 0x78, e.Size);
}

TBytes TCompoundWriter::Write() {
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
    if (e.Size > 0x7FFFFFFF) throw Exception("Stream " + Quoted(e.Entry->Name()) + " is too large");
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

  TBytes out(static_cast<size_t>(kHeaderSize + total * ss), 0);
  const std::span<uint8_t> all(out);
  const auto sector = [&](uint64_t s) { return all.subspan(static_cast<size_t>(kHeaderSize + s * ss), ss); };

  // Header ([MS-CFB] 2.2).
  std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
  Put16(all, 0x18, 0x003E);
  Put16(all, 0x1A, 3);
  Put16(all, 0x1C, 0xFFFE);
  Put16(all, 0x1E, 9);
  Put16(all, 0x20, 6);
  Put32(all, 0x2C, at(fatSectors));
  Put32(all, 0x30, dirStart);
  Put32(all, 0x38, kMiniStreamCutoff);
  Put32(all, 0x3C, miniFatSectors > 0 ? miniFatStart : kEndOfChain);
  Put32(all, 0x40, at(miniFatSectors));
  Put32(all, 0x44, difatSectors > 0 ? difatStart : kEndOfChain);
  Put32(all, 0x48, at(difatSectors));
  for (size_t i = 0; i < kHeaderDifatCount; ++i)
    Put32(all, 0x4C + 4 * i, i < fatSectors ? at(i) : kFreeSect);

  // DIFAT sectors: the FAT sector ids after the header's 109, then the link.
  for (uint64_t d = 0; d < difatSectors; ++d) {
    const auto sec = sector(difatStart + d);
    for (uint32_t i = 0; i + 1 < perSector; ++i) {
      const uint64_t fatIndex = kHeaderDifatCount + d * (perSector - 1) + i;
      Put32(sec, 4 * i, fatIndex < fatSectors ? at(fatIndex) : kFreeSect);
    }
    Put32(sec, 4 * (perSector - 1), d + 1 < difatSectors ? at(difatStart + d + 1) : kEndOfChain);
  }
  for (size_t i = 0; i < fat.size(); ++i)
    Put32(sector(i / perSector), 4 * (i % perSector), fat[i]);
  for (size_t i = 0; i < miniFat.size(); ++i)
    Put32(sector(miniFatStart + i / perSector), 4 * (i % perSector), miniFat[i]);

  // Directory; unused entries at the end are free (type 0, no links).
  const size_t entriesPerSector = ss / kDirEntrySize;
  for (size_t i = 0; i < dirSectors * entriesPerSector; ++i) {
    const auto e = sector(dirStart + i / entriesPerSector)
                       .subspan((i % entriesPerSector) * kDirEntrySize, kDirEntrySize);
    if (i < FEntries.size()) {
      WriteEntry(e, FEntries[i]);
    } else {
      Put32(e, 0x44, kNoStream);
      Put32(e, 0x48, kNoStream);
      Put32(e, 0x4C, kNoStream);
    }
  }

  for (size_t i = 0; i < FEntries.size(); ++i) {
    const TOutEntry& e = FEntries[i];
    if (!data[i] || e.Size == 0) continue;
    const size_t offset = e.Size < kMiniStreamCutoff
                              ? static_cast<size_t>(kHeaderSize + uint64_t{miniStreamStart} * ss +
                                                    uint64_t{e.Start} * kMiniSectorSize)
                              : static_cast<size_t>(kHeaderSize + uint64_t{e.Start} * ss);
    std::copy(data[i]->begin(), data[i]->end(), out.begin() + static_cast<ptrdiff_t>(offset));
  }
  return out;
}

std::string ErrnoText() { return std::generic_category().message(errno); }

} // namespace

TBytes TCompoundFile::SaveToBytes() const { return TCompoundWriter(*FRoot).Write(); }

void TCompoundFile::SaveToFile(const std::filesystem::path& file) const {
  const TBytes bytes = SaveToBytes();
  WriteFileAtomically(file, bytes);
}

void WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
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
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(ErrnoText());
    done += static_cast<size_t>(n);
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
