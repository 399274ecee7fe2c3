// Stand-in BIOS images for tests: 512 KiB of seeded random bytes and their
// CRC-32 from zlib, for backends a test registers over them.
#ifndef MORV_TESTS_MEDIA_BIOS_STAND_IN_BIOS_H
#define MORV_TESTS_MEDIA_BIOS_STAND_IN_BIOS_H

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

namespace standin {

constexpr uint32_t kRom = 524288;

inline std::string rom_bytes(unsigned seed) {
  std::mt19937 rng(seed);
  std::string v(kRom, '\0');
  for (char &b : v) b = char(rng());
  return v;
}

inline uint32_t zcrc(const std::string &v) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(v.data()), uInt(v.size())));
}

}  // namespace standin

#endif
