/* Uploads ADPCM blocks to sound RAM through the transfer port, keys two voices
   on and checks ENDX, the envelope levels and the capture buffers read back
   with DMA channel 4.

   Voice 0 plays a block with no flags, then one with loop end only: it sets
   its ENDX bit and is silenced (release at level 0) at the next fetch.
   Voice 1 loops a block of constant samples (nibble 1, shift 0: 4096) at pitch
   0x1000. Interpolating four equal samples gives 4096 x 32640 >> 15 = 4080
   (the Gaussian weights of phase 0 add up to 32640). Its envelope attacks at
   rate 0 to 0x7FFF, decays at rate 0x3C by one step of -8 to 0x7FF7, which is
   below the sustain level of 0x8000, and holds there (sustain rate 0x7F).
   Its capture buffer (0x800-0xBFF) then holds 4080 x 0x7FF7 >> 15 = 4078 in
   every sample, and voice 3 (0xC00), never keyed on, captures 0. */
#include "psx.h"

#define SPU_VOICE(v, off) (0x1F801C00u + 16u * (v) + (off))
#define SPU_MAIN_L 0x1F801D80u
#define SPU_MAIN_R 0x1F801D82u
#define SPU_KON_LO 0x1F801D88u
#define SPU_ENDX_LO 0x1F801D9Cu
#define SPU_XFER_ADDR 0x1F801DA6u
#define SPU_XFER_FIFO 0x1F801DA8u
#define SPU_CNT 0x1F801DAAu
#define SPU_XFER_CTRL 0x1F801DACu
#define SPU_STAT 0x1F801DAEu
#define SPU_DELAY 0x1F801014u
#define DMA4_MADR 0x1F8010C0u
#define DMA4_BCR 0x1F8010C4u
#define DMA4_CHCR 0x1F8010C8u
#define DMA_DPCR 0x1F8010F0u

/* Four blocks at 0x1000: the looping constant block, the two blocks of the
   one-shot, and a silent looping block the one-shot's repeat address names. */
static const u8 s_blocks[64] = {
    0x00, 0x07, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
    0x00, 0x00, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,
    0x00, 0x01, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,
    0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

static u32 s_capture[512]; /* 0x800-0xFFF: voice 1 then voice 3 */

static void spucnt(u16 value) {
  MMIO16(SPU_CNT) = value;
  for (u32 i = 0; i < 100000 && (MMIO16(SPU_STAT) & 0x3Fu) != (value & 0x3Fu); ++i) {
  }
}

static void upload(u32 address, const u8 *data, u32 length) {
  spucnt(0x8000);
  MMIO16(SPU_XFER_CTRL) = 0x0004;
  MMIO16(SPU_XFER_ADDR) = (u16)(address / 8);
  for (u32 i = 0; i < length; i += 2) {
    MMIO16(SPU_XFER_FIFO) = (u16)(data[i] | data[i + 1] << 8);
    if ((i / 2) % 32 == 31) { /* FIFO full: let it drain */
      spucnt(0x8000 | 0x10);
      while (MMIO16(SPU_STAT) & 0x400u) {
      }
      spucnt(0x8000);
    }
  }
  spucnt(0x8000 | 0x10);
  while (MMIO16(SPU_STAT) & 0x400u) {
  }
  spucnt(0x8000);
}

static void voice(u32 v, u32 start, u16 repeat) {
  MMIO16(SPU_VOICE(v, 0x0)) = 0x3FFF;
  MMIO16(SPU_VOICE(v, 0x2)) = 0x3FFF;
  MMIO16(SPU_VOICE(v, 0x4)) = 0x1000;
  MMIO16(SPU_VOICE(v, 0x6)) = (u16)(start / 8);
  MMIO16(SPU_VOICE(v, 0x8)) = 0x00FF;
  MMIO16(SPU_VOICE(v, 0xA)) = 0x1FC0;
  MMIO16(SPU_VOICE(v, 0xE)) = repeat;
}

/* Waits for `n` changes of SPUSTAT bit 11 (one per 256 frames of audio). */
static int wait_capture_halves(int n) {
  u16 last = MMIO16(SPU_STAT) & 0x800u;
  for (u32 spins = 0; spins < 50000000u; ++spins) {
    const u16 now = MMIO16(SPU_STAT) & 0x800u;
    if (now != last) {
      last = now;
      if (--n == 0) return 1;
    }
  }
  return 0;
}

static void read_capture(void) {
  spucnt(0x8000);
  MMIO16(SPU_XFER_CTRL) = 0x0004;
  MMIO16(SPU_XFER_ADDR) = 0x800 / 8;
  spucnt(0x8000 | 0x30);
  MMIO32(SPU_DELAY) = 0x220931E1u;
  MMIO32(DMA_DPCR) |= 0x00080000u;
  MMIO32(DMA4_MADR) = (u32)s_capture;
  MMIO32(DMA4_BCR) = (32u << 16) | 16u; /* 32 blocks of 16 words */
  MMIO32(DMA4_CHCR) = 0x01000200u;
  for (u32 i = 0; i < 10000000u && (MMIO32(DMA4_CHCR) & 0x01000000u); ++i) {
  }
  spucnt(0x8000);
}

int main(void) {
  spucnt(0);
  MMIO16(SPU_MAIN_L) = 0x3FFF;
  MMIO16(SPU_MAIN_R) = 0x3FFF;
  upload(0x1000, s_blocks, sizeof s_blocks);
  voice(0, 0x1010, 0x1030 / 8);
  voice(1, 0x1000, 0x1000 / 8);
  MMIO16(SPU_KON_LO) = 0x0003;

  check_true("spu_audio_advances", wait_capture_halves(4));
  check_eq("spu_endx", MMIO16(SPU_ENDX_LO) & 0x3u, 0x3u);
  check_eq("spu_voice0_silenced", MMIO16(SPU_VOICE(0, 0xC)), 0);
  check_eq("spu_voice1_level", MMIO16(SPU_VOICE(1, 0xC)), 0x7FF7);

  read_capture();
  u32 voice1_ok = 0, voice3_zero = 0;
  for (int i = 0; i < 256; ++i) {
    voice1_ok += s_capture[i] == (4078u | 4078u << 16);
    voice3_zero += s_capture[256 + i] == 0;
  }
  check_eq("spu_capture_voice1", voice1_ok, 256);
  check_eq("spu_capture_voice3", voice3_zero, 256);
  return test_failures();
}
