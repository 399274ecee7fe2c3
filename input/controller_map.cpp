/*
 * Builds the tables that say which gamepad inputs press which PSX control, first from built-in
 * sources and then from the user's mapping file. load_input_config sets up the maps and either
 * writes the default text or hands the lines to read_file, which follows the sections and changes
 * the default map, a map per gamepad GUID, the remembered pads or the dead zone. The text of a
 * binding goes through sources_of and parse_source. The results sit in globals that the lookup
 * functions read, so the maps are empty until load_input_config has run.
 */
#include "input/controller_map.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "input/host_text.h"
#include "input/sdl_gamepad.h"
#include "util/atomic_file.h"
#include "util/psx_log.h"
#include "util/small_file.h"

ControllerMap controller_map;
// Keys are lower case, because read_file lower-cases the section names they come from. Each value
// is a complete map, not a list of differences from the default one.
std::unordered_map<std::string, ControllerMap> controller_maps_by_guid;
int32_t controller_deadzone = 3277;
int32_t controller_anti_deadzone = 0;
std::vector<KnownPad> controller_known_pads;

namespace {

struct Builtin {
  uint16_t mask, dpad_alias;
  const char *source;
};

// Rows belong to controls by position alone, so their order must stay that of
// psx_keybinds_button_name and the CONTROL_* indices. Row 16 (CONTROL_LS_UP) has mask 0 and the
// alias 0x0010, which is the mask of row 0, D-pad up.
const Builtin s_builtin[PSX_KEYBINDS_CONTROLS] = {
    {0x0010, 0, "dpup"},          {0x0040, 0, "dpdown"},        {0x0080, 0, "dpleft"},    {0x0020, 0, "dpright"},
    {0x4000, 0, "a"},             {0x2000, 0, "b"},             {0x8000, 0, "x"},         {0x1000, 0, "y"},
    {0x0400, 0, "leftshoulder"},  {0x0800, 0, "rightshoulder"}, {0x0100, 0, "lefttrigger"}, {0x0200, 0, "righttrigger"},
    {0x0002, 0, "leftstick"},     {0x0004, 0, "rightstick"},    {0x0008, 0, "start"},     {0x0001, 0, "back"},
    {0, 0x0010, "lefty-"},        {0, 0x0040, "lefty+"},        {0, 0x0080, "leftx-"},    {0, 0x0020, "leftx+"},
    {0, 0, "righty-"},            {0, 0, "righty+"},            {0, 0, "rightx-"},        {0, 0, "rightx+"},
};

std::string s_path;

int control_index(const std::string &name) {
  for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c)
    if (name == psx_keybinds_button_name(c)) return c;
  return -1;
}

ControllerMap built_in_map() {
  ControllerMap m(PSX_KEYBINDS_CONTROLS);
  for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c) {
    m[(size_t)c].mask = s_builtin[c].mask;
    m[(size_t)c].name = psx_keybinds_button_name(c);
    m[(size_t)c].dpad_alias = s_builtin[c].dpad_alias;
    // The built-in lists use the parser of the file, so they must be spelled as parse_source
    // accepts them; a misspelt one would leave its control unbound without a report.
    m[(size_t)c].sources = parse_source_list(s_builtin[c].source);
  }
  return m;
}

struct Named {
  const char *name;
  uint32_t kind, index;
};

// Names this system knows beside SDL's own; an axis with kind 0 takes the
// sign's direction.
const Named s_names[] = {
    {"a", SOURCE_BUTTON, 0},           {"b", SOURCE_BUTTON, 1},            {"x", SOURCE_BUTTON, 2},
    {"y", SOURCE_BUTTON, 3},           {"back", SOURCE_BUTTON, 4},         {"view", SOURCE_BUTTON, 4},
    {"select", SOURCE_BUTTON, 4},      {"start", SOURCE_BUTTON, 6},        {"menu", SOURCE_BUTTON, 6},
    {"guide", SOURCE_BUTTON, 5},       {"leftstick", SOURCE_BUTTON, 7},    {"rightstick", SOURCE_BUTTON, 8},
    {"leftshoulder", SOURCE_BUTTON, 9}, {"lb", SOURCE_BUTTON, 9},          {"l1", SOURCE_BUTTON, 9},
    {"rightshoulder", SOURCE_BUTTON, 10}, {"rb", SOURCE_BUTTON, 10},       {"r1", SOURCE_BUTTON, 10},
    {"dpup", SOURCE_BUTTON, 11},       {"dpadup", SOURCE_BUTTON, 11},      {"dpdown", SOURCE_BUTTON, 12},
    {"dpaddown", SOURCE_BUTTON, 12},   {"dpleft", SOURCE_BUTTON, 13},      {"dpadleft", SOURCE_BUTTON, 13},
    {"dpright", SOURCE_BUTTON, 14},    {"dpadright", SOURCE_BUTTON, 14},   {"leftx", 0, 0},
    {"lefty", 0, 1},                   {"rightx", 0, 2},                   {"righty", 0, 3},
    {"lsright", SOURCE_AXIS_POSITIVE, 0}, {"lsleft", SOURCE_AXIS_NEGATIVE, 0}, {"lsdown", SOURCE_AXIS_POSITIVE, 1},
    {"lsup", SOURCE_AXIS_NEGATIVE, 1}, {"rsright", SOURCE_AXIS_POSITIVE, 2}, {"rsleft", SOURCE_AXIS_NEGATIVE, 2},
    {"rsdown", SOURCE_AXIS_POSITIVE, 3}, {"rsup", SOURCE_AXIS_NEGATIVE, 3},
};

