/* SHA-256 (FIPS 180-4) over byte ranges; the caller owns the context. */
#ifndef MORV_UTIL_PSX_SHA256_H
#define MORV_UTIL_PSX_SHA256_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room for libcrypto's context (112 bytes), kept by value so a context needs
   no allocation and no release. */
typedef struct PsxSha256Ctx {
  uint64_t state[16];
} PsxSha256Ctx;

void psx_sha256_init(PsxSha256Ctx *ctx);
void psx_sha256_update(PsxSha256Ctx *ctx, const void *data, size_t length);
/* Writes the 32-byte digest; the context is left as is (re-init for a new hash). */
void psx_sha256_final(PsxSha256Ctx *ctx, uint8_t out[32]);
void psx_sha256_compute(const void *data, size_t length, uint8_t out[32]);

#ifdef __cplusplus
}
#endif

#endif
