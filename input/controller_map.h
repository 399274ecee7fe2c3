/* Which gamepad inputs press which of the pad's 24 controls: the default
   map, optional maps per gamepad GUID, the global dead zones, and the
   mapping file "input.ini" beside the executable (written with the
   defaults when missing, never rewritten; the launcher keeps sections of
   its own in it). Lines beginning with ";" or "#" are comments; elsewhere
   a ";" or "#" ends the sources and [controller] values, not the pad names
   and numbers the launcher keeps (an SDL pad name may hold either). Lines
   of this reader's sections that it cannot use are reported on standard
   error and left in the file. Main thread only. */
#ifndef MORV_INPUT_CONTROLLER_MAP_H
#define MORV_INPUT_CONTROLLER_MAP_H

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "input/keybinds.h"

enum { SOURCE_BUTTON = 1, SOURCE_AXIS_POSITIVE = 2, SOURCE_AXIS_NEGATIVE = 3 };

struct ControllerSource {
  uint32_t kind;   // SOURCE_*
  uint32_t index;  // gamepad button or axis number
  bool operator==(const ControllerSource &) const = default;
};

struct PsxButtonMap {
  uint16_t mask;        // the control's button bit, 0 for stick directions
  const char *name;     // the file key
  std::vector<ControllerSource> sources;  // any one asserts; empty: unbound
  uint16_t dpad_alias;  // D-pad bit a left-stick direction also presses digitally
};

using ControllerMap = std::vector<PsxButtonMap>;  // PSX_KEYBINDS_CONTROLS entries, fixed order

extern ControllerMap controller_map;
extern std::unordered_map<std::string, ControllerMap> controller_maps_by_guid;
extern int32_t controller_deadzone;       // 0..32767
extern int32_t controller_anti_deadzone;  // 0..32767

/* A gamepad the file remembers: named in [gamepads] ("guid = name") or
   given a [mapping.<guid>] section, whose "name_custom" marks a name the
   user chose and whose "deadzone" is the launcher's dead zone of the pad
   in percent (the pads' input here keeps the [controller] one). */
struct KnownPad {
  std::string guid;  // lower case, as the file's sections spell it
  std::string name;  // "" when the file names none
  bool name_custom;
  int deadzone_pct;  // 0..100
};
constexpr size_t CONTROLLER_KNOWN_PADS_MAX = 16;
constexpr int CONTROLLER_PAD_DEADZONE_PCT = 10;  // of a pad the file gives none
/* The remembered pads in the order the file first names them, at most
   CONTROLLER_KNOWN_PADS_MAX; later ones keep their maps but are not listed. */
extern std::vector<KnownPad> controller_known_pads;
/* The remembered pad of a GUID text (any case), null when it is not one. */
const KnownPad *controller_known_pad(const char *guid);

/* Control indices of the map (the order of keybinds.ini). */
enum {
  CONTROL_UP = 0, CONTROL_DOWN, CONTROL_LEFT, CONTROL_RIGHT,
  CONTROL_LS_UP = 16, CONTROL_LS_DOWN, CONTROL_LS_LEFT, CONTROL_LS_RIGHT,
  CONTROL_RS_UP, CONTROL_RS_DOWN, CONTROL_RS_LEFT, CONTROL_RS_RIGHT
};

/* The maps from the built-in sources and "input.ini" of `dir`, then the
   keyboard bindings of the same folder. */
void load_input_config(const char *dir);
/* The sources a list such as "a, lefttrigger-, leftx+" names. */
std::vector<ControllerSource> parse_source_list(const std::string &text);
/* The default map's control `name` gets the sources of `text`; an unknown
   name changes nothing. */
void apply_sources_to_map(const std::string &name, const std::string &text);
/* The map of a GUID text: its own map when there is one, else the default
   map. */
const ControllerMap &controller_map_for_guid(const char *guid);
/* The built-in source list of control `control` (0..23; "" outside). */
const char *controller_builtin_source(int control);
/* The path of the last load ("" before). */
const std::string &input_config_path();
/* The default text of a missing "input.ini". */
const std::string &input_config_default_text();

#endif