bool is_word_char(char c) {
  // The cast is needed: std::isalnum is undefined for the negative values a plain char can hold.
  return std::isalnum((unsigned char)c) || c == '_';
}

/* One source of a trimmed, lower-cased piece; false when it names none. */
bool parse_source(std::string piece, ControllerSource &out) {
  // These words name no source, but sources_of tells them from misspelt names, so they unbind a
  // control without a report.
  if (piece.empty() || piece == "none" || piece == "disabled") return false;
  int sign = 0;
  // A final sign is cut off only after a word character. "lefty-" becomes "lefty" with sign -1,
  // and the row {"lefty", 0, 1} then gives SOURCE_AXIS_NEGATIVE on axis 1.
  if (piece.size() > 1 && (piece.back() == '+' || piece.back() == '-') && is_word_char(piece[piece.size() - 2])) {
    sign = piece.back() == '+' ? 1 : -1;
    piece.pop_back();
  }
  // No sign counts as positive, so "lt" and "lt+" both give axis 4 positive. Bare stick axes from
  // the table are turned down further on.
  const uint32_t signed_kind = sign < 0 ? SOURCE_AXIS_NEGATIVE : SOURCE_AXIS_POSITIVE;
  if (piece == "lefttrigger" || piece == "lt" || piece == "l2") return out = {signed_kind, 4}, true;
  if (piece == "righttrigger" || piece == "rt" || piece == "r2") return out = {signed_kind, 5}, true;
  // The table is searched before SDL's names, so its meaning of a name wins. Rows with a kind of
  // their own ignore the sign: "lsup+" is still axis 1 negative.
  for (const Named &n : s_names) {
    if (piece != n.name) continue;
    if (n.kind) return out = {n.kind, n.index}, true;
    if (!sign) return false;  // a stick axis needs its direction
    return out = {signed_kind, n.index}, true;
  }
  if (const int b = host_gamepad_button_from_name(piece.c_str()); b >= 0) return out = {SOURCE_BUTTON, (uint32_t)b}, true;
  if (const int a = host_gamepad_axis_from_name(piece.c_str()); a >= 0) return out = {signed_kind, (uint32_t)a}, true;
  return false;
}

// A file of random bytes would name every line: after this many the rest
// are counted.
constexpr int kMaxReports = 32;
// Goes on counting past kMaxReports so that read_file can log the rest: of 40 bad lines, 32 are
// reported and the last message says 8 more.
int s_reports;

void report(int line_no, const std::string &why, const std::string &line) {
  if (++s_reports > kMaxReports) return;
  MorvathenV4::report_ini_line("Input", s_path, line_no, why, line);
}

/* The sources of a list; `unknown` tells whether a piece named none. */
std::vector<ControllerSource> sources_of(const std::string &text, bool &unknown) {
  std::vector<ControllerSource> out;
  unknown = false;
  size_t start = 0;
  // With "<=" an empty text or a final comma gives one more, empty piece, which is dropped without
  // setting `unknown`. When no comma is left, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = lower_copy(trim_copy(text.substr(start, comma - start)));
    ControllerSource s{};
    if (parse_source(piece, s))
      out.push_back(s);
    else if (!piece.empty() && piece != "none" && piece != "disabled")
      unknown = true;
    start = comma + 1;
  }
  return out;
}

