// The shadow stores of precise geometry, shared by its files.
#pragma once

#include "devices/pgxp.h"

namespace pgxp {

constexpr u32 kRamWords = 2u * 1024 * 1024;  // 8 MiB of guest RAM
constexpr int kHi = 32, kLo = 33;

struct State {
  PGXPValue *ram;
  PGXPValue scratch[256];
  PGXPValue gpr[34];
  PGXPValue gte[32];
  int enabled, suppress, deferred_invalidate, cpu_mode;
  float tolerance;
  u32 gen;
  PgxpStats stats;
};
extern State g;

inline bool current(const PGXPValue &v) {
  return v.gen == g.gen;
}
inline PGXPValue plain(u32 value) {
  return PGXPValue{0, 0, 0, 0, value, g.gen};
}
// The shadow of a RAM or scratchpad word; null for any other address.
PGXPValue *memory_shadow(u32 address);
// Checks a current shadow against the integer word moved and adopts it.
void validate(PGXPValue &v, u32 value);
// Validates src against value and copies it into dst.
inline void copy_validated(PGXPValue &dst, PGXPValue &src, u32 value) {
  validate(src, value);
  dst = src;
}

}  // namespace pgxp
