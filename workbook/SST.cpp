/*
 * Implements the shared-string table in three parts. Items live in blocks of doubling size, their
 * characters in a growing character store, and plain items are indexed by a 64-bit text hash.
 * AddString escapes, hashes and looks up a text, then fills the lowest free slot or appends one.
 * File reads append without hash entries and set FUnhashed, so AfterRead rebuilds the hash;
 * FindString rebuilds it only when it is not valid. UsesString and ReleaseString keep each item's
 * use count, and the last release runs FreeItem, which gives the slot back and counts the freed
 * bytes for a later compaction.
 */
#include "workbook/SST.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tallyra {

namespace {

// Whether AText holds a "_xHHHH_"-shaped sequence from AAt on.
bool EscapeAt(std::u16string_view AText, size_t AAt) {
  // Only positions 0, 1 and 6 are tested; the four between may be any characters. Callers keep AAt
  // below the size, so the first read is in range.
  return AText[AAt] == u'_' && AAt + 6 < AText.size() && AText[AAt + 1] == u'x' && AText[AAt + 6] == u'_';
}

// Escapes "_xHHHH_" sequences for formats that read them as escaped
// characters: "_x005F" goes before each one. The scan goes on after the
// original seven characters, so the "_x005F_" it wrote is never seen again.
// A text without such a sequence is left where it is (AOut stays unused).
std::u16string_view EscapeText(std::u16string_view AText, std::u16string& AOut) {
  size_t i = 0;
  while (i < AText.size() && !EscapeAt(AText, i))
    ++i;
  // No sequence at all: the input view itself is returned, nothing copied.
  if (i == AText.size()) return AText;
  // The extra 12 is room for two inserted "_x005F" prefixes; more insertions just grow the string.
  AOut.reserve(AText.size() + 12);
  AOut.assign(AText.substr(0, i));
  while (i < AText.size()) {
    if (EscapeAt(AText, i)) {
      AOut += u"_x005F";
      AOut.append(AText.substr(i, 7));
      // For example "a_x0041_" becomes "a_x005F_x0041_".
      i += 7;
    } else {
      AOut += AText[i++];
    }
  }
  // The returned view points into AOut, so it holds only while the caller's string lives.
  return AOut;
}

} // namespace

// ---------------------------------------------------------------------------
// TXLSString

char16_t TXLSString::Char(int32_t AIndex) const {
  const auto i = static_cast<size_t>(AIndex);
  // Wide characters are stored low byte first, two bytes per character.
  if (Is16Bit())
    return static_cast<char16_t>(static_cast<uint8_t>(FChars[2 * i]) |
                                 (static_cast<uint8_t>(FChars[2 * i + 1]) << 8));
  return static_cast<char16_t>(static_cast<uint8_t>(FChars[i]));
}

std::u16string TXLSString::Text() const {
  std::u16string text(FLen, u'\0');
  // Each 8-bit byte is zero-extended, the same value Char gives.
  if (!Is16Bit()) {
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<uint8_t>(FChars[i]);
    return text;
  }
  for (int32_t i = 0; i < FLen; ++i)
    text[static_cast<size_t>(i)] = Char(i);
  return text;
}

bool TXLSString::TextEquals(std::u16string_view AText) const {
  // Comparing against FLen first means a view longer than 65535 never matches.
  if (AText.size() != FLen) return false;
  if (!Is16Bit()) {
    for (size_t i = 0; i < AText.size(); ++i)
      if (AText[i] != static_cast<uint8_t>(FChars[i])) return false;
    return true;
  }
  for (int32_t i = 0; i < FLen; ++i)
    if (Char(i) != AText[static_cast<size_t>(i)]) return false;
  return true;
}

const TXwDynFontRunArray& TXLSString::Runs() const {
  // A static empty array lets a reference be returned for items without runs.
  static const TXwDynFontRunArray none;
  return FExtra && IsFormatted() ? FExtra->Runs : none;
}

std::string_view TXLSString::Phonetic() const {
  return FExtra && HasPhonetic() ? std::string_view(FExtra->Phonetic) : std::string_view();
}

bool XLSStringIsFormatted(PXLSString AString) { return AString && AString->IsFormatted(); }

// ---------------------------------------------------------------------------
// TSSTHashIndex

