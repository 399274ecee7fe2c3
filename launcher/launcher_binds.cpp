#include "launcher/launcher_binds.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/controller_map.h"
#include "frontend/host_keymap.h"
#include "frontend/keybinds.h"
#include "frontend/sdl_host.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_settings.h"
#include "launcher/launcher_text.h"

namespace {

constexpr int kMouseFirst = 513, kMouseLast = 517;

/* The file names of the profile's controls, in the profile's order. */
const char *const kPsxKbKeyName[LAUNCHER_MAX_CONTROLS] = {
    "up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right"};

/* Each hotkey's [KeyMap] key and the runtime's action for it (-1: none). */
const struct {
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
  host_keymap_load(g_config_path.c_str());
  for (int row = 0; row < 18; row++) {
    m->hotkey_capture_label[row][0] = '\0';
    if (kHotkeys[row].action >= 0)
      host_keymap_label(kHotkeys[row].action, m->hotkey_capture_label[row], sizeof m->hotkey_capture_label[row]);
  }
}

/* The store's index of a profile control; -1 outside 0..23. */
int store_control(int control) {
  if (control < 0 || control >= LAUNCHER_MAX_CONTROLS) return -1;
  for (int i = 0; i < psx_keybinds_button_count(); i++)
    if (std::strcmp(psx_keybinds_button_name(i), kPsxKbKeyName[control]) == 0) return i;
  return -1;
}

/* The short name of a gamepad source, as input.ini spells it. */
std::string source_text(const ControllerSource &s) {
  if (s.kind == SOURCE_BUTTON) {
    const char *n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)s.index);
    return n ? n : "";
  }
  const char *n = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)s.index);
  return n ? std::string(n) + (s.kind == SOURCE_AXIS_NEGATIVE ? "-" : "+") : "";
}

/* The folder of the keyboard file, where input.ini sits too. */
std::string g_binds_dir;

bool player_ok(int player) {
  return player >= 1 && player <= LAUNCHER_MAX_PLAYERS;
}

void reload_player(LauncherModel *m, int player) {
  const ControllerMap &pad = controller_map_for_guid(m->settings.pad_guid[player - 1]);
  for (int c = 0; c < LAUNCHER_MAX_CONTROLS; c++) {
    const int i = store_control(c);
    launcher_binds_key_label(psx_keybinds_get_button(player, i), m->key_label[player - 1][c], 32);
    launcher_binds_key_label(psx_keybinds_get_button_alt(player, i), m->key2_label[player - 1][c], 32);
    std::string text;
    for (const ControllerSource &s :
         i >= 0 && (size_t)i < pad.size() ? pad[(size_t)i].sources : std::vector<ControllerSource>{})
      text += (text.empty() ? "" : ", ") + source_text(s);
    safe_copy(m->pad_label[player - 1][c], 32, text.empty() ? "(unbound)" : text.c_str());
  }
}

bool named(const char *name) {
  return name && *name && std::strcmp(name, "Gamepad") != 0;
}

/* "Controller …" and the GUID's last 8 characters; a shorter one gives
   "Controller", followed by the GUID when `with_guid`. */
std::string fallback_pad_name(const char *guid, bool with_guid) {
  const size_t n = std::strlen(guid);
  if (n >= 8) return std::string("Controller \u2026") + (guid + n - 8);
  return n && with_guid ? std::string("Controller ") + guid : "Controller";
}

/* Makes input.ini remember the pad of `guid` with `name` (a name the user
   chose stays); false when the pad is new and the file holds the most. */
bool remember_pad(const char *guid, const char *name) {
  const KnownPad *k = controller_known_pad(guid);
  if (!k && controller_known_pads.size() >= CONTROLLER_KNOWN_PADS_MAX) return false;
  const char *path = input_config_path().c_str();
  if (named(name) && !(k && k->name_custom && !k->name.empty())) {
    if (k && k->name == name) return true;
    launcher_ini_kv_write(path, "gamepads", guid, std::string(name).substr(0, 63).c_str());
  } else if (!k) {
    launcher_ini_kv_write(path, (std::string("mapping.") + guid).c_str(), "name_custom", "0");
  } else {
    return true;
  }
  load_input_config(g_binds_dir.c_str());
  return true;
}

