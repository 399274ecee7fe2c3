/* Speed program, mixed: every frame a little CPU work, a few GTE
   projections, the projected points drawn as triangles, then a wait for the
   next VBlank by polling the interrupt status, for ever. */
#include "bench_gpu.h"

static inline void gte_vertex(u32 xy_word, u32 z) {
  __asm__ volatile("mtc2 %0, $0\n\tmtc2 %1, $1\n\tnop\n\tnop" : : "r"(xy_word), "r"(z));
}
static inline u32 gte_rtps(void) {
  u32 sxy;
  __asm__ volatile("cop2 0x0180001\n\tnop\n\tnop\n\tmfc2 %0, $14\n\tnop" : "=r"(sxy));
  return sxy;
}

static void gte_setup(void) {
  __asm__ volatile(
      "ctc2 %0, $0\n\tctc2 $zero, $1\n\tctc2 %0, $2\n\tctc2 $zero, $3\n\tctc2 %0, $4\n\t"
      "ctc2 $zero, $5\n\tctc2 $zero, $6\n\tctc2 %1, $7\n\t"
      "ctc2 %2, $24\n\tctc2 %3, $25\n\tctc2 %4, $26\n\tnop"
      :
      : "r"(0x1000u), "r"(0x800u), "r"(160u << 16), "r"(120u << 16), "r"(0x200u));
}

static u32 s_work[512];
volatile u32 g_bench_fold;

int main(void) {
  gpu_setup();
  gte_setup();
  MMIO32(I_MASK) = 0;
  MMIO32(I_STAT) = 0;
  for (u32 frame = 0;; frame++) {
    u32 h = frame;
    for (u32 i = 0; i < 512; i++) h = s_work[i] = (h ^ (h << 5)) + i * 0x9E3779B1u;
    g_bench_fold ^= h;
    fill(0, 0, 320, 240, 0x00101010u);
    for (int i = 0; i < 16; i++) {
      const int s = (int)((frame * 3u + (u32)i * 40u) & 255u) - 128;
      gte_vertex(xy(s, i * 8 - 64), 0x400u);
      const u32 p0 = gte_rtps();
      gte_vertex(xy(s + 24, i * 8 - 56), 0x400u);
      const u32 p1 = gte_rtps();
      gte_vertex(xy(s + 8, i * 8 - 40), 0x400u);
      const u32 p2 = gte_rtps();
      gp0(0x20000000u | (0x00FF8000u ^ ((u32)i << 3)));
      gp0(p0);
      gp0(p1);
      gp0(p2);
    }
    while (!(MMIO32(I_STAT) & 1u)) {
    }
    MMIO32(I_STAT) = ~1u;
  }
}
