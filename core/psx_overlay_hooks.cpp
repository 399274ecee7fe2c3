// The native overlay hook table and its forwarders.
#include "core/psx_overlay_hooks.h"

#include "core/psx_hook_call.h"

namespace {
PsxOverlayHooks s_hooks;
s32 s_unit_depth;
}  // namespace

extern "C" {

s32 psx_overlay_unit_depth(void) {
  return s_unit_depth;
}
void psx_overlay_unit_depth_set(s32 depth) {
  s_unit_depth = depth;
}

void psx_overlay_set_hooks(const PsxOverlayHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxOverlayHooks{};
}

int psx_overlay_dispatch_hooked(void) {
  return s_hooks.dispatch != nullptr;
}
int psx_overlay_dispatch(CPUState *ctx, u32 target) {
  return psx_hook_or_zero(s_hooks.dispatch, ctx, target);
}
int psx_overlay_call_native(CPUState *ctx, u32 target) {
  return psx_hook_or_zero(s_hooks.call_native, ctx, target);
}
int psx_overlay_fp_snap(const CPUState *ctx, u32 target, PsxOverlayRegs *out) {
  return psx_hook_or_zero(s_hooks.fp_snap, ctx, target, out);
}
void psx_overlay_fp_log(u32 target, const PsxOverlayRegs *in, const CPUState *ctx, int native) {
  psx_hook_or_zero(s_hooks.fp_log, target, in, ctx, native);
}
u32 psx_overlay_resident_crc_at(u32 address, u32 *flag_out) {
  if (flag_out) *flag_out = 0;
  return psx_hook_or_zero(s_hooks.resident_crc_at, address, flag_out);
}
int psx_overlay_native_thread_switch_bail(void) {
  return psx_hook_or_zero(s_hooks.native_thread_switch_bail);
}
void psx_overlay_loader_status(PsxOverlayLoaderStatus *out) {
  if (!out) return;
  *out = PsxOverlayLoaderStatus{};
  psx_hook_or_zero(s_hooks.loader_status, out);
}
const char *psx_overlay_degraded_reason(void) {
  return psx_hook_or_zero(s_hooks.degraded_reason);
}
int psx_overlay_toolchain_available(void) {
  return psx_hook_or_zero(s_hooks.toolchain_available);
}
const OverlayRuntimeCallbacks *psx_overlay_runtime_callbacks(void) {
  return psx_hook_or_zero(s_hooks.runtime_callbacks);
}

void psx_overlay_note_code_write(void) {
  psx_hook_or_zero(s_hooks.note_code_write);
}
void psx_overlay_active_write_check(u32 address, u32 width) {
  psx_hook_or_zero(s_hooks.active_write_check, address, width);
}
void psx_overlay_resync_after_restore(void) {
  psx_hook_or_zero(s_hooks.resync_after_restore);
}
void psx_overlay_scheduler_escape_fixup(void) {
  psx_hook_or_zero(s_hooks.scheduler_escape_fixup);
}
void psx_overlay_escape_fixup(u64 epoch) {
  psx_hook_or_zero(s_hooks.escape_fixup, epoch);
}
void psx_overlay_capture_before_dma(u32 address, u32 length) {
  psx_hook_or_zero(s_hooks.capture_before_dma, address, length);
}
void psx_overlay_capture_on_dma(u32 address, u32 length, const u8 *data) {
  psx_hook_or_zero(s_hooks.capture_on_dma, address, length, data);
}
void psx_overlay_card_data_writes_arm(u32 value, u32 state, u32 index, u32 slot) {
  psx_hook_or_zero(s_hooks.card_data_writes_arm, value, state, index, slot);
}
void psx_overlay_card_read_summary(u32 slot, u32 command, u32 sector, u32 checksum, u32 count, const u8 *buffer) {
  psx_hook_or_zero(s_hooks.card_read_summary, slot, command, sector, checksum, count, buffer);
}

}  // extern "C"
