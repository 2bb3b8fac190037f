#pragma once
// Cell store memory: a worksheet's rows live in blocks of 256, each block one
// heap area holding the run-coded row vectors of its rows back to back.
//
// Row vector (all integers little-endian, read and written through memcpy):
//   0      u16  Count   index of the last item + 1 (0 for a vector with no items)
//   2      u32  EqOffs  offset of the header of the last run (6 + H when Count is 0)
//   6      H    items header (the cell store keeps its row header here)
//   6 + H  runs in column order:
//          0x81..0xFF          empty run of (b & 0x7F) slots
//          n (1..127), x<0x80  typed run: n items of code x, XLate[x] bytes each
//          0x01, x|0x80, u16 S extended item of S bytes
// A vector never ends in an empty run, and a gap of g slots is coded as
// g div 127 bytes 0xFF plus one byte 0x80 | (g mod 127) when that is not 0.
//
// This layer knows nothing of cell values: an item is a code byte and a size.
// The typed cells of the cell store give the codes their meaning.

#include "workbook/PopulatePages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tallyra {

inline const char* const TextRowRange = "Row index out of range";

// A line of the store's debug listings: printf's format, cut at 159 characters.
__attribute__((format(printf, 1, 2))) std::u16string DebugText(const char* AFormat, ...);

using TMMUPtr = uint8_t*;

// --- Little-endian fields at any address ------------------------------------

inline uint16_t MMUGetU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  return v;
}

inline void MMUSetU16(uint8_t* p, uint16_t v) {
  if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  std::memcpy(p, &v, sizeof v);
}

inline uint32_t MMUGetU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big)
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  return v;
}

inline void MMUSetU32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big)
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  std::memcpy(p, &v, sizeof v);
}

// --- Layout of the vectors -----------------------------------------------------

inline constexpr int32_t XLSMMUVectorHeaderSize = 6;                   // Count u16 + EqOffs u32
inline constexpr int32_t XLSMMURowHeaderOffs = XLSMMUVectorHeaderSize; // the row header inside a vector
inline constexpr int32_t XLSMMUMaxItemsHeaderSize = 16;
inline constexpr int32_t XLSMMUMaxItem = 16383;      // last column an item may be stored at
inline constexpr int32_t XLSMMUMaxSlotItem = 16384;  // last slot an inserted gap may push an item to
inline constexpr int32_t XLSMMUMaxCount = 16385;     // largest Count of a sound vector
inline constexpr int32_t XLSMMURebuildSlots = 16386; // slots 0..16385 of the expanded form
inline constexpr int32_t XLSMMUMaxExtendedSize = 0xFFFF;
inline constexpr int32_t XLSMMUVectorsPerBlock = 256;

using TXLSMMUXLateTable = std::array<int32_t, 256>;

// The item sizes and the items header every vector of one store is coded with.
// Fixed for the store's life: changing a size under stored vectors would make
// them unreadable, so there is no process-wide table to set. The managers keep
// a reference to it; it must outlive them (the cell store's is a constant).
struct TXLSMMULayout {
  TXLSMMUXLateTable XLate{}; // bytes of one item of each code; 0 = not a fixed-size code
  int32_t ItemsHeaderSize = 0;
  // The items header of a new vector. A vector whose header holds anything
  // else keeps it when its last item goes, as a vector without items; one
  // that holds this header goes with its last item.
  std::array<uint8_t, XLSMMUMaxItemsHeaderSize> DefaultItemsHeader{};

  constexpr int32_t RunsOffs() const { return XLSMMUVectorHeaderSize + ItemsHeaderSize; }
};

// The cell store's row header (the items header of its vectors), 6 bytes:
// options u8, style u16, outline level u8, height u16. A row without a
// height of its own follows the sheet's default row height: bit 7 of its
// options byte, which no row option uses, is set, and its height word is
// bit 15 alone, the word every reader takes for the sheet's default. These
// two are the whole mark; everything that reads or writes it uses them.
inline constexpr uint8_t XLS_ROW_OPTION_BITS = 0x3F;            // the row options of the options byte
inline constexpr uint8_t XLS_ROW_NO_OWN_HEIGHT_BIT = 0x80;      // in the options byte
inline constexpr uint16_t XLS_ROW_DEFAULT_HEIGHT_WORD = 0x8000; // the height word that goes with it

