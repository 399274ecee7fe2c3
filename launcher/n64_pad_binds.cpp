/*
 * Ties the general pad store to one fixed description of 18 controls. Each call below hands its
 * arguments on together with the address of kN64PadSpec, or, for the path helper, with the file
 * name. The store recognises its data by that address, so these functions must share the one
 * object; a copy of it would claim a second store.
 */
#include "launcher/n64_pad_binds.h"

#include "launcher/pad_binds.h"

namespace {

const char *const kN64PadKeyName[18] = {
    "a", "b",    "z",      "start",  "dpad_up", "dpad_down", "dpad_left",  "dpad_right", "l",
    "r", "c_up", "c_down", "c_left", "c_right", "stick_up",  "stick_down", "stick_left", "stick_right"};
// Same order as the key names. A trailing '+' or '-' is an axis direction, and a name without one
// is a button: control 10, c_up, is "righty-", the right stick pushed up.
const char *const kN64PadDefaults[18] = {"a",       "b",       "lefttrigger+", "start",         "dpup",    "dpdown",
                                         "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                         "rightx-", "rightx+", "lefty-",       "lefty+",        "leftx-",  "leftx+"};
// Goes to the top of a file that has no other text to keep. Its last blank line separates it from
// the first section.
const char kN64Seed[] =
    "; Morvathen N64 input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \u2014 they stay in the runners' own input.cfg.\n"
    "\n";

// The directions are the four controls from index 4, dpad_up to dpad_right, the range
// heal_cardinals repairs. No legacy probes are given, so an existing file is not rewritten for
// lacking one. The zeros leave the key column to be computed, 11 wide here, and cut a comma list
// to its first source.
const PadBindSpec kN64PadSpec = {kN64PadKeyName, kN64PadDefaults, 18, 4, 15, 0, kN64Seed, nullptr, 4, 0};

}  // namespace

extern "C" {

void zel_n64_pad_binds_path(const char *keybinds_path, char *out, size_t size) {
  zel_pad_binds_sibling_path(keybinds_path, "input.ini", out, size);
}

void zel_n64_pad_binds_init(const char *path) {
  zel_pad_binds_init(&kN64PadSpec, path);
}

void zel_n64_pad_binds_source(const char *path, const char *guid, int control, char *out, size_t size) {
  zel_pad_binds_label(&kN64PadSpec, path, guid, control, out, size);
}

// Kind 1 takes an SDL button code, kind 2 an SDL axis code with the sign of the direction, and
// other kinds clear the source.
void zel_n64_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction) {
  zel_pad_binds_set(&kN64PadSpec, path, guid, control, kind, code, direction);
}

void zel_n64_pad_binds_reset(const char *path, const char *guid) {
  zel_pad_binds_reset(&kN64PadSpec, path, guid);
}

// Meant for a pad being seen: a custom name survives it, and a negative dead zone keeps the
// present one.
void zel_n64_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone) {
  zel_pad_binds_remember(&kN64PadSpec, path, guid, name, deadzone);
}

// Here a non-empty name replaces even a custom one, and a negative dead zone means the default of
// 15.
void zel_n64_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                    int deadzone) {
  zel_pad_binds_save_profile(&kN64PadSpec, path, guid, name, name_custom, deadzone);
}

void zel_n64_pad_binds_rename(const char *path, const char *guid, const char *name) {
  zel_pad_binds_rename(&kN64PadSpec, path, guid, name);
}

void zel_n64_pad_binds_delete(const char *path, const char *guid) {
  zel_pad_binds_delete(&kN64PadSpec, path, guid);
}

int zel_n64_pad_binds_known_count(const char *path) {
  return zel_pad_binds_known_count(&kN64PadSpec, path);
}

int zel_n64_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                               size_t name_size) {
  return zel_pad_binds_known_at(&kN64PadSpec, path, index, guid_out, guid_size, name_out, name_size);
}

void zel_n64_pad_binds_name(const char *path, const char *guid, char *out, size_t size) {
  zel_pad_binds_name(&kN64PadSpec, path, guid, out, size);
}

int zel_n64_pad_binds_name_is_custom(const char *path, const char *guid) {
  return zel_pad_binds_name_is_custom(&kN64PadSpec, path, guid);
}

int zel_n64_pad_binds_deadzone(const char *path, const char *guid) {
  return zel_pad_binds_deadzone(&kN64PadSpec, path, guid);
}
}  // extern "C"
