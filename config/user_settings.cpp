/*
 * Turns settings.toml into a UserSettings record and back. Loading parses the whole text first,
 * then read_document copies over the keys whose type and value pass, and the rest leave their
 * members alone. Rows with a plain rule are read in one pass over the settings table, and rows
 * with rules of their own by the section readers after it. Saving runs the other way:
 * format_user_settings feeds a fixed layout to a Writer, which notes each key written and adds the
 * launcher's remaining rows from the same table. A change to how a key is read therefore usually
 * needs a matching look at how it is written.
 */
#include "config/user_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/atomic_file.h"
#include "config/config_values.h"
#include "config/setting_names.h"
#include "config/settings_table.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

// ---- lenient reading: a key counts only with the right type and value ----

const toml::value *table(const toml::value &doc, const char *key) {
  // Null covers both a missing section and a wrong type, so callers have one test. The pointer
  // returned points into `doc` and lasts only as long as it does.
  if (!doc.is_table() || !doc.contains(key)) return nullptr;
  const toml::value &t = doc.at(key);
  return t.is_table() ? &t : nullptr;  // a non-table under a table's name is ignored
}

// `t` must already be known to be a table, which the section readers get from table().
const toml::value *key_of(const toml::value &t, const std::string &key) {
  return t.contains(key) ? &t.at(key) : nullptr;
}

// Both bounds are inclusive, and `out` is written only on success. With a range of 2 to 8640, a
// value of -1 turns into 18446744073709551615 and fails the upper bound.
bool int_in(const toml::value &t, const std::string &key, uint64_t lo, uint64_t hi, int64_t &out) {
  const toml::value *v = key_of(t, key);
  if (!v || !v->is_integer()) return false;
  const uint64_t n = uint64_t(v->as_integer());  // negative values fail as huge
  if (n < lo || n > hi) return false;
  out = int64_t(n);
  return true;
}

// The cast to int relies on the caller giving a `hi` that fits in an int.
void read_int(const toml::value &t, const std::string &key, uint64_t lo, uint64_t hi, Setting<int> &member) {
  int64_t n = 0;
  if (int_in(t, key, lo, hi, n)) member.set(int(n));
}

// The integer narrowed to 32 bits, as the few keys compared that way need.
bool int32_of(const toml::value &t, const std::string &key, int32_t &out) {
  const toml::value *v = key_of(t, key);
  if (!v || !v->is_integer()) return false;
  // Keeps the low 32 bits, so the callers' own range tests see the narrowed number: 4294967298
  // arrives as 2.
  out = int32_t(v->as_integer());
  return true;
}

// No conversion is made: 1 or "true" in the file leaves the member as it was.
void read_bool(const toml::value &t, const std::string &key, Setting<bool> &member) {
  const toml::value *v = key_of(t, key);
  if (v && v->is_boolean()) member.set(v->as_boolean());
}

bool string_of(const toml::value &t, const std::string &key, std::string &out) {
  const toml::value *v = key_of(t, key);
  if (!v || !v->is_string()) return false;
  out = v->as_string().str;
  return true;
}

// An empty string counts as a key left out, so it cannot clear a value the record already has.
void read_nonempty(const toml::value &t, const std::string &key, Setting<std::string> &member) {
  std::string s;
  if (string_of(t, key, s) && !s.empty()) member.set(std::move(s));
}

void read_nonempty_path(const toml::value &t, const std::string &key, Setting<std::filesystem::path> &member) {
  std::string s;
  if (string_of(t, key, s) && !s.empty()) member.set(std::filesystem::path(s));
}

// The word rows of settings.toml and the names their codes are read by.
struct WordRow {
  std::string_view key;
  // A view only, so the name arrays must outlive the rows; the ones listed below are constants.
  std::span<const SettingName> names;
};

// A key the table lacks is not a constant and stops the build.
consteval WordRow word_names(std::string_view key, std::span<const SettingName> names) {
  if (setting_index(SETTING_USER_TOML, key) < 0) throw "setting missing from k_settings_table";
  return {key, names};
}

// These rows have int members that hold a code. quillet_timing.mode is not among them because its
// member holds the name itself, and read_document matches it in lower case.
constexpr WordRow kWordRows[] = {
    word_names("video.renderer", k_renderer_names),     word_names("video.texture_filtering", k_texture_filter_names),
    word_names("video.fmv_filter", k_fmv_filter_names), word_names("video.crt_filter", k_crt_filter_names),
    word_names("video.vsync", k_vsync_names),
};

