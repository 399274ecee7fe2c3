/* Root-counter sync modes (mode bit 0 on, bits 1-2 the mode): counter 2
   stops in modes 0 and 3 and runs free in 1 and 2; counter 0 in mode 1
   restarts at every horizontal blank, so on the system clock it never reads
   a line's length (about 2146 cycles on NTSC) or more; in mode 3 it waits
   for one horizontal blank and then counts like a free counter. A mode write
   restarts the count at 0. Expected values follow the public root-counter
   description. */
#include "psx.h"

#define T_COUNT(n) (0x1F801100u + 0x10u * (n))
#define T_MODE(n) (0x1F801104u + 0x10u * (n))
#define T_TARGET(n) (0x1F801108u + 0x10u * (n))
#define SYNC(m) (1u | (m) << 1)
#define LINE_CYCLES 2200u

static void spin(u32 n) {
  for (volatile u32 i = 0; i < n; i++) {
  }
}

/* How far counter n moves over a busy wait. */
static u32 moved(u32 n) {
  const u32 a = MMIO32(T_COUNT(n)) & 0xFFFFu;
  spin(2000);
  return ((MMIO32(T_COUNT(n)) & 0xFFFFu) - a) & 0xFFFFu;
}

int main(void) {
  MMIO32(T_TARGET(2)) = 0xFFFF;
  static const char *const t2_names[4] = {"t2_sync0_stops", "t2_sync1_runs", "t2_sync2_runs", "t2_sync3_stops"};
  for (u32 m = 0; m < 4; m++) {
    MMIO32(T_MODE(2)) = SYNC(m);
    spin(100);
    const u32 d = moved(2);
    check_true(t2_names[m], (m == 0 || m == 3) ? d == 0 : d > 0);
  }
  MMIO32(T_MODE(2)) = 0;
  spin(3000);
  MMIO32(T_MODE(2)) = 0;
  check_true("mode_write_restarts", (MMIO32(T_COUNT(2)) & 0xFFFFu) < 100u);

  MMIO32(T_TARGET(0)) = 0xFFFF;
  MMIO32(T_MODE(0)) = SYNC(1);
  u32 highest = 0;
  for (u32 i = 0; i < 200; i++) {
    const u32 v = MMIO32(T_COUNT(0)) & 0xFFFFu;
    if (v > highest) highest = v;
    spin(37);
  }
  check_true("t0_sync1_below_a_line", highest < LINE_CYCLES);
  MMIO32(T_MODE(0)) = SYNC(3);
  spin(3000);
  check_true("t0_sync3_runs_after_blank", moved(0) > LINE_CYCLES);
  MMIO32(T_MODE(0)) = 0;
  return test_failures();
}
