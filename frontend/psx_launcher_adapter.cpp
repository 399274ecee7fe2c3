/*
 * Converts between the launcher's plain C record and the user's settings, and answers the
 * launcher's callbacks for discs, BIOS files and memory cards. psx_launcher_settings_from_user
 * fills the record from the kVideoFields table, then by hand, then through the generic key table;
 * psx_launcher_settings_to_user takes the same routes back, and psx_launcher_write_back saves the
 * result. ae_fill_psx_launcher_game_info hands out pointers to storage owned here, so
 * ae_zel_set_sidecar_paths and psx_ir_build_list have to run before it. It also sets
 * g_lnch.netplay_available, which changes how ae_disc_verify judges a disc.
 */
#include "frontend/psx_launcher_adapter.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "config/config_values.h"
#include "config/settings_location.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "util/small_file.h"
#include "config/user_setting_values.h"
#include "config/user_settings.h"
#include "core/psx_bios_backend.h"
#include "core/psx_bios_module.h"
#include "devices/memcard.h"
#include "util/exe_dir.h"
#include "frontend/host_osd.h"
#include "frontend/launcher_shortcut_keys.h"
#include "frontend/netplay_table.h"
#include "frontend/player_input.h"
#include "frontend/run_renderer.h"
#include "frontend/window_icon.h"
#include "launcher/launcher_text.h"
#include "media/bios_resolve.h"
#include "media/disc_run.h"
#include "mods/mod_launcher_provider.h"
#include "util/crc32.h"

extern char **environ;

// Fingerprint of the disc ae_disc_verify last looked at, empty when netplay is not available. It
// and g_session_netplay_disc_ok are written together under g_session_disc_lock, so a reader needs
// the lock to get a matching pair.
std::string g_session_disc_fp;
int g_session_netplay_disc_ok = 0;
std::mutex g_session_disc_lock;
// While nonzero, an empty BIOS path can count as usable in bios_verify_checked; at zero an empty
// path is answered with "BIOS required".
int s_openbios_allowed = 1;
std::string g_zel_keybinds_path, g_zel_config_ini_path;

namespace fs = std::filesystem;