// Null tells read_plain_rows that the word is read elsewhere or not at all.
const WordRow *word_row(std::string_view key) {
  for (const WordRow &w : kWordRows)
    if (w.key == key) return &w;
  return nullptr;
}

// The match is on the text as written, with no lowering here, and an unlisted word leaves the
// member alone.
void read_word(const toml::value &t, const std::string &key, std::span<const SettingName> names, Setting<int> &member) {
  std::string s;
  int code = 0;
  if (string_of(t, key, s) && setting_code_of(names, s, code)) member.set(code);
}

// Nearest choice by distance: 120 among 50, 100, 150, 200 gives 100, and 125, equally far from 100
// and 150, also gives 100. The ties go to the smaller one only while the list ascends, and the
// list must not be empty. The distance is taken in 64 bits so that an extreme `v` cannot overflow
// the subtraction.
int snap(int32_t v, std::initializer_list<int> choices) {
  int best = *choices.begin();
  for (int c : choices)
    if (std::llabs(int64_t(v) - c) < std::llabs(int64_t(v) - best)) best = c;  // a tie keeps the smaller
  return best;
}

// Covers the [video] keys that type and range alone do not settle. Some out-of-range values are
// ignored here and others are pulled to a valid one, so check each key before changing its rule.
void read_video(const toml::value &t, UserSettings &s) {
  if (const toml::value *v = key_of(t, user_key("video.internal_resolution"))) {
    int lines = 0;
    // The key has two forms, a string for psx_ir_parse or a bare line count, and a value can match
    // only one of them by its type.
    if (v->is_string() && psx_ir_parse(v->as_string().str.c_str(), lines)) s.internal_resolution.set(lines);
    int64_t n = 0;
    if (int_in(t, user_key("video.internal_resolution"), 2, 8640, n)) s.internal_resolution.set(int(n));
  }
  // Only a TOML float counts, so 1 is ignored while 1.0 is read. NaN is kept out first because
  // clamp would pass it through; 1.7 becomes 1.0.
  if (const toml::value *v = key_of(t, user_key("video.scanline_strength"));
      v && v->is_floating() && !std::isnan(v->as_floating()))
    s.scanline_strength.set(std::clamp(v->as_floating(), 0.0, 1.0));
  // Accepts the boolean form and the integer form: true gives 1, and 0 to 2 are kept. Any other
  // integer, negative ones included, sets 0 instead of being ignored.
  if (const toml::value *v = key_of(t, user_key("video.fullscreen"))) {
    if (v->is_boolean()) s.fullscreen.set(v->as_boolean() ? 1 : 0);
    if (v->is_integer()) s.fullscreen.set(uint64_t(v->as_integer()) <= 2 ? int(v->as_integer()) : 0);
  }
  int32_t n32 = 0;
  // 0 or at least 90 is taken; 60 leaves the member alone.
  if (int32_of(t, user_key("video.frame_interpolation_fps"), n32) && (n32 == 0 || n32 >= 90))
    s.frame_interpolation_fps.set(n32);
  std::string ratio;
  int num = 0, den = 0;
  // The two halves are set together or not at all, as write_video puts them back into one
  // "num:den" text.
  if (string_of(t, user_key("video.aspect_ratio"), ratio) && parse_aspect_ratio(ratio, num, den)) {
    s.aspect_num.set(num);
    s.aspect_den.set(den);
  }
  // Unlike a range check, snapping never refuses an integer: a depth of -7 is stored as 50, and an
  // interval of 10 as 8.
  if (int32_of(t, user_key("video.rewind_depth"), n32)) s.rewind_depth.set(snap(n32, {50, 100, 150, 200}));
  if (int32_of(t, user_key("video.rewind_interval"), n32)) s.rewind_interval.set(snap(n32, {1, 4, 8, 12, 15}));
}