namespace detail {
constexpr TXLSMMULayout MakeCellStoreLayout() {
  TXLSMMULayout l;
  // Item sizes of the cell codes, style word included (+64 = a u16 XF index first).
  constexpr std::pair<int, int> sizes[] = {{2, 1},  {3, 2},  {4, 4},   {5, 4},  {6, 4},   {7, 4},  {8, 8},
                                           {9, 2},  {10, 4}, {11, 1},  {12, 1}, {65, 2},  {66, 3}, {67, 4},
                                           {68, 6}, {69, 6}, {70, 6},  {71, 6}, {72, 10}, {73, 4}, {74, 6},
                                           {75, 3}, {76, 3}, {84, 10}, {85, 4}, {86, 3},  {87, 3}};
  for (const auto& [code, size] : sizes)
    l.XLate[static_cast<size_t>(code)] = size;
  // The header of a new row: no options, style 0, outline level 0 and no
  // height of its own. A vector keeps a header other than this one when its
  // last item goes.
  l.ItemsHeaderSize = 6;
  l.DefaultItemsHeader = {XLS_ROW_NO_OWN_HEIGHT_BIT,
                          0x00,
                          0x00,
                          0x00,
                          static_cast<uint8_t>(XLS_ROW_DEFAULT_HEIGHT_WORD & 0xFF),
                          static_cast<uint8_t>(XLS_ROW_DEFAULT_HEIGHT_WORD >> 8)};
  return l;
}
} // namespace detail

// The layout of the worksheet cell store.
inline constexpr TXLSMMULayout XLSCellStoreLayout = detail::MakeCellStoreLayout();

// Room for the blocks of a large sheet filled row after row, cut from areas
// of 2 MB that the system may back with huge pages. On a virtual machine the
// first write to each new small page costs more than filling it, and a large
// sheet's blocks touch thousands of them; a huge page is one. Each area is
// given back whole when the arena is released; room a block gives up inside
// one is not used again until then.
class TXLSMMUArena {
public:
  static constexpr size_t AreaSize = size_t{2} << 20;

  TXLSMMUArena() = default;
  ~TXLSMMUArena() { Release(); }
  TXLSMMUArena(const TXLSMMUArena&) = delete;
  TXLSMMUArena& operator=(const TXLSMMUArena&) = delete;

  // ASize bytes at a 16-byte boundary; none for room of more than a quarter
  // of an area, or when the system gives no area.
  uint8_t* Take(size_t ASize);
  // Every area given back: nothing taken from the arena may be used after.
  void Release();

private:
  std::vector<std::pair<uint8_t*, size_t>> FAreas; // as mapped
  uint8_t* FNext = nullptr;
  uint8_t* FEnd = nullptr;
};

// The heap area of one block: its bytes and the room they may grow into.
// Filling a sheet appends at the end of one block after another; the area
// grows by doubling (so filling costs linear time), through the C allocator's
// realloc, which extends the block at the end of the heap in place instead of
// copying it, and new bytes are not zero-filled (the block manager writes
// every byte it adds). How a large sheet is allocated thus does not hang on
// the allocator's thresholds for mapped memory. An emptied area is given back.
class TXLSMMUMemory {
public:
  TXLSMMUMemory() = default;
  TXLSMMUMemory(const TXLSMMUMemory& A) { assign(A); }
  TXLSMMUMemory& operator=(const TXLSMMUMemory& A) {
    if (this != &A) assign(A);
    return *this;
  }
  TXLSMMUMemory(TXLSMMUMemory&& A) noexcept
      : FData(std::exchange(A.FData, nullptr)), FSize(std::exchange(A.FSize, 0)),
        FCapacity(std::exchange(A.FCapacity, 0)), FBorrowed(std::exchange(A.FBorrowed, false)) {}
  TXLSMMUMemory& operator=(TXLSMMUMemory&& A) noexcept {
    std::swap(FData, A.FData);
    std::swap(FSize, A.FSize);
    std::swap(FCapacity, A.FCapacity);
    std::swap(FBorrowed, A.FBorrowed);
    return *this;
  }
  ~TXLSMMUMemory() {
    if (!FBorrowed) std::free(FData);
  }