namespace {

// 512 KiB. Any other length is refused outright, while a different CRC is a warning and the checks
// go on.
constexpr uint32_t kRetailBiosSize = 524288;
constexpr uint32_t kRetailBiosCrc = 0x37157331u;

// The renderer count is cut from 3 to 2 to withhold Vulkan, so Vulkan has to stay the last label.
const char *const kPsxRendererLabels[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
// Same order as assist_pad_chord[0] to [3] in the settings record; moving a label here without
// moving the index there would bind a chord to the wrong action.
const char *const kPsxHostShortcutLabels[] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};

// The game info keeps pointers to these arrays, so they are static. Nine slots hold the presets
// plus one custom entry, which leaves room for at most eight presets.
const char *g_ir_labels[9];
int g_ir_values[9];
int g_ir_count = 0;
char g_ir_custom_label[48];

fs::path exe_dir() {
  return exe_dir_from_argv(g_lnch.argv0.c_str());
}

void put(char *buf, size_t size, const std::string &text) {
  safe_copy(buf, size, text.c_str());
}

// The attribute lets the compiler check the arguments against the format. The result is cut at 511
// characters, which matters for long exception texts.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Rounds up for a positive divisor and a non-negative dividend: 1080 over 240 is (1080 + 239) /
// 240 = 5, so 4.5 times the reference asks for a factor of 5.
int ceil_div(int a, int b) {
  return (a + b - 1) / b;
}

/* The preset whose factor over R is `scale`, else scale x R (at most 8640). */
int lines_for_scale(int scale, int ref) {
  // Below 2 the answer is 1, the launcher's value for native resolution and not a line count.
  if (scale < 2) return 1;
  if (ref <= 0) {
    if (scale == 3) return 720;
    ref = 240;
  }
  // With a reference of 240, scale 5 finds 1080 (4.5 rounded up), while scale 4 matches no preset
  // and falls through to 4 x 240 = 960. The p > ref test skips presets that would not enlarge the
  // picture.
  for (int p : {720, 1080, 1440, 2160, 2880, 4320})
    if (p > ref && ceil_div(p, ref) == scale) return p;
  return std::min(scale * ref, 8640);
}

/* Runs `prog` with `args` without a shell; its exit status, 127 when it cannot start. */
int run_interpreter(const char *prog, const std::vector<std::string> &args) {
  // The pointers borrow the strings in `args`, which outlive the call, and the list must end in a
  // null pointer. With no shell in between, spaces and quotes in a path reach the program
  // unchanged.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(prog));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return 127;
  // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9 gives
  // 137. This keeps it nonzero and apart from the 127 that ae_prepare_disc takes as "cannot
  // start".
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Carries the launcher's callback and its user pointer through the single context pointer the BIOS
// module passes back. It lives on the stack of ae_bios_prepare, so the module must forget it
// before that function returns.
struct ProgressForward {
  PelmoraLauncherCProgress progress;
  void *user;
};

// Bridges two callback shapes: the module reports text then fraction, the launcher takes user,
// fraction, text. A launcher without a callback is allowed and simply hears nothing.
void ae_bios_prepare_progress(void *ctx, const char *text, float fraction) {
  const ProgressForward *f = static_cast<const ProgressForward *>(ctx);
  if (f && f->progress) f->progress(f->user, fraction, text);
}

// Expects `v` zeroed by ae_bios_verify and sets just the flags that apply, so a return that leaves
// `usable` alone means the file cannot be played with. The result is 1 on every path; the verdict
// is in `v`, not in the return value.
int bios_verify_checked(const char *path, PelmoraLauncherCBiosVerify *v) {
  const char *label = psx_expected_bios_label();
  // An empty field means OpenBIOS. It is usable when one is bundled, and also when no BIOS is
  // registered yet, since generating the build will then emit one; otherwise a retail BIOS is
  // asked for.
  if (!*path) {
    if (s_openbios_allowed && psx_bios_bundled()) {
      v->usable = 1;
      put(v->message, sizeof v->message, "Using bundled OpenBIOS.");
    } else if (s_openbios_allowed && psx_bios_registry_seeded_count() == 0) {
      v->usable = 1;
      put(v->message, sizeof v->message,
          fmt("OpenBIOS will be emitted on Generate & rebuild (optional: pick %s). Play uses build-release/ after "
              "rebuild.",
              label));
    } else {
      put(v->message, sizeof v->message, fmt("PlayStation BIOS required (%s).", label));
    }
    return 1;
  }
  const std::string dir = exe_dir().string();
  const bool modules = psx_bios_module_supported(dir.c_str()) != 0;
  // Refused before the file is even read: with no way to regenerate, no module support and no
  // selectable BIOS among those registered, no file could be accepted.
  if (!g_lnch.can_regen && !modules && psx_bios_registry_seeded_count() > 0 && !psx_bios_has_selectable()) {
    put(v->message, sizeof v->message,
        "This build runs its bundled OpenBIOS only; a retail BIOS cannot be selected. Clear the BIOS field to play.");
    return 1;
  }
  fs::path file = resolve_bios_path(path, exe_dir());
  // An unresolved path is tried as typed, so the answer is "not found" or a read error about the
  // name the user entered.
  if (file.empty()) file = path;
  std::string data, error;
  const MorvathenV4::SmallFileRead read = MorvathenV4::read_small_file(file, data, error);
  if (read == MorvathenV4::SmallFileRead::missing) {
    put(v->message, sizeof v->message, "BIOS file not found.");
    return 1;
  }
  // The length is tested only after a successful read, because `data` means nothing otherwise; the
  // remaining read errors are reported with their own text below.
  if (read == MorvathenV4::SmallFileRead::ok && data.size() != kRetailBiosSize) {
    put(v->message, sizeof v->message,
        fmt("BIOS must be exactly %lld bytes (got %lld). Use %s.", (long long)kRetailBiosSize, (long long)data.size(),
            label));
    return 1;
  }
  if (read != MorvathenV4::SmallFileRead::ok) {
    put(v->message, sizeof v->message, error.c_str());
    return 1;
  }
  const uint32_t crc = crc32_compute(data.data(), data.size());
  if (crc == kRetailBiosCrc) {
    put(v->message, sizeof v->message, fmt("%s (CRC OK).", label));
  } else {
    // An unexpected CRC does not refuse the file by itself. If the next test accepts it, the user
    // gets a usable BIOS with this warning still showing.
    v->warning = 1;
    put(v->message, sizeof v->message,
        fmt("CRC32 %08X (this build expects %s, CRC32 %08X).", crc, "SCPH-1001", kRetailBiosCrc));
  }
  // Either no BIOS is registered in this build, so there is nothing to match against, or a backend
  // already exists for this file.
  if (psx_bios_registry_seeded_count() == 0 || bios_backend_for_file(file, nullptr, nullptr)) {
    v->usable = 1;
    return 1;
  }
  // From here the file has no backend yet. A dump the module table recognises by CRC and size can
  // be prepared separately, which also withdraws the CRC warning, because the dump is a known one
  // even if it is not the expected one.
  const char *known = modules ? psx_bios_module_known_id(crc, kRetailBiosSize) : nullptr;
  if (known) {
    v->warning = 0;
    // A module already cached beside the executable is ready now; otherwise needs_regen asks for
    // ae_bios_prepare first and `usable` stays 0.
    if (psx_bios_module_is_cached(file.c_str(), dir.c_str())) {
      v->usable = 1;
      put(v->message, sizeof v->message, fmt("%s (CRC OK, ready).", known));
    } else {
      v->needs_regen = 1;
      put(v->message, sizeof v->message,
          fmt("%s (CRC OK). Prepare it once for this build (about a minute); then it is ready every launch.", known));
    }
  } else if (g_lnch.can_regen) {
    v->needs_regen = 1;
    put(v->message, sizeof v->message,
        "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use OpenBIOS).");
  } else {
    put(v->message, sizeof v->message,
        "This BIOS is not compiled into this build and cannot be added to it. Use one this build accepts, or clear "
        "the field for OpenBIOS.");
  }
  return 1;
}

/* The launcher's rows the record has fields of its own for, converted by
   the table row's type: a switch or number as it is, a word by its place in
   the row's list, a fraction in percent, a path as text; `codes` gives the
   record's code of each file value where the record counts otherwise. A
   row without a field is converted by hand below. Every other row the
   launcher shows travels in the record's table by its key. */
using S = PelmoraLauncherCSettings;
// One row of the conversion table: `field` for a number or `text` for a path, not both. With a
// code_count above 0, codes[i] is the record's number for the file's i-th value. With both
// pointers null the row is skipped by the two conversion loops but still counts as taken in
// in_record.
struct VideoField {
  const char *key;
  int S::*field;
  int codes[5];
  int code_count;
  char (S::*text)[512];
};
constexpr VideoField field(const char *key, int S::*f) {
  return {key, f, {}, 0, nullptr};
}
// Takes at most five codes: a longer list would write past `codes` during constant evaluation,
// which stops the build.
template <size_t N>
constexpr VideoField coded(const char *key, int S::*f, const int (&codes)[N]) {
  VideoField v{key, f, {}, (int)N, nullptr};
  for (size_t i = 0; i < N; i++) v.codes[i] = codes[i];
  return v;
}
// Used in both directions, so a row added here is read and written back without further code.
// Where codes repeat, the way back picks the first match: "immediate" is read as 2, and 2 is
// written as "off".
constexpr VideoField kVideoFields[] = {
    field("video.renderer", &S::renderer),
    field("video.supersampling", &S::supersampling),
    {"video.internal_resolution", nullptr, {}, 0, nullptr},  // output lines, or a preset's
    field("video.window_width", &S::window_width),
    coded("video.antialiasing", &S::antialiasing, {0, 4}),
    field("video.texture_filtering", &S::texture_filter),
    coded("video.fmv_filter", &S::fmv_filter, {1, 2, 3, 4}),
    field("video.geometry_correction", &S::geometry_correction),
    field("video.perspective_texturing", &S::perspective_texturing),
    field("video.crt_filter", &S::screen_kind),
    field("video.scanlines", &S::scanlines),
    field("video.scanline_strength", &S::scanline_strength_pct),
    {"video.shader", nullptr, {}, 0, &S::shader_path},
    field("video.auto_skip_fmv", &S::skip_fmv),
    field("video.fullscreen", &S::fullscreen),
    coded("video.vsync", &S::vsync, {1, 1, 2, 2, 3}),  // on, vsync, off, immediate, adaptive
    field("video.frame_interpolation", &S::frame_interpolation),
    field("video.frame_interpolation_fps", &S::frame_interpolation_fps),
    field("video.adaptive_view", &S::adaptive_view),
    field("video.rewind", &S::rewind_enabled),
    field("video.rewind_depth", &S::rewind_depth),
    field("video.rewind_interval", &S::rewind_interval),
};

// Each of them a row the launcher shows.
consteval bool every_field_shown() {
  for (const VideoField &f : kVideoFields) {
    // A misspelled key or a row not meant for the launcher fails the build here, instead of being
    // skipped silently by the null-row test in the conversion loops.
    const int row = setting_index(SETTING_USER_TOML, f.key);
    if (row < 0 || !k_settings_table[row].launcher) return false;
  }
  return true;
}
static_assert(every_field_shown(), "a record field whose row the launcher does not show");

// Keeps these rows out of the generic table, so that no setting travels twice with two values that
// could disagree. The internal resolution is listed for this reason, although its conversion is
// done by hand.
bool in_record(std::string_view key) {
  for (const VideoField &f : kVideoFields)
    if (f.key == key) return true;
  return false;
}

/* The choice words of a table row, split once and kept: the launcher's
   labels point into them. */
const std::vector<std::string> &row_words(size_t row) {
  // The outer vector gets its full size once and a row is filled once, so the c_str() pointers put
  // into launcher entries stay valid. Appending to it or splitting a row again would leave them
  // dangling.
  static std::vector<std::vector<std::string>> words(std::size(k_settings_table));
  static std::vector<bool> split(std::size(k_settings_table));
  if (!split[row]) words[row] = MorvathenV4::user_setting_words(k_settings_table[row]);
  split[row] = true;
  return words[row];
}

/* The file's value of `row` as a number in the row's own terms: a switch
   0 or 1, a word's place in the list (-1 off the list), a fraction in
   percent, an integer as it is. */
int row_number(const SettingEntry &row, size_t index, const MorvathenV4::UserSettingValue &v) {
  switch (row.type) {
    case SETTING_WORD: {
      const std::vector<std::string> &words = row_words(index);
      for (size_t i = 0; i < words.size(); i++)
        if (words[i] == v.text) return (int)i;
      return -1;
    }
    // Rounded, not cut: 0.29 * 100 comes out slightly under 29 in floating point and would
    // otherwise show as 28.
    case SETTING_FLOAT: return (int)std::lround(v.number * 100.0);
    default: return (int)v.integer;
  }
}

void fields_from_user(const MorvathenV4::UserSettings &u, PelmoraLauncherCSettings *s) {
  for (const VideoField &f : kVideoFields) {
    const SettingEntry *row = MorvathenV4::user_setting_row(f.key);
    if (!row || (!f.field && !f.text)) continue;
    const MorvathenV4::UserSettingValue v = MorvathenV4::user_setting_get(u, *row);
    if (f.text) {
      safe_copy(s->*f.text, sizeof(s->*f.text), v.present ? v.text.c_str() : "");
      continue;
    }
    // An unlisted word gives -1. A row without codes passes the -1 on to the record, and
    // fields_to_user then skips it and leaves the file's word alone; a coded row falls back to its
    // first code. The vsync word "adaptive" is at place 4 and becomes 3.
    const int n = v.present ? row_number(*row, (size_t)(row - k_settings_table), v) : 0;
    s->*f.field = f.code_count == 0 ? n : n >= 0 && n < f.code_count ? f.codes[n] : f.codes[0];
  }
}

/* Each field into the user's settings through the file's reader, which
   keeps the file's value where the record's is not one it takes. */
void fields_to_user(const PelmoraLauncherCSettings &s, MorvathenV4::UserSettings &u) {
  for (const VideoField &f : kVideoFields) {
    const SettingEntry *row = MorvathenV4::user_setting_row(f.key);
    if (!row || (!f.field && !f.text)) continue;
    MorvathenV4::UserSettingValue v;
    v.present = true;
    if (f.text) {
      // Clearing the field resets the setting to its unset state instead of storing an empty path.
      // It names u.shader directly because the shader is the one text row in kVideoFields; a
      // second text row would need its own reset here.
      if (!(s.*f.text)[0]) {
        u.shader = MorvathenV4::Setting<fs::path>{};  // an empty path: none
        continue;
      }
      v.text = s.*f.text;
      MorvathenV4::user_setting_set(u, *row, v);
      continue;
    }
    int n = s.*f.field;
    if (f.code_count > 0) {
      // Searches the code list backwards to the file value: an fmv_filter of 3 is at place 2, so
      // the third word is written. A code not in the list leaves the setting untouched.
      int at = -1;
      for (int i = 0; i < f.code_count && at < 0; i++)
        if (f.codes[i] == n) at = i;
      if (row->type == SETTING_BOOL) at = n != f.codes[0];  // any code but off's is on
      if (at < 0) continue;
      n = at;
    }
    switch (row->type) {
      case SETTING_WORD: {
        const std::vector<std::string> &words = row_words((size_t)(row - k_settings_table));
        if (n < 0 || (size_t)n >= words.size()) continue;
        v.text = words[(size_t)n];
        break;
      }
      case SETTING_FLOAT:
        // A percentage outside 1 to 100 is not written, so a zeroed field cannot overwrite the
        // file's fraction.
        if (n < 1 || n > 100) continue;
        v.number = n / 100.0;
        break;
      default: v.integer = n;
    }
    MorvathenV4::user_setting_set(u, *row, v);
  }
}

/* A row as a launcher table entry; false for a kind the launcher cannot
   edit (texts, paths, unbounded numbers). */
bool table_entry_of(size_t index, const MorvathenV4::UserSettings &u, PelmoraLauncherCTableSetting *e) {
  const SettingEntry &row = k_settings_table[index];
  const MorvathenV4::UserSettingValue v = MorvathenV4::user_setting_get(u, row);
  *e = PelmoraLauncherCTableSetting{};
  e->key = row.key;
  if (row.type == SETTING_BOOL) {
    e->kind = LAUNCHER_TABLE_SWITCH;
    e->value = v.present && v.integer != 0;
    return true;
  }
  if (row.type == SETTING_WORD) {
    const std::vector<std::string> &words = row_words(index);
    // The entry has a fixed number of choice slots, so a longer list is not offered at all instead
    // of being shown cut short.
    if (words.empty() || words.size() > LAUNCHER_MAX_TABLE_CHOICES) return false;
    e->kind = LAUNCHER_TABLE_CHOICE;
    for (size_t i = 0; i < words.size(); i++) {
      e->choices[i] = words[i].c_str();
      // A word that is absent or not in the list leaves `value` at 0, so the first choice shows.
      // table_to_user gets the same 0 when it reads the row again, so an untouched entry does not
      // replace the file's word.
      if (v.present && words[i] == v.text) e->value = (int)i;
    }
    e->choice_count = (int)words.size();
    return true;
  }
  int lo = 0, hi = 0;
  // The limits come from the row's range text, so "0..10" gives lo 0 and hi 10. A range in another
  // form, or with lo above hi, makes the row one the launcher cannot edit.
  if (row.type == SETTING_INT && std::sscanf(row.range, "%d..%d", &lo, &hi) == 2 && lo <= hi) {
    e->kind = LAUNCHER_TABLE_NUMBER;
    e->lo = lo;
    e->hi = hi;
    e->value = std::clamp(v.present ? (int)v.integer : lo, lo, hi);
    return true;
  }
  return false;
}

// Builds each entry directly in the next free slot and counts it only if it was accepted, so a
// refused row's slot is used again by the next one. Stops when the table is full.
void table_from_user(const MorvathenV4::UserSettings &u, PelmoraLauncherCSettings *s) {
  s->table_count = 0;
  for (size_t i = 0; i < std::size(k_settings_table) && s->table_count < LAUNCHER_MAX_TABLE_SETTINGS; i++) {
    const SettingEntry &row = k_settings_table[i];
    if (row.source != SETTING_USER_TOML || !row.launcher || in_record(row.key)) continue;
    if (table_entry_of(i, u, &s->table[s->table_count])) s->table_count++;
  }
}

/* Each entry the launcher changed goes back through the file's reader; an
   entry left as the settings read keeps the file as it was. */
void table_to_user(const PelmoraLauncherCSettings &s, MorvathenV4::UserSettings &u) {
  for (int i = 0; i < s.table_count && i < LAUNCHER_MAX_TABLE_SETTINGS; i++) {
    const PelmoraLauncherCTableSetting &e = s.table[i];
    const SettingEntry *row = e.key ? MorvathenV4::user_setting_row(e.key) : nullptr;
    if (!row) continue;
    PelmoraLauncherCTableSetting read;
    // Converts the current setting the same way as when the table was built and compares the
    // results. Equal values mean there is nothing to write, which also protects values the
    // launcher could only show approximately, such as a number clamped to its range.
    if (!table_entry_of((size_t)(row - k_settings_table), u, &read) || read.value == e.value) continue;
    MorvathenV4::UserSettingValue v;
    v.present = true;
    if (e.kind == LAUNCHER_TABLE_CHOICE) {
      if (e.value < 0 || e.value >= e.choice_count || !e.choices[e.value]) continue;
      v.text = e.choices[e.value];
    } else {
      v.integer = e.value;
    }
    MorvathenV4::user_setting_set(u, *row, v);
  }
}

}  // namespace

// Run this before ae_fill_psx_launcher_game_info, which passes on the strings' own buffers;
// setting the paths again later could leave those pointers dangling. While g_zel_config_ini_path
// is empty, psx_launcher_write_back does not write the shortcut keys.
void ae_zel_set_sidecar_paths(const char *argv0) {
  const fs::path dir = exe_dir_from_argv(argv0);
  g_zel_keybinds_path = (dir / "keybinds.ini").string();
  g_zel_config_ini_path = (dir / "config.ini").string();
}

fs::path sidecar_cfg_path(const char *argv0, const char *name) {
  return exe_dir_from_argv(argv0) / name;
}

// A configured value wins, including 1 and -1; only 0, meaning not set, is derived from the scale.
int internal_resolution_for_launcher(int configured, int scale, int ref_lines) {
  return configured ? configured : lines_for_scale(scale, ref_lines);
}

// Rebuilds the list from the start, so it can be called again after the resolution changes.
// ae_fill_psx_launcher_game_info copies the count, so a rebuild after it needs the count handed
// over again.
void psx_ir_build_list(int configured, int scale, int ref_lines) {
  g_ir_count = 0;
  for (const MorvathenV4::PsxIrPreset &p : MorvathenV4::k_psx_ir_presets) {
    g_ir_labels[g_ir_count] = p.label;
    g_ir_values[g_ir_count++] = p.value;
  }
  const int current = internal_resolution_for_launcher(configured, scale, ref_lines);
  bool listed = false;
  for (int i = 0; i < g_ir_count; i++) listed = listed || g_ir_values[i] == current;
  // A resolution no preset has gets an entry of its own, or the launcher could not show the
  // current choice. With a reference of 240, 1200 lines becomes "5x (1200 lines)"; anything at or
  // below the reference is labelled 1x. The special values 1 and -1 never get one.
  if (current >= 2 && !listed) {
    const int ref = ref_lines > 0 ? ref_lines : 240;
    const int factor = current > ref ? ceil_div(current, ref) : 1;
    std::snprintf(g_ir_custom_label, sizeof g_ir_custom_label, "%dx (%d lines)", factor, current);
    g_ir_labels[g_ir_count] = g_ir_custom_label;
    g_ir_values[g_ir_count++] = current;
  }
}

// Turns the launcher's choice into a value to keep and a factor to draw at. A choice of 1 is
// native, -1 follows the display, 2 to 8640 is a line count, and anything else falls back to the
// current setting. `value` is kept apart from `target` so that following the display stays stored
// as -1 and not as today's line count.
PsxIrAdopt psx_ir_adopt_launcher(int current_lines, int current_scale, int choice, int reference_lines,
                                 int display_lines, int max_factor) {
  const int ref = reference_lines > 0 ? reference_lines : 240;
  if (choice == 1) return {1, 1, 1, 1};
  int target = 0, value = choice;
  if (choice == -1) {
    target = display_lines;
  } else if (choice >= 2 && choice <= 8640) {
    target = choice;
  } else if (current_lines == -1) {
    target = display_lines;
    value = -1;
  } else if (current_lines == 1) {
    return {1, 1, 1, 1};
  } else if (current_lines >= 2) {
    target = value = current_lines;
  } else {
    // Nothing is configured as lines, so the old scale factor is converted: scale 3 with no
    // reference becomes 720 lines.
    value = target = lines_for_scale(current_scale, reference_lines);
    if (target == 1) return {1, 1, 1, 1};
  }
  int factor = target > ref ? ceil_div(target, ref) : 1;
  // With a reference of 240 and max_factor 16, 1080 lines give factor 5 and the result {1080, 5,
  // 4, 1080}: the line count is kept whole, the second number is limited by max_factor and the
  // third by 4. A max_factor below 1 still gives 1.
  factor = std::max(1, std::min(factor, max_factor));
  return {value, factor, std::min(factor, 4), value};
}

// Call it after ae_fill_psx_launcher_game_info, which sets the same two fields. The note is static
// because `gi` keeps only a pointer; a second call replaces the text.
void ae_psx_launcher_vulkan_unavailable(PelmoraLauncherCGameInfo *gi, const std::string &why) {
  static std::string note;
  note = "Vulkan: cannot start here (" + why + ")";
  gi->renderer_count = 2;
  gi->renderer_note = note.c_str();
}

// Stores `title`, `region` and `languages` as pointers, so the caller must keep them alive as long
// as `gi`. Fields not set here keep what the caller put in them, so `gi` should arrive
// initialised.
void ae_fill_psx_launcher_game_info(PelmoraLauncherCGameInfo *gi, const char *title, const char *region, int players,
                                    int vulkan_available, int pad_mode_locked, int controller_panel_hidden,
                                    int default_pad_mode, const char *const *languages, int language_count,
                                    int returning_from_match) {
  gi->system_name = "PLAYSTATION";
  gi->system_id = "psx";
  gi->media_noun = "Disc";
  gi->title = title;
  gi->region = region;
  gi->max_players = players;
  gi->keybinds_ini_path = g_zel_keybinds_path.empty() ? nullptr : g_zel_keybinds_path.c_str();
  gi->config_ini_path = g_zel_config_ini_path.empty() ? nullptr : g_zel_config_ini_path.c_str();
  for (int *flag : {&gi->pad_modes_offered, &gi->window_size_offered, &gi->renderer_offered,
                    &gi->internal_resolution_offered, &gi->antialiasing_offered, &gi->texture_filter_offered,
                    &gi->screen_kind_offered, &gi->spu_hq_offered, &gi->deadzone_step, &gi->perspective_offered,
                    &gi->rewind_offered, &gi->vsync_offered, &gi->fmv_filter_offered, &gi->scanlines_offered,
                    &gi->bindings_host_managed, &gi->shader_offered})
    *flag = 1;
  gi->per_player_pad_modes = !pad_mode_locked;
  gi->default_pad_mode = default_pad_mode;
  gi->controller_panel_hidden = controller_panel_hidden;
  gi->bios_offered = psx_bios_has_selectable();
  gi->renderer_labels = kPsxRendererLabels;
  gi->renderer_count = vulkan_available ? 3 : 2;
  static const std::string vulkan_note = std::string("Vulkan: ") + kVulkanNotOffered;
  gi->renderer_note = vulkan_available ? nullptr : vulkan_note.c_str();
  gi->shortcut_labels = kPsxHostShortcutLabels;
  gi->shortcut_count = 4;
  gi->assist_offered = 1;
  gi->shortcut_default_keys = psx_shortcut_default_keys();
  gi->shortcut_default_pads = psx_shortcut_default_pads();
  gi->ir_labels = g_ir_labels;
  gi->ir_values = g_ir_values;
  gi->ir_count = g_ir_count;
  gi->ir_note = "Above 4x: OpenGL only. Past 16x on Apple GPUs only the displayed frame is kept at full resolution.";
  if (languages && language_count >= 1) {
    gi->languages = languages;
    gi->language_count = language_count;
  }
  gi->disc_verify = ae_disc_verify;
  gi->memcard_inspect = ae_memcard_inspect;
  gi->bios_verify = ae_bios_verify;
  gi->mods = mod_runtime_launcher_provider();
  gi->icon_path = psx_window_icon_path(g_lnch.argv0.c_str());
  g_lnch.game_players = players;
  // Netplay is offered for two or three players. The flag goes into g_lnch as well, because
  // ae_disc_verify reads it there to decide whether track and fingerprint checks apply.
  g_lnch.netplay_available = players == 2 || players == 3;
  gi->netplay_available = g_lnch.netplay_available;
  gi->netplay = g_lnch.netplay_available ? ae_psx_netplay_table() : nullptr;
  /* The name rooms are listed under; the headless room seat uses the same. */
  std::snprintf(g_lnch.netplay_game_name, sizeof g_lnch.netplay_game_name, "%s", title && *title ? title : "morvathen");
  gi->netplay_return = returning_from_match;
  gi->netplay_return_lobby =
      returning_from_match && !g_lnch.lan_endpoint.empty() ? g_lnch.lan_endpoint.c_str() : nullptr;
}

// Returns 0 only for unusable arguments; a bad disc still returns 1 with the reason in `v`.
// Besides filling `v` it records the session's fingerprint, so checking another disc replaces the
// one netplay would use.
extern "C" int ae_disc_verify(const char *path, PelmoraLauncherCDiscVerify *v) {
  if (!path || !*path || !v) return 0;
  std::memset(v, 0, sizeof *v);
  const std::string serial = expected_serial_for_disc(path, g_lnch.expected_serial);
  const MorvathenV4::NetplayDiscExpect expect = netplay_expect_for_disc(path);
  const MorvathenV4::DiscIdentity id =
      MorvathenV4::identify_disc(path, serial, g_lnch.expected_crc, g_lnch.has_crc != 0, g_lnch.has_crc != 0,
                                 g_lnch.netplay_available ? &expect : nullptr);
  // When the image yields no serial, the expected one is shown in its place.
  put(v->serial, sizeof v->serial, id.serial.empty() ? serial : id.serial);
  put(v->region, sizeof v->region, id.region);
  v->header_ok = id.iso9660 ? 1 : 0;
  if (g_lnch.netplay_available) {
    v->track_count = id.tracks;
    v->netplay_ok = id.netplay_ok ? 1 : 0;
    put(v->toc_fingerprint, sizeof v->toc_fingerprint, id.toc_fingerprint);
    put(v->detail, sizeof v->detail, id.netplay_message);
    std::lock_guard<std::mutex> g(g_session_disc_lock);
    g_session_disc_fp = id.toc_fingerprint;
    // An empty fingerprint never counts as ready for netplay, even if the identification accepted
    // the disc.
    g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
  } else {
    // Without netplay there is nothing to object to, so the launcher sees 1, while the session
    // flag is cleared so that no earlier disc's approval lingers.
    v->netplay_ok = 1;
    std::lock_guard<std::mutex> g(g_session_disc_lock);
    g_session_disc_fp.clear();
    g_session_netplay_disc_ok = 0;
  }
  // The worst finding decides. 3 is an image that cannot be opened, is not ISO 9660 or has the
  // wrong serial; 2 is a CRC mismatch or a disc unfit for netplay; 1 is accepted. A disc with both
  // a wrong serial and a wrong CRC therefore gets 3. With no expected serial, that test is
  // skipped.
  if (!id.opened || !id.iso9660 || (!serial.empty() && !id.serial_match)) v->verdict = 3;
  else if (id.crc_expected && id.crc_computed && !id.crc_match) v->verdict = 2;
  else if (g_lnch.netplay_available) v->verdict = v->netplay_ok ? 1 : 2;
  else v->verdict = 1;
  if (v->verdict == 3 && !v->detail[0]) put(v->detail, sizeof v->detail, id.error);
  return 1;
}

extern "C" int ae_bios_verify(const char *path, PelmoraLauncherCBiosVerify *v) {
  if (!v) return 0;
  std::memset(v, 0, sizeof *v);
  // The caller is C, so no exception may leave this function. The result is cleared again in the
  // handlers because the check may have set flags before it failed.
  try {
    return bios_verify_checked(path ? path : "", v);
  } catch (const std::exception &e) {
    std::memset(v, 0, sizeof *v);
    put(v->message, sizeof v->message, *e.what() ? fmt("BIOS check failed: %s", e.what()) : "BIOS check failed.");
  } catch (...) {
    std::memset(v, 0, sizeof *v);
    put(v->message, sizeof v->message, "BIOS check failed.");
  }
  return 1;
}

// Returns 1 even for an unformatted card, which shows as formatted = 0. The 15 flags are the
// card's save blocks; its sixteenth block is the directory.
extern "C" int ae_memcard_inspect(const char *path, PelmoraLauncherCMemcard *out) {
  if (!path || !*path || !out) return 0;
  MemcardSummary s{};
  memcard_summary_path(path, &s);
  out->formatted = s.valid;
  out->blocks_used = s.used;
  std::memcpy(out->block_used, s.used_flags, 15);
  return 1;
}

// Blocks until the script has finished, so the launcher should not call it where a wait would
// freeze the window. `result` is emptied first and filled only on success.
extern "C" int ae_prepare_disc(const char *input, char *result, int result_size, char *message, int message_size) {
  if (!input || !*input || !result || result_size <= 0) return 0;
  result[0] = 0;
  if (message && message_size > 0) message[0] = 0;
  // Returns 0 so that a failure can be reported and returned in one statement.
  auto say = [&](const std::string &text) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, text.c_str());
    return 0;
  };
  std::error_code ec;
  if (!fs::is_regular_file(input, ec)) return say("Source dump not found.");
  /* Only the install's own script: never one found in a parent folder. */
  const fs::path root = exe_dir();
  const fs::path script = root / "tools" / "prepare_disc.py";
  if (!fs::is_regular_file(script, ec)) return say("tools/prepare_disc.py not found near the executable.");
  const fs::path out_dir = root / "velq";
  fs::create_directories(out_dir, ec);
  const std::vector<std::string> args = {script.string(), input, "--out-dir", out_dir.string()};
  int status = run_interpreter("python3", args);
  if (status == 127) status = run_interpreter("python", args);  // only when python3 cannot start
  if (status != 0) return say(fmt("prepare_disc.py failed (exit %d). Check the dump is 2448 bytes/sector.", status));
  // Extensions are appended to the stem, not replaced: "Game v1.1.bin" has the stem "Game v1.1",
  // and replace_extension would cut it to "Game v1". The .cue is preferred over the .bin because
  // it also describes the tracks.
  const fs::path stem = out_dir / fs::path(input).stem();
  fs::path image = stem;
  image += ".cue";
  if (!fs::is_regular_file(image, ec)) {
    image = stem;
    image += ".bin";
  }
  if (!fs::is_regular_file(image, ec)) return say("prepare_disc finished but no .cue/.bin was written.");
  safe_copy(result, (size_t)result_size, normalize_disc_path_for_launch(image).string().c_str());
  return 1;
}

