#pragma once
// Style objects: the shared formatting items of a workbook (cell formats,
// fonts, fills, borders, number formats, cell styles...). Each one counts its
// users, can be locked against reuse, and knows how to compare itself with
// another object of its class. A style list owns such objects, keeps every
// object's Index equal to its position and finds equal objects through a hash
// index.
//
// Two rules keep lookups right:
//  - an object's hash covers only what its Equal compares, folded the same
//    way, so equal objects always land in the same bucket;
//  - whenever a field that the hash covers changes, the object drops its
//    cached hash and tells its list, whose index is then rebuilt on the next
//    Find (and so is the index of every list whose hashes include it).

#include "workbook/Color.h"
#include "workbook/Utils.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace tallyra {

// The empty common base of the workbook's data containers.
class TXwData {};

class TXLSStyleObjectList;
struct TFormatSettings;

class TXLSStyleObject : public TIndexObject {
public:
  // The object is not added to AOwner; the caller does that.
  explicit TXLSStyleObject(TXLSStyleObjectList* AOwner) : FOwner(AOwner) {}
  TXLSStyleObject(const TXLSStyleObject&) = delete;
  TXLSStyleObject& operator=(const TXLSStyleObject&) = delete;

  // How many cells, rows, columns, formats or other holders use this object.
  // Nothing is freed here at any count: the lists and the format editor
  // decide about freeing and reuse.
  int32_t RefCount() const { return FRefCount; }
  void IncRefCount() { ++FRefCount; }
  void DecRefCount() { --FRefCount; }
  // ADelta uses at once (negative to release); see ReplaceUses.
  void ChangeRefCount(int32_t ADelta) { FRefCount += ADelta; }

  // A locked object belongs to the workbook's fixed set (the built-in
  // defaults, or what a loaded template holds): never reused for other
  // content and never removed.
  bool Locked() const { return FLocked; }
  void SetLocked(bool AValue) { FLocked = AValue; }

  TXLSStyleObjectList* Owner() const { return FOwner; }
  void SetOwner(TXLSStyleObjectList* AOwner) { FOwner = AOwner; }

  // The content hash, computed by CalcHash when none is cached.
  uint32_t Hash() const;
  bool HashValid() const { return FHashvalid; }

  virtual bool Equal(const TXLSStyleObject& AItem) const = 0;
  // A text dump for diagnostics, one value a line, each line ending in a
  // carriage return; numbers carry ASettings' decimal separator. Empty here.
  virtual std::u16string AsString(int32_t AIndent, const TFormatSettings& ASettings) const;
  // The same with a point as the decimal separator.
  std::u16string AsString(int32_t AIndent) const;

  // A field that the hash covers changed: drops the cached hash and the
  // owner list's index. Parts owned by an object (lines of a border, the
  // alignment of a format) call it on their owner.
  void Changed();

protected:
  virtual uint32_t CalcHash() const = 0;
  // False for objects whose hash depends on other objects (a cell format on
  // its font...): they compute it each time, so it can never be stale.
  virtual bool CachesHash() const { return true; }

private:
  int32_t FRefCount = 0;
  mutable bool FHashvalid = false;
  mutable uint32_t FHash = 0;
  bool FLocked = false;
  TXLSStyleObjectList* FOwner;
};

// The one primitive by which a holder that carries AUses uses moves them from
// the object in ASlot to ANew: ANew takes them first, then the old object
// gives them back, so replacing an object by itself changes nothing.
template <class T> void ReplaceUses(T*& ASlot, T* ANew, int32_t AUses) {
  if (ASlot == ANew) return;
  if (AUses != 0) {
    if (ANew) ANew->ChangeRefCount(AUses);
    if (ASlot) ASlot->ChangeRefCount(-AUses);
  }
  ASlot = ANew;
}

// A chained hash of style objects (not owned). Chains keep insertion order, so
// a lookup among equal objects added in list order gives the lowest position.
// The chains are links between entries of one array, and the bucket heads are
// made on the first Add: a workbook makes several of these lists, and most of
// them are never searched before they go.
class TXLSStyleObjectHash {
public:
  explicit TXLSStyleObjectHash(uint32_t ASize);

  void Add(TXLSStyleObject* AKey);
  // Unlinks the first object Equal to AKey; nothing when there is none.
  void Remove(const TXLSStyleObject& AKey);
  // The first object Equal to AKey that AAccept lets through, or nullptr.
  template <class Pred> TXLSStyleObject* Find(const TXLSStyleObject& AKey, Pred AAccept) const {
    if (FHeads.empty()) return nullptr;
    for (int32_t e = FHeads[Bucket(AKey)]; e >= 0; e = FEntries[static_cast<size_t>(e)].Next) {
      TXLSStyleObject* p = FEntries[static_cast<size_t>(e)].Object;
      if (AAccept(*p) && p->Equal(AKey)) return p;
    }
    return nullptr;
  }
  void Clear();

private:
  struct TEntry {
    TXLSStyleObject* Object;
    int32_t Next; // the next entry of the chain, -1 at its end
  };
  size_t Bucket(const TXLSStyleObject& AKey) const { return AKey.Hash() % FSize; }