/* The remembered pad of a lower-case GUID, added when there is room. */
KnownPad *known_pad(const std::string &guid) {
  for (KnownPad &k : controller_known_pads)
    if (k.guid == guid) return &k;
  if (guid.empty() || controller_known_pads.size() >= CONTROLLER_KNOWN_PADS_MAX) return nullptr;
  // Adding a pad may move the vector's elements, so earlier pointers into it are good only until
  // then. read_file holds none at that moment, as each section header clears its device pointer
  // first.
  return &controller_known_pads.emplace_back(KnownPad{guid, "", false, CONTROLLER_PAD_DEADZONE_PCT});
}

// On an unknown word `on` keeps its value, so a bad "enabled" line leaves the earlier setting in
// force.
bool parse_switch(const std::string &v, bool &on) {
  if (v == "1" || v == "true" || v == "yes" || v == "on") return on = true, true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return on = false, true;
  return false;
}

void read_file(const std::vector<std::string> &lines) {
  std::string section;
  // Stays valid while further GUIDs are added, since an unordered_map does not move its elements
  // when it grows.
  ControllerMap *device_map = nullptr;
  // Null inside a [mapping.<guid>] section too when the list of pads is full; the section's map is
  // still read then.
  KnownPad *device = nullptr;
  bool enabled = true;
  int line_no = 0;
  s_reports = 0;
  for (const std::string &raw : lines) {
    ++line_no;
    if (!is_text_line(raw)) {
      report(line_no, "not text", raw);
      continue;
    }
    // A line that begins with ";" or "#" is a comment; in other lines the
    // sources and [controller] values end at the first one, while the
    // launcher's pad names and numbers take the whole line.
    const std::string full = trim_copy(raw);
    if (full.empty() || full.front() == ';' || full.front() == '#') continue;
    // `full` is not empty and does not begin with a comment mark here, so `line` keeps at least
    // one character and front() and back() are valid. "deadzone = 4000 ; low" gives "deadzone =
    // 4000".
    const std::string line = trim_copy(raw.substr(0, raw.find_first_of(";#")));
    if (line.front() == '[' && line.back() == ']') {
      section = lower_copy(trim_copy(line.substr(1, line.size() - 2)));
      device_map = nullptr;
      device = nullptr;
      if (section.compare(0, 8, "mapping.") == 0 && section.size() > 8) {
        // A GUID's map starts as a copy of the default map as it stands at this line, so [mapping]
        // lines further down do not reach it. A second section for the same GUID goes on with the
        // map it already has.
        auto it = controller_maps_by_guid.try_emplace(section.substr(8), controller_map).first;
        device_map = &it->second;
        device = known_pad(section.substr(8));
      }
      continue;
    }
    if (section.empty()) {
      report(line_no, "outside a section", line);
      continue;
    }
    const bool ours = section == "controller" || section == "mapping" || device_map;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (ours) report(line_no, "no '='", line);
      continue;
    }
    const std::string key = lower_copy(trim_copy(line.substr(0, eq))), value = trim_copy(line.substr(eq + 1));
    if (section == "controller") {
      if (key == "enabled") {
        if (!parse_switch(lower_copy(value), enabled)) report(line_no, "not a switch", line);
      } else if (key == "deadzone") {
        // strtol yields a number whatever the text, and the stricter check below only decides on a
        // report. "40000" is stored as 32767 and reported as out of range; "12abc" is stored as 12
        // and reported as not a whole number.
        const long v = std::strtol(value.c_str(), nullptr, 10);
        controller_deadzone = (int32_t)(v < 0 ? 0 : v > 32767 ? 32767 : v);
        int64_t whole = 0;
        if (!decimal_in_range(value, INT64_MIN, INT64_MAX, whole))
          report(line_no, "not a whole number, read as the dead zone " + std::to_string(controller_deadzone), line);
        else if (whole < 0 || whole > 32767)
          report(line_no, "dead zone outside 0 to 32767, read as " + std::to_string(controller_deadzone), line);
      } else if (key == "device") {
        int64_t v = 0;
        if (!decimal_in_range(value, 0, INT32_MAX, v)) report(line_no, "not a device index (0 to 2147483647)", line);
      } else {
        report(line_no, "unknown key", line);
      }
      continue;
    }
    // Taken from `full` so that a comment mark in a pad name survives: "name = Pad #2" gives "Pad
    // #2" here but "Pad" in `value`.
    const std::string full_value = trim_copy(full.substr(full.find('=') + 1));
    if (section == "gamepads") {
      if (KnownPad *k = known_pad(key)) k->name = full_value;
      continue;
    }
    if (!ours) continue;  // the launcher's own sections
    // These keys are consumed even when `device` is null; otherwise they would be reported as
    // unknown controls.
    if (device_map && (key == "name_custom" || key == "deadzone" || key == "name")) {
      // The launcher's keys of a pad: its name, whether the user chose it, its dead zone.
      if (device && key == "name_custom") device->name_custom = std::strtol(full_value.c_str(), nullptr, 10) != 0;
      // Fills only an empty name, while a [gamepads] line overwrites, so a name given there wins
      // whichever section comes first.
      if (device && key == "name" && device->name.empty()) device->name = full_value;
      if (device && key == "deadzone") {
        const long v = std::strtol(full_value.c_str(), nullptr, 10);
        device->deadzone_pct = (int)(v < 0 ? 0 : v > 100 ? 100 : v);
      }
      continue;
    }
    const int c = control_index(key);
    if (c < 0) {
      report(line_no, "unknown control", line);
      continue;
    }
    ControllerMap &m = device_map ? *device_map : controller_map;
    bool unknown = false;
    // Replaces the control's list, so an empty value or "none" unbinds it and the last line for a
    // control counts. Pieces that were understood are kept even when another one was not.
    m[(size_t)c].sources = sources_of(value, unknown);
    if (unknown) report(line_no, "unknown gamepad source", line);
  }
  if (s_reports > kMaxReports)
    psx_log(PSX_LOG_INFO, "[Input] %s: %d more lines left as they are\n", s_path.c_str(), s_reports - kMaxReports);
  // Done after the last line, so "enabled = false" works wherever it stands in [controller] and
  // reaches the GUID maps as well. Only the sources go; masks and names stay.
  if (enabled) return;
  for (PsxButtonMap &b : controller_map) b.sources.clear();
  for (auto &[guid, m] : controller_maps_by_guid)
    for (PsxButtonMap &b : m) b.sources.clear();
}

}  // namespace

