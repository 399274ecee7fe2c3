/*
 * Keeps controller mappings per pad GUID in memory and in an INI file, for several independent
 * layouts. Each PadBindSpec owns one PadBindStore, found by the spec's address. Public calls reach
 * it through ensure_init, mostly by way of pad_of; this claims a store, loads the file, repairs
 * the directions and writes back where needed. Changing calls then edit one KnownPad and pass the
 * store to write_ini, which regenerates the managed sections and carries the other text over.
 * Loading with a different path replaces the store's contents, so a KnownPad pointer is valid only
 * within the call that got it.
 */
#include "launcher/pad_binds.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/host_text.h"
#include "launcher/launcher_text.h"
#include "util/atomic_file.h"
#include "util/psx_log.h"
#include "util/small_file.h"

namespace {

// Sizes include the closing zero. The loader cuts values to 47 and GUID keys to 39 characters to
// fit kSource and kGuid.
enum { kSource = 48, kGuid = 40, kName = 64, kPath = 1024 };

// One source name per control, such as "a" or "lefty-"; an empty string is unbound.
typedef char PadMap[ZEL_PAD_MAX_CONTROLS][kSource];

// One remembered controller. An entry counts only while in_use is set; deleting clears just that
// flag, and alloc_map wipes the rest on reuse.
struct KnownPad {
  char guid[kGuid];
  char name[kName];
  int name_custom;
  int deadzone;
  PadMap map;
  int in_use;
};

// default_map mirrors the [mapping] section and serves pads without their own entry. The path is
// the file last loaded, which ensure_init compares with the caller's.
struct PadBindStore {
  const PadBindSpec *spec;
  PadMap default_map;
  KnownPad pads[ZEL_PAD_MAX_PADS];
  int loaded;
  char path[kPath];
};

// A null spec marks a free store. Stores are claimed on first use and are not given back.
PadBindStore s_stores[ZEL_PAD_MAX_STORES];

// Bounds each loop over controls, so a spec that claims too many cannot run past a PadMap.
int control_count(const PadBindSpec *spec) {
  return std::clamp(spec->control_count, 0, (int32_t)ZEL_PAD_MAX_CONTROLS);
}

const char *default_source(const PadBindSpec *spec, int control) {
  const char *s = spec->default_sources ? spec->default_sources[control] : nullptr;
  return s ? s : "";
}

bool guid_ok(const char *guid) {
  return guid && *guid;
}

std::string cut(const std::string &text, size_t most) {
  return text.substr(0, std::min(text.size(), most));
}

std::string trim_right(std::string s) {
  while (!s.empty() && std::isspace((unsigned char)s.back())) s.pop_back();
  return s;
}

std::string trim_left(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && std::isspace((unsigned char)s[i])) i++;
  return s.substr(i);
}

// The whole map is cleared first, so entries beyond the spec's controls are empty as well.
void seed_defaults_into(const PadBindSpec *spec, PadMap map) {
  std::memset(map, 0, sizeof(PadMap));
  for (int c = 0; c < control_count(spec); c++) safe_copy(map[c], kSource, default_source(spec, c));
}

// The comparison is exact, and GUIDs read from the file have been lower-cased by then. An empty
// GUID matches nothing.
KnownPad *find_pad(PadBindStore *s, const char *guid) {
  if (!guid_ok(guid)) return nullptr;
  for (KnownPad &k : s->pads)
    if (k.in_use && std::strcmp(k.guid, guid) == 0) return &k;
  return nullptr;
}

/* The pad of `guid`, met in the lowest free slot when new; null when all
   slots are in use. */