// Every row whose reading rule is its type and range: a boolean, a non-empty
// text or path, an integer within LO..HI, a word of its names. The other rows
// have their own rules.
void read_plain_rows(const toml::value &doc, UserSettings &s) {
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_USER_TOML) continue;
    const std::string_view key = e.key;
    const size_t dot = key.find('.');
    // A row is skipped when its section is missing or not a table, so one bad section does not
    // stop the others.
    const toml::value *t = table(doc, std::string(key.substr(0, dot)).c_str());
    if (!t) continue;
    const std::string name(key.substr(dot + 1));
    long long lo = 0, hi = 0;
    switch (setting_plain_rule(e, lo, hi)) {
      case SETTING_RULE_BOOL:
        if (Setting<bool> *m = setting_member<Setting<bool>>(e.field, s)) read_bool(*t, name, *m);
        break;
      case SETTING_RULE_TEXT:
        if (Setting<std::string> *m = setting_member<Setting<std::string>>(e.field, s)) read_nonempty(*t, name, *m);
        break;
      case SETTING_RULE_PATH:
        if (Setting<std::filesystem::path> *m = setting_member<Setting<std::filesystem::path>>(e.field, s))
          read_nonempty_path(*t, name, *m);
        break;
      case SETTING_RULE_INT:
        if (Setting<int> *m = setting_member<Setting<int>>(e.field, s))
          read_int(*t, name, uint64_t(lo), uint64_t(hi), *m);
        break;
      case SETTING_RULE_OWN:
        // Of the rows with their own rules only the words listed in kWordRows are handled here;
        // the rest wait for the section readers in read_document.
        if (const WordRow *w = e.type == SETTING_WORD ? word_row(key) : nullptr)
          if (Setting<int> *m = setting_member<Setting<int>>(e.field, s)) read_word(*t, name, w->names, *m);
        break;
    }
  }
}

struct PlayerKeys {
  const char *analog, *mode;
};

// Indexed by player, from 0 for p1. Raising kPlayers without adding rows would leave null pointers
// here, which read_controller would turn into strings.
constexpr PlayerKeys kPlayerKeys[UserSettings::kPlayers] = {
    {user_key("controller.p1_analog"), user_key("controller.p1_mode")},
    {user_key("controller.p2_analog"), user_key("controller.p2_mode")},
    {user_key("controller.p3_analog"), user_key("controller.p3_mode")},
    {user_key("controller.p4_analog"), user_key("controller.p4_mode")},
    {user_key("controller.p5_analog"), user_key("controller.p5_mode")},
};

void read_controller(const toml::value &t, UserSettings &s) {
  for (int p = 0; p < UserSettings::kPlayers; ++p) {
    const PlayerKeys &k = kPlayerKeys[p];
    const toml::value *analog = key_of(t, k.analog);
    if (analog && analog->is_boolean()) s.pad_mode[p].set(analog->as_boolean() ? kPadModeAnalog : kPadModeDigital);
    std::string mode;
    // Read after the boolean key, so when the file has both p1_analog and p1_mode the mode string
    // decides.
    if (string_of(t, k.mode, mode)) s.pad_mode[p].set(pad_mode_from_settings_string(mode, kPadModeAnalog));
  }
  // the shared dead zone stands for every player without one of its own
  if (s.shared_deadzone.present)
    for (Setting<int> &dz : s.deadzone)
      if (!dz.present) dz.set(s.shared_deadzone.value);
}

void read_document(const toml::value &doc, UserSettings &s) {
  // Must come before read_controller, which spreads shared_deadzone over the players without a
  // value of their own. With 10 shared and 20 for player 2, players 1, 3, 4 and 5 get 10.
  read_plain_rows(doc, s);
  if (const toml::value *t = table(doc, "video")) read_video(*t, s);
  if (const toml::value *t = table(doc, "audio")) {
    int32_t f = 0;
    // Only these four exact rates are taken; 22050 leaves the member as it was.
    if (int32_of(*t, user_key("audio.frequency"), f) && (f == 32000 || f == 32040 || f == 44100 || f == 48000))
      s.frequency.set(f);
  }
  if (const toml::value *t = table(doc, "disc")) {
    int32_t sel = 0;
    // 0 and negative numbers are stored as 1, not ignored.
    if (int32_of(*t, user_key("disc.selected"), sel)) s.selected_disc.set(std::max(sel, 1));
  }
  if (const toml::value *t = table(doc, "quillet_timing")) {
    std::string mode;
    int code = 0;
    // The comparison ignores ASCII case, and the member gets the name from the table, so a mode
    // typed in capitals is written back in the table's spelling.
    if (string_of(*t, user_key("quillet_timing.mode"), mode) &&
        setting_code_of(k_timing_mode_names, ascii_lower(mode), code))
      s.timing_mode.set(setting_name_of(k_timing_mode_names, code, "stock"));
  }
  if (const toml::value *t = table(doc, "controller")) read_controller(*t, s);
}