  uint32_t FSize;
  std::vector<int32_t> FHeads; // first entry of each chain, -1 for none
  std::vector<int32_t> FTails; // last entry of each chain
  std::vector<TEntry> FEntries;
};

// An owning list of style objects with a hash index. Only the cell-format
// list keeps empty (nullptr) slots.
class TXLSStyleObjectList : public TIndexObjectList<TXLSStyleObject> {
public:
  explicit TXLSStyleObjectList(int32_t AHashSize = 256);

  // An item Equal to AItem through the hash index (the lowest position when
  // several are), or nullptr. Agrees with FindByScan.
  TXLSStyleObject* Find(const TXLSStyleObject& AItem) const;
  // The same by a plain scan from index 0; the index's check in tests.
  TXLSStyleObject* FindByScan(const TXLSStyleObject& AItem) const;

  // Fills an empty list with its default items.
  virtual void SetIsDefault() = 0;
  // Empties the list and refills its defaults.
  void Clear();
  // The number of leading Locked items (up to the first that is not, or an
  // empty slot).
  int32_t DefaultCount() const;
  // Frees the items from AFirst to ALast (inclusive, clamped to the list)
  // that ADelete selects, closing the gaps, and renumbers once.
  template <class Pred> int32_t DeleteWhere(int32_t AFirst, int32_t ALast, Pred ADelete) {
    AFirst = std::max(AFirst, 0);
    ALast = std::min(ALast, Count() - 1);
    if (AFirst > ALast) return 0;
    auto first = FItems.begin() + AFirst, last = FItems.begin() + ALast + 1;
    auto kept = std::stable_partition(first, last, [&](const auto& p) { return !(p && ADelete(*p)); });
    const auto removed = static_cast<int32_t>(last - kept);
    FItems.erase(kept, last);
    if (removed) ReIndex();
    return removed;
  }

  // The hash of an item changed: drops this index and those of the lists
  // registered as depending on this one.
  void InvalidateIndex();
  // ADependent's hashes include hashes of this list's items.
  void AddDependent(TXLSStyleObjectList* ADependent) { FDependents.push_back(ADependent); }

protected:
  void Changed() override;
  // Items a lookup may return (the cell-format list excludes style formats).
  virtual bool Findable(const TXLSStyleObject&) const { return true; }

private:
  mutable TXLSStyleObjectHash FItemHash;
  mutable bool FItemHashValid = false;
  std::vector<TXLSStyleObjectList*> FDependents;
};

// A style list of one item class T (constructible from its owner list).
template <class T> class TXLSStyleList : public TXLSStyleObjectList {
public:
  using TXLSStyleObjectList::TXLSStyleObjectList;

  T* Items(int32_t AIndex) const { return static_cast<T*>(TXLSStyleObjectList::Items(AIndex)); }
  T* operator[](int32_t AIndex) const { return Items(AIndex); }

  // A new item with this list as owner, appended.
  T* Add() { return Add(std::make_unique<T>(this)); }
  // Appends AItem and makes this list its owner.
  T* Add(std::unique_ptr<T> AItem) {
    AItem->SetOwner(this);
    return static_cast<T*>(TXLSStyleObjectList::Add(std::move(AItem)));
  }
  T* Find(const T& AItem) const { return static_cast<T*>(TXLSStyleObjectList::Find(AItem)); }
  // An item Equal to AItem, or a new one with its content appended.
  T* FindOrAdd(const T& AItem) {
    if (T* found = Find(AItem)) return found;
    T* item = Add();
    item->Assign(AItem);
    return item;
  }
};

// AItem as a T when it is exactly of that class (style item classes have no
// descendants), else nullptr; cheaper than dynamic_cast in hot lookups.
template <class T> const T* AsStyleClass(const TXLSStyleObject& AItem) {
  return typeid(AItem) == typeid(T) ? static_cast<const T*>(&AItem) : nullptr;
}

// Case folding shared by the name comparisons and hashes of style objects:
// ASCII and Latin-1 letters to upper case.
char16_t FoldStyleChar(char16_t AChar);
bool SameStyleName(std::u16string_view A, std::u16string_view B);
// CalcCRC32 over the UTF-16 bytes of AText, low byte first.
uint32_t TextCRC32(std::u16string_view AText);
// A colour hash that agrees with SameXwColor: a theme colour's tint, which
// SameXwColor compares with a tolerance, is left out.
uint32_t StyleColorHash(const TXwColor& AColor);

} // namespace tallyra
