/*
 * Packs the items of a block's rows into one byte array. Each row that has items owns a vector: a
 * u16 count, a u32 offset of its last run, an items header, then runs. A run is a gap of 1 to 127
 * empty slots, up to 127 items sharing a size code, or one extended item that carries its own
 * size. TXLSMMUBlockManager holds the block and the selected row, moves the bytes behind a vector
 * when it grows or shrinks, and keeps every row's offset in step. TXLSMMUVectorManager edits the
 * selected vector: appends go straight to its end, while edits inside it are expanded into a
 * TXLSMMURebuildVector, one entry per slot, and re-encoded in place. Any resize can move the
 * block's memory, so each one ends by re-deriving the vector pointer and clearing the iterator's
 * cached run.
 */
#include "workbook/CellMMU.h"

#include "workbook/Exception.h"
#include "workbook/Types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace tallyra {

namespace {

// Offsets into block memory and rebuild memory are int32_t, so neither may grow past this many
// bytes; every grow checks this before it resizes.
constexpr int64_t MaxMemSize = std::numeric_limits<int32_t>::max();

// Messages thrown as Exception, or pushed onto the list when the integrity walk is given one.
const char* const TextItemCountInvalid = "Invalid item count in vector";
const char* const TextInvalidXLate = "Invalid XLate byte";
const char* const TextItemCountError = "Item count error";
const char* const TextMemorySizeError = "Memory size error";
const char* const TextRebuildMem = "Rebuild ex mem error";
const char* const TextColumnRange = "Column index out of range";
const char* const TextCountRange = "Item count out of range";
const char* const TextExSizeRange = "Extended item size out of range";
const char* const TextMoveRange = "Items can only move to a lower column";
const char* const TextNoBlock = "No block selected";
const char* const TextNoRow = "No row selected";
const char* const TextVectorExists = "Row already has a vector";
const char* const TextBlockTooLarge = "Block memory too large";

// An item index must lie in 0 through XLSMMUMaxItem before anything is stored at it.
void CheckItem(int32_t AItem) {
  if (AItem < 0 || AItem > XLSMMUMaxItem) throw Exception(TextColumnRange);
}

// Only the lower bound is checked: operations that start past a vector's last item simply do
// nothing.
void CheckNotNegative(int32_t AItem) {
  if (AItem < 0) throw Exception(TextColumnRange);
}

// One byte per 127 slots, rounded up: a gap of 300 slots takes 3 bytes (127, 127, 46), and a gap
// of 0 takes none.
int32_t EmptyRunBytes(int64_t AGap) { return static_cast<int32_t>(AGap / 127 + (AGap % 127 != 0 ? 1 : 0)); }

// An item's ASize bytes (at most 16), moved as two fixed-size pieces that
// may overlap instead of through a call.
void CopyItem(uint8_t* ADest, const uint8_t* ASrc, int32_t ASize) {
  // Once the size lies between one piece and two pieces, the two copies cover every byte. For 12
  // bytes they copy bytes 0–7 and 4–11, and the middle bytes are written twice with the same
  // values.
  const auto n = static_cast<size_t>(ASize);
  if (n >= 8) {
    std::memcpy(ADest, ASrc, 8);
    std::memcpy(ADest + n - 8, ASrc + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(ADest, ASrc, 4);
    std::memcpy(ADest + n - 4, ASrc + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(ADest, ASrc, 2);
    std::memcpy(ADest + n - 2, ASrc + n - 2, 2);
  } else if (n == 1) {
    *ADest = *ASrc;
  }
}

// Writes a gap of AGap empty slots; returns the bytes written.
int32_t WriteGap(uint8_t* p, int64_t AGap) {
  // Full runs of 127 come first, then one run for the rest. A gap of 300 is written as 0xFF, 0xFF,
  // 0xAE, the same 3 bytes EmptyRunBytes counts.
  int32_t n = 0;
  for (; AGap >= 127; AGap -= 127)
    p[n++] = 0xFF;
  if (AGap > 0) p[n++] = static_cast<uint8_t>(0x80 | AGap);
  return n;
}

// The size of a vector from its own fields, or -1 when they contradict each
// other or reach past ALimit bytes; AError names the fault.
int64_t SafeVectorSize(const TXLSMMULayout& L, const uint8_t* v, int64_t ALimit, const char** AError) {
  *AError = TextMemorySizeError;
  if (ALimit < XLSMMUVectorHeaderSize) return -1;
  const int32_t count = MMUGetU16(v);
  const int64_t eq = MMUGetU32(v + 2);
  // A vector with no items has no runs, so its EqOffs must point where the runs would begin.
  if (count == 0) return eq == L.RunsOffs() && eq <= ALimit ? eq : -1;
  // The last run needs its two header bytes inside the limit before they are read.
  if (eq < L.RunsOffs() || eq + 2 > ALimit) return -1;
  const uint8_t b = v[eq];
  const uint8_t x = v[eq + 1];
  if ((b & 0x80) != 0 || b == 0) return -1; // a vector never ends in an empty run
  int64_t size;
  if ((x & 0x80) != 0) {
    // An extended run holds exactly one item, with its u16 size after the code byte, so it needs 4
    // bytes before its data.
    if (b != 1 || eq + 4 > ALimit) return -1;
    size = eq + 4 + MMUGetU16(v + eq + 2);
  } else {
    const int32_t sz = L.XLate[x];
    if (sz <= 0) {
      *AError = TextInvalidXLate;
      return -1;
    }
    // The size is derived from the last run: with EqOffs 10, a count of 3 and a code size of 4,
    // the vector is 10 + 2 + 12 = 24 bytes.
    size = eq + 2 + int64_t{b} * sz;
  }
  return size <= ALimit ? size : -1;
}

// Without a list, a fault throws. With a list, the fault is recorded, and the walk of that vector
// ends where Report is called.
void Report(TXLSMMUWalkList* AList, const char* AText) {
  if (!AList) throw Exception(AText);
  AList->push_back(Latin1ToUtf16(AText));
}

// The integrity walk of one vector whose bytes may reach ALimit bytes from its start.
void WalkOneVector(const TXLSMMULayout& L, const uint8_t* v, int64_t ALimit, TXLSMMUWalkList* AList) {
  // Reads the runs from the first one up to the size SafeVectorSize derives. Each run's fields are
  // checked, and when a list is given, each run is listed along with its bytes in hex.
  if (ALimit < XLSMMUVectorHeaderSize) return Report(AList, TextMemorySizeError);
  const int32_t count = MMUGetU16(v);
  const uint32_t eq = MMUGetU32(v + 2);
  if (AList) AList->push_back(DebugText("Vect hdr: Cont=%d, EqOffs=%.4X", count, eq));
  if (count > XLSMMUMaxCount) return Report(AList, TextItemCountInvalid);
  const char* error = nullptr;
  const int64_t size = SafeVectorSize(L, v, ALimit, &error);
  if (size < 0) return Report(AList, error);

  // lastRun follows the start of the last non-empty run, to be compared with EqOffs at the end.
  int64_t pos = L.RunsOffs();
  int64_t lastRun = pos;
  int32_t slots = 0;
  while (slots < count && pos < size) {
    const uint8_t b = v[pos];
    int32_t n;
    int64_t runBytes;
    if ((b & 0x80) != 0) {
      n = b & 0x7F;
      // An empty run of zero slots would never advance the slot count.
      if (n == 0) return Report(AList, TextInvalidXLate);
      runBytes = 1;
      if (AList)
        AList->push_back(n == 1 ? DebugText("[%.4X] Item #%d: Empty", static_cast<unsigned>(pos), slots)
                                : DebugText("[%.4X] Item #%d..%d: Empty", static_cast<unsigned>(pos), slots,
                                            slots + n - 1));
    } else if (b == 0) {
      return Report(AList, TextInvalidXLate);
    } else {
      // The code byte must lie inside the vector before it is read.
      if (pos + 2 > size) return Report(AList, TextMemorySizeError);
      const uint8_t x = v[pos + 1];
      if ((x & 0x80) != 0) {
        if (b != 1 || pos + 4 > size) return Report(AList, TextInvalidXLate);
        n = 1;
        const int32_t s = MMUGetU16(v + pos + 2);
        runBytes = 4 + s;
        if (AList)
          AList->push_back(
              DebugText("[%.4X] Item #%d: [Extended] Size=%d", static_cast<unsigned>(pos), slots, s));
      } else {
        const int32_t sz = L.XLate[x];
        if (sz <= 0) return Report(AList, TextInvalidXLate);
        n = b;
        runBytes = 2 + int64_t{n} * sz;
        if (AList)
          AList->push_back(n == 1 ? DebugText("[%.4X] Item #%d: XLate=%d, Size=%d",
                                              static_cast<unsigned>(pos), slots, x, sz)
                                  : DebugText("[%.4X] Item #%d..%d: XLate=%d, Size=%d",
                                              static_cast<unsigned>(pos), slots, slots + n - 1, x, sz));
      }
      lastRun = pos;
      // The hex dump is made only when the whole run fits in the size; a run reaching further is
      // reported just after pos advances.
      if (AList && pos + runBytes <= size) {
        std::u16string hex;
        hex.reserve(static_cast<size_t>(runBytes) * 2);
        static const char digits[] = "0123456789ABCDEF";
        for (int64_t i = 0; i < runBytes; ++i) {
          hex.push_back(static_cast<char16_t>(digits[v[pos + i] >> 4]));
          hex.push_back(static_cast<char16_t>(digits[v[pos + i] & 0x0F]));
        }
        AList->push_back(std::move(hex));
      }
    }
    slots += n;
    pos += runBytes;
    // Runs covering more slots than Count are a count fault, even when the bytes are in range.
    if (slots > count) return Report(AList, TextItemCountError);
    if (pos > size) return Report(AList, TextMemorySizeError);
  }
  // Fewer slots than Count throws, whether or not a list was given.
  if (slots != count) throw Exception(TextItemCountError);
  // The runs must end exactly at the derived size, and the last non-empty run must be the one
  // EqOffs names.
  if (pos != size || (count > 0 && lastRun != eq)) Report(AList, TextMemorySizeError);
}

} // namespace

// Formats into a fixed 160-byte buffer. Longer output is cut to 159 characters, and a formatting
// failure gives an empty text.
std::u16string DebugText(const char* AFormat, ...) {
  char buf[160];
  va_list args;
  va_start(args, AFormat);
  const int n = std::vsnprintf(buf, sizeof buf, AFormat, args);
  va_end(args);
  return Latin1ToUtf16(
      std::string_view(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1)));
}

// --- Reading vector fields -------------------------------------------------------

int32_t XLSMMUVectorCount(const uint8_t* AVector) { return MMUGetU16(AVector); }

// Compares the vector's items header with the layout's default, byte for byte. WriteRebuilt uses
// this to decide whether a vector with no items may be removed.
bool XLSMMUHoldsDefaultItemsHeader(const TXLSMMULayout& ALayout, const uint8_t* AVector) {
  return std::memcmp(AVector + XLSMMUVectorHeaderSize, ALayout.DefaultItemsHeader.data(),
                     static_cast<size_t>(ALayout.ItemsHeaderSize)) == 0;
}

namespace {
// The size of a vector this layer wrote, from its last run alone (which is
// never an empty run); XLSMMUVectorSize checks what it reads, this trusts it.
int32_t SoundVectorSize(const TXLSMMULayout& L, const uint8_t* v) {
  if (XLSMMUVectorCount(v) == 0) return L.RunsOffs();
  const int32_t eq = XLSMMUVectorEqOffs(v);
  const uint8_t x = v[eq + 1];
  // An extended last run spans 4 + S bytes; any other spans 2 + count × code size. With EqOffs 8,
  // a count of 2 and a size of 5, that gives 20.
  return (x & 0x80) != 0 ? eq + 4 + MMUGetU16(v + eq + 2) : eq + 2 + v[eq] * L.XLate[x];
}
} // namespace

int32_t XLSMMUVectorEqOffs(const uint8_t* AVector) { return static_cast<int32_t>(MMUGetU32(AVector + 2)); }

// The checked size: it throws with the fault SafeVectorSize named instead of returning -1.
int32_t XLSMMUVectorSize(const TXLSMMULayout& ALayout, const uint8_t* AVector, int64_t ALimit) {
  const char* error = nullptr;
  const int64_t size = SafeVectorSize(ALayout, AVector, ALimit, &error);
  if (size < 0) throw Exception(error);
  return static_cast<int32_t>(size);
}

// --- TXLSMMUVectorIterator ---------------------------------------------------------

void TXLSMMUVectorIterator::Clear(TMMUPtr AVector) {
  // Forgets the cached run. An FEQIndex of -1 makes the next Find start again from the first run.
  FVector = AVector;
  FItem = nullptr;
  FEQIndex = -1;
  FSlotCount = 0;
  FIsEmpty = false;
  FItemXL = 0;
  FItemSize = 0;
  FResItem = nullptr;
}

// Positions the iterator on the first run, whose first slot is 0.
void TXLSMMUVectorIterator::StartRun() {
  FItem = FVector + FLayout.RunsOffs();
  FEQIndex = 0;
  ReadRun();
}

// Decodes the run at FItem into the cached fields. An empty run takes its slot count from the low
// seven bits; an extended run has one slot and its u16 size; any other run has its count byte and
// the code's size. Zero-slot runs, extended runs with a count other than 1, and codes without a
// size all throw.
void TXLSMMUVectorIterator::ReadRun() {
  const uint8_t b = FItem[0];
  if ((b & 0x80) != 0) {
    FIsEmpty = true;
    FSlotCount = b & 0x7F;
    FItemXL = 0;
    FItemSize = 0;
    if (FSlotCount == 0) throw Exception(TextInvalidXLate);
    return;
  }
  if (b == 0) throw Exception(TextInvalidXLate);
  FIsEmpty = false;
  FItemXL = FItem[1];
  if ((FItemXL & 0x80) != 0) {
    if (b != 1) throw Exception(TextInvalidXLate);
    FSlotCount = 1;
    FItemSize = MMUGetU16(FItem + 2);
  } else {
    FSlotCount = b;
    FItemSize = FLayout.XLate[static_cast<size_t>(FItemXL)];
    if (FItemSize <= 0) throw Exception(TextInvalidXLate);
  }
}

bool TXLSMMUVectorIterator::Find(int32_t& AItem) {
  if (!FVector) return false;
  const int32_t count = XLSMMUVectorCount(FVector);
  if (AItem < 0 || AItem >= count) return false;
  // The cached run is reused when AItem lies at or past its first slot, so ascending lookups only
  // walk the runs in between; an earlier item restarts from the first run.
  if (FEQIndex < 0 || AItem < FEQIndex) StartRun();
  const int64_t eq = XLSMMUVectorEqOffs(FVector);
  while (AItem >= FEQIndex + FSlotCount) {
    // The run covering the last slots starts at EqOffs; passing it means the
    // runs cover fewer slots than Count says.
    if (FItem - FVector >= eq) throw Exception(TextItemCountError);
    // Steps over the current run's bytes, following the same three layouts ReadRun decoded.
    if (FIsEmpty)
      FItem += 1;
    else if ((FItemXL & 0x80) != 0)
      FItem += 4 + FItemSize;
    else
      FItem += 2 + static_cast<ptrdiff_t>(FSlotCount) * FItemSize;
    FEQIndex += FSlotCount;
    ReadRun();
  }
  // In a gap, AItem is set to the gap's last slot, so FindNext resumes after the whole gap. If
  // slots 4–9 are empty, Find(5) sets AItem to 9 and FindNext tries 10 next.
  if (FIsEmpty) {
    AItem = FEQIndex + FSlotCount - 1;
    return false;
  }
  // An extended item's pointer lands on its u16 size, with its bytes following. Any other item's
  // pointer lands on its own bytes, at its place in the run.
  FResItem =
      (FItemXL & 0x80) != 0 ? FItem + 2 : FItem + 2 + static_cast<ptrdiff_t>(AItem - FEQIndex) * FItemSize;
  return true;
}

// Finds the first item at or after AItem, treating a negative start as 0, and leaves AItem on it.
// When nothing is found, AItem ends at Count.
bool TXLSMMUVectorIterator::FindNext(int32_t& AItem) {
  if (!FVector) return false;
  const int32_t count = XLSMMUVectorCount(FVector);
  AItem = std::max(AItem, 0);
  for (; AItem < count; ++AItem)
    if (Find(AItem)) return true;
  return false;
}

// --- TXLSMMURebuildVector -----------------------------------------------------------

TXLSMMURebuildVector::TXLSMMURebuildVector(const TXLSMMULayout& ALayout, const uint8_t* AVector)
    : FLayout(ALayout), FItems(XLSMMURebuildSlots, EmptySlot) {
  // Capacity for 65535 bytes of entries is reserved up front; the clear in Load keeps it for later
  // loads.
  FMem.reserve(65535);
  Load(AVector);
}

// Expands a vector into one FMem entry per item, with the item's slot holding the entry's offset;
// a null vector loads as empty. An entry is the code byte followed by the item's bytes. For an
// extended item, the code (with 0x80 set), its u16 size and its data are laid out as in the run
// from the code byte on, so one copy moves them.
void TXLSMMURebuildVector::Load(const uint8_t* AVector) {
  int32_t* const slots = FItems.data();
  // Clears the slots that the last load or edit counted, before the new count is read.
  std::fill(slots, slots + FItemCount, EmptySlot);
  FItemCount = 0;
  FWrittenMem = 0;
  FMem.clear();
  if (!AVector) return;

  const int32_t count = XLSMMUVectorCount(AVector);
  if (count > XLSMMUMaxCount) throw Exception(TextItemCountInvalid);
  const int64_t eq = XLSMMUVectorEqOffs(AVector);
  int64_t pos = FLayout.RunsOffs();
  int32_t slot = 0;
  while (slot < count) {
    // A run that starts past EqOffs means the runs before it did not reach Count.
    if (pos > eq) throw Exception(TextItemCountError);
    const uint8_t b = AVector[pos];
    if ((b & 0x80) != 0) {
      if ((b & 0x7F) == 0) throw Exception(TextInvalidXLate);
      slot += b & 0x7F;
      ++pos;
    } else {
      // A run may not carry items past Count.
      if (b == 0 || slot + b > count) throw Exception(b == 0 ? TextInvalidXLate : TextItemCountError);
      const uint8_t x = AVector[pos + 1];
      if ((x & 0x80) != 0) {
        if (b != 1) throw Exception(TextInvalidXLate);
        const int32_t s = MMUGetU16(AVector + pos + 2);
        // AddEntry may reallocate FMem, so the destination is taken after it. This is also why
        // slots store offsets rather than pointers.
        const int32_t offs = AddEntry(3 + s);
        std::memcpy(FMem.data() + offs, AVector + pos + 1, static_cast<size_t>(3 + s));
        slots[slot++] = offs;
        pos += 4 + s;
      } else {
        const int32_t sz = FLayout.XLate[x];
        if (sz <= 0) throw Exception(TextInvalidXLate);
        const uint8_t* item = AVector + pos + 2;
        for (int32_t k = 0; k < b; ++k, item += sz) {
          const int32_t offs = AddEntry(1 + sz);
          FMem[static_cast<size_t>(offs)] = x;
          std::memcpy(FMem.data() + offs + 1, item, static_cast<size_t>(sz));
          slots[slot++] = offs;
        }
        pos += 2 + int64_t{b} * sz;
      }
    }
  }
  // An empty run that reaches past Count leaves the slot total above Count, which is refused here.
  if (slot != count) throw Exception(TextItemCountError);
  FItemCount = count;
  TrimTrailingEmpty();
}

// Appends ASize zeroed bytes and returns their offset. It throws before FMem would exceed
// MaxMemSize.
int32_t TXLSMMURebuildVector::AddEntry(int32_t ASize) {
  const size_t offs = FMem.size();
  if (offs + static_cast<size_t>(ASize) > static_cast<size_t>(MaxMemSize)) throw Exception(TextBlockTooLarge);
  FMem.resize(offs + static_cast<size_t>(ASize)); // new entries read as zero bytes
  return static_cast<int32_t>(offs);
}

void TXLSMMURebuildVector::CheckSlot(int32_t AItem) const {
  if (AItem < 0 || AItem >= XLSMMURebuildSlots) throw Exception(TextColumnRange);
}

// The count grows to cover the slot; slots between the old end and AItem stay empty and become a
// gap when written.
void TXLSMMURebuildVector::SetSlot(int32_t AItem, int32_t AOffs) {
  FItems[static_cast<size_t>(AItem)] = AOffs;
  FItemCount = std::max(FItemCount, AItem + 1);
}

void TXLSMMURebuildVector::TrimTrailingEmpty() {
  const int32_t* const slots = FItems.data();
  while (FItemCount > 0 && slots[FItemCount - 1] == EmptySlot)
    --FItemCount;
}

// Points the slot at a new zeroed entry of code AXLate. Any entry the slot held before stays in
// FMem, unreferenced, until the next Load clears it.
void TXLSMMURebuildVector::InsertXLateItem(int32_t AItem, int32_t AXLate) {
  CheckSlot(AItem);
  if (AXLate < 0 || AXLate > 0x7F || FLayout.XLate[static_cast<size_t>(AXLate)] <= 0)
    throw Exception(TextInvalidXLate);
  const int32_t offs = AddEntry(1 + FLayout.XLate[static_cast<size_t>(AXLate)]);
  FMem[static_cast<size_t>(offs)] = static_cast<uint8_t>(AXLate);
  SetSlot(AItem, offs);
}

// The code is stored with 0x80 set and followed by the u16 size; the data bytes start as zero.
void TXLSMMURebuildVector::InsertExItem(int32_t AItem, int32_t AXLate, int32_t ASize) {
  CheckSlot(AItem);
  if (AXLate < 0 || AXLate > 0xFF) throw Exception(TextInvalidXLate);
  if (ASize < 0 || ASize > XLSMMUMaxExtendedSize) throw Exception(TextExSizeRange);
  const int32_t offs = AddEntry(3 + ASize);
  FMem[static_cast<size_t>(offs)] = static_cast<uint8_t>(AXLate | 0x80);
  MMUSetU16(FMem.data() + offs + 1, static_cast<uint16_t>(ASize));
  SetSlot(AItem, offs);
}

// Returns false when the slot was already empty, which lets FreeMem skip the rewrite. Removing the
// last item trims the count back to the last remaining one.
bool TXLSMMURebuildVector::DeleteItem(int32_t AItem) {
  int32_t* const slots = FItems.data();
  if (AItem < 0 || AItem >= FItemCount || slots[AItem] == EmptySlot) return false;
  slots[AItem] = EmptySlot;
  if (AItem == FItemCount - 1) TrimTrailingEmpty();
  return true;
}

// Shifts every slot at or after AItem up by ACount. With 5 slots, InsertEmpty(2, 3) moves slots 4,
// 3 and 2 to 7, 6 and 5, leaves 2–4 empty, and makes the count 8.
void TXLSMMURebuildVector::InsertEmpty(int32_t AItem, int32_t ACount) {
  int32_t* const slots = FItems.data();
  CheckNotNegative(AItem);
  if (ACount < 0) throw Exception(TextCountRange);
  if (AItem >= FItemCount || ACount == 0) return;
  // From the last slot down, so no slot is overwritten before it has moved.
  // Slots pushed past the last column a gap may reach are dropped.
  for (int32_t i = FItemCount - 1; i >= AItem; --i) {
    const int64_t dest = int64_t{i} + ACount;
    const int32_t offs = slots[i];
    slots[i] = EmptySlot;
    if (dest <= XLSMMUMaxSlotItem) slots[dest] = offs;
  }
  // The count is capped at XLSMMUMaxCount, and trailing gaps left by dropped slots are trimmed.
  FItemCount = static_cast<int32_t>(std::min<int64_t>(int64_t{FItemCount} + ACount, XLSMMUMaxCount));
  TrimTrailingEmpty();
}

// Shifts slots from ASrcItem onward down to ADestItem. For source 5 and destination 2, slot 2
// takes slot 5's entry and slot 3 takes slot 6's; the items that were at 2–4 are dropped, and the
// last three slots are emptied.
void TXLSMMURebuildVector::MoveItems(int32_t ASrcItem, int32_t ADestItem) {
  int32_t* const slots = FItems.data();
  CheckNotNegative(ADestItem);
  if (ASrcItem < ADestItem) throw Exception(TextMoveRange);
  const int64_t dist = int64_t{ASrcItem} - ADestItem;
  if (dist == 0) return;
  for (int32_t i = ADestItem; i < FItemCount; ++i) {
    const int64_t src = i + dist;
    slots[i] = src < FItemCount ? slots[src] : EmptySlot;
  }
  TrimTrailingEmpty();
}

// An extended entry's size comes from its u16, any other from its code's size.
int32_t TXLSMMURebuildVector::EntrySize(int32_t AOffs) const {
  const uint8_t x = FMem[static_cast<size_t>(AOffs)];
  if ((x & 0x80) != 0) return MMUGetU16(FMem.data() + AOffs + 1);
  return FLayout.XLate[x];
}

// Counts the bytes WriteVector will produce, grouping slots the same way: a gap costs
// EmptyRunBytes, an extended item 4 + S, and each stretch of same-code items is split into runs of
// at most 127 with two header bytes each. 300 items of size 4 take 3 × 2 + 1200 = 1206 bytes.
int32_t TXLSMMURebuildVector::RequiredMem() const {
  const int32_t* const slots = FItems.data();
  const uint8_t* const mem = FMem.data();
  int64_t total = FLayout.RunsOffs();
  int32_t i = 0;
  while (i < FItemCount) {
    const int32_t offs = slots[i];
    int32_t j = i + 1;
    if (offs == EmptySlot) {
      while (j < FItemCount && slots[j] == EmptySlot)
        ++j;
      total += EmptyRunBytes(j - i);
    } else {
      const uint8_t x = mem[offs];
      if ((x & 0x80) != 0) {
        total += 4 + EntrySize(offs);
      } else {
        while (j < FItemCount && slots[j] != EmptySlot && mem[slots[j]] == x)
          ++j;
        const int64_t n = j - i;
        total += 2 * ((n + 126) / 127) + n * FLayout.XLate[x];
      }
    }
    i = j;
  }
  if (total > MaxMemSize) throw Exception(TextBlockTooLarge);
  return static_cast<int32_t>(total);
}

// AVector must have room for RequiredMem bytes. Only the runs, the count and EqOffs are written,
// so the items header is kept as it is. Returns the address of AItem's bytes, or null when AItem
// is NoItem or holds nothing.
TMMUPtr TXLSMMURebuildVector::WriteVector(TMMUPtr AVector, int32_t AItem) {
  const int32_t* const slots = FItems.data();
  const uint8_t* const mem = FMem.data();
  TMMUPtr result = nullptr;
  int64_t pos = FLayout.RunsOffs();
  int64_t lastRun = pos;
  int32_t i = 0;
  while (i < FItemCount) {
    const int32_t offs = slots[i];
    if (offs == EmptySlot) {
      int32_t j = i + 1;
      while (j < FItemCount && slots[j] == EmptySlot)
        ++j;
      pos += WriteGap(AVector + pos, j - i);
      i = j;
      continue;
    }
    const uint8_t x = mem[offs];
    // Each non-empty run's start becomes the candidate EqOffs; the last one written wins.
    lastRun = pos;
    if ((x & 0x80) != 0) {
      const int32_t s = EntrySize(offs);
      AVector[pos] = 1;
      // The run's count byte is 1, and the code, size and data are copied from the entry in one
      // piece.
      std::memcpy(AVector + pos + 1, mem + offs, static_cast<size_t>(3 + s));
      // As in the iterator, an extended item's address is that of its u16 size.
      if (i == AItem) result = AVector + pos + 2;
      pos += 4 + s;
      ++i;
      continue;
    }
    const int32_t sz = FLayout.XLate[x];
    int32_t n = 0;
    uint8_t* item = AVector + pos + 2;
    // A run closes at 127 items, at a gap, at a different code or at an extended item, the same
    // split RequiredMem counted.
    while (n < 127 && i < FItemCount && slots[i] != EmptySlot && mem[slots[i]] == x) {
      std::memcpy(item, mem + slots[i] + 1, static_cast<size_t>(sz));
      if (i == AItem) result = item;
      item += sz;
      ++n;
      ++i;
    }
    AVector[pos] = static_cast<uint8_t>(n);
    AVector[pos + 1] = x;
    pos += 2 + int64_t{n} * sz;
  }
  MMUSetU16(AVector, static_cast<uint16_t>(FItemCount));
  MMUSetU32(AVector + 2, static_cast<uint32_t>(lastRun));
  // Callers compare this with RequiredMem to confirm that the layout they reserved matches what
  // was written.
  FWrittenMem = static_cast<int32_t>(pos);
  return result;
}

// Returns the entry's code byte, followed by its bytes, or null for an empty or uncounted slot.
const uint8_t* TXLSMMURebuildVector::Entry(int32_t AItem) const {
  if (AItem < 0 || AItem >= FItemCount || FItems[static_cast<size_t>(AItem)] == EmptySlot) return nullptr;
  return FMem.data() + FItems[static_cast<size_t>(AItem)];
}

// --- TXLSMMUVectorManager ----------------------------------------------------------------

TXLSMMUVectorManager::TXLSMMUVectorManager(TXLSMMUBlockManager& ABlockManager, const TXLSMMULayout& ALayout)
    : FBlockManager(ABlockManager), FLayout(ALayout), FIterator(ALayout) {}

// Selecting the same vector again keeps the iterator's cached run; a null vector always resets.
void TXLSMMUVectorManager::SetVector(TMMUPtr AVector) {
  if (AVector != FVector || !AVector) ResetVector(AVector);
}

// Always clears the iterator, because its cached run points into memory that may have moved or
// changed.
void TXLSMMUVectorManager::ResetVector(TMMUPtr AVector) {
  FVector = AVector;
  FIterator.Clear(AVector);
}

// The rebuild object is created on first need and reloaded from the current vector on every call,
// so each edit starts from the current bytes; a missing vector loads as empty.
TXLSMMURebuildVector& TXLSMMUVectorManager::Rebuild() {
  if (!FRebuild) FRebuild = std::make_unique<TXLSMMURebuildVector>(FLayout);
  FRebuild->Load(FVector);
  return *FRebuild;
}

int32_t TXLSMMUVectorManager::ItemCount() const { return FVector ? XLSMMUVectorCount(FVector) : 0; }

int32_t TXLSMMUVectorManager::MemorySize() const { return FVector ? XLSMMUVectorSize(FLayout, FVector) : 0; }

int32_t TXLSMMUVectorManager::FirstItem() {
  int32_t item = 0;
  return FIterator.FindNext(item) ? item : -1;
}

// Needs a selected row without a vector. It appends a header and the default items header, with no
// runs, at the end of the block's memory.
TMMUPtr TXLSMMUVectorManager::New() {
  if (FVector) throw Exception(TextVectorExists);
  const int32_t row = FBlockManager.FCurrVectorIndex;
  if (row < 0) throw Exception(TextNoRow);
  TXLSMMUBlock& block = FBlockManager.CheckedBlock();
  const int32_t offs = FBlockManager.AppendMem(FLayout.RunsOffs());
  block.VectorsOffs[static_cast<size_t>(row)] = offs;
  // AppendMem refreshed the pointer before this row had an offset, so it is refreshed again to
  // reach the new vector.
  FBlockManager.RefreshVector();
  MMUSetU16(FVector, 0);
  MMUSetU32(FVector + 2, static_cast<uint32_t>(FLayout.RunsOffs()));
  std::memcpy(FVector + XLSMMUVectorHeaderSize, FLayout.DefaultItemsHeader.data(),
              static_cast<size_t>(FLayout.ItemsHeaderSize));
  return FVector;
}

// Returns zeroed bytes for a code-sized item at AItem, replacing any item already there.
TMMUPtr TXLSMMUVectorManager::Alloc(int32_t AItem, int32_t AXLate) {
  CheckItem(AItem);
  if (AXLate < 0 || AXLate > 0x7F || FLayout.XLate[static_cast<size_t>(AXLate)] <= 0)
    throw Exception(TextInvalidXLate);
  return DoAlloc(AItem, AXLate, FLayout.XLate[static_cast<size_t>(AXLate)]);
}

// An extended item of ASize bytes; the returned address is that of its u16 size, with the zeroed
// data after it.
TMMUPtr TXLSMMUVectorManager::AllocEx(int32_t AItem, int32_t AXLate, int32_t ASize) {
  CheckItem(AItem);
  if (AXLate < 0 || AXLate > 0xFF) throw Exception(TextInvalidXLate);
  if (ASize < 0 || ASize > XLSMMUMaxExtendedSize) throw Exception(TextExSizeRange);
  return DoAlloc(AItem, AXLate | 0x80, ASize);
}

// AXL is the code byte as stored (0x80 set for an extended item), ASize the
// item's bytes (for an extended item its S).
TMMUPtr TXLSMMUVectorManager::DoAlloc(int32_t AItem, int32_t AXL, int32_t ASize) {
  const bool extended = (AXL & 0x80) != 0;
  if (!FVector) New();
  // An item past the last one is appended without re-encoding; its bytes are zeroed here, and for
  // an extended item only the data after its size is zeroed.
  if (AItem >= ItemCount()) {
    TMMUPtr p = DoAppend(AItem, AXL, ASize);
    std::memset(extended ? p + 2 : p, 0, static_cast<size_t>(ASize));
    return p;
  }
  // Replacing or filling a slot inside the vector: expand and re-encode.
  const int32_t size = SoundVectorSize(FLayout, FVector);
  TXLSMMURebuildVector& rb = Rebuild();
  if (extended)
    rb.InsertExItem(AItem, AXL, ASize);
  else
    rb.InsertXLateItem(AItem, AXL);
  const int32_t need = rb.RequiredMem();
  FBlockManager.ResizeCurrent(size, need);
  TMMUPtr res = rb.WriteVector(FVector, AItem);
  if (rb.WrittenMem() != need) throw Exception(TextRebuildMem);
  // The runs were rewritten, so the cached run no longer matches them.
  FIterator.Clear(FVector);
  return res;
}

// An item past the last one of an existing vector. Its bytes are left as they
// are: the caller writes every one of them (an extended item's u16 S is
// written here).
TMMUPtr TXLSMMUVectorManager::DoAppend(int32_t AItem, int32_t AXL, int32_t ASize) {
  const bool extended = (AXL & 0x80) != 0;
  const int32_t count = ItemCount();
  // Fast path: an item directly after the last one, whose last run is not full and has the same
  // code. An extended last run never matches, because its code byte has 0x80 set and AXL does not.
  if (!extended && count > 0 && AItem == count) {
    // Right after the last item: grow the last run when it holds this code
    // (its size, and so the vector's, follows from its header).
    const int32_t eq = XLSMMUVectorEqOffs(FVector);
    if (FVector[eq] < 127 && FVector[eq + 1] == AXL) {
      // With EqOffs 20 and 3 items of 6 bytes, the vector ends at 40, and the new item lands
      // there.
      const int32_t size = eq + 2 + FVector[eq] * ASize;
      // Growing in place works only when this vector ends the block; otherwise ResizeCurrent moves
      // everything after it.
      if (!FBlockManager.GrowAtEnd(size, ASize)) FBlockManager.ResizeCurrent(size, int64_t{size} + ASize);
      FVector[eq] = static_cast<uint8_t>(FVector[eq] + 1);
      MMUSetU16(FVector, static_cast<uint16_t>(AItem + 1));
      return FVector + size;
    }
  }
  const int32_t size = SoundVectorSize(FLayout, FVector);
  // A new run at the end, after the gap from the last item (or from column 0).
  const int32_t gapBytes = EmptyRunBytes(AItem - count);
  const int64_t runBytes = extended ? 4 + int64_t{ASize} : 2 + int64_t{ASize};
  if (gapBytes + runBytes > MaxMemSize ||
      !FBlockManager.GrowAtEnd(size, static_cast<int32_t>(gapBytes + runBytes)))
    FBlockManager.ResizeCurrent(size, size + gapBytes + runBytes);
  TMMUPtr run = FVector + size + WriteGap(FVector + size, AItem - count);
  run[0] = 1;
  run[1] = static_cast<uint8_t>(AXL);
  if (extended) MMUSetU16(run + 2, static_cast<uint16_t>(ASize));
  MMUSetU16(FVector, static_cast<uint16_t>(AItem + 1));
  // The new run becomes the last run, after its gap bytes.
  MMUSetU32(FVector + 2, static_cast<uint32_t>(size + gapBytes));
  return run + 2;
}

// Only appends: an AItem inside an existing vector returns null and leaves the vector untouched.
// ANewVector reports whether a vector was created, and the item's bytes are left for the caller to
// write.
TMMUPtr TXLSMMUVectorManager::AllocPast(int32_t AItem, int32_t AXLate, bool& ANewVector) {
  CheckItem(AItem);
  if (AXLate < 0 || AXLate > 0x7F || FLayout.XLate[static_cast<size_t>(AXLate)] <= 0)
    throw Exception(TextInvalidXLate);
  ANewVector = !FVector;
  if (FVector && AItem < ItemCount()) return nullptr;
  if (!FVector) New();
  return DoAppend(AItem, AXLate, FLayout.XLate[static_cast<size_t>(AXLate)]);
}

bool TXLSMMUVectorManager::HoldsDefaultItemsHeader() const {
  return FVector && XLSMMUHoldsDefaultItemsHeader(FLayout, FVector);
}

// AOldSize is the vector's size before the edit, which ResizeCurrent needs to move the bytes after
// it.
void TXLSMMUVectorManager::WriteRebuilt(int32_t AOldSize) {
  TXLSMMURebuildVector& rb = *FRebuild;
  // Without items the vector goes, unless its header holds something of
  // its own: then it stays, its header and nothing else.
  if (rb.ItemCount() == 0 && HoldsDefaultItemsHeader()) {
    // Removing the vector leaves the row with no vector, and the current pointer becomes null.
    FBlockManager.RemoveVector(FBlockManager.FCurrVectorIndex);
    return;
  }
  const int32_t need = rb.RequiredMem();
  FBlockManager.ResizeCurrent(AOldSize, need);
  rb.WriteVector(FVector, TXLSMMURebuildVector::NoItem);
  if (rb.WrittenMem() != need) throw Exception(TextRebuildMem);
  FIterator.Clear(FVector);
}

// The range is clamped to the existing items; positions past the last item hold nothing to free.
void TXLSMMUVectorManager::FreeMem(int32_t AItem1, int32_t AItem2) {
  CheckNotNegative(AItem1);
  CheckNotNegative(AItem2);
  if (!FVector || AItem1 > AItem2) return;
  const int32_t count = ItemCount();
  if (AItem1 >= count) return;
  const int32_t size = MemorySize();
  TXLSMMURebuildVector& rb = Rebuild();
  bool removed = false;
  for (int32_t i = AItem1, last = std::min(AItem2, count - 1); i <= last; ++i)
    removed = rb.DeleteItem(i) || removed;
  // A vector whose range held nothing is not rewritten.
  if (removed) WriteRebuilt(size);
}

// Items at or after AItem move ACount slots up; a start at or past the last item changes nothing.
void TXLSMMUVectorManager::InsertEmpty(int32_t AItem, int32_t ACount) {
  CheckNotNegative(AItem);
  if (ACount < 0) throw Exception(TextCountRange);
  if (!FVector || ACount == 0 || AItem >= ItemCount()) return;
  const int32_t size = MemorySize();
  Rebuild().InsertEmpty(AItem, ACount);
  WriteRebuilt(size);
}

// Items from ASrcItem onward move down to ADestItem, and those between the two positions are
// dropped.
void TXLSMMUVectorManager::MoveMem(int32_t ASrcItem, int32_t ADestItem) {
  CheckNotNegative(ADestItem);
  if (ASrcItem < ADestItem) throw Exception(TextMoveRange);
  if (!FVector || ASrcItem == ADestItem) return;
  const int32_t count = ItemCount();
  // When both positions lie past the last item, no item is involved.
  if (ASrcItem >= count && ADestItem >= count) return;
  const int32_t size = MemorySize();
  Rebuild().MoveItems(ASrcItem, ADestItem);
  WriteRebuilt(size);
}

// AItem is passed by value, so Find's gap adjustment doesn't reach the caller. AXLate is the
// stored code byte (0x80 set for an extended item), or 0 when the slot holds nothing.
TMMUPtr TXLSMMUVectorManager::GetMem(int32_t AItem, int32_t& AXLate) {
  AXLate = 0;
  if (!FIterator.Find(AItem)) return nullptr;
  AXLate = FIterator.ItemXL();
  return FIterator.ResItem();
}

// AItem is advanced to the item found.
TMMUPtr TXLSMMUVectorManager::GetNextMem(int32_t& AItem, int32_t& AXLate) {
  AXLate = 0;
  if (!FIterator.FindNext(AItem)) return nullptr;
  AXLate = FIterator.ItemXL();
  return FIterator.ResItem();
}

// The walk is bounded by the block's memory from FVector on when FVector lies in it, and is
// unbounded otherwise. Faults are listed or thrown; the result is always true.
bool TXLSMMUVectorManager::WalkVector(TXLSMMUWalkList* AList) {
  if (!FVector) return true;
  int64_t limit = std::numeric_limits<int64_t>::max();
  const PXLSMMUBlock block = FBlockManager.FBlock;
  if (block && !block->Memory.empty() && FVector >= block->Memory.data() &&
      FVector < block->Memory.data() + block->Memory.size())
    limit = block->Memory.data() + block->Memory.size() - FVector;
  WalkOneVector(FLayout, FVector, limit, AList);
  return true;
}

// --- TXLSMMUBlockManager -------------------------------------------------------------------

namespace {

// Constexpr, so the same checks serve the static_assert below and the constructor.
constexpr bool ItemsHeaderInRange(const TXLSMMULayout& ALayout) {
  return ALayout.ItemsHeaderSize >= 0 && ALayout.ItemsHeaderSize <= XLSMMUMaxItemsHeaderSize;
}

constexpr bool ItemSizesInRange(const TXLSMMULayout& ALayout) {
  for (const int32_t size : ALayout.XLate)
    if (size < 0 || size > XLSMMUMaxExtendedSize) return false;
  return true;
}

static_assert(ItemsHeaderInRange(XLSCellStoreLayout) && ItemSizesInRange(XLSCellStoreLayout));

} // namespace

// Any other layout is checked when a manager is constructed, and a bad one throws.
TXLSMMUBlockManager::TXLSMMUBlockManager(const TXLSMMULayout& ALayout)
    : FLayout(ALayout), FVectManager(*this, ALayout) {
  // Every sheet makes one manager of the cell store's layout, checked above
  // when this is compiled.
  if (&ALayout == &XLSCellStoreLayout) return;
  if (!ItemsHeaderInRange(ALayout)) throw Exception("Items header size out of range");
  if (!ItemSizesInRange(ALayout)) throw Exception("Item size out of range");
}

// After a block change no row is selected, so the next access must select one.
void TXLSMMUBlockManager::SetBlock(PXLSMMUBlock ABlock) {
  FBlock = ABlock;
  FCurrVectorIndex = -1;
  FVectManager.ResetVector(nullptr);
}

TXLSMMUBlock& TXLSMMUBlockManager::CheckedBlock() const {
  if (!FBlock) throw Exception(TextNoBlock);
  return *FBlock;
}

static void CheckRow(int32_t AVector) {
  if (AVector < 0 || AVector >= XLSMMUVectorsPerBlock) throw Exception(TextRowRange);
}

// A row without a vector reserves nothing: the vector manager simply has none.
void TXLSMMUBlockManager::SelectVector(int32_t AVector) {
  TXLSMMUBlock& block = CheckedBlock();
  CheckRow(AVector);
  // Reselecting the current row keeps the iterator's cached run.
  if (AVector == FCurrVectorIndex) return;
  FCurrVectorIndex = AVector;
  const int32_t offs = block.VectorsOffs[static_cast<size_t>(AVector)];
  FVectManager.SetVector(offs >= 0 ? block.Memory.data() + offs : nullptr);
}

// -1 when no row is selected or the selected row has no vector.
int32_t TXLSMMUBlockManager::CurrentOffs() const {
  return FCurrVectorIndex < 0 ? -1 : FBlock->VectorsOffs[static_cast<size_t>(FCurrVectorIndex)];
}

// Re-derives the current vector's address from its offset, after any change that may have moved or
// reallocated the memory.
void TXLSMMUBlockManager::RefreshVector() {
  const int32_t offs = FBlock ? CurrentOffs() : -1;
  FVectManager.ResetVector(offs >= 0 ? FBlock->Memory.data() + offs : nullptr);
}

// Vectors that start after AFrom move by ADelta; the vector at AFrom and those before it stay.
// Every caller passes an offset of 0 or more, so rows marked -1 are never shifted.
void TXLSMMUBlockManager::ShiftOffsets(int32_t AFrom, int32_t ADelta) {
  int32_t* const offs = FBlock->VectorsOffs.data();
  for (int32_t r = 0; r < XLSMMUVectorsPerBlock; ++r)
    offs[r] += offs[r] > AFrom ? ADelta : 0;
}

namespace {
// Spare capacity is allowed to make filling linear, but a block that shrank
// to a small part of it gives the rest back; an empty block holds nothing.
void TrimMemory(TXLSMMUMemory& AMemory) {
  // Capacity is released only when it is at least 65536 and more than four times the size: 30000
  // bytes in 131072 are shrunk, 40000 are not.
  if (AMemory.empty())
    AMemory.clear();
  else if (AMemory.capacity() >= 65536 && AMemory.size() < AMemory.capacity() / 4)
    AMemory.shrink_to_fit();
}
} // namespace

// Returns the offset where the new bytes start, which is the block's old size.
int32_t TXLSMMUBlockManager::AppendMem(int64_t ASize) {
  TXLSMMUBlock& block = CheckedBlock();
  const int64_t total = block.MemSize();
  if (total + ASize > MaxMemSize) throw Exception(TextBlockTooLarge);
  block.Memory.resize(static_cast<size_t>(total + ASize));
  RefreshVector();
  return static_cast<int32_t>(total);
}

// Appending to the vector that ends the block, as a file is read: the memory
// grows at its end and nothing after the vector has to move.
bool TXLSMMUBlockManager::GrowAtEnd(int32_t AOldSize, int32_t ADelta) {
  const int32_t offs = CurrentOffs();
  // Returns false, leaving the caller to use ResizeCurrent, when the current vector does not end
  // exactly at the block's end.
  if (offs < 0 || int64_t{offs} + AOldSize != FBlock->MemSize()) return false;
  if (int64_t{FBlock->MemSize()} + ADelta > MaxMemSize) throw Exception(TextBlockTooLarge);
  FBlock->Memory.resize(FBlock->Memory.size() + static_cast<size_t>(ADelta));
  FVectManager.ResetVector(FBlock->Memory.data() + offs);
  return true;
}

// Moves the bytes after the current vector by the size change. With the vector at 100 growing from
// 20 to 30 bytes in 500, the 380 bytes from 120 move to 130, and vectors starting after 100 shift
// by 10.
void TXLSMMUBlockManager::ResizeCurrent(int32_t AOldSize, int64_t ANewSize) {
  TXLSMMUBlock& block = CheckedBlock();
  const int32_t offs = CurrentOffs();
  if (offs < 0) throw Exception(TextNoRow);
  const int64_t total = block.MemSize();
  const int64_t tailStart = int64_t{offs} + AOldSize;
  const int64_t tail = total - tailStart;
  const int64_t delta = ANewSize - AOldSize;
  // Growing resizes first, so the tail has room before it moves up.
  if (delta > 0) {
    if (total + delta > MaxMemSize) throw Exception(TextBlockTooLarge);
    block.Memory.resize(static_cast<size_t>(total + delta)); // a failure leaves the block as it was
    std::memmove(block.Memory.data() + tailStart + delta, block.Memory.data() + tailStart,
                 static_cast<size_t>(tail));
  } else if (delta < 0) {
    std::memmove(block.Memory.data() + tailStart + delta, block.Memory.data() + tailStart,
                 static_cast<size_t>(tail));
    block.Memory.resize(static_cast<size_t>(total + delta));
    TrimMemory(block.Memory);
  }
  // Vectors that start after this one are exactly those in the tail.
  if (delta != 0 && tail > 0)
    ShiftOffsets(offs, static_cast<int32_t>(delta)); // only vectors in the tail move
  RefreshVector();
}

// Closes the gap the vector leaves, marks the row as empty, and pulls every later vector back by
// its size; a row without a vector is left as it is.
void TXLSMMUBlockManager::RemoveVector(int32_t AVector) {
  TXLSMMUBlock& block = CheckedBlock();
  const int32_t offs = block.VectorsOffs[static_cast<size_t>(AVector)];
  if (offs < 0) return;
  // The size is checked against the bytes left in the block, so a corrupt vector throws before
  // anything moves.
  const int32_t size = XLSMMUVectorSize(FLayout, block.Memory.data() + offs, block.MemSize() - offs);
  const int64_t tailStart = int64_t{offs} + size;
  std::memmove(block.Memory.data() + offs, block.Memory.data() + tailStart,
               static_cast<size_t>(block.MemSize() - tailStart));
  block.Memory.resize(block.Memory.size() - static_cast<size_t>(size));
  TrimMemory(block.Memory);
  block.VectorsOffs[static_cast<size_t>(AVector)] = -1;
  ShiftOffsets(offs, -size);
  RefreshVector();
}

TMMUPtr TXLSMMUBlockManager::GetVector(int32_t AIndex) {
  SelectVector(AIndex);
  return FVectManager.Vector();
}

TMMUPtr TXLSMMUBlockManager::GetItemsHeader(int32_t AVector) {
  TMMUPtr v = GetVector(AVector);
  return v ? v + XLSMMUVectorHeaderSize : nullptr;
}

// Returns the items header of the row's vector, creating the vector first when the row has none.
TMMUPtr TXLSMMUBlockManager::NewVector(int32_t AVector) {
  SelectVector(AVector);
  if (!FVectManager.Vector()) FVectManager.New();
  return FVectManager.Vector() + XLSMMUVectorHeaderSize;
}

TMMUPtr TXLSMMUBlockManager::GetMem(int32_t AVector, int32_t AItem, int32_t& AXLate) {
  SelectVector(AVector);
  return FVectManager.GetMem(AItem, AXLate);
}

TMMUPtr TXLSMMUBlockManager::AllocMem(int32_t AVector, int32_t AItem, int32_t AXLate) {
  SelectVector(AVector);
  return FVectManager.Alloc(AItem, AXLate);
}

TMMUPtr TXLSMMUBlockManager::AllocMemPast(int32_t AVector, int32_t AItem, int32_t AXLate, bool& ANewVector) {
  SelectVector(AVector);
  return FVectManager.AllocPast(AItem, AXLate, ANewVector);
}

// Appends items in ascending order past the row's last item. Every index and code is checked
// before any byte changes: a bad one throws, and an index not past the one before returns false,
// with nothing written either way.
bool TXLSMMUBlockManager::AppendItems(int32_t AVector, std::span<const TXLSMMUNewItem> AItems,
                                      bool& ANewVector) {
  SelectVector(AVector);
  TMMUPtr v = FVectManager.FVector;
  ANewVector = !v;
  const int32_t count = v ? XLSMMUVectorCount(v) : 0;
  int32_t last = count - 1;
  for (const TXLSMMUNewItem& it : AItems) {
    CheckItem(it.Item);
    if (it.XLate < 0 || it.XLate > 0x7F || FLayout.XLate[static_cast<size_t>(it.XLate)] <= 0)
      throw Exception(TextInvalidXLate);
    if (it.Item <= last) return false;
    last = it.Item;
  }
  if (AItems.empty()) return true;
  if (!v) v = FVectManager.New();

  // The last run, when it may take more items of its code.
  const int32_t size = SoundVectorSize(FLayout, v);
  int32_t eq = XLSMMUVectorEqOffs(v);
  int32_t runCode = count > 0 && v[eq] < 127 ? v[eq + 1] : -1;
  int32_t runLength = count > 0 ? v[eq] : 0;
  // The bytes the items add: each joins the run before it when it follows
  // that run's last item with its code, else starts a run after its gap.
  int64_t added = 0;
  // The first pass counts the bytes the second pass writes, so the vector grows once. With a last
  // run of code 3 ending at item 4, items 5 and 6 of code 3 add 2 sizes, and item 9 of code 4 adds
  // a gap byte, 2 header bytes and its size.
  last = count - 1;
  {
    int32_t code = runCode, length = runLength;
    for (const TXLSMMUNewItem& it : AItems) {
      const int32_t bytes = FLayout.XLate[static_cast<size_t>(it.XLate)];
      if (it.Item == last + 1 && it.XLate == code && length < 127) {
        ++length;
        added += bytes;
      } else {
        added += EmptyRunBytes(it.Item - last - 1) + 2 + bytes;
        code = it.XLate;
        length = 1;
      }
      last = it.Item;
    }
  }
  if (size + added > MaxMemSize || !GrowAtEnd(size, static_cast<int32_t>(added)))
    ResizeCurrent(size, size + added);
  // The resize may have moved the memory, so the vector's address is read again.
  v = FVectManager.FVector;

  TMMUPtr at = v + size;
  last = count - 1;
  for (const TXLSMMUNewItem& it : AItems) {
    const int32_t bytes = FLayout.XLate[static_cast<size_t>(it.XLate)];
    // Makes the same decisions as the first pass, now writing: a joined item raises the run's
    // count byte, and otherwise a gap and a new run header come first.
    if (it.Item == last + 1 && it.XLate == runCode && runLength < 127) {
      v[eq] = static_cast<uint8_t>(++runLength);
    } else {
      at += WriteGap(at, it.Item - last - 1);
      eq = static_cast<int32_t>(at - v);
      at[0] = 1;
      at[1] = static_cast<uint8_t>(it.XLate);
      at += 2;
      runCode = it.XLate;
      runLength = 1;
    }
    // Items of up to 16 bytes go through CopyItem.
    if (bytes <= 16)
      CopyItem(at, it.Bytes, bytes);
    else
      std::memcpy(at, it.Bytes, static_cast<size_t>(bytes));
    at += bytes;
    last = it.Item;
  }
  // The count ends after the last appended item, and EqOffs points at the run holding it.
  MMUSetU16(v, static_cast<uint16_t>(last + 1));
  MMUSetU32(v + 2, static_cast<uint32_t>(eq));
  return true;
}

TMMUPtr TXLSMMUBlockManager::AllocMemEx(int32_t AVector, int32_t AItem, int32_t AXLate, int32_t ASize) {
  SelectVector(AVector);
  return FVectManager.AllocEx(AItem, AXLate, ASize);
}

void TXLSMMUBlockManager::FreeMem(int32_t AVector, int32_t AItem) {
  SelectVector(AVector);
  FVectManager.FreeMem(AItem, AItem);
}

// The arguments are checked before the first row changes, so a refused call
// leaves every row as it was.
void TXLSMMUBlockManager::ForEachVector(void (TXLSMMUVectorManager::*AOp)(int32_t, int32_t), int32_t AArg1,
                                        int32_t AArg2) {
  // Offsets are read again for each row, because an operation on an earlier row may remove its
  // vector or shift later ones.
  for (int32_t r = 0; r < XLSMMUVectorsPerBlock; ++r)
    if (FBlock->VectorsOffs[static_cast<size_t>(r)] >= 0) {
      SelectVector(r);
      (FVectManager.*AOp)(AArg1, AArg2);
    }
}

void TXLSMMUBlockManager::FreeMemAll(int32_t AItem1, int32_t AItem2) {
  CheckedBlock();
  CheckNotNegative(AItem1);
  CheckNotNegative(AItem2);
  ForEachVector(&TXLSMMUVectorManager::FreeMem, AItem1, AItem2);
}

void TXLSMMUBlockManager::InsertEmpty(int32_t AVector, int32_t AItem, int32_t ACount) {
  SelectVector(AVector);
  FVectManager.InsertEmpty(AItem, ACount);
}

void TXLSMMUBlockManager::InsertEmptyAll(int32_t AItem, int32_t ACount) {
  CheckedBlock();
  CheckNotNegative(AItem);
  if (ACount < 0) throw Exception(TextCountRange);
  ForEachVector(&TXLSMMUVectorManager::InsertEmpty, AItem, ACount);
}

void TXLSMMUBlockManager::MoveMem(int32_t AVector, int32_t ASrcItem, int32_t ADestItem) {
  SelectVector(AVector);
  FVectManager.MoveMem(ASrcItem, ADestItem);
}

void TXLSMMUBlockManager::MoveMemAll(int32_t ASrcItem, int32_t ADestItem) {
  CheckedBlock();
  CheckNotNegative(ADestItem);
  if (ASrcItem < ADestItem) throw Exception(TextMoveRange);
  ForEachVector(&TXLSMMUVectorManager::MoveMem, ASrcItem, ADestItem);
}

void TXLSMMUBlockManager::FreeVector(int32_t AVector) {
  CheckedBlock();
  CheckRow(AVector);
  RemoveVector(AVector);
}

// Rows without a vector are skipped by RemoveVector; when AVector1 exceeds AVector2, nothing is
// removed.
void TXLSMMUBlockManager::FreeVectors(int32_t AVector1, int32_t AVector2) {
  CheckedBlock();
  CheckRow(AVector1);
  CheckRow(AVector2);
  for (int32_t r = AVector1; r <= AVector2; ++r)
    RemoveVector(r);
}

// The vector's exact bytes, which InsertVector accepts back; empty when the row has none.
std::vector<uint8_t> TXLSMMUBlockManager::CopyVector(int32_t AVector) {
  TXLSMMUBlock& block = CheckedBlock();
  CheckRow(AVector);
  const int32_t offs = block.VectorsOffs[static_cast<size_t>(AVector)];
  if (offs < 0) return {};
  const uint8_t* v = block.Memory.data() + offs;
  return std::vector<uint8_t>(v, v + XLSMMUVectorSize(FLayout, v, block.MemSize() - offs));
}

// Replaces the row's vector with the copy, appended at the end of memory; an empty copy only
// removes the row's vector.
void TXLSMMUBlockManager::InsertVector(int32_t AVector, std::span<const uint8_t> AVectorCopy) {
  TXLSMMUBlock& block = CheckedBlock();
  CheckRow(AVector);
  // The copy is checked whole before the row loses its vector, and taken out
  // of the block's memory first should it lie there.
  std::vector<uint8_t> own;
  if (!AVectorCopy.empty()) {
    // Without a list, the walk throws at the first fault it finds.
    WalkOneVector(FLayout, AVectorCopy.data(), static_cast<int64_t>(AVectorCopy.size()), nullptr);
    // The copy must be one vector filling its span exactly, with no trailing bytes.
    if (XLSMMUVectorSize(FLayout, AVectorCopy.data(), static_cast<int64_t>(AVectorCopy.size())) !=
        static_cast<int64_t>(AVectorCopy.size()))
      throw Exception(TextMemorySizeError);
    own.assign(AVectorCopy.begin(), AVectorCopy.end());
  }
  RemoveVector(AVector);
  if (own.empty()) return;
  const int32_t offs = AppendMem(static_cast<int64_t>(own.size()));
  std::memcpy(block.Memory.data() + offs, own.data(), own.size());
  block.VectorsOffs[static_cast<size_t>(AVector)] = offs;
  RefreshVector();
}

// No bytes move: the destination's vector is freed, and the source's offset is handed over.
void TXLSMMUBlockManager::MoveVector(int32_t ASrcVector, int32_t ADestVector) {
  TXLSMMUBlock& block = CheckedBlock();
  CheckRow(ASrcVector);
  CheckRow(ADestVector);
  if (ASrcVector == ADestVector) return; // handing a row its own vector must not free it
  RemoveVector(ADestVector);
  block.VectorsOffs[static_cast<size_t>(ADestVector)] = block.VectorsOffs[static_cast<size_t>(ASrcVector)];
  block.VectorsOffs[static_cast<size_t>(ASrcVector)] = -1;
  RefreshVector();
}

// Selects the first row at or after AVector that has a vector, and sets AVector to it; when none
// is left, AVector becomes -1 and null is returned.
TMMUPtr TXLSMMUBlockManager::GetNextVector(int32_t& AVector) {
  TXLSMMUBlock& block = CheckedBlock();
  if (AVector < 0) throw Exception(TextRowRange);
  for (int32_t r = AVector; r < XLSMMUVectorsPerBlock; ++r)
    if (block.VectorsOffs[static_cast<size_t>(r)] >= 0) {
      AVector = r;
      return GetVector(r);
    }
  AVector = -1;
  return nullptr;
}

// Works on the row the last selection left current.
TMMUPtr TXLSMMUBlockManager::GetNextItem(int32_t& AItem, int32_t& AXLate) {
  AXLate = 0;
  if (!FVectManager.Vector()) return nullptr;
  return FVectManager.GetNextMem(AItem, AXLate);
}

// Selects every row as a side effect. A row whose vector has no items counts only for the row
// range. With no vectors, each minimum stays above its maximum.
void TXLSMMUBlockManager::CalcDimensions(int32_t& AMinVect, int32_t& AMaxVect, int32_t& AMinItem,
                                         int32_t& AMaxItem) {
  AMinVect = AMinItem = 2147483647;
  AMaxVect = AMaxItem = -2147483646;
  TXLSMMUBlock& block = CheckedBlock();
  for (int32_t r = 0; r < XLSMMUVectorsPerBlock; ++r) {
    if (block.VectorsOffs[static_cast<size_t>(r)] < 0) continue;
    AMinVect = std::min(AMinVect, r);
    AMaxVect = std::max(AMaxVect, r);
    SelectVector(r);
    if (FVectManager.ItemCount() == 0) continue;
    AMinItem = std::min(AMinItem, FVectManager.FirstItem());
    AMaxItem = std::max(AMaxItem, FVectManager.LastItem());
  }
}

// Walks every vector of the block, listing each with its row number offset by ABlockOffs, then
// checks that the vectors together fill the memory.
bool TXLSMMUBlockManager::WalkVectors(TXLSMMUWalkList* AList, int32_t ABlockOffs) {
  if (!FBlock) return false;
  const TXLSMMUBlock& block = *FBlock;
  const int32_t* const vectorsOffs = block.VectorsOffs.data();
  std::array<std::pair<int64_t, int64_t>, XLSMMUVectorsPerBlock> spans; // offset, size of every vector
  size_t spanCount = 0;
  bool sized = true;
  for (int32_t r = 0; r < XLSMMUVectorsPerBlock; ++r) {
    const int32_t offs = vectorsOffs[r];
    if (offs < 0) continue;
    if (AList) AList->push_back(DebugText("Vector #%d =========================", ABlockOffs + r));
    // An offset past the memory cannot be walked, and the fill check is skipped.
    if (offs > block.MemSize()) {
      Report(AList, TextMemorySizeError);
      sized = false;
      continue;
    }
    const uint8_t* v = block.Memory.data() + offs;
    WalkOneVector(FLayout, v, block.MemSize() - offs, AList);
    const char* error = nullptr;
    const int64_t size = SafeVectorSize(FLayout, v, block.MemSize() - offs, &error);
    sized = sized && size >= 0;
    // The fill check runs only if every vector yielded a size.
    spans[spanCount++] = {offs, size};
  }
  // The vectors must fill the block's memory exactly, without overlaps or gaps.
  if (sized) {
    // Sorted by offset, the spans must follow each other from 0: spans (0, 20) and (20, 30) in 50
    // bytes pass, while a gap or overlap stops the chain short of the end.
    std::sort(spans.begin(), spans.begin() + static_cast<ptrdiff_t>(spanCount));
    int64_t end = 0;
    for (size_t i = 0; i < spanCount && spans[i].first == end; ++i)
      end = spans[i].first + spans[i].second;
    if (end != block.MemSize()) Report(AList, TextMemorySizeError);
  }
  return true;
}

} // namespace tallyra
