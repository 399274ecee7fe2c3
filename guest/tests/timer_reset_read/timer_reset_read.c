/* A mode write restarts root counter 2 when the store reaches the counter,
   in the store's memory stage; the CPU has fetched the instruction behind
   the store before that. Here the store is the last word of a cache line and
   the count is read by the first word of the next line: on the first call
   that line is not cached, and its refill comes before the write, so the
   count shows only the read's own time, as on the second call, when the
   line is cached. On the system clock that time is the load of an on-die
   register after a non-load: its issue cycle, 3 wait cycles and 2 with no
   load pending, 6 cycles, less the first cycle after the mode write, in
   which the counter holds 0: 5. */
#include "psx.h"

#define T2_COUNT_KSEG1 0xBF801120u
#define T2_TARGET 0x1F801128u

u32 t_mode_write_read(u32 count_register);

int main(void) {
  MMIO32(T2_TARGET) = 0xFFFF;
  const u32 cold = t_mode_write_read(T2_COUNT_KSEG1);
  const u32 warm = t_mode_write_read(T2_COUNT_KSEG1);
  check_eq("cold_line_read", cold, 5u);
  check_eq("cached_line_read", warm, 5u);
  return test_failures();
}
