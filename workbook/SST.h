#pragma once
// TXwDataSST: the workbook's shared-string table. Every string cell keeps only
// the index of its text here.
//
//  - Plain texts stored through the worksheet API are shared: AddString finds
//    an equal text through a hash and returns its index, or adds the text in
//    the lowest free slot.
//  - Texts read from a file are appended exactly as the file lists them (its
//    LABELSST cells refer to them by position) and never merged; the table
//    therefore may hold a text more than once, and its hash keeps one entry
//    per copy, found and removed by text and index.
//  - Formatted texts (with font runs) are never shared. Each one holds one
//    use of the font of every run, taken when it is added and given back when
//    it is freed, so a font a formatted text shows is never deleted.
//
// Use counts: a holder of a string index (a cell) holds one use, taken with
// UsesString and given back with ReleaseString (ReplaceString does both, the
// new use first). The add operations take no use. The last use given back
// frees the item and its slot.

#include "workbook/StyleSheet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyra {

// One shared string. Options holds the BIFF8 string flags as the writer
// writes them: bit 0 16-bit characters (else 8-bit: the low byte of each
// character), bit 2 a phonetic block, bit 3 font runs.
class TXLSString {
public:
  int32_t RefCount() const { return FRefCount; }
  uint16_t Len() const { return FLen; }
  uint8_t Options() const { return FOptions; }
  bool Is16Bit() const { return (FOptions & 0x01) != 0; }
  bool HasPhonetic() const { return (FOptions & 0x04) != 0; }
  bool IsFormatted() const { return (FOptions & 0x08) != 0; }

  // The characters as stored: Len bytes, or 2 x Len bytes low byte first.
  // They lie in the table's character store: the view holds until the
  // table next adds an item or is cleared.
  std::string_view RawChars() const { return {FChars, RawSize()}; }
  char16_t Char(int32_t AIndex) const;
  std::u16string Text() const;
  bool TextEquals(std::u16string_view AText) const;
  // The font runs of a formatted string; empty for the others.
  const TXwDynFontRunArray& Runs() const;
  // The phonetic bytes; empty without a phonetic block.
  std::string_view Phonetic() const;

private:
  friend class TXwDataSST;
  struct TExtra {
    TXwDynFontRunArray Runs;
    std::string Phonetic;
  };
  size_t RawSize() const { return static_cast<size_t>(FLen) << (FOptions & 0x01); }

  const char* FChars = nullptr; // in the table's character store
  int32_t FRefCount = 0;
  uint16_t FLen = 0;
  uint8_t FOptions = 0;
  bool FUsed = false; // false: a free slot (or one past the table's end)
  std::unique_ptr<TExtra> FExtra;
};
using PXLSString = const TXLSString*;

// Whether the item carries font runs (types 8, 9, 12 and 13).
bool XLSStringIsFormatted(PXLSString AString);

// The table's text hash: (text hash, item index) entries, more than one per
// hash allowed, in one open-addressed array with linear probing. Entries are
// plain values, so adding a text costs no allocation of its own.
class TSSTHashIndex {
public:
  void Insert(uint64_t AHash, int32_t AIndex);
  // Removes the entry (AHash, AIndex); nothing when there is none.
  void Erase(uint64_t AHash, int32_t AIndex);
  // Calls AVisit(index) for every entry with hash AHash.
  template <class F> void ForEach(uint64_t AHash, F AVisit) const {
    if (FSlots.empty()) return;
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Home(AHash) & mask;; i = (i + 1) & mask) {
      const TSlot& s = FSlots[i];
      if (s.Index == KEmpty) return;
      if (s.Index >= 0 && s.Hash == AHash) AVisit(s.Index);
    }
  }
  // Room for ACount entries without growing.
  void Reserve(size_t ACount);
  void Clear();
  size_t Count() const { return FLive; }
  std::vector<std::pair<uint64_t, int32_t>> Entries() const;

private:
  static constexpr int32_t KEmpty = -1;
  static constexpr int32_t KRemoved = -2;
  struct TSlot {
    uint64_t Hash;
    int32_t Index;
  };
  static size_t Home(uint64_t AHash) { return static_cast<size_t>(AHash ^ (AHash >> 29)); }
  void Rehash(size_t ACapacity);

  std::vector<TSlot> FSlots; // a power of two long, at most half used
  size_t FLive = 0;          // entries
  size_t FUsed = 0;          // entries and removed marks
};

class TXwDataSST : public TXwData {
public:
  // The longest text an item holds (its length is 16 bits).
  static constexpr int32_t KMaxLen = 0xFFFF;

  // AStyles must outlive the table: formatted strings give their font uses
  // back to it.
  explicit TXwDataSST(TXwDataStyleSheet& AStyles);
  ~TXwDataSST();
  TXwDataSST(const TXwDataSST&) = delete;
  TXwDataSST& operator=(const TXwDataSST&) = delete;

  // Frees every item (formatted ones give their font uses back, whatever
  // their counts) and empties the table; IsExcel97 stays.
  void Clear();
  // Rebuilds the hash so it covers every plain item; after a file was read.
  void AfterRead();