KnownPad *alloc_map(PadBindStore *s, const char *guid) {
  if (KnownPad *k = find_pad(s, guid)) return k;
  for (KnownPad &k : s->pads) {
    if (k.in_use) continue;
    k = KnownPad{};
    k.in_use = 1;
    k.deadzone = s->spec->default_deadzone;
    safe_copy(k.guid, sizeof k.guid, guid);
    seed_defaults_into(s->spec, k.map);
    // Entries of [mapping] override the spec's defaults for a new pad; an empty entry leaves the
    // default. A pad's written section lists all of its controls, so a reload does not depend on
    // this seed.
    for (int c = 0; c < control_count(s->spec); c++)
      if (s->default_map[c][0]) safe_copy(k.map[c], kSource, s->default_map[c]);
    return &k;
  }
  return nullptr;
}

/* False for a key that names none of the spec's controls. */
bool parse_mapping_line(const PadBindSpec *spec, PadMap map, const std::string &key, const std::string &value) {
  const std::string name = lower_copy(cut(key, 31));
  for (int c = 0; c < control_count(spec); c++) {
    if (name != spec->control_names[c]) continue;
    std::string v = cut(value, 47);
    // With reader_lists the commas stay and a trailing comment is cut; otherwise just the first
    // source counts. "a,b ; jump" becomes "a,b" with lists and "a" without.
    v = v.substr(0, v.find_first_of(spec->reader_lists ? ";#" : ","));
    v = lower_copy(trim_right(trim_left(v)));
    // Both words mean unbound, stored as an empty string; map_lines turns that back into "none".
    if (v == "none" || v == "disabled") v.clear();
    safe_copy(map[c], kSource, v.c_str());
    return true;
  }
  return false;
}

/* A direction bound to another direction's default while that one keeps
   it goes back to its own default; two swapped directions stay. */
bool heal_cardinals(const PadBindSpec *spec, PadMap map) {
  // The range is clipped to the controls that exist, so a spec without directions skips the loops.
  const int first = std::max(spec->first_cardinal, 0);
  const int end = std::min(first + std::max(spec->cardinal_count, 0), control_count(spec));
  bool changed = false;
  for (int i = first; i < end; i++) {
    // An unbound direction or one on its own default needs no repair.
    if (!map[i][0] || std::strcmp(map[i], default_source(spec, i)) == 0) continue;
    for (int j = first; j < end; j++) {
      if (j == i) continue;
      const char *dj = default_source(spec, j);
      // Example: up bound to "dpdown" while down still has "dpdown" goes back to "dpup". If down
      // has "dpup" instead, the second test fails and the swap stays.
      if (std::strcmp(map[i], dj) == 0 && std::strcmp(map[j], dj) == 0) {
        safe_copy(map[i], kSource, default_source(spec, i));
        changed = true;
        break;
      }
    }
  }
  return changed;
}

// Expects a lower-cased name. These sections belong to the store: write_ini drops their old text
// and writes them anew, while other sections are carried over.
bool managed_section(const std::string &name) {
  return name == "mapping" || name.compare(0, 8, "mapping.") == 0 || name == "gamepads";
}