void TSSTHashIndex::Insert(uint64_t AHash, int32_t AIndex) {
  // Keeps entries plus removed marks at most half the slots. A rehash sizes from live entries
  // only, so removed marks go. An empty index gets 16 slots.
  if ((FUsed + 1) * 2 > FSlots.size()) Rehash(std::max<size_t>(16, (FLive + 1) * 4));
  const size_t mask = FSlots.size() - 1;
  size_t i = Home(AHash) & mask;
  // Stops at the first empty or removed slot, so removed marks are reused.
  while (FSlots[i].Index >= 0)
    i = (i + 1) & mask;
  // Reusing a removed mark adds no new used slot.
  if (FSlots[i].Index == KEmpty) ++FUsed;
  FSlots[i] = {AHash, AIndex};
  ++FLive;
}

void TSSTHashIndex::Erase(uint64_t AHash, int32_t AIndex) {
  if (FSlots.empty()) return;
  const size_t mask = FSlots.size() - 1;
  // The probe ends only at an empty slot; removed marks are passed over.
  for (size_t i = Home(AHash) & mask; FSlots[i].Index != KEmpty; i = (i + 1) & mask)
    if (FSlots[i].Index == AIndex && FSlots[i].Hash == AHash) {
      // A mark rather than an empty slot keeps later entries of the same probe chain reachable.
      FSlots[i].Index = KRemoved;
      --FLive;
      return;
    }
}

void TSSTHashIndex::Reserve(size_t ACount) {
  // Twice ACount keeps the half-used rule for ACount entries.
  if (ACount * 2 > FSlots.size()) Rehash(ACount * 2);
}

void TSSTHashIndex::Rehash(size_t ACapacity) {
  // Rounded up to a power of two, at least 16, so the mask works; Rehash(40) gives 64 slots.
  size_t capacity = 16;
  while (capacity < ACapacity)
    capacity *= 2;
  std::vector<TSlot> old = std::exchange(FSlots, std::vector<TSlot>(capacity, TSlot{0, KEmpty}));
  FLive = FUsed = 0;
  for (const TSlot& slot : old)
    if (slot.Index >= 0) Insert(slot.Hash, slot.Index);
}

void TSSTHashIndex::Clear() {
  FSlots.clear();
  FLive = FUsed = 0;
}

// Entries come in slot order, not in index order.
std::vector<std::pair<uint64_t, int32_t>> TSSTHashIndex::Entries() const {
  std::vector<std::pair<uint64_t, int32_t>> out;
  out.reserve(FLive);
  for (const TSlot& slot : FSlots)
    if (slot.Index >= 0) out.emplace_back(slot.Hash, slot.Index);
  return out;
}

// ---------------------------------------------------------------------------
// TXwDataSST

TXwDataSST::TXwDataSST(TXwDataStyleSheet& AStyles) : FStyles(AStyles), FFonts(AStyles.Fonts()) {}

// The items go without giving their font uses back: the table goes with its
// workbook, whose style sheet may already be gone. Blocks and character
// chunks go whole; only formatted items free anything of their own.
TXwDataSST::~TXwDataSST() = default;

void TXwDataSST::Clear() {
  // Font uses are given back for every formatted item in use, whatever its count.
  for (int32_t i = 0; i < FCount; ++i) {
    const TXLSString& item = Slot(i);
    if (item.FUsed && item.IsFormatted()) FStyles.XFEditor().FreeFonts(item.Runs());
  }
  ClearItems();
  FFreeSlots.clear();
  FHashTable.Clear();
  FHashValid = false;
  FUnhashed = false;
}

// Blocks and chunks are dropped whole, so every item pointer and character view becomes invalid.
void TXwDataSST::ClearItems() {
  FBlocks.clear();
  FCount = 0;
  FCharChunks.clear();
  FCharPos = nullptr;
  FCharLeft = FCharTotal = FCharsFreed = 0;
}

// A hash that already holds every plain item (nothing was appended unhashed
// since it was made whole) is kept as it is.
void TXwDataSST::AfterRead() {
  if (!FHashValid || FUnhashed) RebuildHash();
}

