/* Kernel calls given a destination near the end of RAM write up to that end
   and no further: the 2 MiB of RAM repeat through the first 8 MiB, so a byte
   past 801FFFFFh would land at 80000000h, the start of the kernel's memory.
   A destination outside RAM and scratchpad is not written at all. */
#include "psx.h"

char *k_strcpy(char *d, const char *s);
char *k_strncpy(char *d, const char *s, u32 n);
void *k_memcpy(void *d, const void *s, u32 n);
void *k_memset(void *d, int v, u32 n);

#define RAM_LAST_WORD 0x801FFFFCu
#define LOW_WORDS 16

static u32 s_low[LOW_WORDS];
static const char s_text[] = "ABCDEFGHIJKLMNOP";

static void save_low(void) {
  for (u32 i = 0; i < LOW_WORDS; i++) s_low[i] = MMIO32(0x80000000u + 4 * i);
}

static u32 low_changed(void) {
  u32 n = 0;
  for (u32 i = 0; i < LOW_WORDS; i++) n += MMIO32(0x80000000u + 4 * i) != s_low[i];
  return n;
}

int main(void) {
  save_low();
  k_memset((void *)RAM_LAST_WORD, 0xAB, 0x40);
  check_eq("memset_fills_to_end", MMIO32(RAM_LAST_WORD), 0xABABABABu);
  check_eq("memset_stops_at_end", low_changed(), 0u);

  save_low();
  k_memcpy((void *)RAM_LAST_WORD, s_text, sizeof s_text);
  check_eq("memcpy_fills_to_end", MMIO32(RAM_LAST_WORD), 0x44434241u);
  check_eq("memcpy_stops_at_end", low_changed(), 0u);

  save_low();
  k_strcpy((char *)RAM_LAST_WORD, s_text + 4);
  check_eq("strcpy_fills_to_end", MMIO32(RAM_LAST_WORD), 0x48474645u);
  check_eq("strcpy_stops_at_end", low_changed(), 0u);

  save_low();
  k_strncpy((char *)RAM_LAST_WORD, s_text + 8, 12);
  check_eq("strncpy_fills_to_end", MMIO32(RAM_LAST_WORD), 0x4C4B4A49u);
  check_eq("strncpy_stops_at_end", low_changed(), 0u);

  /* 20000001h: past the mapped part of the user segment. */
  save_low();
  check_eq("memset_outside_returns", (u32)k_memset((void *)0x20000001u, 0xFF, 0x80010000u), 0x20000001u);
  check_eq("memset_outside_writes_nothing", low_changed(), 0u);
  return test_failures();
}
