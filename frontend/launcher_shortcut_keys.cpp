/*
 * Loads the launcher's shortcut keys from the key map and writes back only those the user changed,
 * by comparing with the values remembered at reading, so a read has to come before a write.
 */
#include "frontend/launcher_shortcut_keys.h"

#include "input/host_key_names.h"
#include "input/host_keymap.h"
#include "launcher/launcher_ini.h"

namespace {

constexpr int kShortcuts = 4;

// The row order is the index into the record's key chords and the defaults.
const struct {
  int action;
  const char *key; /* the [KeyMap] key */
} kShortcutKeys[kShortcuts] = {{HOTKEY_REWIND, "Rewind"},
                               {HOTKEY_SAVE_STATE_MENU, "SaveStateMenu"},
                               {HOTKEY_TURBO, "Turbo"},
                               {HOTKEY_TURBO_TOGGLE, "TurboToggle"}};

/* F8, F7, Tab, F9; the pad chords of settings.toml's defaults. */
const int kDefaultKeys[LAUNCHER_MAX_SHORTCUTS] = {65, 64, 43, 66};
const int kDefaultPads[LAUNCHER_MAX_SHORTCUTS] = {1272, 2040, 1528, 0};

int g_opened_with[kShortcuts];

}  // namespace

const int *psx_shortcut_default_keys() {
  return kDefaultKeys;
}

const int *psx_shortcut_default_pads() {
  return kDefaultPads;
}

void psx_shortcut_keys_read(const char *config_path, PelmoraLauncherCSettings *s) {
  host_keymap_load(config_path);
  for (int i = 0; i < kShortcuts; i++) {
    const HotkeyAction *a = host_keymap_action(kShortcutKeys[i].action);
    // Only the first binding of an action is shown.
    const int key = a && a->count > 0 ? a->bindings[0].scancode : 0;
    // The default shown for an unbound action is also remembered, so leaving it alone writes
    // nothing.
    s->assist_key_chord[i] = g_opened_with[i] = key > 0 ? key : kDefaultKeys[i];
  }
}

void psx_shortcut_keys_write(const char *config_path, const PelmoraLauncherCSettings &s) {
  for (int i = 0; i < kShortcuts; i++) {
    const int key = s.assist_key_chord[i];
    if (key == g_opened_with[i]) continue;
    const char *name = key > 0 ? host_scancode_name(key) : nullptr;
    // Zero, or a key without a name, is stored as "None".
    launcher_ini_kv_write(config_path, "KeyMap", kShortcutKeys[i].key, name && *name ? name : "None");
    g_opened_with[i] = key;
  }
}
