/* CPU-bound guest program for the generated-code benchmark: CRC-32 over
   1 MiB of RAM (four passes), then a heap sort of 64K words, all in loops
   without calls so the run measures straight generated code. */
#include "psx.h"

#define WORDS (1u << 18) /* 1 MiB */
#define SORT_WORDS (1u << 16)

static u32 s_table[256];

int main(void) {
  volatile u32 *const buf = (volatile u32 *)0x80040000u;
  u32 x = 12345u;
  for (u32 i = 0; i < WORDS; i++) {
    x = x * 1103515245u + 12345u;
    buf[i] = x;
  }
  for (u32 n = 0; n < 256; n++) {
    u32 c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_table[n] = c;
  }
  u32 crc = 0;
  for (int pass = 0; pass < 4; pass++) {
    const volatile u8 *p = (const volatile u8 *)buf;
    crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < WORDS * 4; i++) crc = s_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    crc = ~crc;
  }
  /* heap sort of the first SORT_WORDS words */
  u32 *a = (u32 *)0x80040000u;
  u32 n = SORT_WORDS;
  for (u32 start = n / 2; start-- > 0;) {
    u32 root = start;
    for (;;) {
      u32 child = 2 * root + 1;
      if (child >= n) break;
      if (child + 1 < n && a[child] < a[child + 1]) child++;
      if (a[root] >= a[child]) break;
      u32 t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    }
  }
  for (u32 end = n - 1; end > 0; end--) {
    u32 t = a[0];
    a[0] = a[end];
    a[end] = t;
    u32 root = 0;
    for (;;) {
      u32 child = 2 * root + 1;
      if (child >= end) break;
      if (child + 1 < end && a[child] < a[child + 1]) child++;
      if (a[root] >= a[child]) break;
      t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    }
  }
  u32 sorted = 1;
  for (u32 i = 1; i < n; i++)
    if (a[i - 1] > a[i]) sorted = 0;
  /* CRC-32 of the LCG words as zlib computes it over the same bytes */
  check_eq("cpu_bench_crc", crc, 0xDC459914u);
  check_true("cpu_bench_sorted", sorted);
  return 0;
}
