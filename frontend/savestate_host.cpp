/*
 * Connects the snapshot code to the host. Settings become optional choices, which are then applied
 * to rewind and the pad hotkeys; savestate_host_configure names the slots for the active BIOS and
 * game and installs the hooks. Later events come back through those hooks to the psx_frontend
 * functions at the end, which show messages and bring presentation, pacing and the CD drive back
 * in step with the restored machine.
 */
#include "frontend/savestate_host.h"

#include <cstdio>
#include <cstring>

#include "config/user_settings.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "core/psx_bios_backend.h"
#include "core/psx_mod_hooks.h"
#include "frontend/depth24_stage.h"
#include "input/host_keymap.h"
#include "frontend/host_osd.h"
#include "frontend/load_accel.h"
#include "frontend/pad_sampling.h"
#include "frontend/presenter.h"
#include "frontend/sdl_host.h"
#include "frontend/vblank_host.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/savestate.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"

namespace {

// This and the next three functions are the targets of the hook table filled in
// savestate_host_configure; they pass each event on to the host.
void osd(const char *text, u32 ms) {
  host_osd_push(text, (int)ms);
}

void notify(int is_load, u32 slot, int ok) {
  psx_frontend_on_savestate_notify(is_load, slot, ok);
}

void loaded() {
  psx_frontend_on_savestate_loaded();
}

void rb_loaded() {
  psx_frontend_on_rb_snap_loaded();
}

// Joins the bytes one by one, so neither the host's byte order nor the alignment of p matters: 00
// 00 01 80 reads as 0x80010000.
u32 read_le32(const u8 *p) {
  return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

}  // namespace

// A setting that is not present stays empty, which savestate_host_apply_choices takes as "leave
// the current value". Depth and interval are rounded here, before they are passed on.
SaveStateChoices save_state_choices_resolve(const MorvathenV4::UserSettings *settings) {
  SaveStateChoices c;
  if (!settings) return c;
  const MorvathenV4::UserSettings &s = *settings;
  if (s.rewind.present) c.rewind = s.rewind.value;
  if (s.rewind_depth.present) c.rewind_depth = psx_rewind_round_depth(s.rewind_depth.value);
  if (s.rewind_interval.present) c.rewind_interval = psx_rewind_round_interval(s.rewind_interval.value);
  if (s.rewind_pad.present) c.rewind_pad = s.rewind_pad.value;
  if (s.save_state_menu_pad.present) c.save_state_menu_pad = s.save_state_menu_pad.value;
  if (s.fast_forward_pad.present) c.fast_forward_pad = s.fast_forward_pad.value;
  if (s.fast_forward_toggle_pad.present) c.fast_forward_toggle_pad = s.fast_forward_toggle_pad.value;
  return c;
}

void savestate_host_apply_choices(const SaveStateChoices &c) {
  if (c.rewind) psx_rewind_set_enabled(*c.rewind ? 1 : 0);
  if (c.rewind_depth) psx_rewind_set_depth(*c.rewind_depth);
  if (c.rewind_interval) psx_rewind_set_interval(*c.rewind_interval);
  if (c.rewind_pad) g_hotkey_pad_rewind = *c.rewind_pad;
  if (c.save_state_menu_pad) g_hotkey_pad_save_state_menu = *c.save_state_menu_pad;
  if (c.fast_forward_pad) g_hotkey_pad_fast_forward = *c.fast_forward_pad;
  if (c.fast_forward_toggle_pad) g_hotkey_pad_fast_forward_toggle = *c.fast_forward_toggle_pad;
}

u32 savestate_host_entry_pc(u32 configured) {
  if (configured) return configured;
  // The size test makes sure a whole 0x800-byte header is there before its field is read.
  const PsxEmbeddedExe *exe = psx_embedded_exe();
  // A PS-X EXE header keeps the initial pc at offset 0x10.
  return exe && exe->data && exe->size >= 0x800 ? read_le32(exe->data + 0x10) : 0;
}

void savestate_host_stage_load_slot(int slot, bool netplay) {
  if (netplay) {
    std::printf("morvathen: PSX_LOAD_SLOT=%d ignored (use the save-state menu after netplay starts)\n", slot);
    return;
  }
  // Only an accepted request is logged as staged.
  if (savestate_request_load(slot)) std::printf("morvathen: PSX_LOAD_SLOT=%d staged\n", slot);
}

void savestate_host_configure(const std::filesystem::path &state_dir, u32 entry_pc) {
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  // The image id alone decides the BIOS name given to savestate_configure: an active image other
  // than OPENBIOS, or no image at all, counts as "scph1001".
  const bool open_bios = image && image->image_id && std::strcmp(image->image_id, "OPENBIOS") == 0;
  const PsxBiosBackend *shipped = psx_bios_find("OPENBIOS");
  // The word sum of the built-in OpenBIOS is looked up whichever BIOS is active, and is 0 when
  // there is none.
  const u32 openbios_sum = shipped && shipped->image ? shipped->image->image_wordsum : 0;
  const u32 bios = psx_machine_bios_checksum();
  // The discs of a multi-disc set keep their own slots, also after a swap.
  savestate_set_disc_scope(psx_machine_state_disc_scope());
  const PsxSnapshotHooks snapshot{boot_state_trigger_capture, savestate_set_disc_scope};
  psx_machine_set_snapshot_hooks(&snapshot);
  savestate_configure(state_dir.c_str(), bios, entry_pc, open_bios ? "openbios" : "scph1001", openbios_sum);
  psx_rewind_configure(bios, entry_pc);
  PsxStateFrontendHooks hooks{};
  hooks.savestate_notify = notify;
  hooks.savestate_loaded = loaded;
  hooks.rb_snap_loaded = rb_loaded;
  hooks.osd = osd;
  psx_state_notify_set_hooks(&hooks);
}

void psx_frontend_on_savestate_notify(int is_load, u32 slot, int ok) {
  char text[64];
  const u32 ms = psx_state_notify_text(is_load, slot, ok, text, sizeof text);
  host_osd_push(text, (int)ms);
  // Only a load that succeeded arms the guard; saves and failed loads leave the pads' input as it
  // was.
  if (is_load && ok) pad_input_guard_arm((uint32_t)host_ticks_ms());
}

void psx_frontend_on_savestate_loaded() {
  /* The post-load CD boost shortens the drive's delays, so the run after the
     load no longer keeps the console's timing: only with load acceleration,
     which the player opts into. */
  if (g_turbo_loads_enabled) psx_machine_boost_cd_after_load();
  psx_mod_on_savestate_loaded();
  // The presenter, the 24-bit stage and the pacing still hold what they gathered before the load,
  // so they are brought in line with the new state.
  presenter_reset();
  depth24_stage_after_load();
  vblank_host_resync();
  gpu_depth24_on_savestate_loaded();
  gl_renderer_invalidate_present();
}

// Does less than a full load: mods are not told, the pacing is left alone, and the presenter is
// reset only while the display is in 24-bit mode.
void psx_frontend_on_rb_snap_loaded() {
  psx_machine_resync_cd_after_restore();
  if (gpu_display_is_depth24()) {
    gpu_depth24_on_savestate_loaded();
    presenter_reset();
  }
  gl_renderer_invalidate_present();
}
