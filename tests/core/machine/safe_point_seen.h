// What a state request saw at the safe point: how often it ran and the CPU
// record's pc there.
#pragma once

#include "core/cpu_state.h"

struct SafePointSeen {
  int calls = 0;
  u32 pc = 0;
};

inline void safe_point_record(CPUState *ctx, void *user) {
  SafePointSeen *s = static_cast<SafePointSeen *>(user);
  s->calls++;
  s->pc = ctx->pc;
}