namespace {

// The text hash takes four characters per multiplication (the characters'
// serial chain of multiplications was most of the cost of adding a text) and
// mixes all bits down at the end, as the index takes its slot from the low
// ones. AChar(i) gives character i of ALen.
template <class F> uint64_t HashChars(size_t ALen, F AChar) {
  constexpr uint64_t KMul = 0x9E3779B97F4A7C15ull;
  // The length seeds the hash: "" and a single zero character both leave a zero tail word, but
  // differ here.
  uint64_t h = 0xCBF29CE484222325ull ^ ALen;
  size_t i = 0;
  for (; i + 4 <= ALen; i += 4) {
    const uint64_t w = uint64_t{AChar(i)} | uint64_t{AChar(i + 1)} << 16 | uint64_t{AChar(i + 2)} << 32 |
                       uint64_t{AChar(i + 3)} << 48;
    h = (h ^ w) * KMul;
  }
  uint64_t w = 0;
  // At most three characters remain, so the shift reaches 32 at most.
  for (unsigned shift = 0; i < ALen; ++i, shift += 16)
    w |= uint64_t{AChar(i)} << shift;
  h = (h ^ w) * KMul;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

} // namespace

// Both overloads feed the same 16-bit values, so a text hashes alike whether stored 8-bit or
// 16-bit and a view finds its stored item.
uint64_t TXwDataSST::TextHash(std::u16string_view AText) {
  return HashChars(AText.size(), [AText](size_t i) { return static_cast<uint16_t>(AText[i]); });
}

uint64_t TXwDataSST::TextHash(const TXLSString& AItem) {
  const auto* raw = AItem.FChars;
  if (!AItem.Is16Bit())
    return HashChars(AItem.Len(),
                     [raw](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(raw[i])); });
  return HashChars(AItem.Len(), [raw](size_t i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1])
                                                                        << 8);
  });
}

void TXwDataSST::RebuildHash() {
  FHashTable.Clear();
  FHashTable.Reserve(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const TXLSString& item = Slot(i);
    // Only plain items in use get entries; formatted items are never looked up.
    if (item.FUsed && !item.IsFormatted()) FHashTable.Insert(TextHash(item), i);
  }
  FHashValid = true;
  FUnhashed = false;
}

int32_t TXwDataSST::FindString(std::u16string_view AText) { return FindString(AText, TextHash(AText)); }

int32_t TXwDataSST::FindString(std::u16string_view AText, uint64_t AHash) {
  // FUnhashed does not trigger a rebuild here, only an invalid hash.
  if (!FHashValid) RebuildHash();
  int32_t found = -1;
  FHashTable.ForEach(AHash, [&](int32_t i) {
    // Hashes can collide and may name freed or out-of-range slots, so each candidate is checked
    // and compared; the lowest matching index wins.
    if ((found < 0 || i < found) && i < FCount && Slot(i).FUsed && Slot(i).TextEquals(AText)) found = i;
  });
  return found;
}

std::vector<std::pair<uint64_t, int32_t>> TXwDataSST::HashEntries() const { return FHashTable.Entries(); }

void TXwDataSST::AddBlock() {
  // Block 0 holds indexes 0..15, block 1 holds 16..47, block 2 holds 48..111.
  FBlocks.push_back(std::make_unique<TXLSString[]>(static_cast<size_t>(KFirstBlock) << FBlocks.size()));
}

// Blocks come in doubling sizes as the table grows, so only the list of
// them is made ready: a count a file announces allocates no items.
void TXwDataSST::Reserve(int32_t ACount) {
  // For ACount 100, index 99 falls in block 2, so three block pointers are reserved (capacity
  // 112).
  if (ACount > 0) FBlocks.reserve(BlockOf(ACount - 1) + 1);
}

TXLSString& TXwDataSST::AppendSlot() {
  // FCount reaches Capacity only when every block is full.
  if (static_cast<size_t>(FCount) == Capacity()) AddBlock();
  return Slot(FCount++);
}

char* TXwDataSST::TakeChars(size_t ABytes) {
  // An empty text keeps a null character pointer with RawSize 0.
  if (ABytes == 0) return nullptr;
  if (ABytes > FCharLeft) {
    // Compaction runs only once at least 4096 bytes are freed and they are at least half of all
    // chunk bytes.
    if (FCharsFreed >= 4096 && 2 * FCharsFreed >= FCharTotal) CompactChars(ABytes);
    if (ABytes > FCharLeft) {
      // Chunks grow with the store, so a table costs a few of them.
      const size_t size = std::max({ABytes, FCharTotal, size_t{2048}});
      FCharChunks.push_back(std::make_unique_for_overwrite<char[]>(size));
      FCharPos = FCharChunks.back().get();
      FCharLeft = size;
      FCharTotal += size;
    }
  }
  char* at = FCharPos;
  // The current chunk is filled in order; a new chunk replaces it as the place to take from.
  FCharPos += ABytes;
  FCharLeft -= ABytes;
  return at;
}

