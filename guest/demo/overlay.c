/* The demo's code overlay (OVERLAY.EXE on the disc): CRC-32 (reflected,
   polynomial EDB88320h) of count bytes that the game hands out one at a
   time through byte_at, so the overlay calls back into the game's code. */
typedef unsigned int u32;

#define OVERLAY_ENTRY __attribute__((section(".text.start"), used))

static __attribute__((noinline)) u32 crc_byte(u32 crc, u32 byte) {
  crc ^= byte & 0xFFu;
  for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  return crc;
}

OVERLAY_ENTRY u32 overlay_crc32(u32 (*byte_at)(u32 index), u32 count) {
  u32 crc = 0xFFFFFFFFu;
  for (u32 i = 0; i < count; i++) crc = crc_byte(crc, byte_at(i));
  return ~crc;
}
