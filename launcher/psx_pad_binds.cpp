/*
 * Binds the shared gamepad mapping store to one fixed description of the PlayStation pad. Two
 * parallel tables give each control its file key and its built-in source, and kPsxPadSpec gathers
 * them with the file header and the store's settings. Each exported function passes that same spec
 * and its own arguments straight to the matching zel_pad_binds_ call, so no state is held here and
 * the store does the loading, checking and writing.
 */
#include "launcher/psx_pad_binds.h"

#include "launcher/pad_binds.h"

namespace {

// The position in this table is the control number callers pass, so reordering it changes what a
// stored `control` argument means. The directions must stay at 0 to 3, as the spec marks them.
const char *const kPsxPadKeyName[24] = {
    "up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right"};
// Paired with kPsxPadKeyName by index: control 4, "triangle", starts on "y", and control 16,
// "ls_up", on "lefty-". An entry added to one table needs its partner at the same place in the
// other.
const char *const kPsxPadDefaults[24] = {
    "dpup",         "dpdown",      "dpleft",        "dpright",      "y",       "b",       "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",       "lefty+",      "leftx-",        "leftx+",       "righty-", "righty+", "rightx-", "rightx+"};
const char kPsxSeed[] =
    "; Morvathen input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";
// Both are prefixes of the stick keys at 16 to 23. The list carries no count, so the closing
// nullptr has to stay last.
const char *const kPsxLegacyProbe[] = {"ls_", "rs_", nullptr};

// Filled by position, so the values must follow the field order of PadBindSpec. The 24 controls
// are exactly ZEL_PAD_MAX_CONTROLS; a 25th would be ignored unless that limit grows too. Key width
// 9 is one more than the longest names, "triangle" and "ls_right".
const PadBindSpec kPsxPadSpec = {kPsxPadKeyName, kPsxPadDefaults, 24, 4, 10, 9, kPsxSeed, kPsxLegacyProbe, 0, 1};

}  // namespace

extern "C" {

void zel_psx_pad_binds_init(const char *path) {
  zel_pad_binds_init(&kPsxPadSpec, path);
}

void zel_psx_pad_binds_label(const char *path, const char *guid, int control, char *out, size_t size) {
  zel_pad_binds_label(&kPsxPadSpec, path, guid, control, out, size);
}

void zel_psx_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction) {
  zel_pad_binds_set(&kPsxPadSpec, path, guid, control, kind, code, direction);
}

void zel_psx_pad_binds_reset(const char *path, const char *guid) {
  zel_pad_binds_reset(&kPsxPadSpec, path, guid);
}

void zel_psx_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone) {
  zel_pad_binds_remember(&kPsxPadSpec, path, guid, name, deadzone);
}

void zel_psx_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                    int deadzone) {
  zel_pad_binds_save_profile(&kPsxPadSpec, path, guid, name, name_custom, deadzone);
}

void zel_psx_pad_binds_rename(const char *path, const char *guid, const char *name) {
  zel_pad_binds_rename(&kPsxPadSpec, path, guid, name);
}

void zel_psx_pad_binds_delete(const char *path, const char *guid) {
  zel_pad_binds_delete(&kPsxPadSpec, path, guid);
}

int zel_psx_pad_binds_known_count(const char *path) {
  return zel_pad_binds_known_count(&kPsxPadSpec, path);
}

int zel_psx_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                               size_t name_size) {
  return zel_pad_binds_known_at(&kPsxPadSpec, path, index, guid_out, guid_size, name_out, name_size);
}

void zel_psx_pad_binds_name(const char *path, const char *guid, char *out, size_t size) {
  zel_pad_binds_name(&kPsxPadSpec, path, guid, out, size);
}

int zel_psx_pad_binds_name_is_custom(const char *path, const char *guid) {
  return zel_pad_binds_name_is_custom(&kPsxPadSpec, path, guid);
}

int zel_psx_pad_binds_deadzone(const char *path, const char *guid) {
  return zel_pad_binds_deadzone(&kPsxPadSpec, path, guid);
}

int zel_psx_pad_binds_profile(const char *path, const char *guid, ZelPadProfile *out) {
  return zel_pad_binds_profile(&kPsxPadSpec, path, guid, out);
}
}  // extern "C"