  // An empty area starts in ACapacity bytes of room it does not own (an
  // arena's, which must outlive it); growing past them moves it to the heap.
  void Borrow(uint8_t* AData, size_t ACapacity) {
    clear();
    FData = AData;
    FCapacity = ACapacity;
    FBorrowed = true;
  }

  uint8_t* data() { return FData; }
  const uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }
  size_t capacity() const { return FCapacity; }
  bool empty() const { return FSize == 0; }
  uint8_t* begin() { return FData; }
  uint8_t* end() { return FData + FSize; }
  const uint8_t* begin() const { return FData; }
  const uint8_t* end() const { return FData + FSize; }
  uint8_t& operator[](size_t AIndex) { return FData[AIndex]; }
  uint8_t operator[](size_t AIndex) const { return FData[AIndex]; }

  // To ASize bytes; bytes past the old size are undefined. Growth beyond the
  // capacity at least doubles it. Out of memory raises std::bad_alloc and
  // leaves the area as it was.
  void resize(size_t ASize) {
    if (ASize > FCapacity) Reserve(std::max({ASize, FCapacity * 2, MinCapacity}));
    FSize = ASize;
  }
  // Gives back the room past the size (all of it when the area is empty).
  void shrink_to_fit() {
    if (FSize == 0) {
      clear();
    } else if (FCapacity > FSize && !FBorrowed) {
      if (void* p = std::realloc(FData, FSize)) FData = static_cast<uint8_t*>(p);
      FCapacity = FSize;
    }
  }
  void clear() {
    uint8_t* data = std::exchange(FData, nullptr);
    if (!FBorrowed) std::free(data);
    FSize = FCapacity = 0;
    FBorrowed = false;
  }
  // A copy of ABytes, with no spare room.
  void assign(std::span<const uint8_t> ABytes) {
    if (ABytes.data() == FData) return;
    TXLSMMUMemory copy;
    copy.Reserve(ABytes.size());
    if (!ABytes.empty()) std::memcpy(copy.FData, ABytes.data(), ABytes.size());
    copy.FSize = ABytes.size();
    *this = std::move(copy);
  }
  void assign(const TXLSMMUMemory& A) { assign(std::span<const uint8_t>(A.data(), A.size())); }
  // Room for ACapacity bytes without a further allocation.
  void reserve(size_t ACapacity) {
    if (ACapacity > FCapacity) Reserve(ACapacity);
  }
  // ABytes added at the end; they must not lie in this area, which may move.
  void append(std::span<const uint8_t> ABytes) {
    const size_t at = FSize;
    resize(FSize + ABytes.size());
    if (!ABytes.empty()) std::memcpy(FData + at, ABytes.data(), ABytes.size());
  }

  friend bool operator==(const TXLSMMUMemory& A, std::span<const uint8_t> B) {
    return A.FSize == B.size() && (A.FSize == 0 || std::memcmp(A.FData, B.data(), A.FSize) == 0);
  }
  friend bool operator==(const TXLSMMUMemory& A, const TXLSMMUMemory& B) {
    return A == std::span<const uint8_t>(B.data(), B.size());
  }
  friend bool operator==(const TXLSMMUMemory& A, const std::vector<uint8_t>& B) {
    return A == std::span<const uint8_t>(B);
  }

private:
  static constexpr size_t MinCapacity = 64;
  static constexpr size_t PopulateFrom = 16384;
  static constexpr size_t PopulateAtMost = 1 << 20;
  void Reserve(size_t ACapacity) {
    if (ACapacity == 0) return;
    if (FBorrowed) {
      // Out of the arena's room: the bytes move to the heap.
      void* p = std::malloc(ACapacity);
      if (!p) throw std::bad_alloc();
      if (FSize > 0) std::memcpy(p, FData, FSize);
      FData = static_cast<uint8_t*>(p);
      FBorrowed = false;
    } else {
      void* p = std::realloc(FData, ACapacity);
      if (!p) throw std::bad_alloc();
      FData = static_cast<uint8_t*>(p);
    }
    FCapacity = ACapacity;
    // A large area is about to be filled: the first of its new pages are made
    // resident at once (no more than soon gets written, should the room be
    // a doubling that is never filled).
    if (ACapacity >= PopulateFrom)
      PopulatePages(FData + FSize, FData + std::min(FCapacity, FSize + PopulateAtMost));
  }

  uint8_t* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
  bool FBorrowed = false; // FData is an arena's room
};

