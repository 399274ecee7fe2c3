// The mod hook table and its forwarders.
#include "core/psx_mod_hooks.h"

#include "core/psx_hook_call.h"

namespace {
PsxModHooks s_hooks;
}  // namespace

extern "C" {

int g_psx_mod_function_entry_hooks = 0;

void psx_mod_set_hooks(const PsxModHooks *hooks) {
  s_hooks = hooks ? *hooks : PsxModHooks{};
}

int psx_mod_function_entry(CPUState *ctx, u32 target) {
  return psx_hook_or_zero(s_hooks.function_entry, ctx, target);
}
u16 psx_mod_texture_packet_bank(u32 packet_address, const u32 *words, int count) {
  return psx_hook_or_zero(s_hooks.texture_packet_bank, packet_address, words, count);
}
int psx_mod_texture_packet_precision(u32 packet_address, float w[3], float xy[6]) {
  return psx_hook_or_zero(s_hooks.texture_packet_precision, packet_address, w, xy);
}
const char *psx_mod_effective_disc_path(void) {
  return psx_hook_or_zero(s_hooks.effective_disc_path);
}

int psx_mod_dispatch_hooked(void) {
  return s_hooks.function_entry || s_hooks.on_dispatch || s_hooks.text_on_dispatch || g_psx_mod_function_entry_hooks;
}
void psx_mod_on_dispatch(u32 target) {
  psx_hook_or_zero(s_hooks.on_dispatch, target);
}
void psx_mod_text_on_dispatch(CPUState *ctx, u32 target) {
  psx_hook_or_zero(s_hooks.text_on_dispatch, ctx, target);
}
void psx_mod_on_vblank(void) {
  psx_hook_or_zero(s_hooks.on_vblank);
}
void psx_mod_text_vram_upload(int x, int y, int w, int h) {
  psx_hook_or_zero(s_hooks.text_vram_upload, x, y, w, h);
}
void psx_mod_patch_disc_sector(u32 lba, int raw, u8 *data, u32 length) {
  psx_hook_or_zero(s_hooks.patch_disc_sector, lba, raw, data, length);
}
void psx_mod_on_savestate_loaded(void) {
  psx_hook_or_zero(s_hooks.on_savestate_loaded);
}

}  // extern "C"
