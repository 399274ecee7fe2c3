#include "core/psx_zero.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

extern "C" size_t psx_zero_page_size(void) {
  static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return page;
}

extern "C" void psx_zero_fill(void *p, size_t n) {
  const uintptr_t page = psx_zero_page_size();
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

/* /proc/self/pagemap holds one 64-bit word per page: bit 63 present, bit 62
   swapped. Neither means the page was never written nor read. */
extern "C" int psx_zero_pages_untouched(const void *first, size_t count, unsigned char *never) {
  constexpr uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint64_t words[512];
  off_t at = (off_t)((uintptr_t)first / psx_zero_page_size() * sizeof words[0]);
  bool ok = true;
  for (size_t done = 0; ok && done < count;) {
    const size_t want = count - done < 512 ? count - done : 512;
    ok = pread(fd, words, want * sizeof words[0], at) == (ssize_t)(want * sizeof words[0]);
    for (size_t i = 0; ok && i < want; i++) never[done + i] = (words[i] & (kPresent | kSwapped)) == 0;
    done += want;
    at += (off_t)(want * sizeof words[0]);
  }
  close(fd);
  return ok ? 1 : 0;
}
