#include "util/crc32.h"

#include <libdeflate.h>

// libdeflate's CRC-32 takes and gives the finished value (preset and final
// inversion inside); the running register is its complement.
extern "C" uint32_t crc32_update(uint32_t crc, const void *data, size_t length) {
  return ~libdeflate_crc32(~crc, data, length);
}

extern "C" uint32_t crc32_compute(const void *data, size_t length) {
  return libdeflate_crc32(0, data, length);
}