// ---- writing: the fixed layout ----

std::string quote(std::string_view text) {
  // Builds a TOML basic string. Bytes are handled as unsigned so that UTF-8 bytes from 0x80 up
  // pass through as they are; as signed chars they would be negative and fall under the 0x20 test.
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04X", c);
          out += esc;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// The generic form uses forward slashes, so a Windows path needs no doubled backslashes in the
// file.
std::string quote_path(const std::filesystem::path &p) {
  return quote(p.generic_string());
}

const char *boolean(bool b) {
  return b ? "true" : "false";
}

// Six significant digits, always a TOML float.
std::string toml_float(double v) {
  // clamp lets NaN through and "%g" would print it as a word, so it is replaced first.
  if (std::isnan(v)) v = 0.5;
  v = std::clamp(v, 0.0, 1.0);  // the only float member is a 0..1 strength
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  std::string s = buf;
  // "%g" drops a bare fraction, and 1 without ".0" would be a TOML integer, which read_video
  // ignores for this key. An exponent is already a float: 0.00001 prints as 1e-05 and stays as it
  // is.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Null for a count that is no preset; write_video then writes the number itself.
const char *internal_resolution_name(int lines) {
  for (const PsxIrPreset &preset : k_psx_ir_presets)
    if (preset.value == lines) return preset.key;
  return nullptr;
}

// "video.low_latency_input" as "video" and "low_latency_input".
std::string_view section_of(std::string_view key) {
  return key.substr(0, key.find('.'));
}
std::string_view name_of(std::string_view key) {
  // Without a dot find() gives npos, and npos + 1 wraps to 0, so the whole key is returned.
  return key.substr(key.find('.') + 1);
}

// A row the launcher shows as a line of its kind, read through its member;
// empty when the record leaves it out or the kind has a form of its own.
std::string shown_line(const SettingEntry &e, const UserSettings &s) {
  const std::string prefix = std::string(name_of(e.key)) + " = ";
  long long lo = 0, hi = 0;
  // The switch yields text only for plain rules. A row with its own rule gets an empty line, so it
  // reaches the file only if the fixed layout writes it.
  switch (setting_plain_rule(e, lo, hi)) {
    case SETTING_RULE_BOOL:
      if (const Setting<bool> *m = setting_member<Setting<bool>>(e.field, s); m && m->present)
        return prefix + boolean(m->value);
      break;
    case SETTING_RULE_INT:
      if (const Setting<int> *m = setting_member<Setting<int>>(e.field, s); m && m->present)
        return prefix + std::to_string(m->value);
      break;
    case SETTING_RULE_TEXT:
      if (const Setting<std::string> *m = setting_member<Setting<std::string>>(e.field, s); m && m->present)
        return prefix + quote(m->value);
      break;
    case SETTING_RULE_PATH:
      if (const Setting<std::filesystem::path> *m = setting_member<Setting<std::filesystem::path>>(e.field, s);
          m && m->present)
        return prefix + quote_path(m->value);
      break;
    case SETTING_RULE_OWN: break;
  }
  return {};
}

// The fixed layout, then every row the launcher shows that the layout
// leaves out: at the end of its section, or in a section of its own after
// the layout's.
class Writer {
 public:
  // Keeps a reference, so the record must outlive the Writer and stay unchanged until take().
  explicit Writer(const UserSettings &s) : s_(s) {}
  void line(const std::string &text) {
    out_ += text + "\n";
    // Notes the full key so that close() does not write it twice: "renderer          = ..." under
    // [video] is cut at the first space and kept as "video.renderer". Text before the first
    // section has no key and is not noted.
    if (!open_.empty()) written_.push_back(open_ + "." + text.substr(0, text.find_first_of(" =")));
  }
  // A blank line before it unless one is there.
  void section(std::string_view name) {
    // The previous section's leftover rows must go out before the new header, or they would land
    // under the wrong table.
    close();
    if (!out_.ends_with("\n\n")) out_ += "\n";
    out_ += "[" + std::string(name) + "]\n";
    open_ = name;
    opened_.emplace_back(name);
  }
  // `prefix` holds the key, its padding and the equals sign, and line() takes the key from it, so
  // it must begin with the exact key name. An absent member writes nothing.
  template <class T, class F>
  void opt(const Setting<T> &m, const char *prefix, F render) {
    if (m.present) line(prefix + render(m.value));
  }
  void opt_int(const Setting<int> &m, const char *prefix) {
    opt(m, prefix, [](int v) { return std::to_string(v); });
  }
  void opt_bool(const Setting<bool> &m, const char *prefix) {
    // The wrap in std::string is needed because opt() adds the result to a `const char *`, and two
    // such pointers cannot be added.
    opt(m, prefix, [](bool v) { return std::string(boolean(v)); });
  }
  void opt_path(const Setting<std::filesystem::path> &m, const char *prefix) {
    opt(m, prefix, [](const std::filesystem::path &v) { return quote_path(v); });
  }
  // Ends the document and moves the text out, so it is to be called once, as the last step.
  std::string take() {
    close();
    open_.clear();
    for (const SettingEntry &e : k_settings_table) {
      const std::string_view name = section_of(e.key);
      // The test for an empty line keeps a header from being written for a section with nothing to
      // put in it.
      if (!shown(e) || opened(name) || shown_line(e, s_).empty()) continue;
      section(name);
      // Writes all the section's shown rows at once; later rows of the same section then find it
      // opened. The next section() closes it again without effect, as its lines are already noted.
      close();
    }
    return std::move(out_);
  }

 private:
  static bool shown(const SettingEntry &e) { return e.source == SETTING_USER_TOML && e.launcher; }
  bool opened(std::string_view section) const {
    return std::find(opened_.begin(), opened_.end(), section) != opened_.end();
  }
  // The open section's shown rows the layout did not write.
  void close() {
    // Does nothing before the first section, so the opening comment lines cannot pick up rows.
    if (open_.empty()) return;
    for (const SettingEntry &e : k_settings_table) {
      if (!shown(e) || section_of(e.key) != open_ ||
          std::find(written_.begin(), written_.end(), e.key) != written_.end())
        continue;
      if (const std::string text = shown_line(e, s_); !text.empty()) line(text);
    }
  }

  const UserSettings &s_;
  std::string out_;
  std::string open_;
  std::vector<std::string> opened_, written_;
};

// Writes its header even when no video value is present. Keys with padded names rely on line()
// stopping at the first space.
void write_video(Writer &w, const UserSettings &s) {
  w.section("video");
  w.opt(s.renderer,
        "renderer          = ", [](int v) { return quote(setting_name_of(k_renderer_names, v, "software")); });
  w.opt_int(s.supersampling, "supersampling     = ");
  if (s.internal_resolution.present) {
    // A preset is written by name, any other count from 2 to 8640 as a number, the same range
    // read_video takes. A count outside both is not written by this step.
    const int lines = s.internal_resolution.value;
    if (const char *name = internal_resolution_name(lines))
      w.line(std::string("internal_resolution = ") + quote(name));
    else if (lines >= 2 && lines <= 8640)
      w.line("internal_resolution = " + std::to_string(lines));
  }
  w.opt_int(s.window_width, "window_width      = ");
  w.opt_bool(s.antialiasing, "antialiasing      = ");
  w.opt(s.texture_filtering,
        "texture_filtering = ", [](int v) { return quote(setting_name_of(k_texture_filter_names, v, "bilinear")); });
  w.opt(s.fmv_filter,
        "fmv_filter        = ", [](int v) { return quote(setting_name_of(k_fmv_filter_names, v, "bicubic")); });
  w.opt_bool(s.geometry_correction, "geometry_correction   = ");
  w.opt_bool(s.perspective_texturing, "perspective_texturing = ");
  w.opt(s.crt_filter,
        "crt_filter        = ", [](int v) { return quote(setting_name_of(k_crt_filter_names, v, "raw")); });
  w.opt_bool(s.scanlines, "scanlines         = ");
  w.opt(s.scanline_strength, "scanline_strength = ", toml_float);
  w.opt_path(s.shader, "shader            = ");
  w.opt_bool(s.auto_skip_fmv, "auto_skip_fmv     = ");
  w.opt_bool(s.fast_boot, "fast_boot         = ");
  w.opt_bool(s.bios_hle, "bios_hle          = ");
  w.opt_int(s.fullscreen, "fullscreen        = ");
  w.opt_bool(s.low_latency_input, "low_latency_input = ");
  // Positive codes share one name, so 2 is written like 1, while zero and negative codes keep
  // their own lookup.
  w.opt(s.vsync,
        "vsync             = ", [](int v) { return quote(setting_name_of(k_vsync_names, v > 0 ? 1 : v, "adaptive")); });
  w.opt_bool(s.frame_interpolation, "frame_interpolation = ");
  w.opt_int(s.frame_interpolation_fps, "frame_interpolation_fps = ");
  // One key carries both members, so either one being present writes the pair, the other with the
  // value it holds.
  if (s.aspect_num.present || s.aspect_den.present)
    w.line("aspect_ratio      = " +
           quote(std::to_string(s.aspect_num.value) + ":" + std::to_string(s.aspect_den.value)));
  w.opt_bool(s.adaptive_view, "adaptive_view     = ");
  w.opt_bool(s.rewind, "rewind            = ");
  w.opt_int(s.rewind_depth, "rewind_depth      = ");
  w.opt_int(s.rewind_interval, "rewind_interval   = ");
}

void write_controller(Writer &w, const UserSettings &s) {
  // Gathers whether there is anything to write, so a record without controller values gets no
  // empty [controller] from this layout.
  bool any = s.shared_deadzone.present || s.multitap.present || s.multitap_analog.present;
  for (int p = 0; p < UserSettings::kPlayers; ++p)
    any = any || s.device[p].present || s.pad_mode[p].present || s.deadzone[p].present;
  if (!any) return;
  w.section("controller");
  for (int p = 0; p < UserSettings::kPlayers; ++p) {
    const std::string n = "p" + std::to_string(p + 1);
    if (s.device[p].present) w.line(n + "_device = " + quote(s.device[p].value));
    // The mode is written rather than the older-looking boolean form, and on reading it takes
    // precedence over pN_analog.
    if (s.pad_mode[p].present) w.line(n + "_mode   = " + quote(pad_mode_to_string(s.pad_mode[p].value)));
    if (s.deadzone[p].present) w.line(n + "_deadzone = " + std::to_string(s.deadzone[p].value));
  }
  w.opt_bool(s.multitap, "multitap  = ");
  w.opt_bool(s.multitap_analog, "multitap_analog = ");
  // The shared key takes player 1's dead zone when there is one, and the shared value otherwise.
  // Players with a value of their own also have a pN_deadzone line, which read_controller does not
  // replace.
  if (s.deadzone[0].present)
    w.line("deadzone  = " + std::to_string(s.deadzone[0].value));
  else if (s.shared_deadzone.present)
    w.line("deadzone  = " + std::to_string(s.shared_deadzone.value));
}

}  // namespace

// An empty path or a missing file gives a plain default record. A file that cannot be read sets
// read_error and one that cannot be parsed sets syntax_error, so the caller can tell the cases
// apart.
UserSettings load_user_settings(const std::filesystem::path &path) {
  UserSettings s;
  if (path.empty()) return s;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || ec) return s;
  std::string text, error;
  if (!toml_read::read_text_file(path, text, error)) {  // unreadable is not broken: keep the file
    s.read_error = error;
    return s;
  }
  toml::value doc;
  try {
    doc = toml_read::parse_text(text, path.string());
  } catch (const std::exception &) {
    s.syntax_error = true;
    return s;
  }
  // Reached only after a complete parse, so a broken file never contributes half of its keys.
  read_document(doc, s);
  return s;
}