/* Loads the file; a refused one (reported) loads nothing, like a missing one. */
MorvathenV4::SmallFileRead load_ini(PadBindStore *s, bool *legacy_probe_seen) {
  // Everything is reset first, so a missing or refused file leaves the defaults and no pads, even
  // on a reload.
  seed_defaults_into(s->spec, s->default_map);
  for (KnownPad &k : s->pads) k = KnownPad{};
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(s->path, "pad_binds", &status);
  std::string section;
  int line_no = 0;
  const auto ignored = [&](const char *why, const std::string &line) {
    MorvathenV4::report_ini_line("pad_binds", s->path, line_no, why, line);
  };
  for (const std::string &raw : lines) {
    ++line_no;
    std::string line = trim_left(trim_right(raw));
    if (line.empty()) continue;
    // Probes are looked for before comments are skipped, so a comment line can serve as one.
    for (const char *const *p = s->spec->legacy_probes; p && *p; p++)
      if (line.compare(0, std::strlen(*p), *p) == 0) *legacy_probe_seen = true;
    if (line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      section = lower_copy(cut(line.substr(1, line.find(']') - 1), 95));
      // The header alone makes the pad known, even when no lines follow it.
      if (section.size() > 8 && section.compare(0, 8, "mapping.") == 0) alloc_map(s, section.c_str() + 8);
      continue;
    }
    const size_t eq = line.find('=');
    const bool ours = managed_section(section);
    if (eq == std::string::npos) {
      // A line without '=' is reported only inside the managed sections; the others belong to
      // someone else.
      if (ours) ignored("no '='", line);
      continue;
    }
    const std::string key = trim_right(line.substr(0, eq)), value = trim_left(line.substr(eq + 1));
    if (section == "mapping") {
      if (!parse_mapping_line(s->spec, s->default_map, key, value)) ignored("unknown control", line);
    } else if (section.size() > 8 && section.compare(0, 8, "mapping.") == 0) {
      KnownPad *k = find_pad(s, section.c_str() + 8);
      if (!k) {
        ignored("a pad beyond the 16 kept", line);
        continue;
      }
      const std::string name = lower_copy(cut(key, 31));
      if (name == "deadzone")
        k->deadzone = std::clamp((int)std::strtol(value.c_str(), nullptr, 10), 0, 100);
      else if (name == "name_custom")
        k->name_custom = std::strtol(value.c_str(), nullptr, 10) != 0;
      else if (name == "name") {
        // Used only while the pad has no name. The [gamepads] entry below always overwrites, so it
        // wins in either order.
        if (!k->name[0]) safe_copy(k->name, sizeof k->name, value.c_str());
      } else if (!parse_mapping_line(s->spec, k->map, key, value)) {
        ignored("unknown control", line);
      }
    } else if (section == "gamepads") {
      if (KnownPad *k = alloc_map(s, lower_copy(cut(key, 39)).c_str()))
        safe_copy(k->name, sizeof k->name, value.c_str());
      else
        ignored("a pad beyond the 16 kept", line);
    }
  }
  return status;
}

// Pads the key to the given width so the '=' signs line up, and writes each control, bound or not.
void map_lines(const PadBindStore *s, const PadMap map, int width, std::string &out) {
  char line[128];
  for (int c = 0; c < control_count(s->spec); c++) {
    std::snprintf(line, sizeof line, "%-*s = %s\n", width, s->spec->control_names[c], map[c][0] ? map[c] : "none");
    out += line;
  }
}

void write_ini(const PadBindStore *s) {
  const PadBindSpec *spec = s->spec;
  int width = spec->key_width;
  // Without a fixed width the column is as wide as the longest control name, but at least 11,
  // which fits "name_custom".
  if (width < 1) {
    width = 11;
    for (int c = 0; c < control_count(spec); c++) width = std::max(width, (int)std::strlen(spec->control_names[c]));
  }
  std::string kept, text, old, error;
  // Reading comes first because the unmanaged text has to be saved. If the file is refused,
  // writing would lose that text, so the change stays in memory only.
  if (MorvathenV4::read_small_file(s->path, old, error) == MorvathenV4::SmallFileRead::refused) {
    psx_log(PSX_LOG_WARN, "[pad_binds] %s; left as it is\n", error.c_str());
    return;
  }
  // Dropping starts at a managed header and lasts until the next header, so comments inside a
  // managed section go too. Text before the first header is kept.
  bool dropping = false;
  for (size_t at = 0; at < old.size();) {
    size_t end = old.find('\n', at);
    if (end == std::string::npos) end = old.size();
    const std::string line = old.substr(at, end - at);
    at = end + 1;
    // Blank lines are not carried over; the ones in the result come from the spec's header text
    // and the code below.
    if (line.empty()) continue;
    const size_t lead = line.find_first_not_of(" \t");
    if (lead != std::string::npos && line[lead] == '[') {
      const std::string rest = line.substr(lead + 1);
      dropping = managed_section(lower_copy(cut(rest.substr(0, rest.find(']')), 95)));
    }
    if (!dropping) kept += line + "\n";
  }
  // The spec's header is used only when nothing was kept, so an existing file does not collect a
  // second copy.
  text = kept.empty() && spec->header ? spec->header : kept;
  char line[160];
  // Without a named pad, the [gamepads] section is left out altogether.
  bool named = false;
  for (const KnownPad &k : s->pads) named = named || (k.in_use && k.name[0]);
  if (named) {
    text += "[gamepads]\n";
    for (const KnownPad &k : s->pads)
      if (k.in_use && k.name[0]) {
        text += std::string(k.guid) + " = " + k.name + "\n";
      }
    text += "\n";
  }
  text += "[mapping]\n";
  map_lines(s, s->default_map, width, text);
  text += "\n";
  for (const KnownPad &k : s->pads) {
    if (!k.in_use) continue;
    std::snprintf(line, sizeof line, "%-*s = %d\n%-*s = %d\n", width, "deadzone", std::clamp(k.deadzone, 0, 100), width,
                  "name_custom", k.name_custom ? 1 : 0);
    text += std::string("[mapping.") + k.guid + "]\n" + line;
    map_lines(s, k.map, width, text);
    text += "\n";
  }
  MorvathenV4::write_file_atomically(s->path, text);
}

