#pragma once
// Compound documents ([MS-CFB]): the container that holds an .xls file's
// "Workbook" (or "Book") stream next to its property-set streams and storages.
//
// A document is a tree of storages and streams held in memory. Opening parses
// the header, the allocation tables and the directory; a stream's bytes are
// taken from the file only when they are first asked for, so one broken stream
// does not stop the others from being read. Versions 3 (512-byte sectors) and 4
// (4096-byte sectors) are read; documents are always written as version 3.
//
// Everything in an opened file is untrusted: each sector id is checked against
// the file, each chain is cycle-checked and bounded by the number of sectors,
// a stream's size must be covered by its chain, and the directory walk visits
// every entry at most once. A malformed document raises Exception.

#include "workbook/Exception.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

using TBytes = std::vector<uint8_t>;
using TCLSID = std::array<uint8_t, 16>;

enum class TCompoundEntryType : uint8_t { cetStorage = 1, cetStream = 2, cetRoot = 5 };

class TCompoundSource;

// One element of a document: the root storage, a storage or a stream. Storages
// own their children; names are unique among siblings, compared without case.
class TCompoundEntry {
public:
  TCompoundEntry(const TCompoundEntry&) = delete;
  TCompoundEntry& operator=(const TCompoundEntry&) = delete;
  ~TCompoundEntry();

  const std::u16string& Name() const { return FName; }
  TCompoundEntryType EntryType() const { return FType; }
  bool IsStream() const { return FType == TCompoundEntryType::cetStream; }
  bool IsStorage() const { return !IsStream(); }

  // Class id, state bits and FILETIME stamps of a storage (zero for streams).
  const TCLSID& CLSID() const { return FCLSID; }
  void SetCLSID(const TCLSID& value) { FCLSID = value; }
  uint32_t StateBits() const { return FStateBits; }
  void SetStateBits(uint32_t value) { FStateBits = value; }
  uint64_t CreationTime() const { return FCreationTime; }
  uint64_t ModifiedTime() const { return FModifiedTime; }
  void SetTimes(uint64_t creation, uint64_t modified);

  // Stream contents. Size() answers without reading; Data() reads the stream
  // from its file on first use and raises Exception when its chain is broken.
  uint64_t Size() const;
  const TBytes& Data() const;
  void SetData(TBytes data);

  // Children of a storage, in the directory's name order.
  size_t Count() const { return FChildren.size(); }
  TCompoundEntry& Item(size_t index) const { return *FChildren.at(index); }
  TCompoundEntry* Find(std::u16string_view name) const;
  // Create a stream or storage, replacing any element of that name (as
  // creating an element in a structured storage does).
  TCompoundEntry& CreateStream(std::u16string_view name);
  TCompoundEntry& CreateStorage(std::u16string_view name);
  // Returns false when there is no element of that name.
  bool DestroyElement(std::u16string_view name);
  // Copies this storage's class id, state bits and all its elements into
  // `dest`: streams replace same-named elements, storages are merged.
  void CopyTo(TCompoundEntry& dest) const;

private:
  friend class TCompoundFile;
  friend class TCompoundSource;
  TCompoundEntry(std::u16string name, TCompoundEntryType type);
  TCompoundEntry& AddChild(std::u16string_view name, TCompoundEntryType type);
  void CheckStorage(const char* operation) const;

  std::u16string FName;
  TCompoundEntryType FType;
  TCLSID FCLSID{};
  uint32_t FStateBits = 0;
  uint64_t FCreationTime = 0;
  uint64_t FModifiedTime = 0;
  std::vector<std::unique_ptr<TCompoundEntry>> FChildren;

  // Stream bytes; empty optional while they still sit unread in the source.
  mutable std::optional<TBytes> FData;
  mutable std::string FLoadError;     // kept so a second Data() call fails the same way
  TCompoundSource* FSource = nullptr; // not owned; the document owns it
  uint32_t FSourceId = 0;             // directory entry id in the source
  uint32_t FSourceStart = 0;
  uint64_t FSourceSize = 0;
};

class TCompoundFile {
public:
  // A new, empty document (only the root storage).
  TCompoundFile();
  ~TCompoundFile();
  TCompoundFile(const TCompoundFile&) = delete;
  TCompoundFile& operator=(const TCompoundFile&) = delete;

  // Whether the bytes (or the file) begin with the compound-document signature.
  static bool IsCompoundDocument(std::span<const uint8_t> head);
  static bool IsCompoundFile(const std::filesystem::path& file);

  // Parse a document; raises Exception when it is malformed.
  static std::unique_ptr<TCompoundFile> Open(TBytes bytes);
  static std::unique_ptr<TCompoundFile> OpenFile(const std::filesystem::path& file);

  TCompoundEntry& Root() { return *FRoot; }
  const TCompoundEntry& Root() const { return *FRoot; }
  // Major version of the file read (3 or 4); 3 for a new document.
  uint16_t MajorVersion() const { return FMajorVersion; }

  // The whole document as a version 3 file.
  TBytes SaveToBytes() const;
  // Writes the document to a temporary file in the target's folder and renames
  // it over the target only when complete; on failure the target is untouched.
  void SaveToFile(const std::filesystem::path& file) const;

private:
  std::unique_ptr<TCompoundSource> FSource;
  std::unique_ptr<TCompoundEntry> FRoot;
  uint16_t FMajorVersion = 3;
};

// Compares two element names the way the directory orders them: the shorter
// name first, then unit by unit after upper-casing. Returns <0, 0 or >0.
int CompareCompoundNames(std::u16string_view a, std::u16string_view b);

// Writes `bytes` to `file` whole or not at all (temporary file in the same
// folder, flushed to disk, then renamed over the target).
void WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes);

} // namespace tallyra
