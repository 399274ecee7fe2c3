/*
 * Connects the model's binding labels to the files behind them. Loading settles the file paths and
 * opens the stores; after that a setter writes its change to the store and refills the labels from
 * it, so the screen shows what was stored. Models of another console profile are passed on to the
 * launcher_binds_other functions, while hotkeys are handled here for all profiles. The config and
 * pad paths are shared state, so launcher_binds_load must run before the other calls.
 */
#include "launcher/launcher_binds.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "input/host_keymap.h"
#include "input/keybinds.h"
#include "input/host_key_names.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_binds_pads.h"
#include "launcher/launcher_ini.h"
#include "launcher/launcher_text.h"
#include "launcher/pad_binds.h"
#include "launcher/psx_pad_binds.h"

namespace {

// Mouse buttons sit just above SDL's 512 scancodes, so one number can hold either kind of binding.
constexpr int kMouseFirst = 513, kMouseLast = 517;

/* The file names of the profile's controls, in the profile's order. */
const char *const kPsxKbKeyName[LAUNCHER_MAX_CONTROLS] = {
    "up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right"};

/* Each hotkey's [KeyMap] key and the runtime's action for it (-1: none). */
const struct {
  // The row's position is the hotkey number used by the model and by launcher_binds_set_hotkey, so
  // the order must not change.
  const char *key;
  int action;
} kHotkeys[18] = {
    {"Fullscreen", HOTKEY_FULLSCREEN},
    {"Reset", -1},
    {"Pause", -1},
    {"PauseDimmed", -1},
    {"Turbo", HOTKEY_TURBO},
    {"WindowBigger", -1},
    {"WindowSmaller", -1},
    {"VolumeUp", HOTKEY_VOLUME_UP},
    {"VolumeDown", HOTKEY_VOLUME_DOWN},
    {"DisplayPerf", HOTKEY_DISPLAY_PERF},
    {"ToggleRenderer", -1},
    {"SolarBrighter", -1},
    {"SolarDimmer", -1},
    {"SolarLive", -1},
    {"Rewind", HOTKEY_REWIND},
    {"SaveStateMenu", HOTKEY_SAVE_STATE_MENU},
    {"OpenLauncher", -1},
    {"TurboToggle", HOTKEY_TURBO_TOGGLE},
};

std::string g_config_path = "config.ini";

/* The hotkey labels as the runtime reads config.ini. */
void reload_hotkeys(LauncherModel *m) {
  // The keymap is read again from the file, so a label shows what the reader accepted and not what
  // was typed.
  host_keymap_load(g_config_path.c_str());
  for (int row = 0; row < 18; row++) {
    m->hotkey_capture_label[row][0] = '\0';
    // Rows without a runtime action keep the empty label set above.
    if (kHotkeys[row].action >= 0)
      host_keymap_label(kHotkeys[row].action, m->hotkey_capture_label[row], sizeof m->hotkey_capture_label[row]);
  }
}

/* The store's index of a profile control; -1 outside 0..23. */
int store_control(int control) {
  // The store has its own order, so controls are matched by name; with no match the result is -1.
  if (control < 0 || control >= LAUNCHER_MAX_CONTROLS) return -1;
  for (int i = 0; i < psx_keybinds_button_count(); i++)
    if (std::strcmp(psx_keybinds_button_name(i), kPsxKbKeyName[control]) == 0) return i;
  return -1;
}

/* The input.ini beside the keyboard file. */
std::string g_pad_path;

}  // namespace

// Players count from 1 here, while the model's arrays start at 0, hence the many player - 1.
bool binds_player_ok(int player) {
  return player >= 1 && player <= LAUNCHER_MAX_PLAYERS;
}

// The pointer is into g_pad_path and is good only until the next load assigns a new path. Before
// the first load it is an empty string.
const char *binds_psx_pad_path() {
  return g_pad_path.c_str();
}

// Refills both key labels and the pad label of all the controls. The player is not checked and
// must be 1 to 8. Pad labels depend on the GUID, so players who share a pad show the same ones.
void binds_psx_reload_player(LauncherModel *m, int player) {
  const char *guid = m->settings.pad_guid[player - 1];
  for (int c = 0; c < LAUNCHER_MAX_CONTROLS; c++) {
    const int i = store_control(c);
    launcher_binds_key_label(psx_keybinds_get_button(player, i), m->key_label[player - 1][c], 32);
    launcher_binds_key_label(psx_keybinds_get_button_alt(player, i), m->key2_label[player - 1][c], 32);
    zel_psx_pad_binds_label(binds_psx_pad_path(), guid, c, m->pad_label[player - 1][c], 32);
  }
}

// Resets what the player is using: the pad's mapping when the source is a gamepad (2) with a GUID,
// else the keyboard keys.
void binds_psx_reset_player(LauncherModel *m, int player) {
  if (!m || !binds_player_ok(player)) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (m->settings.player_source[player - 1] == 2 && guid[0]) {
    // A pad that cannot be remembered has no entry to reset, so nothing is changed.
    if (!binds_psx_remember_pad(guid, m->pad_name[player - 1])) return;
    zel_psx_pad_binds_reset(binds_psx_pad_path(), guid);
    // Another player may use the same pad, so all labels are refreshed, not just this player's.
    launcher_binds_refresh(m);
    return;
  }
  // The keyboard store holds fewer players than the model; the ones beyond it have no keys to
  // reset.
  if (player > PSX_KEYBINDS_PLAYERS) return;
  psx_keybinds_reset_player(player);
  psx_keybinds_save();
  binds_psx_reload_player(m, player);
}

