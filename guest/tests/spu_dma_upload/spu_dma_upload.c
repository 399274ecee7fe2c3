/* ADPCM blocks reach sound RAM by DMA channel 4 in block mode with the SPU in
   DMA-write transfer mode, and come back unchanged by a DMA read; a voice
   keyed on at them plays to the end flag (ENDX). */
#include "psx.h"
#include "vblank.h"

#define SPU_VOICE0 0x1F801C00u /* volume L/R, pitch, start address (x8) */
#define SPU_KON_LO 0x1F801D88u
#define SPU_ENDX_LO 0x1F801D9Cu
#define SPU_XFER_ADDR 0x1F801DA6u
#define SPU_CNT 0x1F801DAAu
#define SPU_XFER_CTRL 0x1F801DACu
#define SPU_STAT 0x1F801DAEu
#define DMA4_MADR 0x1F8010C0u
#define DMA4_BCR 0x1F8010C4u
#define DMA4_CHCR 0x1F8010C8u
#define DPCR 0x1F8010F0u

#define WORDS 64 /* 256 bytes: 16 ADPCM frames */
#define SRAM_AT 0x1000u

static u32 s_out[WORDS], s_back[WORDS];

static void transfer_mode(u32 mode) {
  MMIO16(SPU_CNT) = (u16)((MMIO16(SPU_CNT) & ~0x30u) | (mode << 4));
  for (int i = 0; i < 10000 && (MMIO16(SPU_STAT) & 0x30u) != (mode << 4); i++) {
  }
}

static void dma4(u32 *buf, u32 chcr) {
  MMIO16(SPU_XFER_ADDR) = SRAM_AT / 8;
  MMIO32(DMA4_MADR) = (u32)buf;
  MMIO32(DMA4_BCR) = (4u << 16) | 16u; /* 4 blocks of 16 words */
  MMIO32(DMA4_CHCR) = chcr;
  for (int i = 0; i < 1000000 && (MMIO32(DMA4_CHCR) & 0x01000000u); i++) {
  }
}

int main(void) {
  /* Four 16-byte ADPCM frames per 64 bytes: header (shift/filter, flags) then
     14 bytes of nibbles; the last frame carries the end flag (bit 0). */
  u8 *b = (u8 *)s_out;
  for (u32 i = 0; i < sizeof s_out; i++) b[i] = (u8)(0x11u * (i & 15u) + (i >> 4));
  for (u32 f = 0; f < sizeof s_out; f += 16) {
    b[f] = 0x00;
    b[f + 1] = f + 16 == sizeof s_out ? 0x01 : 0x00;
  }
  MMIO16(SPU_CNT) = 0xC000; /* on, unmuted, transfers stopped */
  MMIO16(SPU_XFER_CTRL) = 0x0004; /* normal transfer type */
  MMIO32(DPCR) |= 0x000B0000u;    /* channel 4 on */
  transfer_mode(2);
  dma4(s_out, 0x01000201u);
  check_eq("upload_done", MMIO32(DMA4_CHCR) & 0x01000000u, 0u);
  transfer_mode(3);
  dma4(s_back, 0x01000200u);
  transfer_mode(0);
  u32 same = 0;
  for (int i = 0; i < WORDS; i++) same += s_back[i] == s_out[i];
  check_eq("read_back_equal", same, WORDS);
  check_true("upload_not_zero", s_back[1] != 0);

  MMIO16(SPU_VOICE0 + 0) = 0x3FFF;
  MMIO16(SPU_VOICE0 + 2) = 0x3FFF;
  MMIO16(SPU_VOICE0 + 4) = 0x1000; /* 44.1 kHz */
  MMIO16(SPU_VOICE0 + 6) = SRAM_AT / 8;
  MMIO16(SPU_VOICE0 + 8) = 0x00FF; /* ADSR: fast attack */
  MMIO16(SPU_VOICE0 + 10) = 0x0000;
  vblank_count_start();
  MMIO16(SPU_KON_LO) = 1;
  vblank_wait(3); /* 112 samples last 2.5 ms */
  check_eq("voice_reached_end", MMIO16(SPU_ENDX_LO) & 1u, 1u);
  return test_failures();
}
