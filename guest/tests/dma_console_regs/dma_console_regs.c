/* DMA registers as the console keeps them: MADR holds bits 0-23 and CHCR
   only its defined bits; a channel started while DPCR has it disabled waits,
   then runs once DPCR enables it; a block transfer counts BCR's block count
   down to 0 and leaves the block size; the channel's busy bit clears and its
   DICR flag sets at the end. Expected values follow the public DMA register
   description. */
#include "../dma_channels/dma_regs.h"

#define GP1 0x1F801814u
#define GPUSTAT 0x1F801814u
#define s_ot ((volatile u32 *)0x80103000u)

static u32 s_cmd;

static void registers_kept(void) {
  MMIO32(DMA_DPCR) &= ~(1u << 27); /* channel 6 off */
  MMIO32(DMA_MADR(6)) = 0x801FFE00u;
  check_eq("madr_bits_0_23", MMIO32(DMA_MADR(6)), 0x001FFE00u);
  MMIO32(DMA_CHCR(2)) = 0xFEFEFEFCu; /* start bit 24 clear */
  check_eq("chcr_defined_bits", MMIO32(DMA_CHCR(2)), 0x70760600u);
  MMIO32(DMA_CHCR(6)) = 0xFEFEFFFDu;
  check_eq("otc_chcr_bits", MMIO32(DMA_CHCR(6)), 0x50000002u);
  MMIO32(DMA_CHCR(6)) = 0;
}

/* Ordering-table clear of 3 entries started with channel 6 disabled. */
static void start_before_enable(void) {
  for (int i = 0; i < 4; i++) s_ot[i] = 0xDEADBEEFu;
  MMIO32(DMA_DPCR) &= ~(1u << 27);
  dma_start(6, &s_ot[3], 3, 0x11000002u);
  for (volatile int i = 0; i < 1000; i++) {
  }
  check_eq("disabled_waits", s_ot[3], 0xDEADBEEFu);
  check_eq("disabled_stays_busy", MMIO32(DMA_CHCR(6)) & DMA_BUSY, DMA_BUSY);
  dma_enable(6);
  check_true("enable_starts", dma_wait(6));
  check_eq("enable_ran_top", s_ot[3], (u32)&s_ot[2] & 0xFFFFFFu);
  check_eq("enable_ran_bottom", s_ot[1], 0x00FFFFFFu);
  check_eq("enable_below_untouched", s_ot[0], 0xDEADBEEFu);
}

/* One GP0(E1h) word to the GPU as a block of 1 word, as a block transfer. */
static void block_counts_down(void) {
  MMIO32(GP1) = 0x04000002u; /* DMA direction: CPU to GP0 */
  MMIO32(DMA_DICR) = 0x00840000u;
  s_cmd = 0xE1000555u;
  dma_enable(2);
  dma_start(2, &s_cmd, 0x00010001u, 0x01000201u);
  check_true("block_ends", dma_wait(2));
  check_eq("block_bcr_counted_down", MMIO32(DMA_BCR(2)), 1u);
  check_eq("block_madr_end", MMIO32(DMA_MADR(2)), ((u32)&s_cmd + 4u) & 0xFFFFFFu);
  check_eq("block_chcr_after", MMIO32(DMA_CHCR(2)), 0x00000201u);
  check_eq("block_dicr_after", MMIO32(DMA_DICR), 0x84840000u);
  check_eq("block_reached_gpu", MMIO32(GPUSTAT) & 0x7FFu, 0x555u);
  MMIO32(DMA_DICR) = 0x04000000u;
  check_eq("dicr_flag_cleared", MMIO32(DMA_DICR), 0u);
  MMIO32(GP1) = 0x04000000u;
}

int main(void) {
  const u32 mask = irq_quiet();
  registers_kept();
  start_before_enable();
  block_counts_down();
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = mask;
  return test_failures();
}
