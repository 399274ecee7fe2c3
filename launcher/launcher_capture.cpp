/* The controller page's model side: each player's input source and dead
   zone, and the capture of a control's binding, alone or in the "Auto Map
   All" walk. The screens read the keys and store them through the binding
   facade. */
#include <algorithm>
#include <cstring>

#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"

namespace {

// An out-of-range player lands on the nearest valid one instead of being refused, so the result
// can index the per-player arrays.
int clamp_player(int p) {
  return std::clamp(p, 0, (int)LAUNCHER_MAX_PLAYERS - 1);
}

bool is_psx(const LauncherModel *m) {
  return m->profile && std::strcmp(m->profile->id, "psx") == 0;
}

// The cap keeps control numbers inside arrays of LAUNCHER_MAX_CONTROLS; without a profile 12
// controls are assumed.
int profile_controls(const LauncherModel *m) {
  return m->profile ? std::min(m->profile->pad_button_count, (int)LAUNCHER_MAX_CONTROLS) : 12;
}

/* A keyboard player is digital, a gamepad one analog, where each player has
   its own mode and the profile brings no table of modes. */
void follow_source_mode(LauncherModel *m, int p) {
  // Keyboard (source 1) gives mode 2 and gamepad (source 2) gives mode 1; source 0 leaves the
  // stored mode as it was.
  if (!m->game.per_player_pad_modes || (m->profile && m->profile->pad_mode_count > 0)) return;
  const int src = m->settings.player_source[p];
  if (src == 1) m->settings.pad_mode[p] = 2;
  if (src == 2) m->settings.pad_mode[p] = 1;
}

bool profile_has_mode(const LauncherSystemProfile *prof, int mode) {
  for (int i = 0; i < prof->pad_mode_count; i++)
    if (prof->pad_modes[i].id == mode) return true;
  return false;
}

// Indexed by hotkey number. The length 18 is repeated as a literal in launcher_hotkey_name and
// launcher_model_begin_hk_capture, so all three must change together.
const char *const kHotkeyNames[18] = {"Fullscreen",
                                      "Reset",
                                      "Pause",
                                      "Pause (dimmed)",
                                      "Fast-forward",
                                      "Window bigger",
                                      "Window smaller",
                                      "Volume up",
                                      "Volume down",
                                      "FPS readout",
                                      "Toggle renderer",
                                      "Solar level up",
                                      "Solar level down",
                                      "Resume live solar",
                                      "Rewind",
                                      "Save states menu",
                                      "Open launcher",
                                      "Fast-forward toggle"};

// Drops the other kinds of capture before arming this one. `map_all` is left alone because the
// walk comes through here at each step, and a slot other than 1 counts as 0.
void start_capture(LauncherModel *m, int control, int slot) {
  m->hk_capturing = m->capture_from_pad = m->camera_capturing = m->capture_assist = 0;
  m->capturing = 1;
  m->capture_index = control;
  m->capture_slot = (uint8_t)(slot == 1 ? 1 : 0);
  m->capture_wait_release = 1;
}

// Source 2 alone is not enough: without a stored GUID the walk treats the player as a keyboard
// one.
bool gamepad_player(const LauncherModel *m) {
  return m->settings.player_source[m->current_player] == 2 && m->settings.pad_guid[m->current_player][0];
}

/* The capture of the walk's current step when the control is bindable. */
void map_step_capture(LauncherModel *m) {
  // The step is a position in the bind order, not a control number. A control beyond the current
  // mode's count starts no new capture.
  const int control = m->profile->gamepad_bind_order[m->map_step];
  if (gamepad_player(m))
    launcher_model_begin_pad_capture(m,
                                     control < launcher_model_active_button_count(m, m->current_player) ? control : -1);
  else if (control < launcher_model_active_button_count(m, m->current_player))
    start_capture(m, control, 0);
}

}  // namespace

