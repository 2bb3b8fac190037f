#include "workbook/CellMMU.h"

#include <sys/mman.h>

namespace tallyra {

uint8_t* TXLSMMUArena::Take(size_t ASize) {
  ASize = (ASize + 15) & ~size_t{15};
  if (ASize == 0 || ASize > AreaSize / 4) return nullptr;
  if (static_cast<size_t>(FEnd - FNext) < ASize) {
    // A huge page must start on its own boundary: map one area more and
    // give back what lies outside the aligned area.
    const size_t mapped = 2 * AreaSize;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* const base = static_cast<uint8_t*>(p);
    const uintptr_t at = (reinterpret_cast<uintptr_t>(base) + AreaSize - 1) & ~(uintptr_t{AreaSize} - 1);
    auto* const area = reinterpret_cast<uint8_t*>(at);
    if (area > base) munmap(base, static_cast<size_t>(area - base));
    if (area + AreaSize < base + mapped)
      munmap(area + AreaSize, static_cast<size_t>(base + mapped - (area + AreaSize)));
    FAreas.emplace_back(area, AreaSize);
#ifdef MADV_HUGEPAGE
    // A refusal leaves small pages: the area is used all the same.
    (void)madvise(area, AreaSize, MADV_HUGEPAGE);
#endif
    FNext = area;
    FEnd = area + AreaSize;
  }
  uint8_t* const room = FNext;
  FNext += ASize;
  return room;
}

void TXLSMMUArena::Release() {
  for (const auto& [area, size] : FAreas)
    munmap(area, size);
  FAreas.clear();
  FNext = FEnd = nullptr;
}

} // namespace tallyra