extern "C" int ae_bios_prepare(const char *bios, char *message, int message_size, PelmoraLauncherCProgress progress,
                               void *progress_user) {
  if (message && message_size > 0) message[0] = 0;
  if (!bios || !*bios) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, "No BIOS selected.");
    return 0;
  }
  fs::path file = resolve_bios_path(bios, exe_dir());
  if (file.empty()) file = bios;
  ProgressForward forward{progress, progress_user};
  // The hook is global to the module and points at a local, so it is removed straight after the
  // call, before the failure return below.
  psx_bios_module_set_progress(ae_bios_prepare_progress, &forward);
  PsxError err{};
  const PsxBiosBackend *b = psx_bios_module_acquire(file.c_str(), exe_dir().c_str(), 1, &err);
  psx_bios_module_set_progress(nullptr, nullptr);
  if (!b) {
    if (message && message_size > 0) safe_copy(message, (size_t)message_size, err.text);
    return 0;
  }
  if (progress) progress(progress_user, 1.0f, "BIOS ready.");
  return 1;
}

// Starts from a zeroed record, so whatever is not set here reads as 0 or empty. That includes
// assist_key_chord, which is not kept in these settings. `dir` is the base for relative card
// paths.
void psx_launcher_settings_from_user(const MorvathenV4::UserSettings &u, const fs::path &dir,
                                     PelmoraLauncherCSettings *s) {
  std::memset(s, 0, sizeof *s);
  s->output_method = 2;
  s->audio_enabled = 1;
  s->volume = host_volume_get();
  s->window_scale = 1;
  fields_from_user(u, s);
  // An unset resolution is stored as 0 and shown as 1; psx_launcher_settings_to_user turns 1 back
  // into 0.
  s->internal_resolution = u.internal_resolution.value ? u.internal_resolution.value : 1;
  s->turbo_loads = u.turbo_loads.value;
  s->skip_launcher = u.skip_launcher.value;
  safe_copy(s->player_name, sizeof s->player_name, u.player_name.value.c_str());
  s->assist_pad_chord[0] = u.rewind_pad.value;
  s->assist_pad_chord[1] = u.save_state_menu_pad.value;
  s->assist_pad_chord[2] = u.fast_forward_pad.value;
  s->assist_pad_chord[3] = u.fast_forward_toggle_pad.value;
  s->spu_hq = u.spu_hq.value;
  s->audio_frequency = u.frequency.value;
  safe_copy(s->bios_path, sizeof s->bios_path, u.bios_path.value.string().c_str());
  s->disc_number = u.selected_disc.value;
  // A card's own path comes first, then card1.mcd or card2.mcd in the configured card folder, then
  // the same name in `dir`.
  const fs::path cards = u.memcard_dir.present ? path_from_install(u.memcard_dir.value, dir) : dir;
  const fs::path card1 = MorvathenV4::locate_memory_card(
      u.card1_path.present ? path_from_install(u.card1_path.value, dir) : cards / "card1.mcd");
  const fs::path card2 = MorvathenV4::locate_memory_card(
      u.card2_path.present ? path_from_install(u.card2_path.value, dir) : cards / "card2.mcd");
  safe_copy(s->memcard_path[0], 512, card1.string().c_str());
  safe_copy(s->memcard_path[1], 512, card2.string().c_str());
  // Off is -1 and not 0, so it differs from a zeroed record; the way back takes anything above 0
  // as on.
  s->memcard_enabled[0] = u.enable_card1.value ? 1 : -1;
  s->memcard_enabled[1] = u.enable_card2.value ? 1 : -1;
  for (int p = 0; p < MorvathenV4::UserSettings::kPlayers; p++) {
    const std::string &d = u.device[p].value;
    s->player_source[p] = (int)player_source_from_device(d);
    safe_copy(s->pad_guid[p], sizeof s->pad_guid[p], player_wanted_guid(d).c_str());
    s->pad_mode[p] = u.pad_mode[p].value;
    // The file holds the deadzone on a 0 to 32767 scale and the launcher in percent: 8192 shows as
    // 25, and 25 is written back as 8192.
    s->deadzone_pct[p] = (int)std::lround(u.deadzone[p].value * 100.0 / 32767.0);
  }
  s->multitap = u.multitap.value;
  s->multitap_analog = u.multitap_analog.value;
  // A language the game does not list leaves index 0, the first one.
  for (size_t i = 0; i < g_lnch.language_codes.size(); i++)
    if (g_lnch.language_codes[i] == u.language.value) s->language = (int)i;
  table_from_user(u, s);
}

