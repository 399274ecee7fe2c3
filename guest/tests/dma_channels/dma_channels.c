/* DMA channels driven the way games drive them: ordering-table clear word by
   word, DICR enable, flag and master bits with the interrupt edge in I_STAT,
   byte stores to CHCR, the busy time of GPU and SPU transfers measured with
   root counter 2, and MDEC in/out decoding a block into RAM. Expected values
   are worked out from the public DMA, SPU and MDEC register descriptions. */
#include "dma_regs.h"

#define SPU_XFER_ADDR 0x1F801DA6u
#define SPU_CNT 0x1F801DAAu
#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u

/* Work buffers in otherwise unused RAM above the program. */
#define s_ot ((volatile u32 *)0x80100000u)
#define s_words ((volatile u32 *)0x80101000u)
#define s_back ((volatile u32 *)0x80102000u)

static void otc_clear(void) {
  for (int i = 0; i < 8; i++) s_ot[i] = 0xDEADBEEFu;
  dma_start(6, &s_ot[6], 6, 0x11000002u);
}

/* Six entries from s_ot[6] down: each links to the one below, s_ot[1] ends. */
static void otc_words(void) {
  dma_enable(6);
  otc_clear();
  check_eq("otc_done", MMIO32(DMA_CHCR(6)), 0x00000002u);
  const u32 base = (u32)s_ot & 0xFFFFFFu;
  u32 links = 0;
  for (int i = 2; i <= 6; i++) links += s_ot[i] == base + 4u * (u32)(i - 1);
  check_eq("otc_links", links, 5);
  check_eq("otc_end_marker", s_ot[1], 0x00FFFFFFu);
  check_eq("otc_below_untouched", s_ot[0], 0xDEADBEEFu);
  check_eq("otc_above_untouched", s_ot[7], 0xDEADBEEFu);
  check_eq("otc_madr_kept", MMIO32(DMA_MADR(6)), (u32)&s_ot[6] & 0xFFFFFFu);
}

static void dicr_bits(void) {
  MMIO32(DMA_DICR) = 0;
  irq_ack(IRQ_DMA);
  /* Master enable only: the completion is silent. */
  MMIO32(DMA_DICR) = 0x00800000u;
  otc_clear();
  check_eq("dicr_enable_clear_silent", MMIO32(DMA_DICR), 0x00800000u);
  check_eq("dicr_enable_clear_no_irq", irq_pending(IRQ_DMA), 0);
  /* Channel enable and master enable: flag 30, master flag, interrupt 3. */
  MMIO32(DMA_DICR) = 0x00C00000u;
  otc_clear();
  check_eq("dicr_flag_and_master", MMIO32(DMA_DICR), 0xC0C00000u);
  check_eq("dicr_irq_raised", irq_pending(IRQ_DMA), IRQ_DMA);
  /* The master flag stays high: another completion raises nothing. */
  irq_ack(IRQ_DMA);
  otc_clear();
  check_eq("dicr_no_second_edge", irq_pending(IRQ_DMA), 0);
  /* Writing 1 acknowledges the flag, without an interrupt. */
  MMIO32(DMA_DICR) = 0x40C00000u;
  check_eq("dicr_flag_acknowledged", MMIO32(DMA_DICR), 0x00C00000u);
  check_eq("dicr_ack_no_irq", irq_pending(IRQ_DMA), 0);
  /* The force bit raises the master flag and the interrupt at once. */
  MMIO32(DMA_DICR) = 0x00008000u;
  check_eq("dicr_force_master", MMIO32(DMA_DICR), 0x80008000u);
  check_eq("dicr_force_irq", irq_pending(IRQ_DMA), IRQ_DMA);
  irq_ack(IRQ_DMA);
  /* Bits 7-14 and 31 are not writable. */
  MMIO32(DMA_DICR) = 0x80007FFFu;
  check_eq("dicr_readonly_bits", MMIO32(DMA_DICR), 0x0000007Fu);
  MMIO32(DMA_DICR) = 0;
}

static void chcr_byte_stores(void) {
  for (int i = 0; i < 8; i++) s_ot[i] = 0xDEADBEEFu;
  MMIO32(DMA_MADR(6)) = (u32)&s_ot[3];
  MMIO32(DMA_BCR(6)) = 2;
  MMIO32(DMA_CHCR(6)) = 0;
  MMIO8(DMA_CHCR(6)) = 0x02;
  check_eq("chcr_low_byte_no_start", s_ot[3], 0xDEADBEEFu);
  MMIO8(DMA_CHCR(6) + 3) = 0x11;
  check_eq("chcr_top_byte_starts", s_ot[2], 0x00FFFFFFu);
}

static u32 busy_cycles(u32 n, const volatile void *p, u32 bcr, u32 chcr) {
  MMIO16(T2_MODE) = 0; /* system clock; the write zeroes the count */
  const u32 t0 = MMIO16(T2_COUNT);
  dma_start(n, p, bcr, chcr);
  while (MMIO32(DMA_CHCR(n)) & DMA_BUSY) {
  }
  return (MMIO16(T2_COUNT) - t0) & 0xFFFFu;
}

