// The host notifications of save-state work.
#include "snapshots/psx_state_notify.h"

#include <cstdio>

#include "snapshots/post_load_probe_internal.h"
#include "snapshots/psx_savestate_menu.h"

namespace {
PsxStateFrontendHooks s_hooks;
}  // namespace

extern "C" {

void psx_state_notify_set_hooks(const PsxStateFrontendHooks *hooks) {
  // A null table becomes one with null members, which is why the forwarding calls below test their
  // member first.
  s_hooks = hooks ? *hooks : PsxStateFrontendHooks{};
}

u32 psx_state_notify_text(int is_load, u32 slot, int ok, char *buf, size_t cap) {
  static const char *const kText[2][2] = {{"Save failed slot", "Saved slot"}, {"Load failed slot", "Loaded slot"}};
  // The `? 1 : 0` folds any nonzero flag to 1 to stay inside the 2 x 2 table; a failed load of
  // slot 2 gives "Load failed slot 3".
  if (buf && cap) std::snprintf(buf, cap < 64 ? cap : 64, "%s %d", kText[is_load ? 1 : 0][ok ? 1 : 0], (int)slot + 1);
  return PSX_STATE_NOTIFY_OSD_MS;
}

void psx_state_notify_savestate(int is_load, u32 slot, int ok) {
  // Runs before the hook, so a host that asks for rows inside it already gets them reread. A load
  // or a failed save marks nothing.
  if (!is_load && ok) psx_savestate_menu_note_slots_changed();
  if (s_hooks.savestate_notify) s_hooks.savestate_notify(is_load, slot, ok);
}

void psx_state_notify_loaded(void) {
  if (s_hooks.savestate_loaded) s_hooks.savestate_loaded();
  post_load_probe_arm(s_hooks.gp0_commands);
}

void psx_state_notify_osd(const char *text, u32 ms) {
  if (s_hooks.osd) s_hooks.osd(text, ms);
}

void psx_state_notify_rb_loaded(void) {
  if (s_hooks.rb_snap_loaded) s_hooks.rb_snap_loaded();
}

}  // extern "C"
