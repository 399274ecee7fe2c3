/*
 * Switches cooperatively between native stacks with ucontext. The calling thread must be converted
 * first, since a switch needs a running fiber to save into; created fibers then start in the
 * trampoline at their first switch. s_running names the fiber whose stack is executing and is
 * shared by all calls without locking.
 */
#include "core/psx_fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

struct PsxFiber {
  ucontext_t uc;
  void *map; /* guard page + stack, none for a converted thread */
  size_t map_size;
  void (*entry)(void *);
  void *arg;
};

/* host: the running fiber. */
namespace {
PsxFiber *s_running;

// makecontext passes int arguments, so the 64-bit fiber pointer arrives as two 32-bit halves.
void trampoline(unsigned lo, unsigned hi) {
  PsxFiber *f = reinterpret_cast<PsxFiber *>(((uintptr_t)hi << 32) | (uintptr_t)lo);
  f->entry(f->arg);
  std::abort();
}
}  // namespace

extern "C" PsxFiber *psx_fiber_convert_thread(void) {
  // Its context stays empty until the first switch away saves the thread there.
  if (!s_running) s_running = new (std::nothrow) PsxFiber{};
  return s_running;
}

extern "C" PsxFiber *psx_fiber_current(void) {
  return s_running;
}

extern "C" PsxFiber *psx_fiber_create(size_t stack_bytes, void (*entry)(void *), void *arg) {
  if (!entry) return nullptr;
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  size_t stack = stack_bytes < 8192 ? 8192 : stack_bytes;
  // Rounds up to whole pages: 10000 bytes with 4096-byte pages give 12288, plus the guard page.
  stack = (stack + page - 1) / page * page;
  PsxFiber *f = new (std::nothrow) PsxFiber{};
  if (!f) return nullptr;
  f->map_size = stack + page;
  f->map = mmap(nullptr, f->map_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (f->map == MAP_FAILED) {
    delete f;
    return nullptr;
  }
  /* The lowest page faults on overflow instead of corrupting memory. */
  if (mprotect(f->map, page, PROT_NONE) != 0 || getcontext(&f->uc) != 0) {
    munmap(f->map, f->map_size);
    delete f;
    return nullptr;
  }
  f->entry = entry;
  f->arg = arg;
  // Stacks grow down, towards the guard page.
  f->uc.uc_stack.ss_sp = static_cast<char *>(f->map) + page;
  f->uc.uc_stack.ss_size = stack;
  f->uc.uc_link = nullptr;
  const uintptr_t p = reinterpret_cast<uintptr_t>(f);
  makecontext(&f->uc, reinterpret_cast<void (*)()>(trampoline), 2, (unsigned)(p & 0xFFFFFFFFu), (unsigned)(p >> 32));
  return f;
}

extern "C" void psx_fiber_switch(PsxFiber *to) {
  if (!to || to == s_running || !s_running) return;
  PsxFiber *from = s_running;
  // Must precede swapcontext, which returns only when something switches back to `from`.
  s_running = to;
  swapcontext(&from->uc, &to->uc);
}

extern "C" void psx_fiber_destroy(PsxFiber *f) {
  if (!f) return;
  if (f->map) munmap(f->map, f->map_size);
  if (f == s_running) s_running = nullptr;
  delete f;
}
