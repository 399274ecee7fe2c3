/*
 * Carries part of the settings record to and from an ini file by way of one table, whose rows tie
 * a section and key to a kind, a range, a gate and a place in the record. Loading walks the file's
 * lines, remembers the current section and stores the values that convert. Saving walks the rows
 * instead and writes those that differ from a snapshot, so the caller must keep a copy from before
 * the edits. Both do nothing for an unsupported system and pass over rows whose gate the game
 * leaves closed.
 */
#include "launcher/launcher_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/small_file.h"
#include "launcher/launcher_ini.h"
#include "launcher/launcher_text.h"

namespace {

// The kind decides the text form in the file. All but kText are ints in the record, and kOutput,
// kAspect and kVsync go through words or codes of their own.
enum Kind { kInt, kBool, kOutput, kAspect, kVsync, kText };
enum Gate { kAlways, kShader, kAspectGate, kFrameBlend, kVsyncGate, kRenderer, kMsu1, kRunAhead, kRewind };

struct Row {
  const char *section, *key;
  Kind kind;
  int lo, hi;
  Gate gate;
  // Null for text and for array elements; int_field then takes the place from text_offset.
  int PelmoraLauncherCSettings::*field;  // integer fields
  size_t text_offset, text_size;         // text fields
};

#define INT_ROW(sec, key, kind, lo, hi, gate, f) {sec, key, kind, lo, hi, gate, &PelmoraLauncherCSettings::f, 0, 0}
#define TEXT_ROW(sec, key, gate, f) \
  {sec, key, kText, 0, 0, gate, nullptr, offsetof(PelmoraLauncherCSettings, f), sizeof(PelmoraLauncherCSettings::f)}
// A member pointer cannot name one element of an array, so the element is given as a byte offset:
// index 1 lies one int past the array's start.
#define ELEM_ROW(sec, key, lo, hi, f, i) \
  {sec, key, kInt, lo, hi, kAlways, nullptr, offsetof(PelmoraLauncherCSettings, f) + (i) * sizeof(int), 0}
// 40 is the size of one pad_guid entry and must change together with the record, or the second
// player's row would point into the wrong text.
#define GUID_ROW(sec, key, i)                                                                  \
  {sec, key, kText, 0, 0, kAlways, nullptr, offsetof(PelmoraLauncherCSettings, pad_guid) + (i) * 40, 40}

// The range holds record values, not file values. For the output, aspect and vsync kinds it is
// checked only on saving, since convert matches their words instead.
const Row kRows[] = {
    INT_ROW("Graphics", "WindowScale", kInt, 1, 8, kAlways, window_scale),
    INT_ROW("Graphics", "Fullscreen", kInt, 0, 2, kAlways, fullscreen),
    INT_ROW("Graphics", "IgnoreAspectRatio", kBool, 0, 1, kAlways, ignore_aspect_ratio),
    INT_ROW("Graphics", "LinearFiltering", kBool, 0, 1, kAlways, linear_filter),
    INT_ROW("Graphics", "OutputMethod", kOutput, 0, 2, kAlways, output_method),
    TEXT_ROW("Graphics", "Shader", kShader, shader_path),
    INT_ROW("Graphics", "DisplayAspect", kAspect, 0, 2, kAspectGate, aspect),
    INT_ROW("Graphics", "FrameBlend", kBool, 0, 1, kFrameBlend, frame_blend),
    INT_ROW("Graphics", "VSync", kVsync, 1, 3, kVsyncGate, vsync),
    TEXT_ROW("Graphics", "Renderer", kRenderer, renderer_id),
    INT_ROW("Sound", "EnableAudio", kBool, 0, 1, kAlways, audio_enabled),
    INT_ROW("Sound", "AudioFreq", kInt, 8000, 96000, kAlways, audio_frequency),
    INT_ROW("Sound", "Volume", kInt, 0, 100, kAlways, volume),
    INT_ROW("Sound", "Msu1Enabled", kBool, 0, 1, kMsu1, msu1_enabled),
    TEXT_ROW("Sound", "Msu1Dir", kMsu1, msu1_dir),
    INT_ROW("General", "SkipLauncher", kBool, 0, 1, kAlways, skip_launcher),
    INT_ROW("General", "RunAhead", kInt, 0, 4, kRunAhead, run_ahead),
    INT_ROW("Rewind", "Enabled", kBool, 0, 1, kRewind, rewind_enabled),
    INT_ROW("Rewind", "Depth", kInt, 1, 600, kRewind, rewind_depth),
    INT_ROW("Rewind", "Interval", kInt, 1, 60, kRewind, rewind_interval),
    ELEM_ROW("Controller", "SourceP1", 0, 2, player_source, 0),
    ELEM_ROW("Controller", "SourceP2", 0, 2, player_source, 1),
    ELEM_ROW("GamepadMap", "Deadzone", 0, 100, deadzone_pct, 0),
    ELEM_ROW("GamepadMap", "DeadzoneP2", 0, 100, deadzone_pct, 1),
    GUID_ROW("Controller", "GuidP1", 0),
    GUID_ROW("Controller", "GuidP2", 1),
};

bool gate_open(Gate g, const PelmoraLauncherCGameInfo &gi) {
  switch (g) {
    case kAlways: return true;
    case kShader: return gi.shader_offered != 0;
    // Either the flags or a list of labels is enough to offer the aspect setting.
    case kAspectGate: return gi.aspect_flags != 0 || gi.aspect_count > 0;
    case kFrameBlend: return gi.frame_blend_offered != 0;
    case kVsyncGate: return gi.vsync_offered != 0;
    case kRenderer: return gi.renderer_offered != 0;
    case kMsu1: return gi.msu1_offered != 0;
    case kRunAhead: return gi.run_ahead_offered != 0;
    case kRewind: return gi.rewind_offered != 0;
  }
  return false;
}

int *int_field(PelmoraLauncherCSettings *s, const Row &r) {
  return r.field ? &(s->*r.field) : reinterpret_cast<int *>(reinterpret_cast<char *>(s) + r.text_offset);
}
const int *int_field(const PelmoraLauncherCSettings *s, const Row &r) {
  return int_field(const_cast<PelmoraLauncherCSettings *>(s), r);
}
char *text_field(PelmoraLauncherCSettings *s, const Row &r) {
  return reinterpret_cast<char *>(s) + r.text_offset;
}
const char *text_field(const PelmoraLauncherCSettings *s, const Row &r) {
  return reinterpret_cast<const char *>(s) + r.text_offset;
}

std::string trim(const std::string &t) {
  // The casts matter for UTF-8 text: isspace is undefined for the negative values a plain char may
  // hold.
  size_t a = 0, b = t.size();
  while (a < b && std::isspace((unsigned char)t[a])) a++;
  while (b > a && std::isspace((unsigned char)t[b - 1])) b--;
  return t.substr(a, b - a);
}

std::string ini_path(const PelmoraLauncherCGameInfo &gi) {
  return gi.config_ini_path && *gi.config_ini_path ? gi.config_ini_path : "config.ini";
}

// Takes a whole decimal number within lo..hi. "12px", an empty text or a number out of range is
// refused, not clamped, and leaves `out` alone.
bool parse_int(const std::string &v, int lo, int hi, int *out) {
  if (v.empty()) return false;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse a
  // good number.
  errno = 0;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (errno || *end || n < lo || n > hi) return false;
  *out = (int)n;
  return true;
}

bool convert(const Row &r, const std::string &v, int *out) {
  switch (r.kind) {
    case kBool:
      // Words in any case or digits will do: "TRUE" and "1" both give 1, while "yes" is refused.
      if (lps_streq_ci(v.c_str(), "true")) return *out = 1, true;
      if (lps_streq_ci(v.c_str(), "false")) return *out = 0, true;
      return parse_int(v, r.lo, r.hi, out);
    case kInt: return parse_int(v, r.lo, r.hi, out);
    case kOutput: {
      static const char *const k[] = {"SDL", "SDL-Software", "OpenGL"};
      for (int i = 0; i < 3; i++)
        if (lps_streq_ci(v.c_str(), k[i])) return *out = i, true;
      return false;
    }
    case kVsync:
      // File and record number this differently: "1" is stored as 1 (on), "0" as 2 (off) and
      // "adaptive" as 3. A "2" in the file is refused.
      if (lps_streq_ci(v.c_str(), "adaptive")) return *out = 3, true;
      if (v == "0" || lps_streq_ci(v.c_str(), "false")) return *out = 2, true;
      if (v == "1" || lps_streq_ci(v.c_str(), "true")) return *out = 1, true;
      return false;
    case kAspect: {
      // The first name of each group is the one format writes; the others are accepted on reading
      // only.
      static const char *const k[3][3] = {{"4:3", "CRT", "0"}, {"8:7", "SquarePixels", "1"}, {"1:1", "SquareFrame", "2"}};
      for (int i = 0; i < 3; i++)
        for (const char *name : k[i])
          if (lps_streq_ci(v.c_str(), name)) return *out = i, true;
      return false;
    }
    case kText: return false;
  }
  return false;
}

// The reverse of convert: each text written here must be one that convert reads back to the same
// value. Switches come out as "0" or "1".
std::string format(const Row &r, int v) {
  switch (r.kind) {
    case kOutput: return v == 0 ? "SDL" : v == 1 ? "SDL-Software" : "OpenGL";
    case kAspect: return v == 0 ? "4:3" : v == 1 ? "8:7" : "1:1";
    case kVsync: return v == 1 ? "1" : v == 2 ? "0" : "adaptive";
    default: return std::to_string(v);
  }
}

}  // namespace