static int near(u32 got, u32 want, u32 slack) {
  return got + slack >= want && got <= want + slack;
}

/* GPU burst: busy one cycle per word, so 272 words take 256 cycles more than 16.
   MADR then holds the next RAM address (bits 24-31 read 0). */
static void gpu_burst_cost(void) {
  for (int i = 0; i < 272; i++) s_words[i] = 0; /* GP0 no-ops */
  dma_enable(2);
  const u32 short_run = busy_cycles(2, s_words, 16, 0x01000001u);
  const u32 long_run = busy_cycles(2, s_words, 272, 0x01000001u);
  check_true("gpu_burst_busy_at_least_16", short_run >= 16);
  check_true("gpu_burst_one_cycle_per_word", near(long_run - short_run, 256, 48));
  check_eq("gpu_burst_madr", MMIO32(DMA_MADR(2)), (u32)&s_words[272] & 0xFFFFFFu);
}

/* SPU: 48 cycles per word; 16 more words take 768 more cycles. */
static void spu_transfers(void) {
  for (int i = 0; i < 32; i++) s_words[i] = 0x01010101u * (u32)i ^ 0xA5000000u;
  dma_enable(4);
  MMIO16(SPU_CNT) = 0xC020; /* DMA write */
  MMIO16(SPU_XFER_ADDR) = 0x2000 / 8;
  const u32 short_run = busy_cycles(4, s_words, (1u << 16) | 16u, 0x01000201u);
  MMIO16(SPU_XFER_ADDR) = 0x2000 / 8;
  const u32 long_run = busy_cycles(4, s_words, (2u << 16) | 16u, 0x01000201u);
  check_true("spu_busy_at_least_768", short_run >= 768);
  check_true("spu_48_cycles_per_word", near(long_run - short_run, 768, 48));
  MMIO16(SPU_CNT) = 0xC030; /* DMA read */
  MMIO16(SPU_XFER_ADDR) = 0x2000 / 8;
  dma_start(4, s_back, (2u << 16) | 16u, 0x01000200u);
  check_true("spu_read_done", dma_wait(4));
  u32 same = 0;
  for (int i = 0; i < 32; i++) same += s_back[i] == s_words[i];
  check_eq("spu_round_trip", same, 32);
  MMIO16(SPU_CNT) = 0xC000;
}

static const u16 k_std_idct[64] = {
    0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707,
    0xB8E3, 0x9592, 0x8275, 0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641, 0x6A6D, 0xE707,
    0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592, 0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D,
    0x5A82, 0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3, 0x30FB, 0x89BE, 0x7641, 0xCF04,
    0xCF04, 0x7641, 0x89BE, 0x30FB, 0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707};

/* An 8-bit monochrome block holding only DC 100 (quant scale 1, so 800 with
   Q[0] = 8) decodes to 100 everywhere: 0xE4 in each unsigned byte (100 XOR 0x80). */
static void mdec_in_out(void) {
  MMIO32(MDEC_CTRL) = 0x80000000u;
  MMIO32(MDEC_CTRL) = 0x60000000u; /* data-in and data-out requests */
  MMIO32(MDEC_DATA) = 0x40000000u;
  for (int i = 0; i < 16; i++) MMIO32(MDEC_DATA) = 0x08080808u;
  MMIO32(MDEC_DATA) = 0x60000000u;
  for (int i = 0; i < 32; i++) MMIO32(MDEC_DATA) = k_std_idct[2 * i] | (u32)k_std_idct[2 * i + 1] << 16;
  s_words[0] = 0x28000001u;
  s_words[1] = 0xFE000464u;
  for (int i = 0; i < 16; i++) s_back[i] = 0;
  dma_enable(0);
  dma_enable(1);
  dma_start(0, s_words, (1u << 16) | 2u, 0x01000201u);
  check_true("mdec_in_done", dma_wait(0));
  check_eq("mdec_in_madr", MMIO32(DMA_MADR(0)), (u32)&s_words[2] & 0xFFFFFFu);
  const u32 t = busy_cycles(1, s_back, (1u << 16) | 16u, 0x01000200u);
  check_true("mdec_out_14_cycles_per_word", t >= 16 * 14 && t < 16 * 14 + 400);
  u32 same = 0;
  for (int i = 0; i < 16; i++) same += s_back[i] == 0xE4E4E4E4u;
  check_eq("mdec_out_pixels", same, 16);
  check_eq("mdec_out_madr", MMIO32(DMA_MADR(1)), (u32)&s_back[16] & 0xFFFFFFu);
}

int main(void) {
  const u32 mask = irq_quiet();
  check_eq("dpcr_reset", MMIO32(DMA_DPCR), 0x07654321u);
  otc_words();
  dicr_bits();
  chcr_byte_stores();
  gpu_burst_cost();
  spu_transfers();
  mdec_in_out();
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = mask;
  return test_failures();
}
