#include "workbook/SST.h"

#include <algorithm>
#include <functional>

namespace tallyra {

namespace {

// Escapes "_xHHHH_" sequences for formats that read them as escaped
// characters: "_x005F" goes before each one. The scan goes on after the
// original seven characters, so the "_x005F_" it wrote is never seen again.
std::u16string EscapeText(const std::u16string& AText) {
  if (AText.size() < 7) return AText;
  std::u16string out;
  out.reserve(AText.size() + 12);
  size_t i = 0;
  while (i < AText.size()) {
    if (AText[i] == u'_' && i + 6 < AText.size() && AText[i + 1] == u'x' && AText[i + 6] == u'_') {
      out += u"_x005F";
      out.append(AText, i, 7);
      i += 7;
    } else {
      out += AText[i++];
    }
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------
// TXLSString

char16_t TXLSString::Char(int32_t AIndex) const {
  const auto i = static_cast<size_t>(AIndex);
  if (Is16Bit())
    return static_cast<char16_t>(static_cast<uint8_t>(FChars[2 * i]) |
                                 (static_cast<uint8_t>(FChars[2 * i + 1]) << 8));
  return static_cast<char16_t>(static_cast<uint8_t>(FChars[i]));
}

std::u16string TXLSString::Text() const {
  std::u16string text(FLen, u'\0');
  for (int32_t i = 0; i < FLen; ++i)
    text[static_cast<size_t>(i)] = Char(i);
  return text;
}

bool TXLSString::TextEquals(std::u16string_view AText) const {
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
  if ((FUsed + 1) * 2 > FSlots.size()) Rehash(std::max<size_t>(16, (FLive + 1) * 4));
  const size_t mask = FSlots.size() - 1;
  size_t i = Home(AHash) & mask;
  while (FSlots[i].Index >= 0)
    i = (i + 1) & mask;
  if (FSlots[i].Index == KEmpty) ++FUsed;
  FSlots[i] = {AHash, AIndex};
  ++FLive;
}

void TSSTHashIndex::Erase(uint64_t AHash, int32_t AIndex) {
  if (FSlots.empty()) return;
  const size_t mask = FSlots.size() - 1;
  for (size_t i = Home(AHash) & mask; FSlots[i].Index != KEmpty; i = (i + 1) & mask)
    if (FSlots[i].Index == AIndex && FSlots[i].Hash == AHash) {
      FSlots[i].Index = KRemoved;
      --FLive;
      return;
    }
}

void TSSTHashIndex::Reserve(size_t ACount) {
  if (ACount * 2 > FSlots.size()) Rehash(ACount * 2);
}

void TSSTHashIndex::Rehash(size_t ACapacity) {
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
// workbook, whose style sheet may already be gone.
TXwDataSST::~TXwDataSST() = default;

void TXwDataSST::Clear() {
  for (const auto& item : FSST)
    if (item && item->IsFormatted()) FStyles.XFEditor().FreeFonts(item->Runs());
  FSST.clear();
  FFreeSlots.clear();
  FHashTable.Clear();
  FHashValid = false;
  FUnhashed = false;
}

// A hash that already holds every plain item (nothing was appended unhashed
// since it was made whole) is kept as it is.
void TXwDataSST::AfterRead() {
  if (!FHashValid || FUnhashed) RebuildHash();
}

uint64_t TXwDataSST::TextHash(std::u16string_view AText) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char16_t c : AText) {
    h = (h ^ static_cast<uint64_t>(c)) * 0x100000001B3ull;
  }
  return h;
}

uint64_t TXwDataSST::TextHash(const TXLSString& AItem) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int32_t i = 0; i < AItem.Len(); ++i)
    h = (h ^ static_cast<uint64_t>(AItem.Char(i))) * 0x100000001B3ull;
  return h;
}

void TXwDataSST::RebuildHash() {
  FHashTable.Clear();
  FHashTable.Reserve(FSST.size());
  for (size_t i = 0; i < FSST.size(); ++i)
    if (FSST[i] && !FSST[i]->IsFormatted()) FHashTable.Insert(TextHash(*FSST[i]), static_cast<int32_t>(i));
  FHashValid = true;
  FUnhashed = false;
}

int32_t TXwDataSST::FindString(std::u16string_view AText) { return FindString(AText, TextHash(AText)); }

int32_t TXwDataSST::FindString(std::u16string_view AText, uint64_t AHash) {
  if (!FHashValid) RebuildHash();
  int32_t found = -1;
  FHashTable.ForEach(AHash, [&](int32_t i) {
    if ((found < 0 || i < found) && i < TotalCount() && FSST[static_cast<size_t>(i)] &&
        FSST[static_cast<size_t>(i)]->TextEquals(AText))
      found = i;
  });
  return found;
}

std::vector<std::pair<uint64_t, int32_t>> TXwDataSST::HashEntries() const { return FHashTable.Entries(); }

std::unique_ptr<TXLSString> TXwDataSST::MakeItem(std::u16string_view AText, uint8_t AOptions) {
  if (AText.size() > static_cast<size_t>(KMaxLen)) throw Exception("Text too long for a shared string");
  auto item = std::make_unique<TXLSString>();
  item->FLen = static_cast<uint16_t>(AText.size());
  const bool wide = !IsAll8BitText(AText);
  item->FOptions = static_cast<uint8_t>(AOptions | (wide ? 0x01 : 0x00));
  std::string& chars = item->FChars;
  chars.resize(AText.size() * (wide ? 2 : 1));
  if (wide) {
    for (size_t i = 0; i < AText.size(); ++i) {
      chars[2 * i] = static_cast<char>(AText[i] & 0xFF);
      chars[2 * i + 1] = static_cast<char>(AText[i] >> 8);
    }
  } else {
    for (size_t i = 0; i < AText.size(); ++i)
      chars[i] = static_cast<char>(AText[i]);
  }
  return item;
}

void TXwDataSST::CheckIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= TotalCount()) throw Exception("Index out of range");
}

