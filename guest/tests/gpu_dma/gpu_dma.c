/* Drawing through DMA channel 2: a linked list of GP0 packets, a block-mode
   CPU-to-VRAM upload and a block-mode VRAM-to-RAM read. Expected pixels are
   worked out by hand from the console's GPU and DMA documentation. */
#include "psx.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define D2_MADR 0x1F8010A0u
#define D2_BCR 0x1F8010A4u
#define D2_CHCR 0x1F8010A8u
#define DPCR 0x1F8010F0u

static u32 xy(int x, int y) { return (u32)(x & 0x7FF) | (u32)(y & 0x7FF) << 16; }

static int dma_wait(void) {
  for (u32 n = 0; n < 1000000u; n++)
    if (!(MMIO32(D2_CHCR) & 0x01000000u)) return 1;
  return 0;
}

/* Packets: node header (word count << 24 | next), then the words. */
static u32 s_list[32];
static u32 s_pixels[4];
static u32 s_read[8];

int main(void) {
  MMIO32(DPCR) |= 0x800u; /* channel 2 on */
  MMIO32(GP1) = 0x00000000u;
  MMIO32(GP1) = 0x04000002u; /* DMA direction CPU to GP0 */

  /* Node 0: draw area and offset (3 words); node 1: empty; node 2: a black
     fill of 16 x 4 at (32, 300) and a red triangle (0,0),(4,0),(0,4) drawn at
     offset (32, 300). */
  u32 *n0 = &s_list[0], *n1 = &s_list[4], *n2 = &s_list[5];
  const u32 a1 = (u32)n1 & 0xFFFFFFu, a2 = (u32)n2 & 0xFFFFFFu;
  n0[0] = 3u << 24 | a1;
  n0[1] = 0xE3000000u;
  n0[2] = 0xE4000000u | 1023u | 511u << 10;
  n0[3] = 0xE5000000u | 32u | 300u << 11;
  n1[0] = 0u << 24 | a2;
  n2[0] = 7u << 24 | 0xFFFFFFu;
  n2[1] = 0x02000000u; /* black fill of the read-back area */
  n2[2] = xy(32, 300);
  n2[3] = 16u | 4u << 16;
  n2[4] = 0x200000F8u;
  n2[5] = xy(0, 0);
  n2[6] = xy(4, 0);
  n2[7] = xy(0, 4);
  MMIO32(D2_MADR) = (u32)n0 & 0xFFFFFFu;
  MMIO32(D2_BCR) = 0;
  MMIO32(D2_CHCR) = 0x01000401u;
  check_true("linked_list_done", dma_wait());

  /* Block upload of a 4 x 2 rectangle at (40, 300): one block of 4 words. */
  s_pixels[0] = 0x22221111u;
  s_pixels[1] = 0x44443333u;
  s_pixels[2] = 0x66665555u;
  s_pixels[3] = 0x88887777u;
  MMIO32(GP0) = 0xA0000000u;
  MMIO32(GP0) = xy(40, 300);
  MMIO32(GP0) = 4u | 2u << 16;
  MMIO32(D2_MADR) = (u32)s_pixels & 0xFFFFFFu;
  MMIO32(D2_BCR) = 4u | 1u << 16;
  MMIO32(D2_CHCR) = 0x01000201u;
  check_true("upload_done", dma_wait());

  /* Read row 300 from x 32, 16 pixels, as 8 words through DMA. */
  MMIO32(GP1) = 0x04000003u;
  MMIO32(GP0) = 0xC0000000u;
  MMIO32(GP0) = xy(32, 300);
  MMIO32(GP0) = 16u | 1u << 16;
  MMIO32(D2_MADR) = (u32)s_read & 0xFFFFFFu;
  MMIO32(D2_BCR) = 8u | 1u << 16;
  MMIO32(D2_CHCR) = 0x01000200u;
  check_true("download_done", dma_wait());
  check_eq("row0_triangle_pixels_0_1", s_read[0], 0x001F001Fu);
  check_eq("row0_triangle_pixels_2_3", s_read[1], 0x001F001Fu);
  check_eq("row0_right_edge_excluded", s_read[2], 0u);
  check_eq("upload_first_pixels", s_read[4], 0x22221111u);
  check_eq("upload_row_end", s_read[5], 0x44443333u);
  check_eq("read_past_upload", s_read[6], 0u);
  return test_failures();
}