// Moves every live item's characters into one new chunk with room for
// AWanted more bytes, so that freed items' bytes are given back.
void TXwDataSST::CompactChars(size_t AWanted) {
  const size_t live = FCharTotal - FCharsFreed - FCharLeft;
  // Live 3000 bytes and 100 wanted give a 6200-byte chunk.
  const size_t size = std::max(2 * (live + AWanted), size_t{2048});
  auto chunk = std::make_unique_for_overwrite<char[]>(size);
  char* pos = chunk.get();
  for (int32_t i = 0; i < FCount; ++i) {
    TXLSString& item = Slot(i);
    if (!item.FUsed || item.RawSize() == 0) continue;
    std::memcpy(pos, item.FChars, item.RawSize());
    // Each moved item points into the new chunk, so earlier RawChars views become invalid.
    item.FChars = pos;
    pos += item.RawSize();
  }
  // The old chunks go only after every item has been copied out of them.
  FCharChunks.clear();
  FCharChunks.push_back(std::move(chunk));
  FCharPos = pos;
  FCharTotal = size;
  // The rest is at least AWanted, as the chunk was sized for twice live plus wanted.
  FCharLeft = size - static_cast<size_t>(pos - FCharChunks.back().get());
  FCharsFreed = 0;
}

void TXwDataSST::CheckLength(std::u16string_view AText) {
  if (AText.size() > static_cast<size_t>(KMaxLen)) throw Exception("Text too long for a shared string");
}

void TXwDataSST::Fill(TXLSString& AItem, std::u16string_view AText, uint8_t AOptions) {
  // Wide means some character needs more than 8 bits; then each takes two bytes, low byte first.
  const bool wide = !IsAll8BitText(AText);
  char* chars = TakeChars(AText.size() * (wide ? 2 : 1));
  if (wide) {
    for (size_t i = 0; i < AText.size(); ++i) {
      chars[2 * i] = static_cast<char>(AText[i] & 0xFF);
      chars[2 * i + 1] = static_cast<char>(AText[i] >> 8);
    }
  } else {
    for (size_t i = 0; i < AText.size(); ++i)
      chars[i] = static_cast<char>(AText[i]);
  }
  // Bit 0 is added to the caller's options, such as 0x08 for a formatted item.
  Place(AItem, chars, static_cast<int32_t>(AText.size()),
        static_cast<uint8_t>(AOptions | (wide ? 0x01 : 0x00)));
}

void TXwDataSST::Place(TXLSString& AItem, const char* AChars, int32_t ALen, uint8_t AOptions) {
  // FExtra is left as it is; AddFormattedString sets it after filling.
  AItem.FChars = AChars;
  AItem.FLen = static_cast<uint16_t>(ALen);
  AItem.FOptions = AOptions;
  AItem.FRefCount = 0;
  AItem.FUsed = true;
}

void TXwDataSST::CheckIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= TotalCount()) throw Exception("Index out of range");
}

int32_t TXwDataSST::AddString(std::u16string_view AText) {
  std::u16string escaped;
  // Lookup and storage both use the escaped text, so the same input finds the same item again.
  const std::u16string_view text = FIsExcel97 ? AText : EscapeText(AText, escaped);
  const uint64_t hash = TextHash(text);
  const int32_t found = FindString(text, hash);
  if (found >= 0) return found;
  // The length is checked after escaping, which lengthens the text.
  CheckLength(text);
  int32_t slot;
  if (!FFreeSlots.empty()) {
    // With std::greater the heap's top is the smallest index, so the lowest free slot is reused
    // first.
    std::pop_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
    slot = FFreeSlots.back();
    FFreeSlots.pop_back();
    Fill(Slot(slot), text, 0);
  } else {
    slot = FCount;
    Fill(AppendSlot(), text, 0);
  }
  // Only AddString makes a hash entry as it adds; the other add operations leave that to a
  // rebuild.
  FHashTable.Insert(hash, slot);
  return slot;
}

int32_t TXwDataSST::FileAddString(std::u16string_view AText) {
  CheckLength(AText);
  Fill(AppendSlot(), AText, 0);
  // Marks the hash as incomplete, so AfterRead rebuilds it.
  FUnhashed = true;
  return FCount - 1;
}

int32_t TXwDataSST::AddRawString(int32_t ALen, const uint8_t* AData) {
  if (ALen < 0 || ALen > KMaxLen || (ALen > 0 && !AData)) throw Exception("Invalid shared string length");
  char* chars = TakeChars(static_cast<size_t>(ALen));
  if (ALen > 0) std::memcpy(chars, AData, static_cast<size_t>(ALen));
  Place(AppendSlot(), chars, ALen, 0);
  FUnhashed = true;
  return FCount - 1;
}

