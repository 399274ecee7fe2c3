/* The opening movie: MOVIE.BIN from the disc, each frame decoded by the
   MDEC (run-length data in by DMA channel 0, 15-bit macroblocks out by DMA
   channel 1) and uploaded to VRAM as 16-pixel-wide columns, the macroblocks
   of a column being stored one under the other. Its sound, MOVIE.XA (XA
   audio on file 1, channel 0), streams from the disc while the frames play
   and stops with the last one. */
#include "demo.h"

#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u
#define DMA0_MADR 0x1F801080u
#define DMA0_BCR 0x1F801084u
#define DMA0_CHCR 0x1F801088u
#define DMA1_MADR 0x1F801090u
#define DMA1_BCR 0x1F801094u
#define DMA1_CHCR 0x1F801098u
#define DMA_DPCR 0x1F8010F0u
#define MOVIE_X 128
#define MOVIE_Y 96
#define MOVIE_MAX_BYTES 65536u
#define MOVIE_MAX_BLOCKS 60u /* macroblocks of the largest frame */
#define VBLANKS_PER_FRAME 3
#define SOUND_FILE 1
#define SOUND_CHANNEL 0

/* The standard IDCT table, rows = frequency. */
static const u16 k_scale[64] = {
    0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82,
    0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707, 0xB8E3, 0x9592, 0x8275,
    0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641,
    0x6A6D, 0xE707, 0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592,
    0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D, 0x5A82,
    0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3,
    0x30FB, 0x89BE, 0x7641, 0xCF04, 0xCF04, 0x7641, 0x89BE, 0x30FB,
    0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707,
};

static u32 s_file[MOVIE_MAX_BYTES / 4];
static u32 s_pixels[MOVIE_MAX_BLOCKS * 128];

static void mdec_wait_idle(void) {
  for (u32 i = 0; i < 4000000u && (MMIO32(MDEC_CTRL) & 0x20000000u); i++) {
  }
}

static void mdec_tables(const u8 *quant) {
  MMIO32(MDEC_CTRL) = 0x80000000u; /* reset */
  MMIO32(MDEC_CTRL) = 0x60000000u; /* DMA in and out requests on */
  MMIO32(MDEC_DATA) = 0x40000001u; /* luma and chroma tables */
  for (int i = 0; i < 32; i++)
    MMIO32(MDEC_DATA) = (u32)quant[4 * i] | (u32)quant[4 * i + 1] << 8 | (u32)quant[4 * i + 2] << 16 |
                        (u32)quant[4 * i + 3] << 24;
  mdec_wait_idle();
  MMIO32(MDEC_DATA) = 0x60000000u;
  for (int i = 0; i < 32; i++) MMIO32(MDEC_DATA) = (u32)k_scale[2 * i] | (u32)k_scale[2 * i + 1] << 16;
  mdec_wait_idle();
}

static void decode(const u32 *rl, u32 words, u32 blocks) {
  MMIO32(DMA_DPCR) |= 0x00000088u; /* channels 0 and 1 */
  MMIO32(MDEC_DATA) = 0x38000000u | words; /* decode to 15-bit unsigned */
  MMIO32(DMA1_MADR) = (u32)s_pixels;
  MMIO32(DMA1_BCR) = (blocks * 128 / 32) << 16 | 32;
  MMIO32(DMA1_CHCR) = 0x01000200u;
  MMIO32(DMA0_MADR) = (u32)rl;
  MMIO32(DMA0_BCR) = (words / 32) << 16 | 32;
  MMIO32(DMA0_CHCR) = 0x01000201u;
  for (u32 i = 0; i < 8000000u && (MMIO32(DMA1_CHCR) & 0x01000000u); i++) {
  }
}

int movie_play(void) {
  const int size = load_file("cdrom:\\MOVIE.BIN;1", s_file, sizeof s_file);
  const u8 *bytes = (const u8 *)s_file;
  if (size < 140 || bytes[0] != 'M' || bytes[1] != 'D' || bytes[2] != 'M' || bytes[3] != 'V') return -1;
  const u32 frames = (u32)bytes[4] | (u32)bytes[5] << 8, width = (u32)bytes[6] | (u32)bytes[7] << 8,
            height = (u32)bytes[8] | (u32)bytes[9] << 8;
  const u32 blocks = (width / 16) * (height / 16);
  if (!blocks || width % 16 || height % 16 || blocks > MOVIE_MAX_BLOCKS) return -1;
  mdec_tables(bytes + 12);
  u32 at = 140 / 4;
  gpu_begin_frame(0, 0, 0);
  gpu_end_frame();
  gpu_begin_frame(0, 0, 0);
  gpu_end_frame();
  gpu_sync();
  DirEntry sound;
  const int streaming = bios_firstfile("cdrom:\\MOVIE.XA;1", &sound) != 0 &&
                        cd_xa_play((u32)sound.head, SOUND_FILE, SOUND_CHANNEL);
  tty_puts(streaming ? "demo: movie sound streaming\n" : "demo: no movie sound\n");
  u32 shown = 0;
  for (; shown < frames; shown++) {
    if ((at + 1) * 4 > (u32)size) break;
    const u32 words = s_file[at];
    if (words % 32 || (at + 1 + words) * 4 > (u32)size) break;
    decode(&s_file[at + 1], words, blocks);
    at += 1 + words;
    const u32 y = (u32)gpu_draw_buffer() * SCREEN_H + MOVIE_Y;
    for (u32 col = 0; col < width / 16; col++)
      gpu_upload(MOVIE_X + 16 * col, y, 16, height, &s_pixels[col * (height / 16) * 128]);
    if (shown == 0) {
      tty_puts("demo: movie frame 0 pixel ");
      tty_hex(gpu_read_pixel(MOVIE_X + 5, y + 5));
      bios_putchar('\n');
    }
    gpu_show(gpu_draw_buffer());
    for (int v = 0; v < VBLANKS_PER_FRAME; v++) gpu_wait_vblank();
  }
  if (streaming) cd_stop_audio();
  return (int)shown;
}
