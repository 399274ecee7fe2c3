/* Data-cache mode: with cache control's DS bit (7) on and the scratchpad bit
   (3) off, the scratchpad serves as the data cache. A load through a cached
   segment (KUSEG, KSEG0) writes its word into scratchpad slot
   (address >> 2) & FFh; a load through KSEG1 leaves the scratchpad alone.
   Expected values follow the public cache-control description. */
#include "psx.h"

#define CACHE_CTRL 0xFFFE0130u
#define CTRL_NORMAL 0x0001E988u
#define CTRL_DCACHE (CTRL_NORMAL & ~8u)
#define PATTERN 0x5A000000u
#define WORDS 16u
#define SCRATCH ((volatile u32 *)0x1F800000u)

/* 256-word aligned: word i lands in slot i. */
#define DATA_KSEG0 ((volatile u32 *)0x80104000u)
#define DATA_KSEG1 ((volatile u32 *)0xA0104000u)

int main(void) {
  for (u32 i = 0; i < 64; i++) DATA_KSEG1[i] = PATTERN ^ i;
  for (u32 i = 0; i < 256; i++) SCRATCH[i] = 0;
  u32 sum = 0;
  MMIO32(CACHE_CTRL) = CTRL_DCACHE;
  for (u32 i = 0; i < WORDS; i++) sum += DATA_KSEG0[i];
  sum += DATA_KSEG1[40];
  MMIO32(CACHE_CTRL) = CTRL_NORMAL;
  u32 filled = 0;
  for (u32 i = 0; i < WORDS; i++) filled += SCRATCH[i] == (PATTERN ^ i);
  check_eq("cached_loads_fill_slots", filled, WORDS);
  check_eq("uncached_load_fills_nothing", SCRATCH[40], 0u);
  check_eq("loads_return_ram", sum, WORDS * PATTERN + (WORDS * (WORDS - 1)) / 2 + (PATTERN ^ 40u));
  /* Back in normal mode, cached loads leave the scratchpad alone. */
  SCRATCH[20] = 0;
  sum = DATA_KSEG0[20];
  check_eq("normal_mode_fills_nothing", SCRATCH[20], 0u);
  check_eq("normal_mode_load", sum, PATTERN ^ 20u);
  return test_failures();
}
