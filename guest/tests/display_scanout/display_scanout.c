/* Display scan-out in both colour depths, for the headless runner's picture
   and digest checks. The program fills all of VRAM, shows four colour bars
   in 15-bit mode, fills all of sound RAM by DMA, then after 120 of its own
   VBlanks shows a 24-bit picture uploaded from the CPU. Every frame it also
   redraws the same 64 rectangles off screen, so the final VRAM does not
   depend on how many frames ran. It never ends: the runner stops it.
   Expected pictures and digests: make_refs.py beside this file. */
#include "psx.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define GPUSTAT_CMD_READY (1u << 26)
#define DPCR 0x1F8010F0u
#define SPU_XFER_ADDR 0x1F801DA6u
#define SPU_CNT 0x1F801DAAu
#define SPU_XFER_CTRL 0x1F801DACu
#define SPU_WORDS (512u * 1024u / 4u)
#define SPU_SOURCE ((volatile u32 *)0x80100000u)

static void gp0(u32 w) {
  while (!(MMIO32(GP1) & GPUSTAT_CMD_READY)) {
  }
  MMIO32(GP0) = w;
}
static void gp1(u32 w) { MMIO32(GP1) = w; }

/* GP0(02h): x and width in 16-pixel steps, ignores the drawing area. */
static void fill(u32 bgr, u32 x, u32 y, u32 w, u32 h) {
  gp0(0x02000000u | bgr);
  gp0(y << 16 | x);
  gp0(h << 16 | w);
}

/* GP0(60h): a flat, opaque rectangle of any size. */
static void rect(u32 bgr, u32 x, u32 y, u32 w, u32 h) {
  gp0(0x60000000u | bgr);
  gp0(y << 16 | x);
  gp0(h << 16 | w);
}

/* VBlanks counted by the kernel's VBlank event; the program waits on the
   count in RAM, as games wait for VSync. */
static volatile u32 s_vblanks;
static void on_vblank(void) { s_vblanks++; }

static void wait_vblank(void) {
  const u32 before = s_vblanks;
  while (s_vblanks == before) {
  }
}

/* Off screen at (512,0): black, then 64 rectangles of 48 x 24 pixels in
   eight rows of eight, 64 x 32 apart; rectangle i has colour (4i, 255 - 4i, 2i). */
static void redraw_offscreen(void) {
  fill(0, 512, 0, 512, 256);
  for (u32 i = 0; i < 64; i++) {
    const u32 r = 4 * i, g = 255 - 4 * i, b = 2 * i;
    rect(b << 16 | g << 8 | r, 512 + (i % 8) * 64, (i / 8) * 32, 48, 24);
  }
}

/* Sound RAM from a word pattern, by DMA channel 4 in blocks of 16 words. */
static void fill_sound_ram(void) {
  for (u32 i = 0; i < SPU_WORDS; i++) SPU_SOURCE[i] = i * 0x9E3779B1u;
  MMIO32(DPCR) |= 1u << (4 * 4 + 3);
  MMIO16(SPU_XFER_CTRL) = 0x0004;
  MMIO16(SPU_CNT) = 0xC020; /* on, unmuted, DMA write */
  MMIO16(SPU_XFER_ADDR) = 0;
  MMIO32(0x1F8010C0u) = (u32)SPU_SOURCE & 0xFFFFFFu;
  MMIO32(0x1F8010C4u) = (SPU_WORDS / 16u) << 16 | 16u;
  MMIO32(0x1F8010C8u) = 0x01000201u;
  while (MMIO32(0x1F8010C8u) & 0x01000000u) {
  }
  MMIO16(SPU_CNT) = 0xC000;
}

/* 24-bit picture at (0,256), 320 x 240: pixel (x, y) = (x, y, x + y) mod 256,
   bytes R, G, B in that order, packed two bytes a halfword. */
static void upload_picture24(void) {
  gp0(0xA0000000u);
  gp0(256u << 16 | 0u);
  gp0(240u << 16 | 480u);
  for (u32 y = 0; y < 240; y++) {
    u32 word = 0, n = 0;
    for (u32 k = 0; k < 960; k++) {
      const u32 x = k / 3, c = k % 3;
      const u32 v = (c == 0 ? x : c == 1 ? y : x + y) & 0xFFu;
      word |= v << (8 * n);
      if (++n == 4) {
        MMIO32(GP0) = word;
        word = 0;
        n = 0;
      }
    }
  }
}

int main(void) {
  bios_enter_critical_section();
  bios_enable_event(bios_open_event(0xF2000003u, 0x0002u, 0x1000u, on_vblank));
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = 1u; /* VBlank only */
  bios_exit_critical_section();
  gp1(0x00000000u);                     /* reset */
  gp0(0xE1000400u);                     /* drawing to the displayed area allowed */
  gp0(0xE3000000u);                     /* drawing area (0,0)-(1023,511) */
  gp0(0xE4000000u | 511u << 10 | 1023u);
  gp0(0xE5000000u);                     /* no offset */
  gp0(0xE6000000u);                     /* no mask bit */
  for (u32 y = 0; y < 512; y += 256)
    for (u32 x = 0; x < 1024; x += 512) fill(0, x, y, 512, 256);
  fill(0x0000FFu, 0, 0, 80, 240);   /* red */
  fill(0x00FF00u, 80, 0, 80, 240);  /* green */
  fill(0xFF0000u, 160, 0, 80, 240); /* blue */
  fill(0xFFFFFFu, 240, 0, 80, 240); /* white */
  redraw_offscreen();
  gp1(0x05000000u);                        /* display start (0,0) */
  gp1(0x06000000u | 0xC60u << 12 | 0x260u); /* 320 pixels */
  gp1(0x07000000u | 0x100u << 10 | 0x010u); /* 240 lines */
  gp1(0x08000001u);                        /* 320 x 240, NTSC, 15-bit */
  gp1(0x03000000u);                        /* display on */
  check_true("bars_shown", 1);
  fill_sound_ram();
  check_true("sound_ram_filled", 1);
  for (u32 frame = 1;; frame++) {
    wait_vblank();
    redraw_offscreen();
    if (frame == 120) {
      upload_picture24();
      gp1(0x05000000u | 256u << 10);  /* display start (0,256) */
      gp1(0x08000011u);               /* 24-bit */
      check_true("picture24_shown", 1);
    }
  }
}
