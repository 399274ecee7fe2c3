// libcrypto's block function uses the processor's SHA extensions where it
// has them: a whole-RAM digest costs a fraction of a portable loop's time.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "util/psx_sha256.h"

#include <openssl/sha.h>

#include <cstring>

static_assert(sizeof(PsxSha256Ctx::state) >= sizeof(SHA256_CTX), "the context must hold libcrypto's");

namespace {

SHA256_CTX *inner(PsxSha256Ctx *ctx) {
  return reinterpret_cast<SHA256_CTX *>(ctx->state);
}

}  // namespace

extern "C" void psx_sha256_init(PsxSha256Ctx *ctx) {
  SHA256_Init(inner(ctx));
}

extern "C" void psx_sha256_update(PsxSha256Ctx *ctx, const void *data, size_t length) {
  SHA256_Update(inner(ctx), data, length);
}

extern "C" void psx_sha256_final(PsxSha256Ctx *ctx, uint8_t out[32]) {
  SHA256_CTX copy;
  std::memcpy(&copy, inner(ctx), sizeof copy);
  SHA256_Final(out, &copy);
}

/* The block calls, not the one-shot SHA256(): that goes through the EVP layer,
   whose first use loads the providers and reads openssl.cnf. */
extern "C" void psx_sha256_compute(const void *data, size_t length, uint8_t out[32]) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, data, length);
  SHA256_Final(out, &ctx);
}