// Resets preferences but carries over what belongs to this player and install: BIOS, cards, patch,
// names, disc and netplay choices. `out` is cleared before `current` is read, so the two must be
// different records.
void psx_launcher_defaults_for(const PelmoraLauncherCSettings &current, const fs::path &dir,
                               PelmoraLauncherCSettings *out) {
  psx_launcher_settings_from_user(MorvathenV4::UserSettings{}, dir, out);
  // Settings built from the user file leave the key chords zeroed, so the defaults have to be put
  // in here.
  std::memcpy(out->assist_key_chord, psx_shortcut_default_keys(), sizeof out->assist_key_chord);
  std::memcpy(out->bios_path, current.bios_path, sizeof out->bios_path);
  std::memcpy(out->memcard_path, current.memcard_path, sizeof out->memcard_path);
  std::memcpy(out->memcard_enabled, current.memcard_enabled, sizeof out->memcard_enabled);
  std::memcpy(out->rom_patch_path, current.rom_patch_path, sizeof out->rom_patch_path);
  out->rom_patch_enabled = current.rom_patch_enabled;
  std::memcpy(out->player_name, current.player_name, sizeof out->player_name);
  std::memcpy(out->identity_name, current.identity_name, sizeof out->identity_name);
  out->disc_number = current.disc_number;
  out->netplay_mode = current.netplay_mode;
  out->netplay_launch = current.netplay_launch;
}