// Reads on top of the record passed in, so keys the text lacks keep their values. True means only
// that the text parsed: a key with a refused value is skipped silently, which is why read_in
// compares afterwards.
bool read_user_settings_text(const std::string &text, UserSettings &s) {
  toml::value doc;
  try {
    doc = toml_read::parse_text_unlined(text);
  } catch (const std::exception &) {
    return false;
  }
  read_document(doc, s);
  return true;
}

std::string format_user_settings(const UserSettings &s) {
  Writer w(s);
  w.line("# morvathen user settings - written by the launcher. Safe to hand-edit.");
  w.line("# Overrides the bundled game.toml; the command line overrides this file.");
  // Leaves a blank line at the end, so section() sees it and adds no second one before [video].
  w.line("");
  write_video(w, s);

  // Like [video], this header is always written; the sections below are opened only when one of
  // their values is present.
  w.section("audio");
  w.opt_int(s.frequency, "frequency = ");
  w.opt_bool(s.spu_hq, "spu_hq = ");

  if (s.rewind_pad.present || s.save_state_menu_pad.present || s.fast_forward_pad.present ||
      s.fast_forward_toggle_pad.present) {
    w.section("hotkeys");
    w.opt_int(s.rewind_pad, "rewind_pad = ");
    w.opt_int(s.save_state_menu_pad, "save_state_menu_pad = ");
    w.opt_int(s.fast_forward_pad, "fast_forward_pad = ");
    w.opt_int(s.fast_forward_toggle_pad, "fast_forward_toggle_pad = ");
  }
  // If only another shown row of this section is set, take() still opens the section for it, so
  // the test needs just the keys written here.
  if (s.skip_launcher.present) {
    w.section("launcher");
    w.opt_bool(s.skip_launcher, "skip_launcher = ");
  }
  if (s.debug_port.present) {
    w.section("debug");
    w.opt_int(s.debug_port, "port = ");
  }
  // Empty texts are left out of this block because read_nonempty would ignore them anyway.
  const bool name = s.player_name.present && !s.player_name.value.empty();
  const bool url = s.lobby_url.present && !s.lobby_url.value.empty();
  if (name || url) {
    w.section("netplay");
    if (name) w.line("player_name = " + quote(s.player_name.value));
    if (url) w.line("lobby_url = " + quote(s.lobby_url.value));
  }
  if (s.bios_path.present) {
    w.section("bios");
    w.opt_path(s.bios_path, "path = ");
  }
  if (s.disc_path.present || s.selected_disc.present) {
    w.section("disc");
    w.opt_path(s.disc_path, "path = ");
    w.opt_int(s.selected_disc, "selected = ");
  }
  if (s.memcard_dir.present || s.card1_path.present || s.card2_path.present || s.enable_card1.present ||
      s.enable_card2.present) {
    w.section("memcard");
    w.opt_path(s.memcard_dir, "dir     = ");
    w.opt_path(s.card1_path, "card1   = ");
    w.opt_path(s.card2_path, "card2   = ");
    w.opt_bool(s.enable_card1, "enable1 = ");
    w.opt_bool(s.enable_card2, "enable2 = ");
  }
  write_controller(w, s);
  if (s.language.present) {
    w.section("localization");
    w.line("language = " + quote(s.language.value));
  }
  if (s.timing_mode.present || s.timing_extra_early.present || s.timing_extra_late.present) {
    w.section("quillet_timing");
    if (s.timing_mode.present) w.line("mode = " + quote(s.timing_mode.value));
    w.opt_int(s.timing_extra_early, "extra_early = ");
    w.opt_int(s.timing_extra_late, "extra_late = ");
  }
  // Adds the shown rows the layout has not written, so it has to follow the last section.
  return w.take();
}

