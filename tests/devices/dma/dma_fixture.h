// A fresh bus, interrupt controller, GPU, MDEC, SPU and DMA controller for
// the DMA tests, with helpers to program channels as guest code does.
#pragma once
#include <gtest/gtest.h>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "devices/dma.h"
#include "devices/dma_diag.h"
#include "devices/mdec.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "gpu/gpu_diag.h"

namespace dmatest {

constexpr u32 kDpcr = 0x1F8010F0u, kDicr = 0x1F8010F4u;
constexpr u32 kBusy = 1u << 24;

inline u32 madr(u32 n) {
  return 0x1F801080u + 16u * n;
}
inline u32 bcr(u32 n) {
  return 0x1F801084u + 16u * n;
}
inline u32 chcr(u32 n) {
  return 0x1F801088u + 16u * n;
}

inline u32 ram(u32 a) {
  return psx_read_word(a);
}
inline void poke(u32 a, u32 v) {
  psx_write_word(a, v);
}
inline bool irq3() {
  return (interrupts_get_i_stat() >> PSX_IRQ_DMA) & 1u;
}
inline void ack_irq3() {
  interrupts_write_i_stat(~(1u << PSX_IRQ_DMA));
}
inline bool busy(u32 n) {
  return dma_read(chcr(n)) & kBusy;
}

/* Channel n enabled in DPCR (priorities kept at their reset values). */
inline void enable(u32 n) {
  dma_write(kDpcr, dma_read(kDpcr) | (1u << (4 * n + 3)));
}

/* Channel interrupt enables plus the master enable. */
inline void irq_enable(u32 channel_bits) {
  dma_write(kDicr, (channel_bits << 16) | (1u << 23));
}

inline void start(u32 n, u32 address, u32 block, u32 control) {
  dma_write(madr(n), address);
  dma_write(bcr(n), block);
  dma_write(chcr(n), control);
}

struct DmaMachine : ::testing::Test {
  void SetUp() override {
    memory_reset();
    psx_cycles_reset_for_boot();
    interrupts_init();
    gpu_init();
    dma_init();
    mdec_init();
    spu_init();
  }
};

}  // namespace dmatest