/* The spec's store, loaded from `path`; null when every store belongs to
   another spec. */
PadBindStore *ensure_init(const PadBindSpec *spec, const char *path) {
  PadBindStore *s = nullptr;
  // All stores are searched for the spec before a free one is claimed, otherwise one spec could
  // end up with two.
  for (PadBindStore &c : s_stores)
    if (c.spec == spec) s = &c;
  for (PadBindStore &c : s_stores)
    if (!s && !c.spec) {
      c = PadBindStore{};
      c.spec = spec;
      s = &c;
    }
  if (!s) {
    psx_log(PSX_LOG_INFO, "[pad_binds] no free store for spec %p \u2014 raise ZEL_PAD_MAX_STORES\n",
            (const void *)spec);
    return nullptr;
  }
  // The quick way out needs the same path as the last load. A null, empty or different path loads
  // again and replaces the pads in memory.
  if (s->loaded && s->path[0] && path && std::strcmp(s->path, path) == 0) return s;
  safe_copy(s->path, sizeof s->path, path && *path ? path : "input.ini");
  bool probe_seen = false;
  const MorvathenV4::SmallFileRead read = load_ini(s, &probe_seen);
  bool healed = heal_cardinals(spec, s->default_map);
  for (KnownPad &k : s->pads)
    if (k.in_use) healed = heal_cardinals(spec, k.map) || healed;
  // True when the spec names probe texts and the file shows none of them; the file is then
  // rewritten in the present layout.
  const bool legacy = spec->legacy_probes && spec->legacy_probes[0] && !probe_seen;
  // A file that was read is rewritten only for a repair or a missing probe, a missing one is
  // created, and a refused one is left alone.
  if (read == MorvathenV4::SmallFileRead::ok ? healed || legacy : read == MorvathenV4::SmallFileRead::missing)
    write_ini(s);
  s->loaded = 1;
  return s;
}

/* The store and the pad of `guid` (met when `meet`), or null for either. */
KnownPad *pad_of(const PadBindSpec *spec, const char *path, const char *guid, bool meet, PadBindStore **store) {
  *store = ensure_init(spec, path);
  // The store is handed out even when the GUID is empty, so zel_pad_binds_label can still answer
  // from the default map.
  if (!*store || !guid_ok(guid)) return nullptr;
  return meet ? alloc_map(*store, guid) : find_pad(*store, guid);
}

// "Gamepad" is treated as no name, because it tells one controller from another no better than an
// empty one.
bool shown_name(const char *name) {
  return name && *name && std::strcmp(name, "Gamepad") != 0;
}

}  // namespace