int32_t TXwDataSST::Append(std::unique_ptr<TXLSString> AItem) {
  FSST.push_back(std::move(AItem));
  return TotalCount() - 1;
}

int32_t TXwDataSST::AddString(const std::u16string& AText) {
  std::u16string escaped;
  if (!FIsExcel97) escaped = EscapeText(AText);
  const std::u16string_view text = FIsExcel97 ? std::u16string_view(AText) : std::u16string_view(escaped);
  const uint64_t hash = TextHash(text);
  const int32_t found = FindString(text, hash);
  if (found >= 0) return found;
  auto item = MakeItem(text, 0);
  int32_t slot;
  if (!FFreeSlots.empty()) {
    std::pop_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
    slot = FFreeSlots.back();
    FFreeSlots.pop_back();
    FSST[static_cast<size_t>(slot)] = std::move(item);
  } else {
    slot = Append(std::move(item));
  }
  FHashTable.Insert(hash, slot);
  return slot;
}

int32_t TXwDataSST::FileAddString(const std::u16string& AText) {
  auto item = MakeItem(AText, 0);
  FUnhashed = true;
  return Append(std::move(item));
}

int32_t TXwDataSST::AddRawString(int32_t ALen, const uint8_t* AData) {
  if (ALen < 0 || ALen > KMaxLen || (ALen > 0 && !AData)) throw Exception("Invalid shared string length");
  auto item = std::make_unique<TXLSString>();
  item->FLen = static_cast<uint16_t>(ALen);
  item->FChars.assign(reinterpret_cast<const char*>(AData), static_cast<size_t>(ALen));
  FUnhashed = true;
  return Append(std::move(item));
}

int32_t TXwDataSST::AddRawString(int32_t ALen, const uint16_t* AData) {
  if (ALen < 0 || ALen > KMaxLen || (ALen > 0 && !AData)) throw Exception("Invalid shared string length");
  auto item = std::make_unique<TXLSString>();
  item->FLen = static_cast<uint16_t>(ALen);
  item->FOptions = 0x01;
  item->FChars.reserve(static_cast<size_t>(ALen) * 2);
  for (int32_t i = 0; i < ALen; ++i) {
    item->FChars.push_back(static_cast<char>(AData[i] & 0xFF));
    item->FChars.push_back(static_cast<char>(AData[i] >> 8));
  }
  FUnhashed = true;
  return Append(std::move(item));
}

int32_t TXwDataSST::AddFormattedString(const std::u16string& AText, const TXwDynFontRunArray& AFontRuns) {
  for (const TXwFontRun& run : AFontRuns) {
    const TXwFont* font = run.Font;
    if (font && (font->Index() < 0 || font->Index() >= FFonts.Count() || FFonts.Items(font->Index()) != font))
      throw Exception("Font run refers to a font outside the style sheet");
  }
  auto item = MakeItem(AText, 0x08);
  item->FExtra = std::make_unique<TXLSString::TExtra>();
  item->FExtra->Runs = AFontRuns;
  FStyles.XFEditor().UseFonts(AFontRuns);
  return Append(std::move(item));
}

void TXwDataSST::UsesString(int32_t AIndex) {
  CheckIndex(AIndex);
  TXLSString* item = FSST[static_cast<size_t>(AIndex)].get();
  if (!item) throw Exception("SST String is Nil");
  ++item->FRefCount;
}

void TXwDataSST::ReleaseString(int32_t AIndex) {
  CheckIndex(AIndex);
  TXLSString* item = FSST[static_cast<size_t>(AIndex)].get();
  if (!item) return;
  if (--item->FRefCount < 1) FreeItem(AIndex);
}

void TXwDataSST::FreeItem(int32_t AIndex) {
  std::unique_ptr<TXLSString> item = std::move(FSST[static_cast<size_t>(AIndex)]);
  if (item->IsFormatted()) {
    FStyles.XFEditor().FreeFonts(item->Runs());
  } else {
    // Exactly this copy's entry goes: another copy of the same text (a
    // file's table may hold one) keeps its own.
    FHashTable.Erase(TextHash(*item), AIndex);
  }
  if (AIndex == TotalCount() - 1) {
    FSST.pop_back();
  } else {
    FFreeSlots.push_back(AIndex);
    std::push_heap(FFreeSlots.begin(), FFreeSlots.end(), std::greater<>());
  }
}

void TXwDataSST::ReplaceString(int32_t AOld, int32_t ANew) {
  UsesString(ANew);
  if (AOld >= 0) ReleaseString(AOld);
}

PXLSString TXwDataSST::GetItems(int32_t Index) const {
  CheckIndex(Index);
  return FSST[static_cast<size_t>(Index)].get();
}

std::u16string TXwDataSST::GetItemText(int32_t Index) const { return GetText(GetItems(Index)); }

std::u16string TXwDataSST::GetText(PXLSString XString) {
  return XString ? XString->Text() : std::u16string();
}

const TXwFontRun* TXwDataSST::GetFontRuns(PXLSString Value) {
  return Value && Value->IsFormatted() && !Value->Runs().empty() ? Value->Runs().data() : nullptr;
}

int32_t TXwDataSST::GetFontRunsCount(PXLSString Value) {
  return Value && Value->IsFormatted() ? static_cast<int32_t>(Value->Runs().size()) : 0;
}

bool TXwDataSST::GetIsFormatted(int32_t Index) const { return XLSStringIsFormatted(GetItems(Index)); }

} // namespace tallyra
