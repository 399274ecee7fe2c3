/* Sound: the effect (ADPCM blocks in EFFECT.VAG on the disc) moved into
   sound RAM by DMA channel 4 and played on voice 0; CD audio mixed in
   through the SPU's CD input at full volume. */
#include "demo.h"

#define SPU_VOICE0 0x1F801C00u
#define SPU_MAIN_L 0x1F801D80u
#define SPU_MAIN_R 0x1F801D82u
#define SPU_KON 0x1F801D88u
#define SPU_ENDX 0x1F801D9Cu
#define SPU_XFER_ADDR 0x1F801DA6u
#define SPU_CNT 0x1F801DAAu
#define SPU_XFER_CTRL 0x1F801DACu
#define SPU_STAT 0x1F801DAEu
#define SPU_CD_L 0x1F801DB0u
#define SPU_CD_R 0x1F801DB2u
#define DMA4_MADR 0x1F8010C0u
#define DMA4_BCR 0x1F8010C4u
#define DMA4_CHCR 0x1F8010C8u
#define DMA_DPCR 0x1F8010F0u
#define EFFECT_ADDR 0x1000u
#define EFFECT_MAX 16384u
#define SPU_ON 0xC001u /* enabled, unmuted, CD audio in */

static u32 s_effect[EFFECT_MAX / 4];

static void spucnt(u16 value) {
  MMIO16(SPU_CNT) = value;
  for (u32 i = 0; i < 100000 && (MMIO16(SPU_STAT) & 0x3Fu) != (value & 0x3Fu); ++i) {
  }
}

void sound_init(void) {
  spucnt(SPU_ON);
  MMIO16(SPU_MAIN_L) = 0x3FFF;
  MMIO16(SPU_MAIN_R) = 0x3FFF;
  MMIO16(SPU_CD_L) = 0x7FFF;
  MMIO16(SPU_CD_R) = 0x7FFF;
}

int sound_load_effect(void) {
  const int size = load_file("cdrom:\\EFFECT.VAG;1", s_effect, sizeof s_effect);
  if (size < 32 || size % 16) return -1;
  const u32 words = ((u32)size + 63) / 64 * 16; /* whole 16-word blocks */
  MMIO16(SPU_XFER_CTRL) = 0x0004;
  MMIO16(SPU_XFER_ADDR) = EFFECT_ADDR / 8;
  spucnt(SPU_ON | 0x20); /* DMA write */
  MMIO32(DMA_DPCR) |= 0x00080000u;
  MMIO32(DMA4_MADR) = (u32)s_effect;
  MMIO32(DMA4_BCR) = (words / 16) << 16 | 16;
  MMIO32(DMA4_CHCR) = 0x01000201u;
  for (u32 i = 0; i < 10000000u && (MMIO32(DMA4_CHCR) & 0x01000000u); ++i) {
  }
  spucnt(SPU_ON);
  return size / 16;
}

void sound_play_effect(void) {
  MMIO16(SPU_VOICE0 + 0x0) = 0x3FFF;
  MMIO16(SPU_VOICE0 + 0x2) = 0x3FFF;
  MMIO16(SPU_VOICE0 + 0x4) = 0x1000; /* 44.1 kHz */
  MMIO16(SPU_VOICE0 + 0x6) = EFFECT_ADDR / 8;
  MMIO16(SPU_VOICE0 + 0x8) = 0x00FF;
  MMIO16(SPU_VOICE0 + 0xA) = 0x1FC0;
  MMIO16(SPU_KON) = 1;
}

int sound_effect_ended(void) { return MMIO16(SPU_ENDX) & 1; }
