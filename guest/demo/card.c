/* The save on the memory card in port 1: block 1, announced in directory
   frame 1 (in use, one block, "BASLUS-00743CINDER"), its title frame ("SC",
   one icon frame, the title in ASCII), the icon, then the save record in
   frame 4 of the block. Frames are written with 'W' and read back with 'R';
   each carries MSB ^ LSB ^ its 128 bytes as checksum. */
#include "demo.h"
#include "sio.h"

#define DIR_FRAME 1u
#define BLOCK_FRAME 64u
#define SAVE_FRAME (BLOCK_FRAME + 4u)

static u8 s_frame[128];

static int read_frame(u32 n, u8 *out) {
  int ok = 0;
  if (sio_begin(0x81)) {
    const u8 msb = (u8)(n >> 8), lsb = (u8)n;
    ok = sio_exchange(0x52, 0) >= 0 && sio_exchange(0, 0) == 0x5A && sio_exchange(0, 0) == 0x5D &&
         sio_exchange(msb, 0) >= 0 && sio_exchange(lsb, 0) >= 0 && sio_exchange(0, 0) == 0x5C &&
         sio_exchange(0, 0) == 0x5D && sio_exchange(0, 0) == msb && sio_exchange(0, 0) == lsb;
    u8 sum = msb ^ lsb;
    for (int i = 0; ok && i < 128; i++) {
      const int b = sio_exchange(0, 0);
      ok = b >= 0;
      out[i] = (u8)b;
      sum ^= (u8)b;
    }
    ok = ok && sio_exchange(0, 0) == sum && sio_exchange(0, 1) == 'G';
  }
  sio_end();
  return ok;
}

static int write_frame(u32 n, const u8 *data) {
  int ok = 0;
  if (sio_begin(0x81)) {
    const u8 msb = (u8)(n >> 8), lsb = (u8)n;
    ok = sio_exchange(0x57, 0) >= 0 && sio_exchange(0, 0) == 0x5A && sio_exchange(0, 0) == 0x5D &&
         sio_exchange(msb, 0) >= 0 && sio_exchange(lsb, 0) >= 0;
    u8 sum = msb ^ lsb;
    for (int i = 0; ok && i < 128; i++) {
      ok = sio_exchange(data[i], 0) >= 0;
      sum ^= data[i];
    }
    ok = ok && sio_exchange(sum, 0) >= 0 && sio_exchange(0, 0) == 0x5C && sio_exchange(0, 0) == 0x5D &&
         sio_exchange(0, 1) == 'G';
  }
  sio_end();
  return ok;
}

static void clear(void) {
  for (int i = 0; i < 128; i++) s_frame[i] = 0;
}

static void put_text(u32 at, const char *s) {
  while (*s) s_frame[at++] = (u8)*s++;
}

int card_present(void) { return read_frame(0, s_frame) && s_frame[0] == 'M' && s_frame[1] == 'C'; }

int card_load(Save *s) {
  if (!read_frame(DIR_FRAME, s_frame)) return -1;
  if (s_frame[0] != 0x51) return 0;
  if (!read_frame(SAVE_FRAME, s_frame)) return -1;
  u8 *d = (u8 *)s;
  for (u32 i = 0; i < sizeof *s; i++) d[i] = s_frame[i];
  return s->magic == SAVE_MAGIC;
}

int card_store(const Save *save) {
  /* Directory entry: in use, first and only block, 8 KiB, no next block. */
  clear();
  s_frame[0] = 0x51;
  s_frame[5] = 0x20;
  s_frame[8] = s_frame[9] = 0xFF;
  put_text(0x0A, "BASLUS-00743CINDER");
  u8 x = 0;
  for (int i = 0; i < 127; i++) x ^= s_frame[i];
  s_frame[127] = x;
  if (!write_frame(DIR_FRAME, s_frame)) return 0;
  /* Title frame: one icon frame, one block. */
  clear();
  put_text(0, "SC");
  s_frame[2] = 0x11;
  s_frame[3] = 1;
  put_text(4, "CINDER HOLLOW DEMO");
  s_frame[0x62] = 0xFF; /* palette entry 1: white */
  s_frame[0x63] = 0x7F;
  if (!write_frame(BLOCK_FRAME, s_frame)) return 0;
  /* Icon: an ember, a diamond of colour 1. */
  clear();
  for (int y = 4; y < 12; y++)
    for (int xx = 4; xx < 12; xx++)
      if ((y < 8 ? y - 4 : 11 - y) + 4 > (xx < 8 ? 7 - xx : xx - 8))
        s_frame[y * 8 + xx / 2] |= (u8)(1u << ((xx & 1) * 4));
  if (!write_frame(BLOCK_FRAME + 1, s_frame)) return 0;
  clear();
  const u8 *d = (const u8 *)save;
  for (u32 i = 0; i < sizeof *save; i++) s_frame[i] = d[i];
  if (!write_frame(SAVE_FRAME, s_frame)) return 0;
  static u8 back[128];
  if (!read_frame(SAVE_FRAME, back)) return 0;
  for (int i = 0; i < 128; i++)
    if (back[i] != s_frame[i]) return 0;
  return 1;
}