extern "C" {

// Clearing the flag forces a new read even when the path is unchanged.
void zel_pad_binds_init(const PadBindSpec *spec, const char *path) {
  for (PadBindStore &c : s_stores)
    if (c.spec == spec) c.loaded = 0;
  ensure_init(spec, path);
}

void zel_pad_binds_remember(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                            int deadzone) {
  PadBindStore *s;
  KnownPad *k = pad_of(spec, path, guid, true, &s);
  if (!k) return;
  // A name chosen by the user is not replaced by the device's own, unless the stored one is empty.
  if (shown_name(name) && (!k->name_custom || !k->name[0])) safe_copy(k->name, sizeof k->name, name);
  if (deadzone >= 0) k->deadzone = std::min(deadzone, 100);
  write_ini(s);
}

void zel_pad_binds_save_profile(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                                int name_custom, int deadzone) {
  PadBindStore *s;
  KnownPad *k = pad_of(spec, path, guid, true, &s);
  if (!k) return;
  if (name && *name) safe_copy(k->name, sizeof k->name, name);
  k->name_custom = name_custom ? 1 : 0;
  // A negative dead zone falls back to the spec's default here, whereas zel_pad_binds_remember
  // keeps the pad's value.
  k->deadzone = deadzone >= 0 ? std::min(deadzone, 100) : std::clamp(spec->default_deadzone, 0, 100);
  write_ini(s);
}

void zel_pad_binds_rename(const PadBindSpec *spec, const char *path, const char *guid, const char *name) {
  if (!name || !*name) return;
  PadBindStore *s;
  KnownPad *k = pad_of(spec, path, guid, true, &s);
  if (!k) return;
  safe_copy(k->name, sizeof k->name, name);
  k->name_custom = 1;
  write_ini(s);
}

void zel_pad_binds_delete(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *s;
  // Looks the pad up without creating it, so deleting an unknown GUID writes nothing.
  KnownPad *k = pad_of(spec, path, guid, false, &s);
  if (!k) return;
  // write_ini skips unused entries, so the pad's section and its [gamepads] line vanish from the
  // file.
  k->in_use = 0;
  write_ini(s);
}

void zel_pad_binds_set(const PadBindSpec *spec, const char *path, const char *guid, int control, int kind, int code,
                       int direction) {
  PadBindStore *s;
  // Checked before pad_of, so a bad control number does not leave a new pad behind.
  if (control < 0 || control >= control_count(spec)) return;
  KnownPad *k = pad_of(spec, path, guid, true, &s);
  if (!k) return;
  // Stays empty for kinds other than 1 and 2, which unbinds the control.
  char source[kSource] = "";
  if (kind == 1) {
    safe_copy(source, sizeof source, SDL_GameControllerGetStringForButton((SDL_GameControllerButton)code));
  } else if (kind == 2) {
    const char *axis = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)code);
    // Axis 1 with direction -1 gives "lefty-". A direction of 0 counts as positive.
    std::snprintf(source, sizeof source, "%s%c", axis ? axis : "axis", direction < 0 ? '-' : '+');
  }
  safe_copy(k->map[control], kSource, source);
  write_ini(s);
}

void zel_pad_binds_reset(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *s;
  KnownPad *k = pad_of(spec, path, guid, true, &s);
  if (!k) return;
  // Goes back to the spec's defaults, not to the [mapping] entries; name and dead zone stay.
  seed_defaults_into(spec, k->map);
  write_ini(s);
}

void zel_pad_binds_label(const PadBindSpec *spec, const char *path, const char *guid, int control, char *out,
                         size_t size) {
  if (!out || size < 1) return;
  out[0] = 0;
  PadBindStore *s;
  const KnownPad *k = pad_of(spec, path, guid, false, &s);
  if (s && control >= 0 && control < control_count(spec)) {
    // With reader_lists the stored text is shown as it is, so an empty entry reads "(unbound)".
    // Otherwise an empty entry falls through to the default map and then to the spec's default.
    const char *shown = spec->reader_lists     ? (k ? k->map[control] : s->default_map[control])
                        : k && k->map[control][0]      ? k->map[control]
                        : s->default_map[control][0] ? s->default_map[control]
                                                     : default_source(spec, control);
    if (*shown) {
      safe_copy(out, size, shown);
      return;
    }
  }
  safe_copy(out, size, "(unbound)");
}

