/* Display and drawing: two 320x240 buffers in VRAM (rows 0 and 240), an
   ordering table cleared by DMA channel 6 and sent by DMA channel 2 as a
   linked list, and the vblank counted by a kernel event. */
#include "demo.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define GPUREAD 0x1F801810u
#define GPUSTAT 0x1F801814u
#define DMA2_MADR 0x1F8010A0u
#define DMA2_BCR 0x1F8010A4u
#define DMA2_CHCR 0x1F8010A8u
#define DMA6_MADR 0x1F8010E0u
#define DMA6_BCR 0x1F8010E4u
#define DMA6_CHCR 0x1F8010E8u
#define DMA_DPCR 0x1F8010F0u
#define POLLS 4000000u

static u32 s_ot[OT_LEN];
static u32 s_packets[6144];
static u32 s_used;
static int s_draw;
volatile u32 g_vblanks; /* vblanks so far (vsync.S reads it) */

static void on_vblank(void) { g_vblanks++; }

static void wait_bits(u32 addr, u32 mask, u32 want) {
  for (u32 i = 0; i < POLLS && (MMIO32(addr) & mask) != want; i++) {
  }
}

void gpu_sync(void) {
  wait_bits(DMA2_CHCR, 0x01000000u, 0);
  wait_bits(GPUSTAT, 0x04000000u, 0x04000000u); /* ready for a command */
}

void gpu_setup(void) {
  MMIO32(GP1) = 0x00000000u; /* reset */
  MMIO32(GP1) = 0x06C60260u; /* horizontal display range */
  MMIO32(GP1) = 0x07040010u; /* vertical: lines 16-255 */
  MMIO32(GP1) = 0x08000001u; /* 320x240, NTSC, 15-bit */
  MMIO32(GP1) = 0x04000002u; /* DMA: CPU to GP0 */
  MMIO32(DMA_DPCR) |= 0x08000800u; /* channels 2 and 6 */
  gpu_show(1);
  MMIO32(GP1) = 0x03000000u; /* display on */
  bios_enter_critical_section();
  const u32 ev = bios_open_event(0xF2000003u, 0x0002u, 0x1000u, on_vblank);
  bios_enable_event(ev);
  MMIO32(I_STAT) = ~1u;
  MMIO32(I_MASK) |= 1u;
  bios_exit_critical_section();
}

void gpu_wait_vblank(void) {
  const u32 seen = g_vblanks;
  for (u32 i = 0; i < 20000000u && g_vblanks == seen; i++) {
  }
}

void gpu_show(int buffer) { MMIO32(GP1) = 0x05000000u | (u32)(buffer * SCREEN_H) << 10; }

int gpu_draw_buffer(void) { return s_draw; }

u32 *gpu_alloc(u32 words, u32 z) {
  if (z >= OT_LEN) z = OT_LEN - 1;
  if (s_used + words + 1 > sizeof s_packets / 4) return 0;
  u32 *p = &s_packets[s_used];
  s_used += words + 1;
  p[0] = words << 24 | (s_ot[z] & 0x00FFFFFFu);
  s_ot[z] = (u32)p & 0x00FFFFFFu;
  return p + 1;
}

void gpu_link(u32 *node, u32 z) {
  if (z >= OT_LEN) z = OT_LEN - 1;
  node[0] = (node[0] & 0xFF000000u) | (s_ot[z] & 0x00FFFFFFu);
  s_ot[z] = (u32)node & 0x00FFFFFFu;
}

void gpu_begin_frame(u32 r, u32 g, u32 b) {
  gpu_sync();
  s_used = 0;
  MMIO32(DMA6_MADR) = (u32)&s_ot[OT_LEN - 1];
  MMIO32(DMA6_BCR) = OT_LEN;
  MMIO32(DMA6_CHCR) = 0x11000002u;
  wait_bits(DMA6_CHCR, 0x01000000u, 0);
  /* Drawn first: the environment of this buffer and its clear. */
  const u32 y = (u32)s_draw * SCREEN_H;
  u32 *p = gpu_alloc(7, OT_LEN - 1);
  p[0] = 0xE1000400u; /* drawing to the displayed area allowed */
  p[1] = 0xE3000000u | y << 10;
  p[2] = 0xE4000000u | (y + SCREEN_H - 1) << 10 | (SCREEN_W - 1);
  p[3] = 0xE5000000u | y << 11;
  p[4] = 0x02000000u | b << 16 | g << 8 | r;
  p[5] = y << 16;
  p[6] = (u32)SCREEN_H << 16 | SCREEN_W;
}

void gpu_end_frame(void) {
  MMIO32(DMA2_MADR) = (u32)&s_ot[OT_LEN - 1];
  MMIO32(DMA2_BCR) = 0;
  MMIO32(DMA2_CHCR) = 0x01000401u;
  gpu_sync();
  gpu_show(s_draw);
  s_draw ^= 1;
}

void gpu_upload(u32 x, u32 y, u32 w, u32 h, const u32 *pixels) {
  gpu_sync();
  MMIO32(GP0) = 0xA0000000u;
  MMIO32(GP0) = y << 16 | x;
  MMIO32(GP0) = h << 16 | w;
  for (u32 i = 0; i < (w * h + 1) / 2; i++) MMIO32(GP0) = pixels[i];
}

u16 gpu_read_pixel(u32 x, u32 y) {
  gpu_sync();
  MMIO32(GP0) = 0xC0000000u;
  MMIO32(GP0) = y << 16 | x;
  MMIO32(GP0) = 1u << 16 | 1u;
  wait_bits(GPUSTAT, 0x08000000u, 0x08000000u); /* VRAM data ready */
  return (u16)MMIO32(GPUREAD);
}
