/*
 * Binds the general pad store to the SNES button set. Nearly every function passes its arguments
 * on unchanged with kSnesPadSpec in front, so names, defaults and seed text are set in one place
 * and behaviour lives in the pad store. Only two functions do work of their own: one turns a
 * controller-page index into a store index, the other turns an older button name into the SDL
 * name. Control arguments are store indices, so a page index has to be converted before it is
 * passed in.
 */
#include "launcher/snes_pad_binds.h"

#include <cstring>
#include <string>

#include "input/host_text.h"
#include "launcher/pad_binds.h"
#include "launcher/snes_gamepad_map.h"

namespace {

// The position in this table is the control number used throughout the store, and kSnesPadDefaults
// runs parallel to it: entry 6 here is "a" and its default there is "b". Reordering one without
// the other would swap buttons.
const char *const kSnesPadKeyName[12] = {"up", "down", "left", "right", "select", "start",
                                         "a",  "b",    "x",    "y",     "l",      "r"};
const char *const kSnesPadDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                          "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};
const char kSnesSeed[] =
    "; Morvathen SNES input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

// Ties the two parallel tables together: 12 is their length, 4 the number of leading entries that
// are directions, and 10 the dead zone. The tables and the seed are held by pointer, so they must
// stay static.
const PadBindSpec kSnesPadSpec = {kSnesPadKeyName, kSnesPadDefaults, 12, 4, 10, 0, kSnesSeed, nullptr, 0, 0};

// The left side must be lower case, since the lookup lowers its input first. Several older names
// may share one SDL name, as "l1" and "lb" do. Names that did not change are listed too, because a
// missing entry means unknown.
const struct {
  const char *older, *sdl;
} kLegacyToken[] = {{"dpadup", "dpup"},
                    {"dpaddown", "dpdown"},
                    {"dpadleft", "dpleft"},
                    {"dpadright", "dpright"},
                    {"a", "a"},
                    {"b", "b"},
                    {"x", "x"},
                    {"y", "y"},
                    {"back", "back"},
                    {"start", "start"},
                    {"guide", "guide"},
                    {"l1", "leftshoulder"},
                    {"lb", "leftshoulder"},
                    {"r1", "rightshoulder"},
                    {"rb", "rightshoulder"},
                    {"l2", "lefttrigger"},
                    {"r2", "righttrigger"},
                    {"l3", "leftstick"},
                    {"r3", "rightstick"}};

}  // namespace

extern "C" {

void zel_snes_pad_binds_init(const char *path) {
  zel_pad_binds_init(&kSnesPadSpec, path);
}

// `control` counts in store order: for the page's A button, index 4, the caller passes 6.
void zel_snes_pad_binds_label(const char *path, const char *guid, int control, char *out, size_t size) {
  zel_pad_binds_label(&kSnesPadSpec, path, guid, control, out, size);
}

// `kind`, `code` and `direction` describe the pressed input and go to the store as they come;
// nothing is checked here.
void zel_snes_pad_binds_set(const char *path, const char *guid, int control, int kind, int code, int direction) {
  zel_pad_binds_set(&kSnesPadSpec, path, guid, control, kind, code, direction);
}

void zel_snes_pad_binds_reset(const char *path, const char *guid) {
  zel_pad_binds_reset(&kSnesPadSpec, path, guid);
}

void zel_snes_pad_binds_remember(const char *path, const char *guid, const char *name, int deadzone) {
  zel_pad_binds_remember(&kSnesPadSpec, path, guid, name, deadzone);
}

void zel_snes_pad_binds_save_profile(const char *path, const char *guid, const char *name, int name_custom,
                                     int deadzone) {
  zel_pad_binds_save_profile(&kSnesPadSpec, path, guid, name, name_custom, deadzone);
}

void zel_snes_pad_binds_rename(const char *path, const char *guid, const char *name) {
  zel_pad_binds_rename(&kSnesPadSpec, path, guid, name);
}

void zel_snes_pad_binds_delete(const char *path, const char *guid) {
  zel_pad_binds_delete(&kSnesPadSpec, path, guid);
}

int zel_snes_pad_binds_known_count(const char *path) {
  return zel_pad_binds_known_count(&kSnesPadSpec, path);
}

int zel_snes_pad_binds_known_at(const char *path, int index, char *guid_out, size_t guid_size, char *name_out,
                                size_t name_size) {
  return zel_pad_binds_known_at(&kSnesPadSpec, path, index, guid_out, guid_size, name_out, name_size);
}

void zel_snes_pad_binds_name(const char *path, const char *guid, char *out, size_t size) {
  zel_pad_binds_name(&kSnesPadSpec, path, guid, out, size);
}

int zel_snes_pad_binds_name_is_custom(const char *path, const char *guid) {
  return zel_pad_binds_name_is_custom(&kSnesPadSpec, path, guid);
}

int zel_snes_pad_binds_deadzone(const char *path, const char *guid) {
  return zel_pad_binds_deadzone(&kSnesPadSpec, path, guid);
}

/* The page's order maps onto the store's as it does onto the GamepadMap
   line's positions: both list up, down, left, right, select, start, A, B,
   X, Y, L, R. */
int zel_snes_pad_binds_index_from_ui(int index) {
  // Page index 10 (Start) gives 5, which is "start" in kSnesPadKeyName. A change to the order of
  // either table must keep this shared mapping true; the -1 for a bad index is passed on to the
  // caller.
  return snes_gamepad_position_of_control(index);
}

const char *zel_snes_pad_binds_legacy_token(const char *token) {
  // The longest known name, "dpadright", has 9 characters, so longer text than 23 is turned away
  // before it is copied.
  if (!token || !*token || std::strlen(token) > 23) return nullptr;
  const std::string lowered = lower_copy(token);
  for (const auto &t : kLegacyToken)
    if (lowered == t.older) return t.sdl;
  return nullptr;
}

}  // extern "C"