bool save_user_settings(const std::filesystem::path &path, const UserSettings &settings) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);  // a failure shows up at the write
  }
  // The file is built from the record alone, so hand-written comments and keys unknown to the
  // record do not survive a save.
  return write_file_atomically(path, format_user_settings(settings));
}

// Meant for a load that ended in syntax_error: the message says that all settings were ignored,
// which is not the reason behind a read_error.
std::string set_aside_broken_settings(const std::filesystem::path &path, bool launcher) {
  std::filesystem::path bad = path;
  // Appends to the full name instead of replacing the extension: settings.toml becomes
  // settings.toml.bad.
  bad += ".bad";
  // rename() replaces an older ".bad" in one step, so nothing is lost if the
  // move itself fails.
  std::error_code ec;
  std::filesystem::rename(path, bad, ec);
  std::string message =
      "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run (renderer, BIOS/disc "
      "paths, everything).\n\n";
  // `ec` comes from the rename, so the message names the place where the file really is, moved or
  // not.
  message +=
      ec ? "The broken file was left at:\n" + path.string() : "The broken file was preserved as:\n" + bad.string();
  message += launcher ? "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a "
                        "fresh settings.toml will be written)."
                      : "\n\nFix the syntax error and rename the file back to settings.toml; until then every "
                        "setting has its default.";
  return message;
}

}  // namespace MorvathenV4
