/*
 * Routes the launcher's key and pad binding actions to the store of the console in use and copies
 * the results back into the model's labels. Nearly every entry point asks road_of for a branch
 * from the profile id, checks player and control ranges, writes to that store, then re-reads it to
 * refill the labels, so the labels show what was stored. launcher_binds_other_load must run first:
 * it sets the two file paths, shared by all functions here, and starts the store. Stores that
 * players share refresh every player; the others reload one. Further functions handle the NES
 * camera keys and light-gun switches, and the N64 and SNES pad profiles.
 */
#include "launcher/launcher_binds_other.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/gb_binds.h"
#include "launcher/genesis_binds.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_pads.h"
#include "launcher/launcher_text.h"
#include "launcher/n64_binds.h"
#include "launcher/n64_pad_binds.h"
#include "launcher/nes_binds.h"
#include "launcher/snes_gamepad_map.h"
#include "launcher/two_player_keybinds.h"

namespace {

// kNone stands for the PlayStation, whose bindings are handled elsewhere; kGeneric is any profile
// without a branch of its own and uses the two-player store.
enum Road { kNone, kN64, kNes, kGenesis, kGb, kSnes, kGba, kGeneric };

/* The two-player store's index of each control: the directions are 8-11,
   then the face, shoulder and menu buttons. */
const int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// Ten controls, skipping store indices 2 and 3: GBA control 6 lands on index 4, while SNES control
// 6 lands on index 2.
const int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

// An empty g_keys_path means each road uses its default file name, so it must stay empty, not hold
// a default, when no path was given.
std::string g_keys_path, g_config_path = "config.ini";

// A missing model, profile or id gives kGeneric, not kNone, so callers may ask for the road before
// they test the model for null. Both "gb" and "gbc" lead to the same road.
Road road_of(const LauncherModel *m) {
  const char *id = m && m->profile && m->profile->id ? m->profile->id : nullptr;
  if (id && std::strcmp(id, "psx") == 0) return kNone;
  if (!id) return kGeneric;
  const struct {
    const char *id;
    Road road;
  } kRoads[] = {{"n64", kN64}, {"nes", kNes},   {"genesis", kGenesis}, {"gb", kGb},
                {"gbc", kGb},  {"snes", kSnes}, {"gba", kGba}};
  for (const auto &r : kRoads)
    if (std::strcmp(id, r.id) == 0) return r.road;
  return kGeneric;
}

/* The keyboard file of the road: the stored path, else its own name. */
const char *keys_file(Road road) {
  if (!g_keys_path.empty()) return g_keys_path.c_str();
  return road == kN64       ? "input.cfg"
         : road == kNes     ? "keybinds.ini"
         : road == kGenesis ? "settings.ini"
                            : "runtime_prefs.ini";
}

/* The N64 pads' mapping file, "input.ini" beside the keyboard file. */
std::string n64_pad_file() {
  // The path is returned as a string by value; callers use its c_str() within the same call or
  // keep the string in a local for as long as they need the pointer.
  char path[1024];
  zel_n64_pad_binds_path(keys_file(kN64), path, sizeof path);
  return path;
}

/* The GUID of a gamepad player (1-based), null for any other. */
const char *pad_guid_of(const LauncherModel *m, int player) {
  // There is no range check, so the caller must have checked that the player lies in 1 to
  // LAUNCHER_MAX_PLAYERS. Source 2 means gamepad; an empty GUID also gives null.
  const int p = player - 1;
  return m->settings.player_source[p] == 2 && m->settings.pad_guid[p][0] ? m->settings.pad_guid[p] : nullptr;
}

// "Gamepad" is treated as a placeholder, the same as having no name.
bool unset_name(const char *name) {
  return !*name || std::strcmp(name, "Gamepad") == 0;
}

// Limits the stored percentage before it goes to a file: 130 becomes 100 and -5 becomes 0.
int deadzone_of(const LauncherModel *m, int player) {
  return std::clamp(m->settings.deadzone_pct[player - 1], 0, 100);
}

// Each label holds 32 bytes, which is why the callers pass 32 as the size. The player is 1-based,
// the control 0-based, and neither is checked.
char *label_at(char (&labels)[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_CONTROLS][32], int player, int control) {
  return labels[player - 1][control];
}

void key_label(LauncherModel *m, int player, int control, int code) {
  launcher_binds_key_label(code, label_at(m->key_label, player, control), 32);
}

// Kind 1 is a button and kind 2 an axis; another kind, or a button SDL has no name for, reads
// "(unbound)". The left stick pushed left (SDL_CONTROLLER_AXIS_LEFTX, direction -1) gives
// "leftx-". The text buffer lives outside the axis branch because name still points into it at the
// final copy.
void genesis_pad_label(int kind, int code, int direction, char *out) {
  const char *name = nullptr;
  char text[32];
  if (kind == 1) name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)code);
  if (kind == 2) {
    const char *axis = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)code);
    std::snprintf(text, sizeof text, "%s%c", axis ? axis : "axis", direction < 0 ? '-' : '+');
    name = text;
  }
  safe_copy(out, 32, name && *name ? name : "(unbound)");
}

