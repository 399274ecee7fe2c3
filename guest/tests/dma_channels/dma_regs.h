/* DMA, timer 2 and interrupt registers used by the DMA test programs. */
#ifndef DMA_REGS_H
#define DMA_REGS_H

#include "psx.h"

#define DMA_MADR(n) (0x1F801080u + 0x10u * (n))
#define DMA_BCR(n) (0x1F801084u + 0x10u * (n))
#define DMA_CHCR(n) (0x1F801088u + 0x10u * (n))
#define DMA_DPCR 0x1F8010F0u
#define DMA_DICR 0x1F8010F4u
#define DMA_BUSY 0x01000000u

#define T2_COUNT 0x1F801120u
#define T2_MODE 0x1F801124u

#define IRQ_DMA (1u << 3)

static inline void dma_enable(u32 n) {
  MMIO32(DMA_DPCR) |= 1u << (4 * n + 3);
}

static inline void dma_start(u32 n, const volatile void *p, u32 bcr, u32 chcr) {
  MMIO32(DMA_MADR(n)) = (u32)p;
  MMIO32(DMA_BCR(n)) = bcr;
  MMIO32(DMA_CHCR(n)) = chcr;
}

/* Spins while the channel is busy; 0 when it never finishes. */
static inline int dma_wait(u32 n) {
  for (u32 i = 0; i < 20000000u; i++)
    if (!(MMIO32(DMA_CHCR(n)) & DMA_BUSY)) return 1;
  return 0;
}

/* Interrupts stay latched in I_STAT but reach no handler. */
static inline u32 irq_quiet(void) {
  const u32 mask = MMIO32(I_MASK);
  MMIO32(I_MASK) = 0;
  MMIO32(I_STAT) = 0;
  return mask;
}

static inline u32 irq_pending(u32 bit) {
  return MMIO32(I_STAT) & bit;
}
static inline void irq_ack(u32 bit) {
  MMIO32(I_STAT) = ~bit;
}

#endif