// `u` should already hold the loaded file: values the launcher left blank or out of range are
// mostly skipped, and what `u` had then survives. An empty BIOS path is different, since it means
// going back to OpenBIOS and clears the setting.
void psx_launcher_settings_to_user(const PelmoraLauncherCSettings &s, MorvathenV4::UserSettings &u) {
  fields_to_user(s, u);
  if (s.internal_resolution >= 2 || s.internal_resolution == -1) u.internal_resolution.set(s.internal_resolution);
  else u.internal_resolution = MorvathenV4::Setting<int>{0};
  u.skip_launcher.set(s.skip_launcher != 0);
  if (s.player_name[0]) u.player_name.set(s.player_name);
  u.rewind_pad.set(s.assist_pad_chord[0]);
  u.save_state_menu_pad.set(s.assist_pad_chord[1]);
  u.fast_forward_pad.set(s.assist_pad_chord[2]);
  u.fast_forward_toggle_pad.set(s.assist_pad_chord[3]);
  u.spu_hq.set(s.spu_hq != 0);
  u.frequency.set(s.audio_frequency);
  if (s.bios_path[0]) u.bios_path.set(fs::path(s.bios_path));
  else u.bios_path = MorvathenV4::Setting<fs::path>{};
  if (s.disc_number >= 1) u.selected_disc.set(s.disc_number);
  if (s.memcard_path[0][0]) {
    // Card 1's folder also becomes the card folder, which is where card 2 is looked for while it
    // has no path of its own.
    u.memcard_dir.set(fs::path(s.memcard_path[0]).parent_path());
    u.card1_path.set(fs::path(s.memcard_path[0]));
  }
  if (s.memcard_path[1][0]) u.card2_path.set(fs::path(s.memcard_path[1]));
  u.enable_card1.set(s.memcard_enabled[0] > 0);
  u.enable_card2.set(s.memcard_enabled[1] > 0);
  for (int p = 0; p < MorvathenV4::UserSettings::kPlayers; p++) {
    // `cur` refers to the setting itself, so it has to be examined before the set() below changes
    // it.
    const std::string &cur = u.device[p].value;
    // A chosen pad is named by its GUID; without one a word for any pad stays.
    const bool any_pad = player_source_from_device(cur) == INPUT_SOURCE_GAMEPAD && player_wanted_guid(cur).empty();
    // Source 0 is none and 1 the keyboard; any other is a pad. The null result means the file
    // already has a word for any pad, which is kept as written instead of becoming "gamepad".
    const char *device = s.player_source[p] == 0   ? "none"
                         : s.player_source[p] == 1 ? "keyboard"
                         : s.pad_guid[p][0]        ? s.pad_guid[p]
                         : any_pad                 ? nullptr
                                                   : "gamepad";
    if (device) u.device[p].set(device);
    if (s.pad_mode[p] == 1 || s.pad_mode[p] == 2) u.pad_mode[p].set(s.pad_mode[p]);
    u.deadzone[p].set((int)std::lround(s.deadzone_pct[p] * 32767.0 / 100.0));
  }
  u.multitap.set(s.multitap != 0);
  u.multitap_analog.set(s.multitap_analog != 0);
  if (s.language >= 0 && (size_t)s.language < g_lnch.language_codes.size())
    u.language.set(g_lnch.language_codes[(size_t)s.language]);
  table_to_user(s, u);
}