// Gives -1 for a control the road lacks, which launcher_binds_other_set_button_slot uses as its
// range check.
int store_index(Road road, int control) {
  if (road == kGba) return control >= 0 && control < 10 ? kGbaKbIndex[control] : -1;
  return control >= 0 && control < 12 ? kKbIndexSnes[control] : -1;
}

// Refills one player's labels from the stores. Where a road has nothing for that player it returns
// early and leaves the labels as they were.
void reload_player(LauncherModel *m, int player) {
  const Road road = road_of(m);
  if (road == kN64) {
    for (int c = 0; c < 18; c++) {
      int kind = 0, value = -1;
      // Keys are read from device 0 whatever the player, so all N64 players show the same keys,
      // while the pad labels below depend on each player's GUID. That is why N64 edits refresh
      // everyone. The key label shows slot 0.
      zel_n64_binds_get(keys_file(road), 0, c, 0, &kind, &value);
      zel_n64_binds_label(kind, value, label_at(m->key_label, player, c), 32);
      const char *guid = m->settings.pad_guid[player - 1];
      zel_n64_pad_binds_source(n64_pad_file().c_str(), guid, c, label_at(m->pad_label, player, c), 32);
    }
  } else if (road == kNes) {
    if (m->game.bindings_host_managed) return;
    for (int c = 0; c < 8; c++) key_label(m, player, c, zel_nes_binds_get(keys_file(road), player - 1, c));
  } else if (road == kGenesis) {
    for (int c = 0; c < 12; c++) {
      key_label(m, player, c, zel_genesis_binds_get_key(keys_file(road), player - 1, c));
      int kind = 0, index = 0, direction = 0;
      zel_genesis_binds_get_pad(keys_file(road), player - 1, c, &kind, &index, &direction);
      genesis_pad_label(kind, index, direction, label_at(m->pad_label, player, c));
    }
  } else if (road == kGb) {
    // The Game Boy has one player with two keys per control: slot 0 fills key_label and slot 1
    // fills key2_label.
    if (player != 1) return;
    for (int c = 0; c < 8; c++) {
      key_label(m, player, c, zel_gb_binds_get_slot(keys_file(road), c, 0));
      launcher_binds_key_label(zel_gb_binds_get_slot(keys_file(road), c, 1), label_at(m->key2_label, player, c), 32);
    }
  } else {
    if (player > 2) return;
    const int controls = road == kGba ? 10 : 12;
    for (int c = 0; c < controls; c++)
      key_label(m, player, c, pelmoraui_keybinds_get_button(player, store_index(road, c)));
    if (road != kSnes) return;
    // The GamepadMap line has its own order of controls, so each label must go through
    // snes_gamepad_position_of_control rather than use c as the index.
    SnesGamepadOrder order;
    snes_gamepad_read_config_order(g_config_path.c_str(), player - 1, order);
    for (int c = 0; c < 12; c++)
      snes_gamepad_label(order[snes_gamepad_position_of_control(c)], label_at(m->pad_label, player, c), 32);
  }
}

