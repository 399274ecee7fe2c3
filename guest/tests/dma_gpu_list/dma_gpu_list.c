/* GPU linked lists on channel 2 the way games send them: an ordering table
   cleared by channel 6 with packets hung into its entries. The packets set
   the drawing environment (GP0 E1h-E6h, read back through GPUSTAT and the
   GP1(10h) info words) and end with GP0(1Fh), the GPU's interrupt request;
   a second table draws a fill and a rectangle, read back from VRAM by a
   block transfer towards RAM.
   Lists that loop forever stop at the node limit; pointers beyond RAM fold
   back into it, and a next pointer with bit 23 set ends the list. Expected values follow the public GPU and DMA descriptions. */
#include "../dma_channels/dma_regs.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define GPUREAD 0x1F801810u
#define GPUSTAT 0x1F801814u
#define IRQ_GPU (1u << 1)
#define NODE_LIMIT 0x40000u

/* Work buffers in otherwise unused RAM above the program. */
#define s_ot ((volatile u32 *)0x80100000u)
#define s_packets ((volatile u32 *)0x80101000u)
#define s_loop ((volatile u32 *)0x80102000u)

static u32 ram24(const volatile u32 *p) {
  return (u32)p & 0xFFFFFFu;
}

/* Hangs a packet of n words (at p, header first) into an entry. */
static void insert(volatile u32 *entry, volatile u32 *p, const u32 *words, u32 n) {
  p[0] = n << 24 | (*entry & 0xFFFFFFu);
  for (u32 i = 0; i < n; i++) p[1 + i] = words[i];
  *entry = (*entry & 0xFF000000u) | ram24(p);
}

static u32 gpu_info(u32 which) {
  MMIO32(GP1) = 0x10000000u | which;
  return MMIO32(GPUREAD);
}

static void ordering_table(void) {
  static const u32 texpage[2] = {0xE1000000u | 0x0205u, 0xE6000003u};
  static const u32 area[3] = {0xE3000000u | 8u << 10 | 16u, 0xE4000000u | 200u << 10 | 300u,
                              0xE5000000u | 0x7FFu << 11 | 5u};
  static const u32 irq[1] = {0x1F000000u};
  dma_enable(6);
  dma_start(6, &s_ot[3], 4, 0x11000002u);
  insert(&s_ot[3], &s_packets[0], texpage, 2);
  insert(&s_ot[2], &s_packets[8], area, 3);
  insert(&s_ot[1], &s_packets[16], irq, 1);

  MMIO32(GP1) = 0x02000000u; /* acknowledge a GPU interrupt */
  irq_ack(IRQ_GPU | IRQ_DMA);
  MMIO32(DMA_DICR) = 0x00840000u; /* channel 2 and master enable */
  dma_enable(2);
  dma_start(2, &s_ot[3], 0, 0x01000401u);
  check_true("list_done", dma_wait(2));
  check_eq("list_madr_end_marker", MMIO32(DMA_MADR(2)), 0x00FFFFFFu);
  check_eq("list_dicr_flag", MMIO32(DMA_DICR), 0x84840000u);
  check_eq("list_dma_irq", irq_pending(IRQ_DMA), IRQ_DMA);
  check_eq("list_gpu_irq", irq_pending(IRQ_GPU), IRQ_GPU);
  /* E1h: texture page x 5, y 0, 15-bit, dither; E6h: set and check mask. */
  check_eq("list_gpustat_texpage", MMIO32(GPUSTAT) & 0x7FFu, 0x205u);
  check_eq("list_gpustat_mask", (MMIO32(GPUSTAT) >> 11) & 3u, 3u);
  check_eq("list_draw_area_top_left", gpu_info(3), 8u << 10 | 16u);
  check_eq("list_draw_area_bottom_right", gpu_info(4), 200u << 10 | 300u);
  check_eq("list_draw_offset", gpu_info(5), 0x7FFu << 11 | 5u);
  MMIO32(GP1) = 0x02000000u;
  MMIO32(DMA_DICR) = 0x04000000u; /* acknowledge flag 26, interrupts off */
  irq_ack(IRQ_GPU | IRQ_DMA);
}