// One block of 256 rows. `Memory` holds every vector of the block back to back
// (in any order, with no gaps); its size is MemSize. It may keep spare capacity
// so that filling a block costs linear time; it is released when the last
// vector of the block goes.
struct TXLSMMUBlock {
  TXLSMMUBlock() { VectorsOffs.fill(-1); }

  int32_t MemSize() const { return static_cast<int32_t>(Memory.size()); }

  TXLSMMUMemory Memory;
  std::array<int32_t, XLSMMUVectorsPerBlock> VectorsOffs; // -1 = the row has no vector
};
using PXLSMMUBlock = TXLSMMUBlock*;

// Lines of an integrity walk.
using TXLSMMUWalkList = std::vector<std::u16string>;

// Reading a vector. All of it is bounded by the vector's own fields; a vector
// whose fields contradict each other raises an Exception instead of reading on.
int32_t XLSMMUVectorCount(const uint8_t* AVector);
int32_t XLSMMUVectorEqOffs(const uint8_t* AVector);
// ALimit: the bytes the vector may reach from its start, when known.
int32_t XLSMMUVectorSize(const TXLSMMULayout& ALayout, const uint8_t* AVector, int64_t ALimit = INT64_MAX);
// The vector's items header is the layout's default one: a vector without
// items goes only with such a header.
bool XLSMMUHoldsDefaultItemsHeader(const TXLSMMULayout& ALayout, const uint8_t* AVector);

class TXLSMMUBlockManager;

// An item to append (TXLSMMUBlockManager::AppendItems): its column, its code
// (a fixed-size one) and where its XLate[code] bytes are.
struct TXLSMMUNewItem {
  int32_t Item = 0;
  int32_t XLate = 0;
  const uint8_t* Bytes = nullptr;
};

// Walks the runs of one vector; a forward scan costs only the runs passed.
class TXLSMMUVectorIterator {
public:
  explicit TXLSMMUVectorIterator(const TXLSMMULayout& ALayout) : FLayout(ALayout) {}

  void Clear(TMMUPtr AVector);
  // True with ResItem/ItemXL when AItem holds an item. Inside an empty run AItem
  // becomes the run's last slot and the answer is False.
  bool Find(int32_t& AItem);
  // The first item from AItem on; AItem is moved to it (or past Count).
  bool FindNext(int32_t& AItem);

  TMMUPtr ResItem() const { return FResItem; }
  int32_t ItemXL() const { return FItemXL; }

private:
  void StartRun();
  void ReadRun();

  const TXLSMMULayout& FLayout;
  TMMUPtr FVector = nullptr;
  TMMUPtr FItem = nullptr; // header of the current run
  int32_t FEQIndex = -1;   // first slot of the current run
  int32_t FSlotCount = 0;
  bool FIsEmpty = false;
  int32_t FItemXL = 0;
  int32_t FItemSize = 0; // bytes of one item of a typed run / S of an extended item
  TMMUPtr FResItem = nullptr;
};

// The expanded form of one vector: one slot per column, each an entry in FMem
// (code byte + item bytes, or code|0x80, u16 S, S bytes). Every change that is
// not an append goes through it and is re-encoded.
class TXLSMMURebuildVector {
public:
  static constexpr int32_t EmptySlot = 0x7FFFFFFF;
  static constexpr int32_t NoItem = 0x7FFFFFFF; // WriteVector: no address wanted

  explicit TXLSMMURebuildVector(const TXLSMMULayout& ALayout, const uint8_t* AVector = nullptr);

  // Expands AVector (or starts empty when none is given), forgetting what was held.
  void Load(const uint8_t* AVector);

