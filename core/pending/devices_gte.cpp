// Weak stand-ins for the GTE until devices/ provides it: plain register file
// in the CPU record, commands only occupy the unit for their latency.
#include "core/psx_generated.h"
#include "core/psx_pipeline.h"

#define WEAK extern "C" __attribute__((weak))

WEAK void gte_execute(CPUState *ctx, u32 command) { psx_gte_set(ctx, psx_gte_cmd_latency(command)); }
WEAK u32 gte_read_data(CPUState *ctx, u32 reg) { return reg < 32 ? ctx->gte_data[reg] : 0; }
WEAK u32 gte_read_ctrl(CPUState *ctx, u32 reg) { return reg < 32 ? ctx->gte_ctrl[reg] : 0; }
WEAK void gte_write_data(CPUState *ctx, u32 reg, u32 value) {
  if (reg < 32) ctx->gte_data[reg] = value;
}
WEAK void gte_write_ctrl(CPUState *ctx, u32 reg, u32 value) {
  if (reg < 32) ctx->gte_ctrl[reg] = value;
}
WEAK void gte_precision_store_word(u32, u32) {}