/* The name input.ini stores for a pad, "" when none. */
const char *stored_name(const char *guid) {
  const KnownPad *k = controller_known_pad(guid);
  return k ? k->name.c_str() : "";
}

}  // namespace

extern "C" {

int launcher_binds_psx_known_count(void) {
  return (int)controller_known_pads.size();
}

int launcher_binds_psx_known_at(int index, char *guid, size_t guid_size, char *name, size_t name_size) {
  if (index < 0 || (size_t)index >= controller_known_pads.size()) return 0;
  const KnownPad &k = controller_known_pads[(size_t)index];
  if (guid && guid_size) safe_copy(guid, guid_size, k.guid.c_str());
  if (name && name_size)
    safe_copy(name, name_size,
              named(k.name.c_str()) ? k.name.c_str() : fallback_pad_name(k.guid.c_str(), false).c_str());
  return 1;
}

int launcher_binds_psx_name_is_custom(const char *guid) {
  const KnownPad *k = guid && *guid ? controller_known_pad(guid) : nullptr;
  return k && k->name_custom ? 1 : 0;
}

void launcher_binds_delete_psx_gamepad(LauncherModel *m, int player) {
  if (!m || !player_ok(player) || launcher_binds_other_profile(m)) return;
  const std::string guid = m->settings.pad_guid[player - 1];
  if (guid.empty()) return;
  const char *path = input_config_path().c_str();
  launcher_ini_remove(path, ("mapping." + guid).c_str(), nullptr);
  launcher_ini_remove(path, "gamepads", guid.c_str());
  load_input_config(g_binds_dir.c_str());
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    if (m->settings.player_source[p] == 2 && lps_streq_ci(m->settings.pad_guid[p], guid.c_str()))
      launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
  launcher_binds_refresh(m);
}

void launcher_binds_hydrate_psx_pad_names(LauncherModel *m) {
  if (!m || launcher_binds_other_profile(m)) return;
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++) {
    const char *guid = m->settings.pad_guid[p];
    if (m->settings.player_source[p] != 2 || !*guid || named(m->pad_name[p])) continue;
    const char *name = stored_name(guid);
    safe_copy(m->pad_name[p], sizeof m->pad_name[p], *name ? name : fallback_pad_name(guid, true).c_str());
  }
}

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
  g_config_path = config_path && *config_path ? config_path : "config.ini";
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_load(m, config_path, keybinds_path);
    reload_hotkeys(m);
    return;
  }
  const std::string path = keybinds_path && *keybinds_path ? keybinds_path : "keybinds.ini";
  g_binds_dir = std::filesystem::path(path).parent_path().string();
  load_input_config(g_binds_dir.c_str());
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
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) reload_player(m, p);
  reload_hotkeys(m);
}

void launcher_binds_set_button_slot(LauncherModel *m, int player, int control, int slot, int code) {
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_set_button_slot(m, player, control, slot, code);
    return;
  }
  const int i = store_control(control);
  if (!m || !player_ok(player) || i < 0 || player > PSX_KEYBINDS_PLAYERS) return;
  if (slot == 1)
    psx_keybinds_set_button_alt(player, i, code);
  else
    psx_keybinds_set_button(player, i, code);
  psx_keybinds_save();
  reload_player(m, player);
}

