/* IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320), through libdeflate's
   folding implementation. */
#ifndef MORV_UTIL_CRC32_H
#define MORV_UTIL_CRC32_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Feeds bytes through a running register: no preset, no final inversion. */
uint32_t crc32_update(uint32_t crc, const void *data, size_t length);
/* Plain CRC-32 of one range: ~crc32_update(0xFFFFFFFF, data, length). */
uint32_t crc32_compute(const void *data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
