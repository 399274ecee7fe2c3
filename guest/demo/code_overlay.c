/* The code overlay: OVERLAY.EXE read from the disc so that its text lands at
   its run address (the file's 2 KiB header just below it), then called. */
#include "demo.h"

#define OVERLAY_FILE "cdrom:\\OVERLAY.EXE;1"
#define OVERLAY_TEXT 0x80180000u
#define OVERLAY_HEADER 0x800u
#define OVERLAY_MAX 0x10000u

static const char s_check[] = "123456789";

static u32 check_byte(u32 index) {
  return (u8)s_check[index];
}

int overlay_crc_check(u32 *crc) {
  u8 *dst = (u8 *)(OVERLAY_TEXT - OVERLAY_HEADER);
  if (load_file(OVERLAY_FILE, dst, OVERLAY_MAX) <= (int)OVERLAY_HEADER) return 0;
  u32 (*crc32)(u32 (*)(u32), u32) = (u32 (*)(u32 (*)(u32), u32))(*(const u32 *)(dst + 0x10));
  *crc = crc32(check_byte, sizeof s_check - 1);
  return 1;
}