extern "C" int launcher_settings_supported(const PelmoraLauncherCGameInfo *gi) {
  return gi && gi->system_name && lps_streq_ci(gi->system_name, "SUPER NINTENDO") ? 1 : 0;
}

extern "C" void launcher_settings_load(PelmoraLauncherCSettings *s, const PelmoraLauncherCGameInfo *gi) {
  if (!s || !launcher_settings_supported(gi)) return;
  std::string section;
  for (const std::string &raw : MorvathenV4::read_ini_lines(ini_path(*gi), "Settings")) {
    if (raw.size() >= 2047) continue;  // too long to be one of the rows
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // A header without "]" empties the section, so the keys after it match no row until the next
      // good header.
      section = close == std::string::npos ? "" : trim(line.substr(1, close - 1)).substr(0, 63);
      continue;
    }
    // The first "=" splits the line, so a value may itself contain "=".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    for (const Row &r : kRows) {
      if (!lps_streq_ci(section.c_str(), r.section) || !lps_streq_ci(key.c_str(), r.key) || !gate_open(r.gate, *gi))
        continue;
      if (r.kind == kText) {
        // A text that does not fit with its NUL is left out whole, since a cut path would name
        // something else. Text also keeps "#" and ";", which can occur in paths.
        if (value.size() < r.text_size) std::memcpy(text_field(s, r), value.c_str(), value.size() + 1);
      } else {
        // Other kinds may have a remark behind them: "48000 ; Hz" becomes "48000".
        const std::string v = trim(value.substr(0, value.find_first_of("#;")));
        int out = 0;
        // A value that does not convert leaves the field as it was; if a key occurs twice, the
        // later valid one wins.
        if (convert(r, v, &out)) *int_field(s, r) = out;
      }
      break;
    }
  }
}

