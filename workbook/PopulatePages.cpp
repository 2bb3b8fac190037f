#include "workbook/PopulatePages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tallyra {

void PopulatePages(uint8_t* AFrom, uint8_t* ATo) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(AFrom) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(ATo) & ~(page - 1);
  // A refusal changes nothing: the pages then fault in when written.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)AFrom;
  (void)ATo;
#endif
}

} // namespace tallyra
