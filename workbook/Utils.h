#pragma once
// Small shared pieces the workbook model is built from: objects that know their
// position in their list, integer lists and stacks, the in-memory CRC-32 hash,
// the zip-signature test, the protection password verifier and text helpers.

#include "workbook/ErrorManager.h"
#include "workbook/Exception.h"
#include "workbook/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace tallyra {

// "List index out of bounds (5)": the one index error of the lists below.
[[noreturn]] void ListIndexError(int64_t AIndex);

// An object that knows its position in the TIndexObjectList that holds it.
class TIndexObject {
public:
  virtual ~TIndexObject() = default;

  int32_t Index() const { return FIndex; }

  // Asks the object for a related object of another class (its owner, its
  // workbook...). Nothing here; descendants answer the classes they know.
  virtual void* RequestObject(const std::type_info& AClass) const;
  template <class T> T* Request() const { return static_cast<T*>(RequestObject(typeid(T))); }

private:
  template <class T> friend class TIndexObjectList;
  int32_t FIndex = -1;
};

// An owning list that keeps every item's Index equal to its position. Slots
// may be empty (nullptr) where a list keeps the positions of freed items;
// renumbering skips them. Every change of the list's structure ends in
// Changed(), which descendants use to drop what they derived from the list.
template <class T> class TIndexObjectList {
  static_assert(std::is_base_of_v<TIndexObject, T>);

public:
  virtual ~TIndexObjectList() = default;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  T* Items(int32_t AIndex) const {
    CheckIndex(AIndex, Count());
    return FItems[static_cast<size_t>(AIndex)].get();
  }
  T* operator[](int32_t AIndex) const { return Items(AIndex); }
  // Puts AItem (or an empty slot) at AIndex, freeing what was there.
  void SetItems(int32_t AIndex, std::unique_ptr<T> AItem) {
    CheckIndex(AIndex, Count());
    FItems[static_cast<size_t>(AIndex)] = std::move(AItem);
    ReIndex();
  }

  // Appends AItem and returns it.
  T* Add(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    T* p = FItems.back().get();
    if (p) p->FIndex = Count() - 1;
    Changed();
    return p;
  }
  // Inserts AItem at AIndex (0..Count) and renumbers, so the inserted item and
  // those after it are right at once.
  T* Insert(int32_t AIndex, std::unique_ptr<T> AItem) {
    CheckIndex(AIndex, Count() + 1);
    T* p = AItem.get();
    FItems.insert(FItems.begin() + AIndex, std::move(AItem));
    ReIndex();
    return p;
  }
  // Frees the item at AIndex.
  void Delete(int32_t AIndex) { Extract(AIndex); }
  // Takes the item at AIndex out of the list without freeing it.
  std::unique_ptr<T> Extract(int32_t AIndex) {
    CheckIndex(AIndex, Count());
    std::unique_ptr<T> p = std::move(FItems[static_cast<size_t>(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    if (p) p->FIndex = -1;
    ReIndex();
    return p;
  }
  // Position of AItem, -1 when the list does not hold it.
  int32_t IndexOf(const T* AItem) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return static_cast<int32_t>(i);
    return -1;
  }
  // Frees AItem when the list holds it; returns its former position or -1.
  int32_t Remove(const T* AItem) {
    const int32_t i = IndexOf(AItem);
    if (i >= 0) Delete(i);
    return i;
  }
  // Moves the item at ACurIndex to ANewIndex.
  void Move(int32_t ACurIndex, int32_t ANewIndex) {
    CheckIndex(ACurIndex, Count());
    CheckIndex(ANewIndex, Count());
    auto item = std::move(FItems[static_cast<size_t>(ACurIndex)]);
    FItems.erase(FItems.begin() + ACurIndex);
    FItems.insert(FItems.begin() + ANewIndex, std::move(item));
    ReIndex();
  }
  void Clear() {
    FItems.clear();
    Changed();
  }
  void ReIndex() {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i]) FItems[i]->FIndex = static_cast<int32_t>(i);
    Changed();
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  virtual void Changed() {}

  std::vector<std::unique_ptr<T>> FItems;

private:
  static void CheckIndex(int32_t AIndex, int32_t ALimit) {
    if (AIndex < 0 || AIndex >= ALimit) ListIndexError(AIndex);
  }
};

class TIntegerList {
public:
  virtual ~TIntegerList() = default;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Add(int32_t AValue) { FItems.push_back(AValue); }
  int32_t Items(int32_t AIndex) const;
  void Clear() { FItems.clear(); }

protected:
  std::vector<int32_t> FItems;
};

class TIntegerStack : public TIntegerList {
public:
  void Push(int32_t AValue) { Add(AValue); }
  // Pop and Peek on an empty stack raise the list's index error.
  int32_t Pop();
  int32_t Peek() const;
};

// CRC-32 (polynomial 0xEDB88320) of ASize bytes, WITHOUT the final inversion:
// the complement of the usual CRC-32. Only ever used as an in-memory hash, so
// the form is kept as the hashes have always been. ASize <= 0 gives 0xFFFFFFFF.
uint32_t CalcCRC32(const void* ABuffer, int32_t ASize);

// True when the four bytes at the stream's position are "PK\3\4". The position
// is left where it was, also when fewer than four bytes were left.
bool IsZipSignature(TStream& AStream);

// The [MS-XLS] 2.2.9 password verifier of the first 15 characters of an 8-bit
// password (sheet and workbook protection).
uint16_t HashPassword(std::string_view APassword);

// 1-based position of the first (last) AChar in AText; -1 when absent.
int32_t FindCharPos(char16_t AChar, std::u16string_view AText);
int32_t FindLastCharPos(char16_t AChar, std::u16string_view AText);
// AHead := text before the first AChar, AText := text after it; without AChar
// the whole text goes to AHead and AText becomes empty.
void SplitAtChar(char16_t AChar, std::u16string& AText, std::u16string& AHead);

// AMin when AValue < AMin, else the smaller of AValue and AMax.
int32_t ClampInteger(int32_t AValue, int32_t AMin, int32_t AMax);
double ClampDouble(double AValue, double AMin, double AMax);
// 0x00BBGGRR <-> 0x00RRGGBB; the top byte becomes 0.
int32_t SwapBlueAndRed(int32_t AColor);
bool IsAll8BitText(std::u16string_view AText);
// 2 x ALevel blanks.
std::u16string IndentText(int32_t ALevel);
// "0A,FF,00": each byte as two upper-case hex digits, comma separated.
std::u16string BytesToHexText(const void* APtr, int32_t ACount);
// Ascending, in place; NaN values end up somewhere but never break the sort.
void SortDoubleArray(TDynDoubleArray& AValues);

} // namespace tallyra