extern "C" void launcher_settings_save(const PelmoraLauncherCSettings *cur, const PelmoraLauncherCSettings *snap,
                                       const PelmoraLauncherCGameInfo *gi) {
  if (!cur || !snap || !launcher_settings_supported(gi)) return;
  const std::string path = ini_path(*gi);
  for (const Row &r : kRows) {
    if (!gate_open(r.gate, *gi)) continue;
    if (r.kind == kText) {
      const char *a = text_field(cur, r), *b = text_field(snap, r);
      // strcmp needs a NUL inside both arrays, so a text without one is skipped before the
      // comparison.
      if (!std::memchr(a, 0, r.text_size) || !std::memchr(b, 0, r.text_size) || std::strcmp(a, b) == 0) continue;
      launcher_ini_kv_write(path.c_str(), r.section, r.key, a);
    } else {
      const int v = *int_field(cur, r);
      // A value outside the row's range is not written, and the file keeps its old entry.
      if (v == *int_field(snap, r) || v < r.lo || v > r.hi) continue;
      launcher_ini_kv_write(path.c_str(), r.section, r.key, format(r, v).c_str());
    }
  }
  // These two keys are derived from the player's source and have no row, so loading ignores them.
  // Only gamepad (2) gives "true"; none and keyboard both give "false".
  for (int p = 0; p < 2; p++)
    if (cur->player_source[p] != snap->player_source[p])
      launcher_ini_kv_write(path.c_str(), "GamepadMap", p ? "EnableGamepad2" : "EnableGamepad1",
                            cur->player_source[p] == 2 ? "true" : "false");
}
