/* CPU-bound guest work for the execution-core benchmark: a CRC-32 over 1 MiB
   of RAM, then a heap sort of 32768 words, three rounds. */
#include "psx.h"

#define BUF_WORDS (1u << 18) /* 1 MiB */
#define KEYS 32768u
#define ROUNDS 3

static u32 s_buf[BUF_WORDS];
static u32 s_keys[KEYS];
/* Filled by main before the first crc32 call; while it is still zero, every lookup would yield 0. */
static u32 s_table[256];

static u32 lcg(u32 x) { return x * 1664525u + 1013904223u; }

static u32 crc32(const u8 *p, u32 n) {
  u32 c = 0xFFFFFFFFu;
  for (u32 i = 0; i < n; i++) c = s_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

/* Both subtrees below root must already be max-heaps; n is the exclusive end of the heap. */
static void sift(u32 *a, u32 root, u32 n) {
  for (;;) {
    u32 child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && a[child + 1] > a[child]) child++;
    if (a[root] >= a[child]) return;
    u32 t = a[root];
    a[root] = a[child];
    a[child] = t;
    root = child;
  }
}

static void heap_sort(u32 *a, u32 n) {
  /* Leaves are heaps already, so only parents are sifted, last first: n = 8 visits 3, 2, 1, 0. n
     must be at least 1, as n - 1 below wraps on zero. */
  for (u32 i = n / 2; i-- > 0;) sift(a, i, n);
  for (u32 end = n - 1; end > 0; end--) {
    u32 t = a[0];
    a[0] = a[end];
    a[end] = t;
    /* Passing end as the size keeps the maximum just stored at a[end] out of the heap. */
    sift(a, 0, end);
  }
}

int main(void) {
  for (u32 i = 0; i < 256; i++) {
    u32 c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_table[i] = c;
  }
  u32 x = 12345, crc = 0;
  int sorted = 1;
  for (int round = 0; round < ROUNDS; round++) {
    /* x carries on through both fills and all rounds, so the printed CRC, the last round's,
       depends on the whole sequence. */
    for (u32 i = 0; i < BUF_WORDS; i++) s_buf[i] = x = lcg(x);
    crc = crc32((const u8 *)s_buf, BUF_WORDS * 4);
    for (u32 i = 0; i < KEYS; i++) s_keys[i] = x = lcg(x);
    heap_sort(s_keys, KEYS);
    for (u32 i = 1; i < KEYS; i++)
      if (s_keys[i - 1] > s_keys[i]) sorted = 0;
  }
  tty_puts("bench crc=");
  tty_hex(crc);
  tty_puts("\n");
  check_true("bench_sorted", sorted);
  return test_failures();
}
