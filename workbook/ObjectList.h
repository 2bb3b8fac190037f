#pragma once
// TXLSObject, the common root of the model objects a class factory can make,
// and TXLSObjectList<T>, the owning list most model lists are: it frees an
// item when the item is deleted and all items when it is cleared or freed.

#include <cstdint>
#include <memory>
#include <vector>

namespace tallyra {

// "List index out of bounds (i)" (Utils.cpp).
[[noreturn]] void ListIndexError(int64_t AIndex);

class TXLSObject {
public:
  virtual ~TXLSObject() = default;
};

template <class T> class TXLSObjectList : public TXLSObject {
public:
  TXLSObjectList() = default;
  TXLSObjectList(const TXLSObjectList&) = delete;
  TXLSObjectList& operator=(const TXLSObjectList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Outside the list raises the list index error.
  T* Items(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
    return FItems[static_cast<size_t>(AIndex)].get();
  }
  T* operator[](int32_t AIndex) const { return Items(AIndex); }
  // Frees the item at AIndex.
  void Delete(int32_t AIndex) {
    Items(AIndex);
    FItems.erase(FItems.begin() + AIndex);
  }
  void Clear() { FItems.clear(); }
  // nullptr when empty.
  T* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  T* Append(std::unique_ptr<T> AItem) {
    FItems.push_back(std::move(AItem));
    return FItems.back().get();
  }

  std::vector<std::unique_ptr<T>> FItems;
};

} // namespace tallyra