/* VRAM words (two pixels each) of a w x h rectangle read back by a block
   transfer towards RAM. */
static void read_vram(u32 x, u32 y, u32 w, u32 h, volatile u32 *out) {
  MMIO32(GP1) = 0x04000003u; /* DMA direction: VRAM to CPU */
  MMIO32(GP0) = 0xC0000000u;
  MMIO32(GP0) = y << 16 | x;
  MMIO32(GP0) = h << 16 | w;
  dma_start(2, out, 1u << 16 | (w * h / 2), 0x01000200u);
  dma_wait(2);
  MMIO32(GP1) = 0x04000000u;
}

/* A fill (red, 16 x 2 at 32,16) and a flat rectangle (green, 5 x 3 at
   200,40) sent through the table land in VRAM as 15-bit pixels; the
   environment packet also turns the mask bit setting of the first list off. */
static void drawn_into_vram(void) {
  static const u32 env[4] = {0xE3000000u, 0xE4000000u | 511u << 10 | 1023u, 0xE5000000u, 0xE6000000u};
  static const u32 fill[3] = {0x020000FFu, 16u << 16 | 32u, 2u << 16 | 16u};
  static const u32 rect[3] = {0x6000FF00u, 40u << 16 | 200u, 3u << 16 | 5u};
  dma_start(6, &s_ot[3], 4, 0x11000002u);
  insert(&s_ot[3], &s_packets[0], env, 4);
  insert(&s_ot[2], &s_packets[8], fill, 3);
  insert(&s_ot[1], &s_packets[16], rect, 3);
  MMIO32(GP1) = 0x04000002u; /* DMA direction: CPU to GP0 */
  dma_start(2, &s_ot[3], 0, 0x01000401u);
  check_true("draw_list_done", dma_wait(2));
  read_vram(32, 16, 16, 3, s_loop);
  u32 red = 0, below = 0;
  for (int i = 0; i < 16; i++) red += s_loop[i] == 0x001F001Fu;
  for (int i = 16; i < 24; i++) below += s_loop[i] == 0;
  check_eq("draw_fill_pixels", red, 16);
  check_eq("draw_fill_height", below, 8);
  read_vram(200, 42, 6, 2, s_loop);
  check_eq("draw_rect_pixels", s_loop[0], 0x03E003E0u);
  check_eq("draw_rect_right_edge", s_loop[2], 0x000003E0u);
  check_eq("draw_rect_height", s_loop[3], 0);
}

/* Two empty nodes pointing at each other: after 0x40000 headers the walk
   stops, with MADR at the node it did not read (the first, as the count is even). */
static void endless_list(void) {
  s_loop[0] = ram24(&s_loop[4]);
  s_loop[4] = ram24(&s_loop[0]);
  dma_start(2, &s_loop[0], 0, 0x01000401u);
  check_true("loop_list_ends", dma_wait(2));
  check_eq("loop_list_madr", MMIO32(DMA_MADR(2)), ram24(&s_loop[0]));
}

/* A next pointer above 2 MiB without bit 23 folds into RAM; one with bit 23
   ends the list there, MADR holding it and DICR the bus-error bit 15 (which
   forces bit 31). */
static void pointers_beyond_ram(void) {
  MMIO32(DMA_DICR) = 0;
  s_loop[0] = 0x600000u | ram24(&s_loop[8]);
  s_loop[8] = 0x800000u | ram24(&s_loop[12]);
  s_loop[12] = 0x00FFFFFFu;
  dma_start(2, &s_loop[0], 0, 0x01000401u);
  check_true("wrapped_list_ends", dma_wait(2));
  check_eq("wrapped_list_madr", MMIO32(DMA_MADR(2)), 0x800000u | ram24(&s_loop[12]));
  check_eq("wrapped_list_bus_error", MMIO32(DMA_DICR), 0x80008000u);
  MMIO32(DMA_DICR) = 0;
}

int main(void) {
  const u32 mask = irq_quiet();
  ordering_table();
  drawn_into_vram();
  endless_list();
  pointers_beyond_ram();
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = mask;
  return test_failures();
}