/* The NES keyboard file holds the camera keys, unless the host keeps its own bindings. */
bool nes_camera_road(const LauncherModel *m) {
  return m && road_of(m) == kNes && !m->game.bindings_host_managed;
}

void camera_label(LauncherModel *m, int key) {
  launcher_binds_key_label(zel_nes_camera_bind_get(keys_file(kNes), key), m->camera_key_label[key],
                           sizeof m->camera_key_label[key]);
}

}  // namespace

extern "C" {

int launcher_binds_other_profile(const LauncherModel *m) {
  return m && road_of(m) != kNone ? 1 : 0;
}

void launcher_binds_other_load(LauncherModel *m, const char *config_path, const char *keybinds_path) {
  const Road road = road_of(m);
  // Both paths are set before any store is opened, because keys_file and the SNES code read them
  // from here on.
  g_config_path = config_path && *config_path ? config_path : "config.ini";
  g_keys_path = keybinds_path ? keybinds_path : "";
  if (road == kN64) {
    zel_n64_binds_init(keys_file(road));
    zel_n64_pad_binds_init(n64_pad_file().c_str());
  } else if (road == kNes) {
    // With host-managed bindings the file is neither opened nor read, and the labels and zapper
    // switches in the model stay as they are.
    if (m->game.bindings_host_managed) return;
    zel_nes_binds_init(keys_file(road));
    // Both switches start as on, so a value the call leaves alone counts as on.
    int mouse = 1, crosshair = 1;
    zel_nes_zapper_get(keys_file(road), &mouse, &crosshair);
    m->zapper_mouse = mouse ? 1 : 0;
    m->zapper_crosshair = crosshair ? 1 : 0;
  } else if (road == kGenesis) {
    zel_genesis_binds_init(keys_file(road));
  } else if (road == kGb) {
    zel_gb_binds_init(keys_file(road));
  } else {
    // The two-player store is started without the stored keyboard path.
    pelmoraui_keybinds_init(nullptr);
  }
  launcher_binds_other_refresh(m);
}

void launcher_binds_other_refresh(LauncherModel *m) {
  for (int p = 1; p <= LAUNCHER_MAX_PLAYERS; p++) reload_player(m, p);
  launcher_binds_refresh_camera(m);
}

// Slot counts only for the N64 and the Game Boy, where anything but 1 means slot 0; the other
// roads ignore it. Each road checks its own control range before writing, and a bad player or
// control changes nothing.
void launcher_binds_other_set_button_slot(LauncherModel *m, int player, int control, int slot, int code) {
  const Road road = road_of(m);
  if (player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  if (road == kN64) {
    if (control < 0 || control >= 18) return;
    // An N64 entry is a kind and a value: scancode 4 is written as kind 1, value 4, and code 0 as
    // kind 0, value -1, which unbinds it.
    zel_n64_binds_set(keys_file(road), 0, control, slot == 1 ? 1 : 0, code ? 1 : 0, code ? code : -1);
    launcher_binds_other_refresh(m);
    return;
  }
  if (road == kNes) {
    if (control < 0 || control >= 8) return;
    zel_nes_binds_set(keys_file(road), player - 1, control, code);
  } else if (road == kGenesis) {
    if (player > 2 || control < 0 || control >= 12) return;
    zel_genesis_binds_set_key(keys_file(road), player - 1, control, code);
  } else if (road == kGb) {
    if (player != 1 || control < 0 || control >= 8) return;
    zel_gb_binds_set_slot(keys_file(road), control, slot == 1 ? 1 : 0, code);
  } else {
    const int i = store_index(road, control);
    if (player > 2 || i < 0) return;
    pelmoraui_keybinds_set_button(player, i, code);
    // This store takes no file path with each change, so the change needs a save call of its own.
    pelmoraui_keybinds_save();
  }
  reload_player(m, player);
}

// Only the SNES, Genesis and N64 have pad bindings here; on the other roads the call does nothing.
void launcher_binds_other_set_pad_button(LauncherModel *m, int player, int control, int kind, int code, int direction) {
  const Road road = road_of(m);
  if (player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  if (road == kSnes) {
    const char *token = snes_gamepad_token(kind, code, direction);
    const int position = snes_gamepad_position_of_control(control);
    if (player > 2 || !token || position < 0) return;
    SnesGamepadOrder order;
    // The whole line is read, one token replaced and the line written back, so the other controls
    // keep their mapping.
    snes_gamepad_read_config_order(g_config_path.c_str(), player - 1, order);
    safe_copy(order[position], SNES_GAMEPAD_TOKEN, token);
    snes_gamepad_write_config_order(g_config_path.c_str(), player - 1, order);
  } else if (road == kGenesis) {
    if (player > 2 || control < 0 || control >= 12) return;
    zel_genesis_binds_set_pad(keys_file(road), player - 1, control, kind, code, direction);
  } else if (road == kN64) {
    const char *guid = pad_guid_of(m, player);
    if (control < 0 || control >= 18 || !guid) return;
    // The input is stored twice: under this pad's GUID in the pad file, and below as device 1 of
    // the keyboard file, which does not depend on the pad.
    const std::string pads = n64_pad_file();
    zel_n64_pad_binds_set(pads.c_str(), guid, control, kind, code, direction);
    zel_n64_pad_binds_remember(pads.c_str(), guid, m->pad_name[player - 1], -1);
    // Device 1 folds kind and direction into one number: a button is 2, an axis 3 when pushed
    // positive and 4 when negative. Kind 2 with direction -1 gives 4; an unknown kind gives 0 and
    // the value -1.
    const int entry = kind == 1 ? 2 : kind == 2 ? (direction < 0 ? 4 : 3) : 0;
    zel_n64_binds_set(keys_file(road), 1, control, 0, entry, entry ? code : -1);
    launcher_binds_other_refresh(m);
    return;
  } else {
    return;
  }
  reload_player(m, player);
}

void launcher_binds_reset_player(LauncherModel *m, int player) {
  const Road road = road_of(m);
  if (!m || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  if (road == kNone) {
    binds_psx_reset_player(m, player);
    return;
  }
  if (road == kN64) {
    // The GUID decides which device is reset, so a gamepad player's reset leaves the keyboard keys
    // alone, and the reverse.
    if (const char *guid = pad_guid_of(m, player)) {
      zel_n64_pad_binds_reset(n64_pad_file().c_str(), guid);
      zel_n64_binds_reset_device(keys_file(road), 1);
    } else {
      zel_n64_binds_reset_device(keys_file(road), 0);
    }
    launcher_binds_other_refresh(m);
    return;
  }
  if (road == kNes) {
    zel_nes_binds_reset(keys_file(road), player - 1);
  } else if (road == kGenesis) {
    if (player > 2) return;
    zel_genesis_binds_reset(keys_file(road), player - 1);
  } else if (road == kGb) {
    if (player != 1) return;
    zel_gb_binds_reset(keys_file(road));
  } else {
    if (player > 2) return;
    pelmoraui_keybinds_reset_player(player);
    pelmoraui_keybinds_save();
    if (road == kSnes) {
      SnesGamepadOrder order;
      snes_gamepad_default_order(order);
      snes_gamepad_write_config_order(g_config_path.c_str(), player - 1, order);
    }
  }
  reload_player(m, player);
}

void launcher_binds_refresh_camera(LauncherModel *m) {
  if (!nes_camera_road(m)) return;
  for (int k = 0; k < 12; k++) camera_label(m, k);
}

void launcher_binds_set_camera(LauncherModel *m, int key, int code) {
  if (!nes_camera_road(m) || key < 0 || key >= 12) return;
  zel_nes_camera_bind_set(keys_file(kNes), key, code);
  camera_label(m, key);
}

void launcher_binds_reset_camera(LauncherModel *m) {
  if (!nes_camera_road(m)) return;
  zel_nes_camera_bind_reset(keys_file(kNes));
  launcher_binds_refresh_camera(m);
}

void launcher_binds_set_zapper(LauncherModel *m, int mouse, int crosshair) {
  if (m) zel_nes_zapper_set(g_keys_path.empty() ? "keybinds.ini" : g_keys_path.c_str(), mouse, crosshair);
}

void launcher_binds_save_n64_gamepad(LauncherModel *m, int player) {
  if (!m || road_of(m) != kN64 || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  const char *guid = pad_guid_of(m, player);
  if (!guid) return;
  // This points into the model, so a fallback name written here is both shown and saved.
  char *name = m->pad_name[player - 1];
  if (unset_name(name)) safe_copy(name, sizeof m->pad_name[0], binds_fallback_pad_name(guid, true).c_str());
  const std::string pads = n64_pad_file();
  // The custom flag is read back from the file, so saving does not turn an automatic name into one
  // the user chose.
  zel_n64_pad_binds_save_profile(pads.c_str(), guid, name, zel_n64_pad_binds_name_is_custom(pads.c_str(), guid),
                                 deadzone_of(m, player));
  launcher_binds_other_refresh(m);
}

void launcher_binds_rename_n64_gamepad(LauncherModel *m, int player, const char *name) {
  if (!m || road_of(m) != kN64 || player < 1 || player > LAUNCHER_MAX_PLAYERS || !name || !*name) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (!*guid) return;
  zel_n64_pad_binds_rename(n64_pad_file().c_str(), guid, name);
  safe_copy(m->pad_name[player - 1], sizeof m->pad_name[0], name);
}

void launcher_binds_delete_n64_gamepad(LauncherModel *m, int player) {
  if (!m || road_of(m) != kN64 || player < 1 || player > LAUNCHER_MAX_PLAYERS) return;
  // A copy, not a pointer: launcher_model_set_source may rewrite the pad_guid it came from while
  // the loop is still comparing against it. The loop's p is 0-based, as that function expects.
  const std::string guid = m->settings.pad_guid[player - 1];
  if (guid.empty()) return;
  zel_n64_pad_binds_delete(n64_pad_file().c_str(), guid.c_str());
  for (int p = 0; p < LAUNCHER_MAX_PLAYERS; p++)
    if (m->settings.player_source[p] == 2 && guid == m->settings.pad_guid[p])
      launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
  launcher_binds_other_refresh(m);
}

void launcher_binds_save_snes_gamepad(LauncherModel *m, int player) {
  if (!m || road_of(m) != kSnes || player < 1 || player > 2) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (!*guid) return;
  SnesGamepadOrder order;
  char line[768];
  snes_gamepad_read_config_order(g_config_path.c_str(), player - 1, order);
  snes_gamepad_order_text(order, line, sizeof line);
  snes_profile_set(g_config_path.c_str(), guid, "Controls", line);
  snes_profile_set(g_config_path.c_str(), guid, "Deadzone", std::to_string(deadzone_of(m, player)).c_str());
  // An unnamed pad skips this write, so a name already in the profile is kept.
  if (m->pad_name[player - 1][0]) snes_profile_set(g_config_path.c_str(), guid, "Name", m->pad_name[player - 1]);
}

void launcher_binds_rename_snes_gamepad(LauncherModel *m, int player, const char *name) {
  if (!m || road_of(m) != kSnes || player < 1 || player > 2 || !name || !*name) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (!*guid) return;
  snes_profile_set(g_config_path.c_str(), guid, "Name", name);
  snes_profile_set(g_config_path.c_str(), guid, "NameCustom", "1");
  safe_copy(m->pad_name[player - 1], sizeof m->pad_name[0], name);
}

void launcher_binds_delete_snes_gamepad(LauncherModel *m, int player) {
  if (!m || road_of(m) != kSnes || player < 1 || player > 2) return;
  const char *guid = m->settings.pad_guid[player - 1];
  if (!*guid) return;
  for (const char *key : {"Controls", "Name", "Deadzone"}) snes_profile_set(g_config_path.c_str(), guid, key, "");
  snes_profile_set(g_config_path.c_str(), guid, "NameCustom", "0");
}

}  // extern "C"
