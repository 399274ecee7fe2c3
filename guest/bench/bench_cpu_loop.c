/* Speed program, CPU: a CRC-32 over 64 KiB of pseudo-random words, then an
   insertion sort of 256 of them, for ever; the result of every pass is
   folded into a word in RAM. */
#include "psx.h"

#define WORDS 16384u
#define KEYS 256u

static u32 s_buf[WORDS];
static u32 s_keys[KEYS];
static u32 s_table[256];
volatile u32 g_bench_fold;

static u32 lcg(u32 x) { return x * 1664525u + 1013904223u; }

int main(void) {
  for (u32 i = 0; i < 256; i++) {
    u32 c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_table[i] = c;
  }
  for (u32 x = 1;;) {
    for (u32 i = 0; i < WORDS; i++) s_buf[i] = x = lcg(x);
    u32 c = 0xFFFFFFFFu;
    const u8 *p = (const u8 *)s_buf;
    for (u32 i = 0; i < WORDS * 4; i++) c = s_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    for (u32 i = 0; i < KEYS; i++) {
      const u32 k = s_buf[i * 61u % WORDS];
      u32 j = i;
      for (; j > 0 && s_keys[j - 1] > k; j--) s_keys[j] = s_keys[j - 1];
      s_keys[j] = k;
    }
    g_bench_fold ^= ~c + s_keys[KEYS / 2];
  }
}
