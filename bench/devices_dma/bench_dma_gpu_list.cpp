// GPU linked-list DMA cost: each frame an ordering table of 4,096 entries is
// cleared by channel 6, 3,000 packets of three GP0 no-op words are hung into
// it and channel 2 walks it (16,096 list steps, a heavy frame) in
// scheduler-sized advances, every word going to the GPU's GP0 port. Reports
// the host time of one frame's clear and walk over the 16.7 ms frame budget;
// target at most 0.05.
#include <ctime>

#include "bench_common.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "devices/dma.h"
#include "gpu/gpu.h"

namespace {

constexpr u32 kOt = 0x10000, kEntries = 4096, kPackets = 3000, kPacketBase = 0x20000;
constexpr int kFrames = 300;

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

void clear_table() {
  dma_write(0x1F8010E0, kOt + 4 * (kEntries - 1));
  dma_write(0x1F8010E4, kEntries);
  dma_write(0x1F8010E8, 0x11000002);
}

void hang_packets() {
  for (u32 i = 0; i < kPackets; i++) {
    const u32 entry = kOt + 4 * ((i * 7) % kEntries), p = kPacketBase + 16 * i;
    psx_write_word(p, 3u << 24 | (psx_read_word(entry) & 0xFFFFFFu));
    for (u32 w = 1; w <= 3; w++) psx_write_word(p + 4 * w, 0);
    psx_write_word(entry, p);
  }
}

}  // namespace

int main() {
  memory_reset();
  interrupts_init();
  gpu_init();
  dma_init();
  dma_write(0x1F8010F0, 0x07654321u | 1u << 11 | 1u << 27);
  double spent = 0;
  for (int f = 0; f < kFrames; f++) {
    double t0 = thread_seconds();
    clear_table();
    spent += thread_seconds() - t0;
    hang_packets();
    t0 = thread_seconds();
    dma_write(0x1F8010A0, kOt + 4 * (kEntries - 1));
    dma_write(0x1F8010A8, 0x01000401);
    while (dma_gpu_linked_list_active()) {
      u32 step = dma_cycles_to_internal_event();
      if (step < 64) step = 64;
      dma_advance(step);
    }
    spent += thread_seconds() - t0;
  }
  const double ratio = spent / kFrames / (1.0 / 59.94);
  return bench::report("dma_gpu_list", ratio, "OT clear and list walk of a frame / 16.7 ms", "max", 0.05);
}