std::vector<ControllerSource> parse_source_list(const std::string &text) {
  bool unknown = false;
  return sources_of(text, unknown);
}

void apply_sources_to_map(const std::string &name, const std::string &text) {
  const int c = control_index(name);
  // The size test covers a call before the first load, when the map is still empty. GUID maps that
  // exist already keep their own sources.
  if (c >= 0 && controller_map.size() == PSX_KEYBINDS_CONTROLS) controller_map[(size_t)c].sources = parse_source_list(text);
}

const ControllerMap &controller_map_for_guid(const char *guid) {
  // The text must equal a stored key exactly, so it has to be in lower case; no conversion is done
  // here.
  if (guid && *guid)
    if (auto it = controller_maps_by_guid.find(guid); it != controller_maps_by_guid.end()) return it->second;
  return controller_map;
}

const KnownPad *controller_known_pad(const char *guid) {
  // A null GUID becomes an empty text, which known_pad never stores, so the result is null.
  const std::string key = lower_copy(guid ? guid : "");
  for (const KnownPad &k : controller_known_pads)
    if (k.guid == key) return &k;
  return nullptr;
}

const std::string &input_config_default_text() {
  // Built on the first call and kept, so the returned reference stays valid. The [mapping] lines
  // come from s_builtin, which keeps the written file in step with built_in_map.
  static const std::string text = [] {
    std::string t =
        "; Morvathen input mapping. PSX buttons are active when any listed source is pressed.\n"
        "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
        "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
        "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
        "; Axis capture may append +/\u2212; both forms are accepted. PSX slots are digital.\n"
        "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
        "\n"
        "[controller]\n"
        "enabled = true\n"
        "device = 0\n"
        "deadzone = 3277\n"
        "\n"
        "[mapping]\n";
    for (int c = 0; c < PSX_KEYBINDS_CONTROLS; ++c)
      t += std::string(psx_keybinds_button_name(c)) + " = " + s_builtin[c].source + "\n";
    return t;
  }();
  return text;
}

const char *controller_builtin_source(int control) {
  return control >= 0 && control < PSX_KEYBINDS_CONTROLS ? s_builtin[control].source : "";
}

const std::string &input_config_path() {
  return s_path;
}

void load_input_config(const char *dir) {
  // Must come before read_file, which indexes into this map by control and copies it for each new
  // GUID.
  controller_map = built_in_map();
  controller_maps_by_guid.clear();
  controller_known_pads.clear();
  s_path = (std::filesystem::path(dir ? dir : "") / "input.ini").string();
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(s_path, "Input", &status);
  // The written text need not be read back: it names the same sources the built-in map already
  // holds.
  if (status == MorvathenV4::SmallFileRead::missing)
    MorvathenV4::write_file_atomically(s_path, input_config_default_text());
  else
    read_file(lines);  // none from a refused file (reported): the built-in map, the file kept
  psx_keybinds_init(dir);
}