void launcher_binds_set_pad_button(LauncherModel *m, int player, int control, int kind, int code, int direction) {
  if (launcher_binds_other_profile(m)) {
    launcher_binds_other_set_pad_button(m, player, control, kind, code, direction);
    return;
  }
  const int i = store_control(control);
  if (!m || !player_ok(player) || i < 0 || !m->settings.pad_guid[player - 1][0]) return;
  if (!remember_pad(m->settings.pad_guid[player - 1], m->pad_name[player - 1])) return;
  std::string text = "none";
  if (kind == 1 || kind == 2) {
    const uint32_t k = kind == 1 ? SOURCE_BUTTON : direction < 0 ? SOURCE_AXIS_NEGATIVE : SOURCE_AXIS_POSITIVE;
    text = source_text({k, (uint32_t)code});
    if (text.empty()) return;
  }
  const std::string section = std::string("mapping.") + m->settings.pad_guid[player - 1];
  launcher_ini_kv_write(input_config_path().c_str(), section.c_str(), psx_keybinds_button_name(i), text.c_str());
  load_input_config(g_binds_dir.c_str());
  launcher_binds_refresh(m);
}

void launcher_binds_sync_pad_sources(LauncherModel *m, const LauncherPadInfo *pads, int count) {
  if (!m) return;
  if (!pads) count = 0;
  const bool psx = !launcher_binds_other_profile(m);
  const int players = launcher_model_visible_player_count(m);
  const auto held_by_other = [&](int p, const char *guid) {
    for (int q = 0; q < players; q++)
      if (q != p && m->settings.player_source[q] == 2 && std::strcmp(m->settings.pad_guid[q], guid) == 0) return true;
    return false;
  };
  for (int p = 0; p < players; p++) {
    if (m->settings.player_source[p] != 2) continue;
    if (!m->settings.pad_guid[p][0] && count > 0) {
      const LauncherPadInfo *pick = &pads[0];
      for (int i = 0; i < count; i++)
        if (pads[i].guid[0] && !held_by_other(p, pads[i].guid)) {
          pick = &pads[i];
          break;
        }
      launcher_model_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
      reload_player(m, p + 1);
    } else if (!m->settings.pad_guid[p][0] && psx) {
      for (const KnownPad &k : controller_known_pads)
        if (!held_by_other(p, k.guid.c_str())) {
          const std::string name = named(k.name.c_str()) ? k.name : fallback_pad_name(k.guid.c_str(), true);
          launcher_model_set_source(m, p, 2, 0, name.c_str(), k.guid.c_str());
          reload_player(m, p + 1);
          break;
        }
      if (!m->settings.pad_guid[p][0]) continue;
    }
    const char *guid = m->settings.pad_guid[p];
    const LauncherPadInfo *row = nullptr;
    for (int i = 0; i < count && !row; i++)
      if (std::strcmp(pads[i].guid, guid) == 0) row = &pads[i];
    const KnownPad *k = psx ? controller_known_pad(guid) : nullptr;
    m->pad_instance_id[p] = row ? row->instance_id : 0;
    if (row && k && k->name_custom) {
      if (!k->name.empty()) safe_copy(m->pad_name[p], sizeof m->pad_name[p], k->name.c_str());
    } else if (row && row->name[0]) {
      if (std::strncmp(m->pad_name[p], row->name, sizeof m->pad_name[p] - 1) == 0) continue;
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], row->name);
      if (psx) remember_pad(guid, m->pad_name[p]);
    } else if (!row && k && !k->name.empty()) {
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], k->name.c_str());
    } else if (!row && psx && !named(m->pad_name[p])) {
      safe_copy(m->pad_name[p], sizeof m->pad_name[p], fallback_pad_name(guid, true).c_str());
    }
  }
}

void launcher_binds_set_hotkey(LauncherModel *m, int row, int keycode, int mods) {
  if (!m || row < 0 || row >= 18) return;
  std::string value = "None";
  const char *name = keycode ? host_keycode_name(keycode) : nullptr;
  if (name && *name) {
    value.clear();
    if (mods & HOTKEY_MOD_CTRL) value += "Ctrl+";
    if (mods & HOTKEY_MOD_ALT) value += "Alt+";
    if (mods & HOTKEY_MOD_SHIFT) value += "Shift+";
    value += name;
  }
  launcher_ini_kv_write(g_config_path.c_str(), "KeyMap", kHotkeys[row].key, value.substr(0, 63).c_str());
  reload_hotkeys(m);
}

}  // extern "C"