extern "C" {

void launcher_binds_save_psx_keyboard(LauncherModel *m, int player) {
  if (!m || launcher_binds_other_profile(m) || !m->profile || !binds_player_ok(player)) return;
  psx_keybinds_save();
  binds_psx_reload_player(m, player);
}

// Returns buf, so the call can be used in an expression; without a buffer it gives "". Code 513
// reads "Mouse1" and 517 "Mouse5"; 0, codes out of range and scancodes without a name read
// "(unbound)".
const char *launcher_binds_key_label(int code, char *buf, size_t size) {
  if (!buf || !size) return "";
  const char *name = "";
  char mouse[8];
  if (code >= kMouseFirst && code <= kMouseLast) {
    std::snprintf(mouse, sizeof mouse, "Mouse%d", code - kMouseFirst + 1);
    name = mouse;
  } else if (code > 0 && code < SDL_NUM_SCANCODES) {
    name = SDL_GetScancodeName((SDL_Scancode)code);
  }
  safe_copy(buf, size, name && *name ? name : "(unbound)");
  return buf;
}

void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path) {
  if (!m) return;
  // Set before the profile branch, because both ways end in reload_hotkeys, which reads this path.
  g_config_path = config_path && *config_path ? config_path : "config.ini";
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_load(m, config_path, keybinds_path);
    reload_hotkeys(m);
    return;
  }
  const std::string path = keybinds_path && *keybinds_path ? keybinds_path : "keybinds.ini";
  char pads[1024];
  zel_pad_binds_sibling_path(path.c_str(), "input.ini", pads, sizeof pads);
  // Has to be in place before the pad store is opened and the names and labels are read, as they
  // all go through this path.
  g_pad_path = pads;
  // The keyboard store takes the folder, not the file; a bare file name gives an empty one.
  psx_keybinds_init(std::filesystem::path(path).parent_path().string().c_str());
  zel_psx_pad_binds_init(binds_psx_pad_path());
  launcher_binds_hydrate_psx_pad_names(m);
  launcher_binds_refresh(m);
}

void launcher_binds_refresh(LauncherModel *m) {
  if (!m) return;
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_refresh(m);
    reload_hotkeys(m);
    return;
  }
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) binds_psx_reload_player(m, p);
  reload_hotkeys(m);
}

void launcher_binds_set_button_slot(LauncherModel *m, int player, int control, int slot, int code) {
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_set_button_slot(m, player, control, slot, code);
    return;
  }
  const int i = store_control(control);
  if (!m || !binds_player_ok(player) || i < 0 || player > PSX_KEYBINDS_PLAYERS) return;
  // Slot 1 is the alternative key; any other value goes to the primary one.
  if (slot == 1)
    psx_keybinds_set_button_alt(player, i, code);
  else
    psx_keybinds_set_button(player, i, code);
  psx_keybinds_save();
  binds_psx_reload_player(m, player);
}

void launcher_binds_set_pad_button(LauncherModel *m, int player, int control, int kind, int code, int direction) {
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_set_pad_button(m, player, control, kind, code, direction);
    return;
  }
  if (!m || !binds_player_ok(player) || control < 0 || control >= LAUNCHER_MAX_CONTROLS ||
      !m->settings.pad_guid[player - 1][0])
    return;
  // SDL gives null for a button or axis number it does not know, so such a code never reaches the
  // file. Kind 0 unbinds and needs no code.
  if (kind == 1 && !SDL_GameControllerGetStringForButton((SDL_GameControllerButton)code)) return;
  if (kind == 2 && !SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)code)) return;
  // The pad must have its place in input.ini before a mapping is written for it.
  if (!binds_psx_remember_pad(m->settings.pad_guid[player - 1], m->pad_name[player - 1])) return;
  zel_psx_pad_binds_set(binds_psx_pad_path(), m->settings.pad_guid[player - 1], control, kind, code, direction);
  launcher_binds_refresh(m);
}

void launcher_binds_set_hotkey(LauncherModel *m, int row, int keycode, int mods) {
  if (!m || row < 0 || row >= 18) return;
  // Stays "None" for keycode 0 and for a key without a name, which unbinds the row.
  std::string value = "None";
  const char *name = keycode ? host_keycode_name(keycode) : nullptr;
  if (name && *name) {
    value.clear();
    // The modifier order is fixed, so one combination has one spelling: Shift and Ctrl with F5
    // give "Ctrl+Shift+F5".
    if (mods & HOTKEY_MOD_CTRL) value += "Ctrl+";
    if (mods & HOTKEY_MOD_ALT) value += "Alt+";
    if (mods & HOTKEY_MOD_SHIFT) value += "Shift+";
    value += name;
  }
  // The value is cut to 63 characters before it is written, and the reload then shows how the file
  // reads back.
  launcher_ini_kv_write(g_config_path.c_str(), "KeyMap", kHotkeys[row].key, value.substr(0, 63).c_str());
  reload_hotkeys(m);
}

}  // extern "C"