  void InsertXLateItem(int32_t AItem, int32_t AXLate);
  void InsertExItem(int32_t AItem, int32_t AXLate, int32_t ASize);
  bool DeleteItem(int32_t AItem);
  void InsertEmpty(int32_t AItem, int32_t ACount);
  void MoveItems(int32_t ASrcItem, int32_t ADestItem);

  int32_t RequiredMem() const;
  // Writes Count, EqOffs and the runs over AVector, which already has RequiredMem
  // bytes (its items header is left as it is). Returns the address of slot AItem's
  // bytes (of its u16 size for an extended item), none when AItem holds no item.
  TMMUPtr WriteVector(TMMUPtr AVector, int32_t AItem);

  int32_t WrittenMem() const { return FWrittenMem; }
  int32_t ItemCount() const { return FItemCount; }
  // The entry of a slot (code byte first), none for an empty slot; for tests.
  const uint8_t* Entry(int32_t AItem) const;

private:
  int32_t AddEntry(int32_t ASize);
  void CheckSlot(int32_t AItem) const;
  void SetSlot(int32_t AItem, int32_t AOffs);
  void TrimTrailingEmpty();
  int32_t EntrySize(int32_t AOffs) const;

  const TXLSMMULayout& FLayout;
  std::vector<uint8_t> FMem;
  std::vector<int32_t> FItems; // XLSMMURebuildSlots offsets into FMem; slots >= FItemCount are empty
  int32_t FItemCount = 0;
  int32_t FWrittenMem = 0;
};

// One vector at a time: the vector of the block manager's current row.
class TXLSMMUVectorManager {
public:
  TXLSMMUVectorManager(TXLSMMUBlockManager& ABlockManager, const TXLSMMULayout& ALayout);

  TMMUPtr Vector() const { return FVector; }
  // Keeps the iterator's position when the same non-empty vector is set again.
  void SetVector(TMMUPtr AVector);

  TMMUPtr New();
  TMMUPtr Alloc(int32_t AItem, int32_t AXLate);
  TMMUPtr AllocEx(int32_t AItem, int32_t AXLate, int32_t ASize);
  // Room for an item of code AXLate past the last item (the vector made when
  // there is none, ANewVector then set); its bytes are left for the caller to
  // write, every one of them. None, and nothing changed, when AItem is not
  // past the last item.
  TMMUPtr AllocPast(int32_t AItem, int32_t AXLate, bool& ANewVector);
  void FreeMem(int32_t AItem1, int32_t AItem2);
  void InsertEmpty(int32_t AItem, int32_t ACount);
  void MoveMem(int32_t ASrcItem, int32_t ADestItem);
  TMMUPtr GetMem(int32_t AItem, int32_t& AXLate);
  TMMUPtr GetNextMem(int32_t& AItem, int32_t& AXLate);

  int32_t ItemCount() const;
  // The current vector's items header is the layout's default one.
  bool HoldsDefaultItemsHeader() const;
  int32_t LastItem() const { return ItemCount() - 1; }
  int32_t FirstItem();
  int32_t MemorySize() const;

  // Integrity walk: findings go to AList, or are raised when AList is none.
  bool WalkVector(TXLSMMUWalkList* AList);

private:
  friend class TXLSMMUBlockManager;
  void ResetVector(TMMUPtr AVector); // after a change of memory: new address, iterator from the start
  TMMUPtr DoAlloc(int32_t AItem, int32_t AXL, int32_t ASize);
  TMMUPtr DoAppend(int32_t AItem, int32_t AXL, int32_t ASize);
  TXLSMMURebuildVector& Rebuild();
  void WriteRebuilt(int32_t AOldSize);

  TXLSMMUBlockManager& FBlockManager;
  const TXLSMMULayout& FLayout;
  TMMUPtr FVector = nullptr;
  TXLSMMUVectorIterator FIterator;
  std::unique_ptr<TXLSMMURebuildVector> FRebuild; // made on the first change that needs it
};

// One block at a time. AVector is a row inside the block (0..255), AItem a column.
// Rows and columns out of range are refused with an Exception; look-ups of rows
// or items that do not exist answer none and change nothing.
class TXLSMMUBlockManager {
public:
  explicit TXLSMMUBlockManager(const TXLSMMULayout& ALayout = XLSCellStoreLayout);
  TXLSMMUBlockManager(const TXLSMMUBlockManager&) = delete;
  TXLSMMUBlockManager& operator=(const TXLSMMUBlockManager&) = delete;

