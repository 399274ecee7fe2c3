/* The launcher's checksum helpers over the project's own CRC-32, SHA-256
   and SHA-1 implementations. */
#ifndef MORV_LAUNCHER_LAUNCHER_CHECKSUMS_H
#define MORV_LAUNCHER_LAUNCHER_CHECKSUMS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* IEEE CRC-32; 0 for an empty range. */
uint32_t pelmoraui_crc32_compute(const void *data, size_t length);
void pelmoraui_sha256_compute(const void *data, size_t length, uint8_t out[32]);
void pelmoraui_sha1_compute(const void *data, size_t length, uint8_t out[20]);
/* 40 lower-case hexadecimal digits and a NUL. */
void pelmoraui_sha1_hex(const uint8_t digest[20], char out[41]);

#ifdef __cplusplus
}
#endif

#endif