  // The index of a plain item with text AText (escaped first unless
  // IsExcel97), added when there is none. Takes no use.
  int32_t AddString(std::u16string_view AText);
  // Appends AText as a new plain item, without looking it up.
  int32_t FileAddString(std::u16string_view AText);
  // Readies the table for ACount items in all; a count a file gives is
  // bounded by the caller.
  void Reserve(int32_t ACount);
  // Appends ALen 8-bit (or 16-bit) characters as they stand: the width is
  // the file's. Not looked up, not hashed, never in a free slot.
  int32_t AddRawString(int32_t ALen, const uint8_t* AData);
  int32_t AddRawString(int32_t ALen, const uint16_t* AData);
  // Appends a formatted item with a copy of AFontRuns and takes one use of
  // each run's font (a run without a font takes none). Every font must be
  // an item of the style sheet's font list.
  int32_t AddFormattedString(std::u16string_view AText, const TXwDynFontRunArray& AFontRuns);

  // One more use of item AIndex; a free slot raises "SST String is Nil".
  void UsesString(int32_t AIndex);
  // One use less; the last frees the item. A free slot: nothing.
  void ReleaseString(int32_t AIndex);
  // A holder of AOld takes ANew: UsesString(ANew), then ReleaseString(AOld);
  // AOld < 0 means the holder had none.
  void ReplaceString(int32_t AOld, int32_t ANew);
  // AIndex outside 0..TotalCount - 1 raises "Index out of range" in all of
  // the operations above and below.

  // nullptr for a free slot.
  PXLSString GetItems(int32_t Index) const;
  std::u16string GetItemText(int32_t Index) const;
  // The text of an item; empty for nullptr.
  static std::u16string GetText(PXLSString XString);
  static const TXwFontRun* GetFontRuns(PXLSString Value);
  static int32_t GetFontRunsCount(PXLSString Value);
  bool GetIsFormatted(int32_t Index) const;

  // Slots in use, free slots below the last item included.
  int32_t TotalCount() const { return FCount; }
  // Free slots below TotalCount.
  int32_t FreeCount() const { return static_cast<int32_t>(FFreeSlots.size()); }
  bool IsExcel97() const { return FIsExcel97; }
  void SetIsExcel97(bool AValue) { FIsExcel97 = AValue; }
  bool HashValid() const { return FHashValid; }
  TXwDataStyleSheet& Styles() const { return FStyles; }

  // The hash's answer for AText (the lowest index holding it among the
  // entries), -1 when none; rebuilds the hash first when needed.
  int32_t FindString(std::u16string_view AText);
  // Every hash entry (text hash, index), for checks.
  std::vector<std::pair<uint64_t, int32_t>> HashEntries() const;
  static uint64_t TextHash(std::u16string_view AText);
  static uint64_t TextHash(const TXLSString& AItem);

private:
  // Items live by value in blocks that never move, so a PXLSString stays
  // valid while the table grows and adding an item allocates nothing of its
  // own: block b holds KFirstBlock << b items, from index
  // KFirstBlock * (2^b - 1) on.
  static constexpr int32_t KFirstBlock = 16;
  static size_t BlockOf(int32_t AIndex) {
    return static_cast<size_t>(std::bit_width(static_cast<uint32_t>(AIndex) / KFirstBlock + 1) - 1);
  }
  TXLSString* SlotAt(int32_t AIndex) const {
    const size_t b = BlockOf(AIndex);
    const auto first = static_cast<size_t>(KFirstBlock) * ((size_t{1} << b) - 1);
    return &FBlocks[b][static_cast<size_t>(AIndex) - first];
  }
  TXLSString& Slot(int32_t AIndex) { return *SlotAt(AIndex); }
  const TXLSString& Slot(int32_t AIndex) const { return *SlotAt(AIndex); }
  size_t Capacity() const { return static_cast<size_t>(KFirstBlock) * ((size_t{1} << FBlocks.size()) - 1); }
  void AddBlock();
  // Raises "Text too long for a shared string" for a text past KMaxLen.
  static void CheckLength(std::u16string_view AText);
  // Fills the free slot AItem with AText, 8-bit when every character fits.
  void Fill(TXLSString& AItem, std::u16string_view AText, uint8_t AOptions);
  // Makes the free slot AItem an item of ALen characters stored at AChars,
  // with no uses yet.
  static void Place(TXLSString& AItem, const char* AChars, int32_t ALen, uint8_t AOptions);
  // A new slot at the end of the table.
  TXLSString& AppendSlot();
  // Room for ABytes more characters' bytes; when the store must grow and
  // half of it is freed items' bytes, the live items move into one new
  // chunk first.
  char* TakeChars(size_t ABytes);
  void CompactChars(size_t AWanted);
  void ClearItems();
  int32_t FindString(std::u16string_view AText, uint64_t AHash);
  void CheckIndex(int32_t AIndex) const;
  void RebuildHash();
  void FreeItem(int32_t AIndex);

  TXwDataStyleSheet& FStyles;
  TXwFonts& FFonts;
  TSSTHashIndex FHashTable;
  bool FHashValid = false;
  // Plain items appended without a hash entry (read from a file) since the
  // hash was last made whole.
  bool FUnhashed = false;
  std::vector<std::unique_ptr<TXLSString[]>> FBlocks;
  int32_t FCount = 0;
  std::vector<int32_t> FFreeSlots; // a min-heap
  bool FIsExcel97 = false;
  // The items' characters, in chunks filled one after the other; a freed
  // item's bytes stay where they are (counted in FCharsFreed) until the
  // store is compacted.
  std::vector<std::unique_ptr<char[]>> FCharChunks;
  char* FCharPos = nullptr;
  size_t FCharLeft = 0;
  size_t FCharTotal = 0; // bytes in all chunks
  size_t FCharsFreed = 0;
};

} // namespace tallyra