int32_t TXwDataSST::AddRawString(int32_t ALen, const uint16_t* AData) {
  if (ALen < 0 || ALen > KMaxLen || (ALen > 0 && !AData)) throw Exception("Invalid shared string length");
  char* chars = TakeChars(static_cast<size_t>(ALen) * 2);
  for (size_t i = 0; i < static_cast<size_t>(ALen); ++i) {
    chars[2 * i] = static_cast<char>(AData[i] & 0xFF);
    chars[2 * i + 1] = static_cast<char>(AData[i] >> 8);
  }
  // Option 0x01 is set even when every character would fit in 8 bits.
  Place(AppendSlot(), chars, ALen, 0x01);
  FUnhashed = true;
  return FCount - 1;
}

int32_t TXwDataSST::AddFormattedString(std::u16string_view AText, const TXwDynFontRunArray& AFontRuns) {
  for (const TXwFontRun& run : AFontRuns) {
    const TXwFont* font = run.Font;
    // A font must be the list's own item at its index; otherwise the exception comes before
    // anything is added.
    if (font && (font->Index() < 0 || font->Index() >= FFonts.Count() || FFonts.Items(font->Index()) != font))
      throw Exception("Font run refers to a font outside the style sheet");
  }
  CheckLength(AText);
  auto extra = std::make_unique<TXLSString::TExtra>();
  extra->Runs = AFontRuns;
  TXLSString& item = AppendSlot();
  Fill(item, AText, 0x08);
  item.FExtra = std::move(extra);
  // The font uses are taken only after the item is in place.
  FStyles.XFEditor().UseFonts(AFontRuns);
  return FCount - 1;
}

void TXwDataSST::UsesString(int32_t AIndex) {
  CheckIndex(AIndex);
  TXLSString& item = Slot(AIndex);
  if (!item.FUsed) throw Exception("SST String is Nil");
  ++item.FRefCount;
}

void TXwDataSST::ReleaseString(int32_t AIndex) {
  CheckIndex(AIndex);
  TXLSString& item = Slot(AIndex);
  if (!item.FUsed) return;
  // An item never used, released once, goes from 0 to -1 and is freed.
  if (--item.FRefCount < 1) FreeItem(AIndex);
}

void TXwDataSST::FreeItem(int32_t AIndex) {
  TXLSString& item = Slot(AIndex);
  if (item.IsFormatted()) {
    FStyles.XFEditor().FreeFonts(item.Runs());
  } else {
    // Exactly this copy's entry goes: another copy of the same text (a
    // file's table may hold one) keeps its own.
    FHashTable.Erase(TextHash(item), AIndex);
  }
  // The bytes stay in the store until compaction takes them back.
  FCharsFreed += item.RawSize();
  item.FUsed = false;
  item.FChars = nullptr;
  item.FLen = 0;
  item.FOptions = 0;
  item.FRefCount = 0;
  item.FExtra.reset();
  // Freeing the last item only shrinks the count; free slots below it stay on the heap.
  if (AIndex == TotalCount() - 1) {
    --FCount;
  } else {
    FFreeSlots.push_back(AIndex);
    std::push_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
  }
}

void TXwDataSST::ReplaceString(int32_t AOld, int32_t ANew) {
  // The new use comes first, so replacing an index with itself leaves its count as it was instead
  // of freeing it.
  UsesString(ANew);
  if (AOld >= 0) ReleaseString(AOld);
}

PXLSString TXwDataSST::GetItems(int32_t Index) const {
  CheckIndex(Index);
  const TXLSString& item = Slot(Index);
  return item.FUsed ? &item : nullptr;
}

std::u16string TXwDataSST::GetItemText(int32_t Index) const { return GetText(GetItems(Index)); }

std::u16string TXwDataSST::GetText(PXLSString XString) {
  return XString ? XString->Text() : std::u16string();
}

const TXwFontRun* TXwDataSST::GetFontRuns(PXLSString Value) {
  // nullptr also for a formatted item whose run list is empty.
  return Value && Value->IsFormatted() && !Value->Runs().empty() ? Value->Runs().data() : nullptr;
}

int32_t TXwDataSST::GetFontRunsCount(PXLSString Value) {
  return Value && Value->IsFormatted() ? static_cast<int32_t>(Value->Runs().size()) : 0;
}

bool TXwDataSST::GetIsFormatted(int32_t Index) const { return XLSStringIsFormatted(GetItems(Index)); }

} // namespace tallyra
