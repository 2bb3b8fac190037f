/*
 * Implements the shared machinery behind style objects and lists: cached content hashes, change
 * propagation, the chained hash index, and the case-folding and colour helpers that hashes and
 * Equal share. A changed object drops its own hash and its list's index. The list rebuilds the
 * index lazily on its next Find, and the invalidation cascades to dependent lists.
 */
#include "workbook/StyleObject.h"

#include "workbook/FormatSettings.h"

#include <algorithm>

namespace tallyra {

uint32_t TXLSStyleObject::Hash() const {
  if (!FHashvalid) {
    // Objects whose CachesHash is false leave FHashvalid false, so CalcHash runs again on every
    // call and can never serve a stale value.
    FHash = CalcHash();
    FHashvalid = CachesHash();
  }
  return FHash;
}

std::u16string TXLSStyleObject::AsString(int32_t, const TFormatSettings&) const { return {}; }

std::u16string TXLSStyleObject::AsString(int32_t AIndent) const {
  return AsString(AIndent, TFormatSettings::Invariant());
}

void TXLSStyleObject::Changed() {
  FHashvalid = false;
  if (FOwner) FOwner->InvalidateIndex();
}

TXLSStyleObjectHash::TXLSStyleObjectHash(uint32_t ASize) : FSize(ASize ? ASize : 1) {}

void TXLSStyleObjectHash::Add(TXLSStyleObject* AKey) {
  // Bucket arrays are allocated only on the first Add. Appending at the chain's tail keeps
  // insertion order, so Find returns the earliest added of several equal objects.
  if (FHeads.empty()) {
    FHeads.assign(FSize, -1);
    FTails.assign(FSize, -1);
  }
  const size_t b = Bucket(*AKey);
  const auto e = static_cast<int32_t>(FEntries.size());
  FEntries.push_back({AKey, -1});
  if (FTails[b] >= 0)
    FEntries[static_cast<size_t>(FTails[b])].Next = e;
  else
    FHeads[b] = e;
  FTails[b] = e;
}

void TXLSStyleObjectHash::Remove(const TXLSStyleObject& AKey) {
  if (FHeads.empty()) return;
  const size_t b = Bucket(AKey);
  int32_t prev = -1;
  for (int32_t e = FHeads[b]; e >= 0; prev = e, e = FEntries[static_cast<size_t>(e)].Next) {
    // The match is by Equal, not identity, so the first equal object in the chain is unlinked,
    // which may not be AKey itself.
    if (!FEntries[static_cast<size_t>(e)].Object->Equal(AKey)) continue;
    const int32_t next = FEntries[static_cast<size_t>(e)].Next;
    if (prev >= 0)
      FEntries[static_cast<size_t>(prev)].Next = next;
    else
      FHeads[b] = next;
    // When the tail is removed the tail moves back to prev, becoming -1 once the chain is empty,
    // matching its head.
    if (FTails[b] == e) FTails[b] = prev;
    // The entry stays in the array, unlinked, until the next Clear.
    return;
  }
}

void TXLSStyleObjectHash::Clear() {
  // The bucket arrays stay allocated and are only reset; with no entries there is nothing to
  // reset.
  if (FEntries.empty()) return;
  std::fill(FHeads.begin(), FHeads.end(), -1);
  std::fill(FTails.begin(), FTails.end(), -1);
  FEntries.clear();
}

TXLSStyleObjectList::TXLSStyleObjectList(int32_t AHashSize)
    : FItemHash(static_cast<uint32_t>(AHashSize > 0 ? AHashSize : 1)) {}

TXLSStyleObject* TXLSStyleObjectList::Find(const TXLSStyleObject& AItem) const {
  if (!FItemHashValid) {
    FItemHash.Clear();
    // The index is rebuilt in list order, skipping empty slots, so among equal items the lowest
    // position is found first.
    for (const auto& item : FItems)
      if (item) FItemHash.Add(item.get());
    FItemHashValid = true;
  }
  return FItemHash.Find(AItem, [this](const TXLSStyleObject& p) { return Findable(p); });
}

TXLSStyleObject* TXLSStyleObjectList::FindByScan(const TXLSStyleObject& AItem) const {
  for (const auto& item : FItems)
    if (item && Findable(*item) && item->Equal(AItem)) return item.get();
  return nullptr;
}

void TXLSStyleObjectList::Clear() {
  TIndexObjectList<TXLSStyleObject>::Clear();
  // A cleared list is refilled at once with its defaults.
  SetIsDefault();
}

int32_t TXLSStyleObjectList::DefaultCount() const {
  int32_t n = 0;
  // Counting stops at the first empty or unlocked slot: locked, locked, nullptr, locked gives 2.
  while (n < Count() && FItems[static_cast<size_t>(n)] && FItems[static_cast<size_t>(n)]->Locked())
    ++n;
  return n;
}

void TXLSStyleObjectList::InvalidateIndex() {
  FItemHashValid = false;
  for (TXLSStyleObjectList* d : FDependents)
    d->InvalidateIndex();
}

// Positions changed: hashes that use them (a number format's id) change too.
void TXLSStyleObjectList::Changed() { InvalidateIndex(); }

char16_t FoldStyleChar(char16_t AChar) {
  if (AChar >= u'a' && AChar <= u'z') return static_cast<char16_t>(AChar - 32);
  // Latin-1 lower case from 0xE0 to 0xFE moves down by 32, so 0xE9 becomes 0xC9; 0xF7 and 0xFF
  // stay as they are.
  if (AChar >= 0xE0 && AChar <= 0xFE && AChar != 0xF7) return static_cast<char16_t>(AChar - 32);
  return AChar;
}

bool SameStyleName(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (FoldStyleChar(A[i]) != FoldStyleChar(B[i])) return false;
  return true;
}

uint32_t TextCRC32(std::u16string_view AText) {
  std::vector<uint8_t> bytes;
  bytes.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    // Low byte first: u"A" becomes the bytes 0x41, 0x00.
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return CalcCRC32(bytes.data(), static_cast<int32_t>(bytes.size()));
}

uint32_t StyleColorHash(const TXwColor& AColor) {
  switch (AColor.ColorType) {
  // A separate base for each colour type keeps the types apart. An unassigned colour falls through
  // to 0x400.
  case TXwColorType::exctAuto:
    return 1;
  case TXwColorType::exctIndexed:
    return 0x100u + static_cast<uint32_t>(AColor.Indexed);
  case TXwColorType::exctRgb:
    return 0x2000000u ^ AColor.OrigRGB;
  case TXwColorType::exctTheme:
    return 0x300u + static_cast<uint32_t>(AColor.Theme);
  case TXwColorType::exctUnassigned:
    break;
  }
  return 0x400u;
}

} // namespace tallyra
