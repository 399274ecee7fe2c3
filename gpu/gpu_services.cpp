// The GPU's service hook table and its forwarders.
#include "gpu/gpu_services.h"

#include "core/psx_hook_call.h"

namespace {
// Keeps one copy of the hooks that other features supply and forwards the GPU's questions to them.
// Static storage starts zeroed, so before any registration the forwarders already give their
// neutral answers.
GpuServiceHooks s_hooks;
}  // namespace

extern "C" {

void gpu_set_service_hooks(const GpuServiceHooks *hooks) {
  // Replaces the whole table, so a feature that skips gpu_get_service_hooks first would clear the
  // members set by others.
  s_hooks = hooks ? *hooks : GpuServiceHooks{};
}

void gpu_get_service_hooks(GpuServiceHooks *out) {
  *out = s_hooks;
}

int gpu_hook_geometry_correction_enabled(void) {
  return psx_hook_or_zero(s_hooks.geometry_correction_enabled);
}
int gpu_hook_precision_load_word(u32 address, u32 word, int *x, int *y, u16 *z) {
  return psx_hook_or_zero(s_hooks.precision_load_word, address, word, x, y, z);
}
void gpu_hook_pgxp_set_enabled(int on) {
  psx_hook_or_zero(s_hooks.pgxp_set_enabled, on);
}
int gpu_hook_precise_vertex(u32 guest_address_or_minus_1, u32 vertex_word, int x, int y, int *fx, int *fy, s16 *z) {
  if (s_hooks.precise_vertex) return s_hooks.precise_vertex(guest_address_or_minus_1, vertex_word, x, y, fx, fy, z);
  // Fallback in 16.16: x = 5 becomes 327680. Multiplying also handles negative coordinates, and
  // null outputs are skipped.
  if (fx) *fx = x * 65536;
  if (fy) *fy = y * 65536;
  if (z) *z = 0;
  return 0;
}
int gpu_hook_texture_banks_supported(void) {
  return psx_hook_or_zero(s_hooks.texture_banks_supported);
}
int gpu_hook_select_texture_bank(u16 bank) {
  return psx_hook_or_zero(s_hooks.select_texture_bank, bank);
}
int gpu_hook_fast_forward_active(void) {
  return psx_hook_or_zero(s_hooks.fast_forward_active);
}
int gpu_hook_rewind_open(void) {
  return psx_hook_or_zero(s_hooks.rewind_open);
}

}  // extern "C"
