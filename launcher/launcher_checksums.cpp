#include "launcher/launcher_checksums.h"

#include "net/vosk_ws.h"
#include "util/crc32.h"
#include "util/psx_sha256.h"

extern "C" uint32_t pelmoraui_crc32_compute(const void *data, size_t length) {
  // An empty range is answered without calling crc32_compute, so `data` is not read then.
  return length ? crc32_compute(data, length) : 0;
}

extern "C" void pelmoraui_sha256_compute(const void *data, size_t length, uint8_t out[32]) {
  psx_sha256_compute(data, length, out);
}

extern "C" void pelmoraui_sha1_compute(const void *data, size_t length, uint8_t out[20]) {
  vosk_sha1(data, length, out);
}

extern "C" void pelmoraui_sha1_hex(const uint8_t digest[20], char out[41]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 20; i++) {
    // The high four bits come first: the byte 0x3A is written as "3a".
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[40] = 0;
}