// Knows two mode entries: player 0 and below use the first, everyone else the second. A profile's
// table accepts just the ids it lists; without one a keyboard player can only take mode 2, and
// others are clamped to 1..2, so 5 becomes 2.
extern "C" void launcher_model_set_pad_mode(LauncherModel *m, int player, int mode) {
  if (!m || !m->game.pad_modes_offered || !m->game.per_player_pad_modes) return;
  const int p = player > 0 ? 1 : 0;
  const LauncherSystemProfile *prof = m->profile;
  if (prof && prof->pad_modes && prof->pad_mode_count > 0) {
    if (profile_has_mode(prof, mode)) m->settings.pad_mode[p] = mode;
  } else if (m->settings.player_source[p] == 1) {
    if (mode == 2) m->settings.pad_mode[p] = 2;
  } else {
    m->settings.pad_mode[p] = std::clamp(mode, 1, 2);
  }
}

extern "C" {

// A source other than gamepad wipes the instance, name and GUID, so no old pad stays attached to
// the player. The mode is adjusted last because follow_source_mode reads the source stored here.
void launcher_model_set_source(LauncherModel *m, int player, int source, int instance, const char *name,
                               const char *guid) {
  if (!m) return;
  const int p = clamp_player(player);
  const int src = std::clamp(source, 0, 2);
  m->settings.player_source[p] = src;
  m->pad_instance_id[p] = src == 2 ? instance : 0;
  safe_copy(m->pad_name[p], sizeof m->pad_name[p], src == 2 ? (name ? name : "Gamepad") : "");
  safe_copy(m->settings.pad_guid[p], sizeof m->settings.pad_guid[p], src == 2 && guid ? guid : "");
  follow_source_mode(m, p);
}

void launcher_model_set_deadzone(LauncherModel *m, int player, int percent) {
  if (m) m->settings.deadzone_pct[clamp_player(player)] = std::clamp(percent, 0, 100);
}

// For a gamepad the label is the stored name, then the GUID, then "Gamepad". The name "Gamepad" is
// what set_source stores when it gets none, so it counts as missing and the GUID is preferred over
// it.
const char *launcher_model_player_src_label(const LauncherModel *m, int player) {
  if (!m) return "None";
  const int p = clamp_player(player);
  const int src = m->settings.player_source[p];
  if (src <= 0) return "None";
  if (src == 1)
    return m->game.mouse_offered && player <= 0 && m->settings.mouse_source ? "Keyboard + Mouse" : "Keyboard";
  if (m->pad_name[p][0] && std::strcmp(m->pad_name[p], "Gamepad") != 0) return m->pad_name[p];
  if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
  return "Gamepad";
}

// How many controls the player's current mode has. A mode absent from the profile's table falls
// back to the full control count, as does a profile without a table.
int launcher_model_active_button_count(const LauncherModel *m, int player) {
  if (!m) return 0;
  const int count = profile_controls(m);
  const LauncherSystemProfile *prof = m->profile;
  if (!prof || !prof->pad_modes || prof->pad_mode_count <= 0) return count;
  const int mode = m->settings.pad_mode[player <= 0 ? 0 : 1];
  for (int i = 0; i < prof->pad_mode_count; i++)
    if (prof->pad_modes[i].id == mode) return std::min(prof->pad_modes[i].controls, (int)LAUNCHER_MAX_CONTROLS);
  return count;
}

// Accepts any control of the profile, even one the current mode lacks; such a binding is dropped
// later, when the captured key is to be stored.
void launcher_model_begin_capture_slot(LauncherModel *m, int control, int slot) {
  if (!m || control < 0 || control >= profile_controls(m)) return;
  start_capture(m, control, slot);
}

const char *launcher_hotkey_name(int hotkey) {
  return hotkey >= 0 && hotkey < 18 ? kHotkeyNames[hotkey] : "?";
}

// Clearing `map_all` as well means that capturing a hotkey ends a running walk.
void launcher_model_begin_hk_capture(LauncherModel *m, int hotkey) {
  if (!m || hotkey < 0 || hotkey >= 18) return;
  m->capturing = m->map_all = m->camera_capturing = m->capture_assist = 0;
  m->hk_capturing = 1;
  m->hk_index = hotkey;
  m->capture_wait_release = 1;
}

void launcher_model_cancel_hk_capture(LauncherModel *m) {
  if (m) m->hk_capturing = 0;
}

// A control outside the profile's range, such as -1, turns the capture already running into a
// gamepad one and keeps its control; with none running it does nothing.
void launcher_model_begin_pad_capture(LauncherModel *m, int control) {
  if (!m) return;
  if (control >= 0 && control < profile_controls(m))
    start_capture(m, control, 0);
  else if (!m->capturing)
    return;
  m->capture_from_pad = 1;
}

// Ends the walk too. Hotkey and camera captures have cancels of their own and are not touched
// here.
void launcher_model_cancel_capture(LauncherModel *m) {
  if (!m) return;
  m->capturing = m->map_all = m->capture_from_pad = m->capture_assist = 0;
  m->map_step = 0;
}

// Here `capture_index` numbers a shortcut, not a control. The two flags must be set after
// start_capture, which clears them both.
void launcher_model_begin_assist_capture(LauncherModel *m, int shortcut, int pad) {
  if (!m || !m->game.bindings_host_managed || shortcut < 0 || shortcut >= m->game.shortcut_count) return;
  start_capture(m, shortcut, 0);
  m->map_all = 0;
  m->capture_assist = 1;
  m->capture_from_pad = pad ? 1 : 0;
}

// Only stores the key: the capture stays on until it is cancelled or another begins. Keys are
// ignored while a gamepad input is awaited, and a control beyond the current mode's count stores
// nothing.
void launcher_model_set_captured_key(LauncherModel *m, int key) {
  if (!m || !m->capturing || m->capture_from_pad) return;
  if (m->capture_assist)
    m->settings.assist_key_chord[m->capture_index] = key;
  else if (m->capture_index < launcher_model_active_button_count(m, m->current_player))
    m->settings.key_bind[m->current_player][m->capture_index] = key;
}

void launcher_model_set_captured_pad(LauncherModel *m, int input) {
  if (!m || !m->capturing || !m->capture_from_pad) return;
  if (m->capture_assist)
    m->settings.assist_pad_chord[m->capture_index] = input;
  else if (m->capture_index < launcher_model_active_button_count(m, m->current_player))
    m->settings.pad_bind[m->current_player][m->capture_index] = input;
}

void launcher_model_reset_assist_bindings(LauncherModel *m) {
  if (!m || !m->game.bindings_host_managed) return;
  // The sizes are those of the destination, so the default arrays must be at least as large as the
  // settings' chord arrays.
  std::memcpy(m->settings.assist_key_chord, m->shortcut_default_keys, sizeof m->settings.assist_key_chord);
  std::memcpy(m->settings.assist_pad_chord, m->shortcut_default_pads, sizeof m->settings.assist_pad_chord);
}

// Camera keys are numbered 0 to 11. Starting this capture ends every other kind, the walk
// included.
void launcher_model_begin_camera_capture(LauncherModel *m, int key) {
  if (!m || key < 0 || key >= 12) return;
  m->capturing = m->map_all = m->capture_from_pad = m->hk_capturing = m->capture_assist = 0;
  m->camera_capturing = 1;
  m->camera_index = key;
  m->capture_wait_release = 1;
}

void launcher_model_cancel_camera_capture(LauncherModel *m) {
  if (m) m->camera_capturing = 0;
}

void launcher_model_begin_map_all(LauncherModel *m) {
  if (!m || !is_psx(m) || !m->profile->gamepad_bind_order) return;
  m->map_all = 1;
  m->map_step = 0;
  // Were `capturing` still on, the -1 passed for a first control that can't be bound would turn
  // the older capture into a gamepad one.
  m->capturing = 0;
  map_step_capture(m);
}

void launcher_model_map_all_advance(LauncherModel *m) {
  if (!m || !m->map_all) return;
  // With 16 buttons, advancing from step 15 reaches 16 and ends the walk. The bind order must
  // therefore hold an entry for each button up to that limit.
  if (++m->map_step >= m->profile->pad_button_count || m->map_step >= LAUNCHER_MAX_CONTROLS) {
    launcher_model_cancel_capture(m);
    return;
  }
  map_step_capture(m);
}

}  // extern "C"
