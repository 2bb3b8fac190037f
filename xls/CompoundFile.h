#pragma once
// Compound documents ([MS-CFB]): the container that holds an .xls file's
// "Workbook" (or "Book") stream next to its property-set streams and storages.
//
// A document is a tree of storages and streams. Opening parses the header, the
// allocation tables and the directory; a stream's bytes stay where they lie in
// the file (or in the caller's memory) until they are asked for, so one broken
// stream does not stop the others from being read, and a large stream can be
// read in place without ever being copied whole. Versions 3 (512-byte sectors)
// and 4 (4096-byte sectors) are read; documents are always written as version 3.
//
// Everything in an opened file is untrusted: each sector id is checked against
// the file, each chain is cycle-checked and bounded by the number of sectors,
// a stream's size must be covered by its chain, and the directory walk visits
// every entry at most once. A malformed document raises Exception.

#include "workbook/Exception.h"
#include "workbook/Stream.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// A stream that could not be read, left out of what was copied or written.
struct TCompoundLostStream {
  std::u16string Path; // names from the root down, joined by "/"
  std::string Reason;
};

// Receives a written document piece by piece, in file order.
using TCompoundSink = std::function<void(std::span<const uint8_t>)>;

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
  // The stream's bytes read where they lie, without taking them into Data():
  // the file's own bytes when its sectors follow each other in memory, else a
  // reader that follows the chain sector by sector. The document must outlive
  // the returned stream. Raises Exception when the chain is broken.
  std::unique_ptr<TStream> OpenStream() const;
  // A stream whose bytes are known to be lost: reading it failed, here or in
  // the document it was copied from.
  bool Unreadable() const { return IsStream() && !FData && !FLoadError.empty(); }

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
  // `dest`: streams replace same-named elements, storages are merged. A
  // stream that cannot be read is copied as unreadable (reading the copy
  // raises the same error) instead of failing the copy. Children of this
  // storage named in `skip` are left out.
  void CopyTo(TCompoundEntry& dest, std::span<const std::u16string_view> skip = {}) const;
  // Removes every unreadable stream of this storage and the storages below
  // (reading those not read yet) and says which they were.
  std::vector<TCompoundLostStream> RemoveUnreadable();

private:
  friend class TCompoundFile;
  friend class TCompoundSource;
  TCompoundEntry(std::u16string name, TCompoundEntryType type);
  TCompoundEntry& AddChild(std::u16string_view name, TCompoundEntryType type);
  void CheckStorage(const char* operation) const;
  void RemoveUnreadable(const std::u16string& path, int depth, std::vector<TCompoundLostStream>& lost);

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
  static std::unique_ptr<TCompoundFile> Open(std::unique_ptr<uint8_t[]> bytes, size_t size);
  // Over bytes the caller keeps: they must outlive the document and every
  // stream opened from it, unchanged.
  static std::unique_ptr<TCompoundFile> OpenView(std::span<const uint8_t> bytes);
  // Over an open file: its streams are read from the file when asked for, so
  // the file stays open while the document lives. A file cut short meanwhile
  // gives Exception.
  static std::unique_ptr<TCompoundFile> OpenFile(std::unique_ptr<TReadFile> file);
  static std::unique_ptr<TCompoundFile> OpenFile(const std::filesystem::path& file);

  TCompoundEntry& Root() { return *FRoot; }
  const TCompoundEntry& Root() const { return *FRoot; }
  // Major version of the file read (3 or 4); 3 for a new document.
  uint16_t MajorVersion() const { return FMajorVersion; }

  // The whole document as a version 3 file.
  TBytes SaveToBytes() const;
  // The same handed to `sink` piece by piece: the structures first, then each
  // large stream from its own bytes, so the file is never assembled in memory.
  // Nothing reaches the sink when the document cannot be written.
  void SaveTo(const TCompoundSink& sink) const;
  // Writes the document to a temporary file in the target's folder and renames
  // it over the target only when complete; on failure the target is untouched.
  void SaveToFile(const std::filesystem::path& file) const;

private:
  static std::unique_ptr<TCompoundFile> Build(std::unique_ptr<TCompoundSource> source);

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
// The same for bytes that `produce` hands to the sink it is given, piece by
// piece; an exception from `produce` leaves the target untouched.
void WriteFileAtomically(const std::filesystem::path& file,
                         const std::function<void(const TCompoundSink&)>& produce);

} // namespace tallyra
