// The GTE's hook table and its forwarders.
#include "devices/gte_hooks.h"

#include "core/psx_hook_call.h"
#include "devices/pgxp.h"

namespace {
// Zero-initialised, so before a table is set each forwarder finds a null member and gives its
// neutral answer.
GteHooks s_hooks;
int s_replay_sandbox;
}  // namespace

extern "C" {

void gte_set_hooks(const GteHooks *hooks) {
  // NULL stores an empty table, which puts the forwarders back in that state.
  s_hooks = hooks ? *hooks : GteHooks{};
}

void gte_get_hooks(GteHooks *out) {
  *out = s_hooks;
}

void gte_hook_ws_note_project(int count) {
  psx_hook_or_zero(s_hooks.ws_note_project, count);
}
int gte_hook_ws_precise_nclip_enabled(void) {
  return psx_hook_or_zero(s_hooks.ws_precise_nclip_enabled);
}
s64 gte_hook_ws_project_x(s64 x, u16 sz3) {
  // A missing hook must hand back x itself; a zero here would collapse the projected points onto
  // the screen offset OFX.
  return s_hooks.ws_project_x ? s_hooks.ws_project_x(x, sz3) : x;
}
int gte_replay_side_effects_begin(void) {
  // The sandbox is a flag, not a depth: a nested begin gets 0, and the first end closes it. So
  // only the caller that got 1 may call end, or the outer run would start recording again midway.
  if (s_replay_sandbox) return 0;
  s_replay_sandbox = 1;
  pgxp_suppress_begin();
  return 1;
}
void gte_replay_side_effects_end(void) {
  if (!s_replay_sandbox) return;
  pgxp_suppress_end();
  s_replay_sandbox = 0;
}
int gte_hook_replay_sandbox_active(void) {
  return s_replay_sandbox;
}
void gte_hook_note_projection(s64 mac0x, s64 mac0y, u16 sz3, u32 sxy) {
  psx_hook_or_zero(s_hooks.note_projection, mac0x, mac0y, sz3, sxy);
}
void gte_hook_note_nclip(s32 mac0, u32 sxy0, u32 sxy1, u32 sxy2, int precise_enabled) {
  psx_hook_or_zero(s_hooks.note_nclip, mac0, sxy0, sxy1, sxy2, precise_enabled);
}
void gte_hook_timeline_invalidate(void) {
  psx_hook_or_zero(s_hooks.timeline_invalidate);
}
void gte_hook_sxy_written(u32 reg, u32 value) {
  psx_hook_or_zero(s_hooks.sxy_written, reg, value);
}
void gte_precision_store_word(u32 address, u32 reg) {
  psx_hook_or_zero(s_hooks.store_word, address, reg);
}

}  // extern "C"
