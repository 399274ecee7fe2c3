/* The code both sides of the overlay benchmark run: linked into the game's
   text, and built on its own as the overlay at 0x80180000. */
typedef unsigned int u32;

#ifdef BENCH_AS_OVERLAY
#define BENCH_CODE __attribute__((section(".text.start"), used, noinline))
#else
#define BENCH_CODE __attribute__((noinline))
#endif

BENCH_CODE u32 bench_tiny(u32 x) {
  return x * 3u + 1u;
}

BENCH_CODE u32 bench_work(u32 n) {
  u32 h = 0x811C9DC5u;
  for (u32 i = 0; i < n; i++) {
    h = (h ^ (i & 0xFFu)) * 16777619u;
    h = (h << 5) | (h >> 27);
  }
  return h;
}