  PXLSMMUBlock Block() const { return FBlock; }
  void SetBlock(PXLSMMUBlock ABlock); // also forgets the current vector
  TXLSMMUVectorManager& VectManager() { return FVectManager; }
  const TXLSMMULayout& Layout() const { return FLayout; }
  int32_t CurrVectorIndex() const { return FCurrVectorIndex; }

  TMMUPtr GetVector(int32_t AIndex);
  TMMUPtr GetItemsHeader(int32_t AVector);
  TMMUPtr NewVector(int32_t AVector);
  TMMUPtr GetMem(int32_t AVector, int32_t AItem, int32_t& AXLate);
  TMMUPtr AllocMem(int32_t AVector, int32_t AItem, int32_t AXLate);
  TMMUPtr AllocMemEx(int32_t AVector, int32_t AItem, int32_t AXLate, int32_t ASize);
  // AllocMem for an item past the row's last one, its bytes left unwritten
  // (TXLSMMUVectorManager::AllocPast); none when AItem is not past it.
  TMMUPtr AllocMemPast(int32_t AVector, int32_t AItem, int32_t AXLate, bool& ANewVector);
  // The items appended to the row in one step, as AllocMem of each in turn
  // with its bytes written, when their columns rise from past the row's last
  // item (the vector made when there is none, ANewVector then set). False,
  // and nothing changed, when they do not; a column or code out of range
  // raises as AllocMem does, before anything changes.
  bool AppendItems(int32_t AVector, std::span<const TXLSMMUNewItem> AItems, bool& ANewVector);
  void FreeMem(int32_t AVector, int32_t AItem);
  void FreeMemAll(int32_t AItem1, int32_t AItem2);
  void InsertEmpty(int32_t AVector, int32_t AItem, int32_t ACount);
  void InsertEmptyAll(int32_t AItem, int32_t ACount);
  void MoveMem(int32_t AVector, int32_t ASrcItem, int32_t ADestItem);
  void MoveMemAll(int32_t ASrcItem, int32_t ADestItem);
  void FreeVector(int32_t AVector);
  void FreeVectors(int32_t AVector1, int32_t AVector2);
  // A separate copy of the row's vector; empty when the row has none.
  std::vector<uint8_t> CopyVector(int32_t AVector);
  // Frees the row's vector, then makes a copy of AVector (when not empty) its vector.
  void InsertVector(int32_t AVector, std::span<const uint8_t> AVectorCopy);
  void MoveVector(int32_t ASrcVector, int32_t ADestVector);
  TMMUPtr GetNextVector(int32_t& AVector);
  TMMUPtr GetNextItem(int32_t& AItem, int32_t& AXLate);
  void CalcDimensions(int32_t& AMinVect, int32_t& AMaxVect, int32_t& AMinItem, int32_t& AMaxItem);
  bool WalkVectors(TXLSMMUWalkList* AList, int32_t ABlockOffs);

private:
  friend class TXLSMMUVectorManager;

  TXLSMMUBlock& CheckedBlock() const;
  void SelectVector(int32_t AVector);
  void RefreshVector();
  int32_t CurrentOffs() const;
  // The three memory primitives; each refreshes the current vector's address.
  int32_t AppendMem(int64_t ASize);
  void ResizeCurrent(int32_t AOldSize, int64_t ANewSize);
  // ResizeCurrent's common case, growth of the block's last vector; false
  // (nothing done) for any other vector.
  bool GrowAtEnd(int32_t AOldSize, int32_t ADelta);
  void RemoveVector(int32_t AVector);
  void ShiftOffsets(int32_t AFrom, int32_t ADelta);
  void ForEachVector(void (TXLSMMUVectorManager::*AOp)(int32_t, int32_t), int32_t AArg1, int32_t AArg2);

  const TXLSMMULayout& FLayout;
  PXLSMMUBlock FBlock = nullptr;
  TXLSMMUVectorManager FVectManager;
  int32_t FCurrVectorIndex = -1;
};

} // namespace tallyra