int zel_pad_binds_known_count(const PadBindSpec *spec, const char *path) {
  const PadBindStore *s = ensure_init(spec, path);
  if (!s) return 0;
  return (int)std::count_if(std::begin(s->pads), std::end(s->pads), [](const KnownPad &k) { return k.in_use != 0; });
}

int zel_pad_binds_known_at(const PadBindSpec *spec, const char *path, int index, char *guid_out, size_t guid_size,
                           char *name_out, size_t name_size) {
  const PadBindStore *s = ensure_init(spec, path);
  if (!s || index < 0) return 0;
  for (const KnownPad &k : s->pads) {
    // Counts used entries only: with slots 0 and 2 in use, index 1 passes slot 0, skips slot 1 and
    // returns slot 2. Indices therefore shift when a pad is deleted.
    if (!k.in_use || index-- > 0) continue;
    if (guid_out && guid_size) safe_copy(guid_out, guid_size, k.guid);
    if (name_out && name_size) {
      const size_t n = std::strlen(k.guid);
      // A pad without a telling name is shown by the last eight characters of its GUID, so that
      // several remain distinguishable.
      const std::string fallback = n >= 8 ? std::string("Controller \u2026") + (k.guid + n - 8) : "Controller";
      safe_copy(name_out, name_size, shown_name(k.name) ? k.name : fallback.c_str());
    }
    return 1;
  }
  return 0;
}

void zel_pad_binds_name(const PadBindSpec *spec, const char *path, const char *guid, char *out, size_t size) {
  if (!out || size < 1) return;
  PadBindStore *s;
  const KnownPad *k = pad_of(spec, path, guid, false, &s);
  // Gives the stored name as it is, empty for an unknown pad; the readable substitute comes only
  // from zel_pad_binds_known_at.
  safe_copy(out, size, k ? k->name : "");
}

int zel_pad_binds_name_is_custom(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *s;
  const KnownPad *k = pad_of(spec, path, guid, false, &s);
  return k && k->name_custom ? 1 : 0;
}

int zel_pad_binds_profile(const PadBindSpec *spec, const char *path, const char *guid, ZelPadProfile *out) {
  PadBindStore *s;
  const KnownPad *k = pad_of(spec, path, guid, false, &s);
  *out = ZelPadProfile{};
  // Filled before the lookup result is tested, so the caller has a usable dead zone even when 0 is
  // returned. The output pointer must not be null.
  out->deadzone = spec->default_deadzone;
  if (!k) return 0;
  safe_copy(out->name, sizeof out->name, k->name);
  out->name_custom = k->name_custom ? 1 : 0;
  out->deadzone = std::clamp(k->deadzone, 0, 100);
  return 1;
}

int zel_pad_binds_deadzone(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *s;
  const KnownPad *k = pad_of(spec, path, guid, false, &s);
  return k ? std::clamp(k->deadzone, 0, 100) : spec->default_deadzone;
}

void zel_pad_binds_sibling_path(const char *base, const char *file, char *out, size_t size) {
  if (!out || size < 1) return;
  const std::string b = base ? base : "", f = file ? file : "";
  // Keeps the directory with its slash: "cfg/input.cfg" and "input.ini" give "cfg/input.ini". A
  // base without '/' gives the bare file name, and an empty file name gives an empty path.
  const size_t slash = b.rfind('/');
  safe_copy(out, size, f.empty() ? "" : ((slash == std::string::npos ? "" : b.substr(0, slash + 1)) + f).c_str());
}

}  // extern "C"
