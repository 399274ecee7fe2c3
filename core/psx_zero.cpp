#include "core/psx_zero.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

extern "C" void psx_zero_fill(void *p, size_t n) {
  static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  const uintptr_t start = (uintptr_t)p, end = start + n;
  const uintptr_t lo = (start + page - 1) & ~(page - 1), hi = end & ~(page - 1);
  /* Partial pages at the edges are shared with other data: clear them by hand. */
  if (hi <= lo || madvise((void *)lo, hi - lo, MADV_DONTNEED) != 0) {
    std::memset(p, 0, n);
    return;
  }
  std::memset(p, 0, lo - start);
  std::memset((void *)hi, 0, end - hi);
}
