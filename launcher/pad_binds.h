/* The gamepad mapping store of one console profile: which SDL gamepad
   button or axis direction drives each console control, as a default map
   ([mapping]) plus, per remembered pad keyed by its SDL GUID, a layout
   ([mapping.<guid>]), a display name ([gamepads]) and a dead zone. What is
   console-specific comes from a constant PadBindSpec; every operation
   names its spec and file (null: "input.ini"), finds the spec's store and
   loads the file when it is not loaded from that path yet. Mutations
   rewrite the whole file: foreign sections and comments stay (blank lines
   go), the store's own sections follow them. An empty or null GUID makes
   the per-pad operations do nothing. UI thread only. */
#ifndef MORV_LAUNCHER_PAD_BINDS_H
#define MORV_LAUNCHER_PAD_BINDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ZEL_PAD_MAX_STORES = 4, ZEL_PAD_MAX_CONTROLS = 24, ZEL_PAD_MAX_PADS = 16 };

typedef struct PadBindSpec {
  const char *const *control_names;   /* file keys, lower case */
  const char *const *default_sources; /* "dpup", "lefty-", ... */
  int32_t control_count;              /* above 24 counts as 24 */
  int32_t cardinal_count;             /* consecutive direction controls */
  int32_t default_deadzone;           /* percent of a newly met pad */
  int32_t key_width;                  /* 0 or less: longest name, at least 11 */
  const char *header;                 /* top of a file with nothing else; may be null */
  const char *const *legacy_probes;   /* null-terminated; a file without any is rewritten */
  int32_t first_cardinal;
  /* 1 where the game's reader maps the file itself: a value keeps its whole
     list of sources ("a, x") up to a ";" or "#" comment, and an empty entry
     shows as unbound, as that reader takes it; 0: the first source only, an
     empty pad entry shows the [mapping] or built-in one. */
  int32_t reader_lists;
} PadBindSpec;

/* Clears the loaded flag and loads the file again. */
void zel_pad_binds_init(const PadBindSpec *spec, const char *path);
/* Meets the pad (from the file's [mapping] over the built-in defaults),
   takes `name` unless the user named the pad already ("" and "Gamepad"
   never), and `deadzone` (0..100) when not negative. */
void zel_pad_binds_remember(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                            int deadzone);
/* Any non-empty name, the user-named flag, and the dead zone (negative:
   the spec's default). */
void zel_pad_binds_save_profile(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                                int name_custom, int deadzone);
void zel_pad_binds_rename(const PadBindSpec *spec, const char *path, const char *guid, const char *name);
void zel_pad_binds_delete(const PadBindSpec *spec, const char *path, const char *guid);
/* `kind` 1: SDL button `code`; 2: SDL axis `code`, "-" when `direction` is
   negative else "+"; anything else unbinds. */
void zel_pad_binds_set(const PadBindSpec *spec, const char *path, const char *guid, int control, int kind, int code,
                       int direction);
/* The pad's map back to the spec's built-in sources. */
void zel_pad_binds_reset(const PadBindSpec *spec, const char *path, const char *guid);
/* The pad's source of the control, else [mapping]'s, else the built-in
   one, else "(unbound)". */
void zel_pad_binds_label(const PadBindSpec *spec, const char *path, const char *guid, int control, char *out,
                         size_t size);
int zel_pad_binds_known_count(const PadBindSpec *spec, const char *path);
/* 1 and the index-th remembered pad (slot order): its GUID and its name,
   or "Controller …" and the GUID's last 8 characters ("Controller" for a
   shorter GUID) when it has none; 0 past the end. */
int zel_pad_binds_known_at(const PadBindSpec *spec, const char *path, int index, char *guid_out, size_t guid_size,
                           char *name_out, size_t name_size);
void zel_pad_binds_name(const PadBindSpec *spec, const char *path, const char *guid, char *out, size_t size);
int zel_pad_binds_name_is_custom(const PadBindSpec *spec, const char *path, const char *guid);
/* What the store keeps of a pad: its name ("" when none), whether the user
   chose it, and its dead zone (0..100). */
typedef struct ZelPadProfile {
  char name[64];
  int32_t name_custom;
  int32_t deadzone;
} ZelPadProfile;
/* 1 and the profile of the remembered pad `guid`; 0 for an unknown pad,
   its profile then empty with the spec's default dead zone. */
int zel_pad_binds_profile(const PadBindSpec *spec, const char *path, const char *guid, ZelPadProfile *out);
/* 0..100; the spec's default for an unknown pad. */
int zel_pad_binds_deadzone(const PadBindSpec *spec, const char *path, const char *guid);
/* The folder of `base` (up to its last "/") followed by `file`. */
void zel_pad_binds_sibling_path(const char *base, const char *file, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