// Loads the file afresh and lays the launcher's record over it, so settings the launcher does not
// handle are kept. Returns false with a text in `error`, which may be null, when settings.toml was
// not saved.
bool psx_launcher_write_back(LauncherModel *model, const fs::path &settings_path, std::string *error,
                             const fs::path &install_dir) {
  PelmoraLauncherCSettings record;
  launcher_model_commit(model, &record);
  MorvathenV4::UserSettings user = MorvathenV4::load_user_settings(settings_path);
  bool ok = true;
  // A file that could not be parsed or read leaves `user` incomplete; saving it would replace the
  // player's settings with defaults.
  if (user.syntax_error || !user.read_error.empty()) {
    if (error) *error = "settings.toml was not read this run, so it is not overwritten";
    ok = false;
  } else {
    psx_launcher_settings_to_user(record, user);
    /* Cards inside the install are kept relative to it: a copied or moved
       install then uses its own. */
    const fs::path install = install_dir.empty() ? settings_path.parent_path() : install_dir;
    // Reading does the opposite through path_from_install. Unset paths are skipped so they stay
    // unset.
    for (MorvathenV4::Setting<fs::path> *card : {&user.memcard_dir, &user.card1_path, &user.card2_path})
      if (card->present) card->value = path_within_install(card->value, install);
    ok = MorvathenV4::save_user_settings(settings_path, user);
    if (!ok && error) *error = "settings.toml could not be written";
  }
  // The shortcut keys and setup sidecars are separate files, so they are written even when
  // settings.toml was refused or failed.
  if (!g_zel_config_ini_path.empty()) psx_shortcut_keys_write(g_zel_config_ini_path.c_str(), record);
  lm_persist_setup_sidecars(model);
  return ok;
}
