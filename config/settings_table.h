// Every setting the program accepts, one row per place it is written: a key
// of "game.toml" or "settings.toml" ("section.key"), an environment variable
// or a command-line option. A row gives the type, the range and the default,
// the precedence (where several rows fill one choice, the highest that is set
// wins), the record member it fills (a member pointer: a row naming a member
// its record lacks does not build) and the file that applies that member to
// the run. The readers take their key names from here (setting_key), so a key
// the table lacks does not build.
#ifndef MORV_CONFIG_SETTINGS_TABLE_H
#define MORV_CONFIG_SETTINGS_TABLE_H

#include <cstddef>
#include <string_view>

#include "config/game_config.h"
#include "config/host_options.h"
#include "config/launch_options.h"
#include "config/netplay_config.h"
#include "config/setting_field.h"
#include "config/user_settings.h"
#include "core/run_options.h"

// Half of a row's identity; the key is the other half. "video.renderer" stands once under
// SETTING_GAME_TOML and once under SETTING_USER_TOML, each with a different record behind it, so a
// lookup by key alone would be ambiguous. The source also decides how setting_key spells a name:
// the section is cut off for the two TOML files and the text is kept whole for the rest. A further
// source would need its own builder and rank below, and a decision in setting_key about sections.
enum SettingSource : unsigned char {
  // Keys carry their table as a prefix, and the prefix may hold dots itself, as in
  // "load_accel.vsync_query.func". setting_in_game_section answers for rows of this source and
  // refuses the others.
  SETTING_GAME_TOML,    // the game's "game.toml", read strictly
  // A key may share its spelling with a game.toml row and still differ in range or default.
  // "controller.deadzone" falls back to 3277 here and to 0 in game.toml, and "controller.p1_mode"
  // also takes hybrid here. Check both rows before changing one of them.
  SETTING_USER_TOML,    // the user's "settings.toml", read leniently
  // The key is the complete variable name, with no section to cut. Variables that belong to the
  // system or the desktop have rows too, such as HOME, PATH and DISPLAY; those leave the record
  // out and use kNoField.
  SETTING_ENVIRONMENT,  // an environment variable
  // The key keeps its leading dashes, and a short form is a row of its own: "--help" and "-h" are
  // two rows that both fill LaunchOptions::help.
  SETTING_OPTION,       // a command-line option
};

// The form a value is written in, not the type of the member it fills. "controller.p1_analog" is a
// SETTING_BOOL and "controller.p1_mode" a SETTING_WORD, yet in settings.toml both fill
// UserSettings::pad_mode at index 0, so a reader has to convert at least one of them.
// setting_plain_rule maps four of these types to a ready reading rule, two of them only when the
// range allows it; rows of the other types come out as SETTING_RULE_OWN.
enum SettingType : unsigned char {
  // A file row with an empty range is read by the plain boolean rule. Any range text, even a mere
  // note such as "deprecated", takes the row out of that rule. Environment rows use the range to
  // say which spellings count, for example "0|1", "set, not 0" or "exactly 1".
  SETTING_BOOL,
  // Read by the plain rule only when the range parses as two decimal ends, such as "1..32". Lists
  // ("1|2"), open ends ("0 or 90.."), hexadecimal ends and negative ends leave the row with a rule
  // of its own.
  SETTING_INT,
  // No plain rule covers this type: even "video.scanline_strength" with its tidy "0..1" yields
  // SETTING_RULE_OWN, because the range parser is asked for integers only.
  SETTING_FLOAT,
  // The range spells the names with | between them. Nothing in this header splits that list, so
  // adding a name to the text does not by itself make a reader accept it.
  SETTING_WORD,  // one of a list of names
  // Yields SETTING_RULE_TEXT whatever the range says; on such a row the range is a description, as
  // in "HOST:PORT" or "a room name".
  SETTING_TEXT,
  // Yields SETTING_RULE_PATH whatever the range says. It is kept apart from SETTING_TEXT so that a
  // reader can tell the two and treat a path as one.
  SETTING_PATH,
  // Used by game.toml rows only. A guest address that comes from a variable is a SETTING_INT or
  // SETTING_TEXT row instead, as with PSX_PARITY_TCB and PSX_PC_PROBE.
  SETTING_HEX,    // a 32-bit number as hexadecimal text; an array of them for a list
  // Used by game.toml rows only. The range sketches the shape, for instance "[{code, label}]" for
  // "localization.languages", and the row yields SETTING_RULE_OWN.
  SETTING_TABLE,  // a TOML table or array of tables
  // Being there is the whole value, which is what sets it apart from a SETTING_BOOL. By their
  // ranges PSX_NO_LAUNCHER counts when "set, even empty", while PSX_HEADLESS, a boolean, needs to
  // be "set, not 0". Options without an argument, such as "--netplay", use this type too.
  SETTING_FLAG,   // present or not
};

// game.toml < settings.toml < environment < command line.
enum : unsigned char {
  // The lowest rank handed out is 1. Rows of one file share a rank, so the number cannot settle a
  // choice among them: "localization.language", "localization.default" and "runtime.language" all
  // fill RuntimeConfig::language at rank 1. Which of such keys wins is up to the code that reads
  // the file.
  SETTING_RANK_GAME = 1,
  // A player's own file outranks the game's. With supersampling = 4 in game.toml and 2 in
  // settings.toml the ranks are 1 and 2, so the choice is 2.
  SETTING_RANK_USER = 2,
  // Lets one run differ from what the files hold. PSX_VSYNC at rank 3 goes over "video.vsync" of
  // both files, at ranks 1 and 2.
  SETTING_RANK_ENVIRONMENT = 3,
  // The highest rank. "--renderer" at 4 goes over "video.renderer" of settings.toml at 2 and of
  // game.toml at 1. Opposite options such as "--launcher" and "--no-launcher" tie here, and the
  // table does not say which of the two prevails.
  SETTING_RANK_OPTION = 4,
};

// One row of the table. It is a plain aggregate that the builders below fill by position, so the
// order of the members matters: range and fallback are both const char * and stand next to each
// other, and swapping them, here or in a call, would still compile and quietly exchange their
// texts. The strings are literals in the table below, so the row owns nothing and copying it is
// cheap. A new member belongs at the end with a default value, as launcher has, or else each
// builder needs changing too.
struct SettingEntry {
  // Set by the builder, never spelled in a row, so it cannot disagree with the rank that the same
  // builder supplies.
  SettingSource source;
  // Must not be null: the lookups turn it into a string_view, which measures the text. It must
  // also be unique within its source, because setting_index stops at the first match and a second
  // row of the same key would never be found.
  const char *key;  // "video.renderer", "PSX_BIOS_HLE", "--renderer"
  // Says how the text is to be taken. Together with range it selects the plain rule, so changing
  // the type of a file row can change how the value is read and not just how it is described.
  SettingType type;
  // More than a note for the reader of the table. setting_plain_rule looks at its first character
  // for a boolean and parses it for an integer, so it must be "" and never nullptr. Rewording it
  // can change behaviour: "120..1024" is a plain range, "120..1024 (lines)" still is, but
  // "120..1024 lines" is not, and the row would then come out as SETTING_RULE_OWN.
  const char *range;     // "1..32", "software|opengl|vulkan"; "" any value of the type
  // Words for a person rather than a value to parse. Some rows hold a literal such as "180",
  // others say "required (or rom)", "beside the executable" or "as [video] vsync". No function in
  // this header reads it, so a default changed here has to be changed where the value is really
  // supplied as well.
  const char *fallback;  // the value when nothing sets it
  // Comparable across sources: the larger number wins. It follows from the source, as each builder
  // pairs the two.
  unsigned char rank;    // precedence: SETTING_RANK_*
  // Several rows may name the same member, as "game.disc" and "game.discs" both name
  // GameConfig::discs. In the rows below, those with kNoField all name a consumer, which is then
  // the one lead to where the value goes.
  SettingField field;    // the member it fills; kNoField: the consumer reads the variable itself
  // A path kept as text; nothing here checks that it exists, so it must be updated by hand when
  // the code that applies the setting moves. It need not be C++: COMPILE_OVERLAYS_MIN_LOAD names a
  // Python script. Test for nullptr before printing it, since rows such as "runtime.controller"
  // and "game.disc_sha1" have none.
  const char *consumer;  // the source file that applies it; nullptr: checked and carried only
  // Left out by the four builders, so it is false unless launcher_shown wraps the row.
  bool launcher = false;  // a settings.toml row the launcher carries and writes back
};

// Builds a game.toml row. The caller gives what varies and the builder adds the source and the
// rank, which keeps the two in step. It has to stay constexpr, as do the three that follow:
// k_settings_table is a constexpr array and setting_key searches it during the build, which a
// builder run at start-up would make impossible. The key is written with its section, since the
// section is what setting_in_game_section compares.
constexpr SettingEntry setting_game(const char *key, SettingType type, const char *range, const char *fallback,
                                    SettingField field, const char *consumer) {
  // Filled by position in the order SettingEntry declares. The last member, launcher, is not
  // listed and takes its default of false.
  return {SETTING_GAME_TOML, key, type, range, fallback, SETTING_RANK_GAME, field, consumer};
}
// Builds a settings.toml row. Its fields name UserSettings rather than RuntimeConfig, so the
// user's value and the game's value for one choice sit in separate records until something merges
// them by rank. A row that the launcher should carry is wrapped in launcher_shown as well. Among
// the "video" rows two go without the wrapper, "video.turbo_loads" and "video.aspect_ratio"; keep
// that in mind when copying a neighbour as a pattern for a new row.
constexpr SettingEntry setting_user(const char *key, SettingType type, const char *range, const char *fallback,
                                    SettingField field, const char *consumer) {
  // launcher starts as false here too; the wrapper changes it afterwards on the finished row.
  return {SETTING_USER_TOML, key, type, range, fallback, SETTING_RANK_USER, field, consumer};
}
// Builds an environment row. The range matters most here, since variables differ in what switches
// them on: "0|1", "set, not 0", "on when it starts with 1" and "exactly 1" all occur among the
// SETTING_BOOL rows. A new variable should say which of these its reader follows. When a file
// setting covers the same choice the fallback points to it, as "as [video] rewind" does for
// PSX_REWIND.
constexpr SettingEntry setting_env(const char *key, SettingType type, const char *range, const char *fallback,
                                   SettingField field, const char *consumer) {
  // Rank 3 whoever reads the variable, including rows with kNoField, whose value goes into no
  // record of this table.
  return {SETTING_ENVIRONMENT, key, type, range, fallback, SETTING_RANK_ENVIRONMENT, field, consumer};
}
// Builds a command-line row. Two options may share a member: "--headless" and "--no-launcher" both
// fill LaunchOptions::skip_launcher, so a look at that member alone cannot tell which of them was
// given. Fields may come from PsxNetplayConfig too, where "--net-delay" fills the same member as
// PSX_NET_DELAY and outranks it, 4 against 3.
constexpr SettingEntry setting_option(const char *key, SettingType type, const char *range, const char *fallback,
                                      SettingField field, const char *consumer) {
  // The key goes in with its dashes, and setting_key gives it back the same way, ready to be
  // compared with an argument.
  return {SETTING_OPTION, key, type, range, fallback, SETTING_RANK_OPTION, field, consumer};
}

// A settings.toml row the launcher carries: the host adapter hands it to the
// launcher and takes it back by the row (a record field where the launcher's
// record has one, else an entry of the record's table by key), and the
// file's writer writes it even where its fixed layout leaves it out.
constexpr SettingEntry launcher_shown(SettingEntry row) {
  // row is a parameter taken by value, so this marks a copy. The wrapper can therefore go around a
  // builder call inside the constant table, and the other members pass through untouched. In the
  // table it goes around setting_user rows alone; the compiler would accept a row of another
  // source as well, so that rule is kept by hand.
  row.launcher = true;
  // The marked copy is what lands in the table; calling this on a row that is already there would
  // leave the table as it was.
  return row;
}

// The records' names as the rows spell them.
namespace setting_records {
using MorvathenV4::GameConfig;
using MorvathenV4::RuntimeConfig;
using MorvathenV4::UserSettings;
using ::LaunchOptions;
using ::PsxHostOptions;
using ::PsxNetplayConfig;
using ::PsxRunOptions;
}  // namespace setting_records

// Makes the field of a row from a record and one of its members. SETTING_FIELD(UserSettings,
// vsync) becomes setting_field<&setting_records::UserSettings::vsync>("UserSettings::vsync"): the
// first use of the names is a real member pointer, the second is their spelling joined from three
// literals. Since both come from the same arguments, the text cannot drift from the member. The
// record is looked up in setting_records, so a new record type needs a using line there first, and
// it is written without its namespace.
#define SETTING_FIELD(record, member) \
  setting_field<&setting_records::record::member>(#record "::" #member)
// As SETTING_FIELD, for one element of an array member. The index counts from 0 while the keys
// count players from 1, so "controller.p1_mode" uses pad_mode at 0 and "controller.p5_mode" uses
// it at 4. The index goes into the template argument but not into the text: the device rows of all
// five players carry the same "UserSettings::device", so that name is no way to tell the players
// apart.
#define SETTING_ELEMENT(record, member, index) \
  setting_element<&setting_records::record::member, index>(#record "::" #member)
// A value-initialized SettingField for rows that fill no record member. It is a deliberate choice
// in a row, made for instance for HOME, PATH and "--setup-selfcheck", and those rows still take
// part in lookups by key like the others.
inline constexpr SettingField kNoField{};

// clang-format off
inline constexpr SettingEntry k_settings_table[] = {
    // game.toml: its run-time tables, [game], [netplay], [load_accel] and [data_shards]
    setting_game("localization.language", SETTING_TEXT, "", "en", SETTING_FIELD(RuntimeConfig, language), "frontend/mod_launch.cpp"),
    setting_game("localization.default", SETTING_TEXT, "", "en", SETTING_FIELD(RuntimeConfig, language), "frontend/mod_launch.cpp"),
    setting_game("localization.languages", SETTING_TABLE, "[{code, label}]", "none", SETTING_FIELD(RuntimeConfig, languages), "frontend/launcher_handoff.cpp"),
    setting_game("runtime.language", SETTING_TEXT, "", "en", SETTING_FIELD(RuntimeConfig, language), "frontend/mod_launch.cpp"),
    setting_game("runtime.debug_port", SETTING_INT, "0..65535", "0", SETTING_FIELD(RuntimeConfig, debug_port), "frontend/debug_server_host.cpp"),
    setting_game("runtime.window_title", SETTING_TEXT, "", "Cinder Hollow  Recompiled", SETTING_FIELD(RuntimeConfig, window_title), "frontend/startup_values.cpp"),
    setting_game("runtime.controller", SETTING_WORD, "digital|dualshock", "none", SETTING_FIELD(RuntimeConfig, controller_kind), nullptr),
    setting_game("runtime.memcard_dir", SETTING_PATH, "", "beside the executable", SETTING_FIELD(RuntimeConfig, memcard_dir), "frontend/startup_values.cpp"),
    setting_game("runtime.disc_speed", SETTING_WORD, "instant|4x|2x|1x", "1x", SETTING_FIELD(RuntimeConfig, disc_speed), "config/run_options_game.cpp"),
    setting_game("runtime.instant_max_per_frame", SETTING_INT, "1..4096", "32", SETTING_FIELD(RuntimeConfig, instant_max_per_frame), "config/run_options_game.cpp"),
    setting_game("runtime.warm_cd_route", SETTING_TABLE, "arm_lba, lbas[1..64], instant_max_per_frame 1..4096", "none", SETTING_FIELD(RuntimeConfig, warm_cd_routes), "config/run_options_game.cpp"),
    setting_game("runtime.warm_cd_routes", SETTING_TABLE, "1..16 routes", "none", SETTING_FIELD(RuntimeConfig, warm_cd_routes), "config/run_options_game.cpp"),
    setting_game("runtime.fast_boot", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, fast_boot), "frontend/startup_values.cpp"),
    setting_game("runtime.openbios", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, openbios), "frontend/launch_plan.cpp"),
    setting_game("runtime.bios_hle", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, bios_hle), "frontend/startup_values.cpp"),
    setting_game("runtime.bios_hle_keep_intro", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, bios_hle_keep_intro), "frontend/startup_values.cpp"),
    setting_game("runtime.hide_hidden_mod_features", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, hide_hidden_mod_features), "frontend/mod_launch.cpp"),
    setting_game("runtime.hle_scheduler", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, hle_scheduler), "config/run_options_game.cpp"),
    setting_game("runtime.overlay_cache", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, overlay_cache), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_capture_history", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, overlay_capture_history), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_capture_persist_dir", SETTING_PATH, "project-relative", "none", SETTING_FIELD(RuntimeConfig, overlay_capture_persist_dir), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.turbo_loads", SETTING_BOOL, "deprecated", "false", SETTING_FIELD(RuntimeConfig, has_turbo_loads), "config/deprecated_runtime_keys.cpp"),
    setting_game("runtime.offer_turbo_loads", SETTING_BOOL, "deprecated", "false", SETTING_FIELD(RuntimeConfig, has_offer_turbo_loads), "config/deprecated_runtime_keys.cpp"),
    setting_game("runtime.turbo_audio_sink", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, turbo_audio_sink), "frontend/startup_values.cpp"),
    setting_game("runtime.idle_skip", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, idle_skip), "config/run_options_game.cpp"),
    setting_game("runtime.overlay_autocompile_cmd", SETTING_TEXT, "", "none", SETTING_FIELD(RuntimeConfig, overlay_autocompile_cmd), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_autocompile_cmd_tcc", SETTING_TEXT, "", "none", SETTING_FIELD(RuntimeConfig, overlay_autocompile_cmd_tcc), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_backend", SETTING_TEXT, "", "none", SETTING_FIELD(RuntimeConfig, overlay_backend), "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_region_floor", SETTING_INT, "0x10000..0x7FFFFF physical, KSEG prefix allowed", "0", SETTING_FIELD(RuntimeConfig, overlay_region_floor), "config/run_options_game.cpp"),
    setting_game("runtime.overlay_native_block", SETTING_HEX, "hex addresses", "none", SETTING_FIELD(RuntimeConfig, overlay_native_block), "frontend/overlay_startup_host.cpp"),
    setting_game("quillet_timing.mode", SETTING_WORD, "stock|off|medium|permissive|easy|custom", "stock", SETTING_FIELD(RuntimeConfig, timing_mode), nullptr),
    setting_game("quillet_timing.extra_early", SETTING_INT, "0..60", "0", SETTING_FIELD(RuntimeConfig, timing_extra_early), nullptr),
    setting_game("quillet_timing.extra_late", SETTING_INT, "0..60", "0", SETTING_FIELD(RuntimeConfig, timing_extra_late), nullptr),
    setting_game("video.supersampling", SETTING_INT, "1..32", "1", SETTING_FIELD(RuntimeConfig, supersampling), "frontend/startup_video.cpp"),
    setting_game("video.depth24_trailing_margin", SETTING_INT, "0..64", "8", SETTING_FIELD(RuntimeConfig, depth24_trailing_margin), "frontend/startup_video.cpp"),
    setting_game("video.internal_resolution", SETTING_WORD, "native|720p|1080p|1440p|4k|5k|8k|display or 2..8640 lines", "none", SETTING_FIELD(RuntimeConfig, internal_resolution), "frontend/startup_video.cpp"),
    setting_game("video.resolution_reference_lines", SETTING_INT, "120..1024", "240", SETTING_FIELD(RuntimeConfig, resolution_reference_lines), "frontend/startup_video.cpp"),
    setting_game("video.window_width", SETTING_INT, "640..7680", "none", SETTING_FIELD(RuntimeConfig, window_width), "frontend/startup_video.cpp"),
    setting_game("video.antialiasing", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, antialiasing), "frontend/startup_video.cpp"),
    setting_game("video.texture_filtering", SETTING_WORD, "nearest|bilinear", "nearest", SETTING_FIELD(RuntimeConfig, texture_filtering), "frontend/startup_video.cpp"),
    setting_game("video.fmv_filter", SETTING_WORD, "nearest|bilinear|sharp|bicubic", "nearest", SETTING_FIELD(RuntimeConfig, fmv_filter), "frontend/startup_video.cpp"),
    setting_game("video.renderer", SETTING_WORD, "software|opengl|vulkan", "opengl (software without a window)", SETTING_FIELD(RuntimeConfig, renderer), "frontend/startup_values.cpp"),
    setting_game("video.offer_vulkan", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, offer_vulkan), "frontend/startup_values.cpp"),
    setting_game("video.geometry_correction", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, geometry_correction), "frontend/startup_pgxp.cpp"),
    setting_game("video.perspective_texturing", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, perspective_texturing), "frontend/startup_pgxp.cpp"),
    setting_game("video.pgxp_cpu_mode", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, pgxp_cpu_mode), "frontend/startup_pgxp.cpp"),
    setting_game("video.pgxp_tolerance", SETTING_FLOAT, "", "0.5", SETTING_FIELD(RuntimeConfig, pgxp_tolerance), "frontend/startup_pgxp.cpp"),
    setting_game("video.crt_filter", SETTING_WORD, "raw|crt|composite|trinitron", "raw", SETTING_FIELD(RuntimeConfig, crt_filter), "frontend/startup_video.cpp"),
    setting_game("video.scanlines", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, scanlines), "frontend/startup_video.cpp"),
    setting_game("video.scanline_strength", SETTING_FLOAT, "0..1", "0.5", SETTING_FIELD(RuntimeConfig, scanline_strength), "frontend/startup_video.cpp"),
    setting_game("video.auto_skip_fmv", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, auto_skip_fmv), "frontend/startup_movie_skip.cpp"),
    setting_game("video.offer_skip_fmv", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, offer_skip_fmv), nullptr),
    setting_game("video.fmv_skip_total_table", SETTING_INT, "", "0", SETTING_FIELD(RuntimeConfig, fmv_skip_total_table), "frontend/startup_movie_skip.cpp"),
    setting_game("video.fmv_skip_movie_id", SETTING_INT, "", "0", SETTING_FIELD(RuntimeConfig, fmv_skip_movie_id), "frontend/startup_movie_skip.cpp"),
    setting_game("video.fmv_skip_end_total", SETTING_INT, "", "0", SETTING_FIELD(RuntimeConfig, fmv_skip_end_total), "frontend/startup_movie_skip.cpp"),
    setting_game("video.fmv_skip_no_xa", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, fmv_skip_no_xa), "frontend/startup_movie_skip.cpp"),
    setting_game("video.fmv_skip_no_xa_hold", SETTING_INT, "4..3600 vblanks", "4", SETTING_FIELD(RuntimeConfig, fmv_skip_no_xa_hold), "frontend/startup_movie_skip.cpp"),
    setting_game("video.low_latency_input", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, low_latency_input), "frontend/startup_video.cpp"),
    setting_game("video.vsync", SETTING_WORD, "on|vsync|off|immediate|adaptive", "on", SETTING_FIELD(RuntimeConfig, vsync), "frontend/startup_video.cpp"),
    setting_game("video.frame_interpolation", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, frame_interpolation), "frontend/startup_video.cpp"),
    setting_game("video.frame_interpolation_fps", SETTING_INT, "0 or 90..", "0", SETTING_FIELD(RuntimeConfig, frame_interpolation_fps), "frontend/startup_video.cpp"),
    setting_game("video.offer_frame_interpolation", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, offer_frame_interpolation), nullptr),
    setting_game("video.aspect_ratio", SETTING_TEXT, "W:H from 4:3 to 32:9", "4:3", SETTING_FIELD(RuntimeConfig, aspect_num), "frontend/startup_video.cpp"),
    setting_game("audio.buffer_ms", SETTING_INT, "30..500", "180", SETTING_FIELD(RuntimeConfig, audio_buffer_ms), "frontend/audio_output.cpp"),
    setting_game("audio.spu_hq", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, spu_hq), "frontend/startup_devices.cpp"),
    setting_game("controller.default_analog", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, p1_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.p1_analog", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, p1_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.p2_analog", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, p2_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.default_mode", SETTING_WORD, "analog|digital", "analog", SETTING_FIELD(RuntimeConfig, p1_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.p1_mode", SETTING_WORD, "analog|digital", "analog", SETTING_FIELD(RuntimeConfig, p1_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.p2_mode", SETTING_WORD, "analog|digital", "analog", SETTING_FIELD(RuntimeConfig, p2_pad_mode), "frontend/player_input.cpp"),
    setting_game("controller.p1_device", SETTING_TEXT, "", "none", SETTING_FIELD(RuntimeConfig, p1_device), "frontend/player_input.cpp"),
    setting_game("controller.p2_device", SETTING_TEXT, "", "none", SETTING_FIELD(RuntimeConfig, p2_device), "frontend/player_input.cpp"),
    setting_game("controller.lock_mode", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, lock_mode), "frontend/launcher_handoff.cpp"),
    setting_game("controller.lock_device", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, lock_device), "frontend/player_input.cpp"),
    setting_game("controller.deadzone", SETTING_INT, "0..32767", "0", SETTING_FIELD(RuntimeConfig, deadzone), "frontend/player_input.cpp"),
    setting_game("controller.multitap_port", SETTING_INT, "1|2", "1", SETTING_FIELD(RuntimeConfig, multitap_port), "frontend/startup_devices.cpp"),
    setting_game("controller.multitap_analog", SETTING_BOOL, "", "true", SETTING_FIELD(RuntimeConfig, multitap_analog), "frontend/startup_devices.cpp"),
    setting_game("controller.legacy_pad_config", SETTING_BOOL, "", "false", SETTING_FIELD(RuntimeConfig, legacy_pad_config), "frontend/startup_devices.cpp"),
    setting_game("controller.anti_deadzone", SETTING_INT, "0..32767", "0", SETTING_FIELD(RuntimeConfig, anti_deadzone), "frontend/player_input.cpp"),
    setting_game("game.name", SETTING_TEXT, "", "required", SETTING_FIELD(GameConfig, name), "frontend/launch_plan.cpp"),
    setting_game("game.id", SETTING_TEXT, "", "none", SETTING_FIELD(GameConfig, id), "frontend/launch_plan.cpp"),
    setting_game("game.region", SETTING_TEXT, "", "none", SETTING_FIELD(GameConfig, region), "frontend/launcher_handoff.cpp"),
    setting_game("game.players", SETTING_INT, "1..8", "1", SETTING_FIELD(GameConfig, players), "frontend/settings_resolve.cpp"),
    setting_game("game.exe", SETTING_PATH, "a PS-X EXE", "required (or rom)", SETTING_FIELD(GameConfig, exe_path), "frontend/launch_run.cpp"),
    setting_game("game.rom", SETTING_PATH, "a PS-X EXE", "none", SETTING_FIELD(GameConfig, exe_path), "frontend/launch_run.cpp"),
    setting_game("game.load_address", SETTING_HEX, "hex", "the EXE header's", SETTING_FIELD(GameConfig, load_address), "frontend/launch_run.cpp"),
    setting_game("game.entry_pc", SETTING_HEX, "hex", "the EXE header's", SETTING_FIELD(GameConfig, entry_pc), "frontend/startup_values.cpp"),
    setting_game("game.text_size", SETTING_HEX, "hex", "the EXE header's, page-rounded", SETTING_FIELD(GameConfig, text_size), "config/game_layout_check.cpp"),
    setting_game("game.stack_base", SETTING_HEX, "hex", "the EXE header's, else 0x801FFFF0", SETTING_FIELD(GameConfig, stack_base), "config/game_layout_check.cpp"),
    setting_game("game.discs", SETTING_PATH, "disc images", "none", SETTING_FIELD(GameConfig, discs), "frontend/startup_values.cpp"),
    setting_game("game.disc", SETTING_PATH, "a disc image", "none", SETTING_FIELD(GameConfig, discs), "frontend/startup_values.cpp"),
    setting_game("game.disc_serials", SETTING_TEXT, "serials", "none", SETTING_FIELD(GameConfig, disc_serials), "frontend/startup_values.cpp"),
    setting_game("game.disc_crc", SETTING_HEX, "hex", "none", SETTING_FIELD(GameConfig, disc_crc), "frontend/launcher_handoff.cpp"),
    setting_game("game.disc_sha1", SETTING_TEXT, "hex", "none", SETTING_FIELD(GameConfig, disc_sha1), nullptr),
    setting_game("game.disc_data_folder", SETTING_TEXT, "a folder name", "none", SETTING_FIELD(GameConfig, disc_data_folder), "frontend/launcher_handoff.cpp"),
    setting_game("load_accel.vsync_query.func", SETTING_HEX, "hex, with the other four", "none", SETTING_FIELD(GameConfig, vsync_query_func), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.counter_addr", SETTING_HEX, "hex", "none", SETTING_FIELD(GameConfig, vsync_query_counter_addr), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.gpustat_ptr_addr", SETTING_HEX, "hex", "none", SETTING_FIELD(GameConfig, vsync_query_gpustat_ptr_addr), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.timer1_ptr_addr", SETTING_HEX, "hex", "none", SETTING_FIELD(GameConfig, vsync_query_timer1_ptr_addr), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.timer1_cache_addr", SETTING_HEX, "hex", "none", SETTING_FIELD(GameConfig, vsync_query_timer1_cache_addr), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.event_horizon_sites", SETTING_HEX, "hex addresses", "none", SETTING_FIELD(GameConfig, event_horizon_sites), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.event_horizon_extra_sites", SETTING_HEX, "hex addresses", "none", SETTING_FIELD(GameConfig, event_horizon_extra_sites), "frontend/startup_bios_hle.cpp"),
    setting_game("load_accel.vsync_query.event_horizon_any", SETTING_BOOL, "", "false", SETTING_FIELD(GameConfig, event_horizon_any), nullptr),
    setting_game("data_shards.funcs", SETTING_HEX, "hex addresses", "none", SETTING_FIELD(GameConfig, data_shard_funcs), "tools/recompiler/main.cpp"),
    setting_game("netplay.require_cue", SETTING_BOOL, "", "false", SETTING_FIELD(GameConfig, require_cue), "frontend/startup_values.cpp"),
    setting_game("netplay.required_tracks", SETTING_INT, "0..99", "0 (any)", SETTING_FIELD(GameConfig, required_tracks), "frontend/startup_values.cpp"),
    setting_game("netplay.required_leadout_lba", SETTING_INT, "0..449999", "none", SETTING_FIELD(GameConfig, required_leadout_lba), "frontend/startup_values.cpp"),
    setting_game("netplay.required_disc_fp", SETTING_TEXT, "a disc fingerprint", "none", SETTING_FIELD(GameConfig, required_disc_fp), "frontend/startup_values.cpp"),
    setting_game("netplay.required_disc_fps", SETTING_TEXT, "disc fingerprints", "none", SETTING_FIELD(GameConfig, required_disc_fps), "frontend/startup_values.cpp"),
    setting_game("netplay.local_viewport", SETTING_WORD, "vertical_split", "none", SETTING_FIELD(GameConfig, local_viewport), "frontend/startup_widescreen.cpp"),
    setting_game("netplay.local_viewport_aspect", SETTING_WORD, "16:9|21:9|adaptive", "none", SETTING_FIELD(GameConfig, local_viewport_aspect), "frontend/startup_widescreen.cpp"),
    // settings.toml
    launcher_shown(setting_user("video.renderer", SETTING_WORD, "software|opengl|vulkan", "opengl (software without a window)", SETTING_FIELD(UserSettings, renderer), "frontend/startup_values.cpp")),
    launcher_shown(setting_user("video.supersampling", SETTING_INT, "1..32", "1", SETTING_FIELD(UserSettings, supersampling), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.internal_resolution", SETTING_WORD, "native|720p|1080p|1440p|4k|5k|8k|display or 2..8640 lines", "none", SETTING_FIELD(UserSettings, internal_resolution), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.window_width", SETTING_INT, "640..7680", "1280", SETTING_FIELD(UserSettings, window_width), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.antialiasing", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, antialiasing), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.texture_filtering", SETTING_WORD, "nearest|bilinear", "nearest", SETTING_FIELD(UserSettings, texture_filtering), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.fmv_filter", SETTING_WORD, "nearest|bilinear|sharp|bicubic", "nearest", SETTING_FIELD(UserSettings, fmv_filter), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.geometry_correction", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, geometry_correction), "frontend/startup_pgxp.cpp")),
    launcher_shown(setting_user("video.perspective_texturing", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, perspective_texturing), "frontend/startup_pgxp.cpp")),
    launcher_shown(setting_user("video.pgxp_cpu_mode", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, pgxp_cpu_mode), "frontend/startup_pgxp.cpp")),
    launcher_shown(setting_user("video.crt_filter", SETTING_WORD, "raw|crt|composite|trinitron", "raw", SETTING_FIELD(UserSettings, crt_filter), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.scanlines", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, scanlines), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.scanline_strength", SETTING_FLOAT, "0..1", "0.5", SETTING_FIELD(UserSettings, scanline_strength), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.shader", SETTING_PATH, "", "none", SETTING_FIELD(UserSettings, shader), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.auto_skip_fmv", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, auto_skip_fmv), "frontend/psx_launcher_adapter.cpp")),
    setting_user("video.turbo_loads", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, turbo_loads), "frontend/psx_launcher_adapter.cpp"),
    launcher_shown(setting_user("video.fast_boot", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, fast_boot), "frontend/startup_values.cpp")),
    launcher_shown(setting_user("video.bios_hle", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, bios_hle), "frontend/startup_values.cpp")),
    launcher_shown(setting_user("video.fullscreen", SETTING_INT, "false|true or 0..2", "0", SETTING_FIELD(UserSettings, fullscreen), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.low_latency_input", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, low_latency_input), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.vsync", SETTING_WORD, "on|vsync|off|immediate|adaptive", "on", SETTING_FIELD(UserSettings, vsync), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.frame_interpolation", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, frame_interpolation), "frontend/startup_video.cpp")),
    launcher_shown(setting_user("video.frame_interpolation_fps", SETTING_INT, "0 or 90..", "0", SETTING_FIELD(UserSettings, frame_interpolation_fps), "frontend/startup_video.cpp")),
    setting_user("video.aspect_ratio", SETTING_TEXT, "W:H from 4:3 to 32:9", "4:3", SETTING_FIELD(UserSettings, aspect_num), "frontend/startup_video.cpp"),
    launcher_shown(setting_user("video.adaptive_view", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, adaptive_view), "frontend/psx_launcher_adapter.cpp")),
    launcher_shown(setting_user("video.rewind", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, rewind), "frontend/savestate_host.cpp")),
    launcher_shown(setting_user("video.rewind_depth", SETTING_INT, "50|100|150|200 (nearest)", "50", SETTING_FIELD(UserSettings, rewind_depth), "frontend/savestate_host.cpp")),
    launcher_shown(setting_user("video.rewind_interval", SETTING_INT, "1|4|8|12|15 (nearest)", "15", SETTING_FIELD(UserSettings, rewind_interval), "frontend/savestate_host.cpp")),
    setting_user("audio.frequency", SETTING_INT, "32000|32040|44100|48000", "44100", SETTING_FIELD(UserSettings, frequency), "frontend/audio_output.cpp"),
    setting_user("audio.spu_hq", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, spu_hq), "frontend/startup_devices.cpp"),
    setting_user("hotkeys.rewind_pad", SETTING_INT, "0..2098151 (pad chord)", "1272", SETTING_FIELD(UserSettings, rewind_pad), "frontend/savestate_host.cpp"),
    setting_user("hotkeys.save_state_menu_pad", SETTING_INT, "0..2098151 (pad chord)", "2040", SETTING_FIELD(UserSettings, save_state_menu_pad), "frontend/savestate_host.cpp"),
    setting_user("hotkeys.fast_forward_pad", SETTING_INT, "0..2098151 (pad chord)", "1528", SETTING_FIELD(UserSettings, fast_forward_pad), "frontend/savestate_host.cpp"),
    setting_user("hotkeys.fast_forward_toggle_pad", SETTING_INT, "0..2098151 (pad chord)", "0", SETTING_FIELD(UserSettings, fast_forward_toggle_pad), "frontend/savestate_host.cpp"),
    setting_user("launcher.skip_launcher", SETTING_BOOL, "", "false", SETTING_FIELD(UserSettings, skip_launcher), "frontend/launcher_handoff.cpp"),
    setting_user("debug.port", SETTING_INT, "0..65535", "0 (off)", SETTING_FIELD(UserSettings, debug_port), "frontend/debug_server_host.cpp"),
    setting_user("netplay.player_name", SETTING_TEXT, "", "none", SETTING_FIELD(UserSettings, player_name), "frontend/psx_launcher_adapter.cpp"),
    setting_user("netplay.lobby_url", SETTING_TEXT, "", "none", SETTING_FIELD(UserSettings, lobby_url), "frontend/netplay_identity.cpp"),
    setting_user("bios.path", SETTING_PATH, "", "bios/OpenBIOS.BIN", SETTING_FIELD(UserSettings, bios_path), "frontend/startup_values.cpp"),
    setting_user("disc.path", SETTING_PATH, "", "none", SETTING_FIELD(UserSettings, disc_path), "frontend/startup_values.cpp"),
    setting_user("disc.selected", SETTING_INT, "1.. (roster position)", "1", SETTING_FIELD(UserSettings, selected_disc), "frontend/startup_values.cpp"),
    setting_user("memcard.dir", SETTING_PATH, "", "beside the executable", SETTING_FIELD(UserSettings, memcard_dir), "frontend/startup_values.cpp"),
    setting_user("memcard.card1", SETTING_PATH, "", "card1.mcd", SETTING_FIELD(UserSettings, card1_path), "frontend/startup_values.cpp"),
    setting_user("memcard.card2", SETTING_PATH, "", "card2.mcd", SETTING_FIELD(UserSettings, card2_path), "frontend/startup_values.cpp"),
    setting_user("memcard.enable1", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, enable_card1), "frontend/startup_values.cpp"),
    setting_user("memcard.enable2", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, enable_card2), "frontend/startup_values.cpp"),
    setting_user("controller.p1_device", SETTING_TEXT, "keyboard|none|a gamepad", "keyboard", SETTING_ELEMENT(UserSettings, device, 0), "frontend/player_input.cpp"),
    setting_user("controller.p1_analog", SETTING_BOOL, "", "true", SETTING_ELEMENT(UserSettings, pad_mode, 0), "frontend/player_input.cpp"),
    setting_user("controller.p1_mode", SETTING_WORD, "analog|hybrid|digital", "analog", SETTING_ELEMENT(UserSettings, pad_mode, 0), "frontend/player_input.cpp"),
    setting_user("controller.p1_deadzone", SETTING_INT, "0..32767", "3277", SETTING_ELEMENT(UserSettings, deadzone, 0), "frontend/player_input.cpp"),
    setting_user("controller.p2_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", SETTING_ELEMENT(UserSettings, device, 1), "frontend/player_input.cpp"),
    setting_user("controller.p2_analog", SETTING_BOOL, "", "true", SETTING_ELEMENT(UserSettings, pad_mode, 1), "frontend/player_input.cpp"),
    setting_user("controller.p2_mode", SETTING_WORD, "analog|hybrid|digital", "analog", SETTING_ELEMENT(UserSettings, pad_mode, 1), "frontend/player_input.cpp"),
    setting_user("controller.p2_deadzone", SETTING_INT, "0..32767", "3277", SETTING_ELEMENT(UserSettings, deadzone, 1), "frontend/player_input.cpp"),
    setting_user("controller.p3_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", SETTING_ELEMENT(UserSettings, device, 2), "frontend/player_input.cpp"),
    setting_user("controller.p3_analog", SETTING_BOOL, "", "true", SETTING_ELEMENT(UserSettings, pad_mode, 2), "frontend/player_input.cpp"),
    setting_user("controller.p3_mode", SETTING_WORD, "analog|hybrid|digital", "analog", SETTING_ELEMENT(UserSettings, pad_mode, 2), "frontend/player_input.cpp"),
    setting_user("controller.p3_deadzone", SETTING_INT, "0..32767", "3277", SETTING_ELEMENT(UserSettings, deadzone, 2), "frontend/player_input.cpp"),
    setting_user("controller.p4_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", SETTING_ELEMENT(UserSettings, device, 3), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p4_analog", SETTING_BOOL, "", "true", SETTING_ELEMENT(UserSettings, pad_mode, 3), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p4_mode", SETTING_WORD, "analog|hybrid|digital", "analog", SETTING_ELEMENT(UserSettings, pad_mode, 3), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p4_deadzone", SETTING_INT, "0..32767", "3277", SETTING_ELEMENT(UserSettings, deadzone, 3), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p5_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", SETTING_ELEMENT(UserSettings, device, 4), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p5_analog", SETTING_BOOL, "", "true", SETTING_ELEMENT(UserSettings, pad_mode, 4), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p5_mode", SETTING_WORD, "analog|hybrid|digital", "analog", SETTING_ELEMENT(UserSettings, pad_mode, 4), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.p5_deadzone", SETTING_INT, "0..32767", "3277", SETTING_ELEMENT(UserSettings, deadzone, 4), "frontend/psx_launcher_adapter.cpp"),
    setting_user("controller.multitap", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, multitap), "frontend/startup_devices.cpp"),
    setting_user("controller.multitap_analog", SETTING_BOOL, "", "true", SETTING_FIELD(UserSettings, multitap_analog), "frontend/startup_devices.cpp"),
    setting_user("controller.deadzone", SETTING_INT, "0..32767", "3277", SETTING_FIELD(UserSettings, shared_deadzone), "frontend/player_input.cpp"),
    setting_user("localization.language", SETTING_TEXT, "", "en", SETTING_FIELD(UserSettings, language), "frontend/mod_launch.cpp"),
    setting_user("quillet_timing.mode", SETTING_WORD, "stock|off|medium|permissive|easy|custom", "stock", SETTING_FIELD(UserSettings, timing_mode), nullptr),
    setting_user("quillet_timing.extra_early", SETTING_INT, "0..60", "0", SETTING_FIELD(UserSettings, timing_extra_early), nullptr),
    setting_user("quillet_timing.extra_late", SETTING_INT, "0..60", "0", SETTING_FIELD(UserSettings, timing_extra_late), nullptr),
    // environment: the run-options table first, then the variables their modules read
    setting_env("PSX_BIOS_HLE", SETTING_BOOL, "0|1", "as the settings say", SETTING_FIELD(PsxRunOptions, bios_hle), "machine/bios_hle_startup.cpp"),
    setting_env("PSX_BIOS_HLE_KEEP_INTRO", SETTING_BOOL, "0|1", "as the settings say", SETTING_FIELD(PsxRunOptions, bios_hle_keep_intro), "machine/bios_hle_startup.cpp"),
    setting_env("PSX_HLE_SCHEDULER", SETTING_BOOL, "0|1", "as [runtime] hle_scheduler", SETTING_FIELD(PsxRunOptions, hle_scheduler), "core/psx_sched_escape.cpp"),
    setting_env("PSX_FIBER_STACK_KB", SETTING_INT, "256..1048576", "1024", SETTING_FIELD(PsxRunOptions, fiber_stack_kb), "core/psx_scheduler.cpp"),
    setting_env("PSX_FAIL_FAST_UNKNOWN_DISPATCH", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, fail_fast_unknown_dispatch), "core/traps.cpp"),
    setting_env("PSX_RECURSION_LIMIT", SETTING_INT, "32..1000000", "256", SETTING_FIELD(PsxRunOptions, recursion_limit), "core/dirty_ram_dispatch.cpp"),
    setting_env("PSX_DIRTY_ENTRY_POLL", SETTING_BOOL, "off when it starts with 0", "on", SETTING_FIELD(PsxRunOptions, dirty_entry_poll), "core/dirty_ram_dispatch.cpp"),
    setting_env("PSX_FNTRACE_ALL", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, fntrace_all), "core/fntrace.cpp"),
    setting_env("PSX_RUN_DIGEST", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, run_digest), "core/psx_run_digest.cpp"),
    setting_env("PSX_XPROBE_WATCH", SETTING_TEXT, "guest addresses", "none", SETTING_FIELD(PsxRunOptions, xprobe_watch), "core/dirty_ram_xprobe.cpp"),
    setting_env("PSX_XPROBE_FRAME_TRIP", SETTING_INT, "crossings per frame, 0 never", "0", SETTING_FIELD(PsxRunOptions, xprobe_frame_trip), "core/dirty_ram_xprobe.cpp"),
    setting_env("PSX_XPROBE_STK_KB", SETTING_INT, "KiB", "0", SETTING_FIELD(PsxRunOptions, xprobe_stk_kb), "core/dirty_ram_xprobe.cpp"),
    setting_env("PSX_XPROBE_WARMUP", SETTING_INT, "a frame number", "0", SETTING_FIELD(PsxRunOptions, xprobe_warmup), "core/dirty_ram_xprobe.cpp"),
    setting_env("PSX_DATA_SHARDS", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, data_shards), "machine/machine.cpp"),
    setting_env("PSX_OVERLAY_REGION_FLOOR", SETTING_INT, "an address with a bit of 0x1FFF0000", "0", SETTING_FIELD(PsxRunOptions, overlay_region_floor), "core/psx_game_image.cpp"),
    setting_env("PSX_FORCE_INTERP", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, force_interp), "core/dirty_ram.cpp"),
    setting_env("PSX_SHELLWIN_INTERP", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, shellwin_interp), "core/dirty_ram.cpp"),
    setting_env("PSX_PRECISE_SLICE", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, precise_slice), "core/psx_precise_slice.cpp"),
    setting_env("PSX_PRECISE_ALWAYS", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, precise_always), "core/psx_precise_slice.cpp"),
    setting_env("PSX_PRECISE_MARGIN", SETTING_INT, "0..0x7FFFFFFF", "0", SETTING_FIELD(PsxRunOptions, precise_margin), "core/psx_precise_slice.cpp"),
    setting_env("PSX_KERNEL_BLESS", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, kernel_bless), "core/psx_kernel_bless.cpp"),
    setting_env("PSX_KERNEL_PATCH_RANGES", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, kernel_patch_ranges), "core/psx_kernel_bless.cpp"),
    setting_env("PSX_VARN_CARD_EVCB_PROTECT", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, varn_card_evcb_protect), "core/psx_store_filter.cpp"),
    setting_env("PSX_EVENT_STEP_CONSERVATIVE", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, event_step_conservative), "core/psx_cycles.cpp"),
    setting_env("PSX_LOAD_DELAY", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, load_delay), "core/psx_cyc_loads.cpp"),
    setting_env("PSX_MMIO_WAIT", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, mmio_wait), "core/psx_cyc_loads.cpp"),
    setting_env("PSX_POLL_PROOF", SETTING_INT, "0..0xFFFF", "0", SETTING_FIELD(PsxRunOptions, poll_proof), "core/psx_cyc_loads.cpp"),
    setting_env("PSX_ICACHE", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, icache), "core/psx_icache.cpp"),
    setting_env("PSX_IDLE_SKIP", SETTING_BOOL, "0|1", "as [runtime] idle_skip", SETTING_FIELD(PsxRunOptions, idle_skip), "core/psx_idle_skip.cpp"),
    setting_env("PSX_POLL_SKIP", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, poll_skip), "core/psx_poll_skip.cpp"),
    setting_env("PSX_SPU_SAMPLE_EVENTS", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, spu_sample_events), "core/interrupts.cpp"),
    setting_env("PSX_EXC_CLEAR_RESUME_LATCH", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, exc_clear_resume_latch), "core/psx_irq_check.cpp"),
    setting_env("PSX_SAME_THREAD_RESTORE", SETTING_INT, "-1..3", "-1", SETTING_FIELD(PsxRunOptions, same_thread_restore), "core/psx_irq_check.cpp"),
    setting_env("PSX_DEFER_SWITCH", SETTING_BOOL, "0|1", "1", SETTING_FIELD(PsxRunOptions, defer_switch), "core/psx_irq_check.cpp"),
    setting_env("PSX_POLLHACK_VBLANK", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, pollhack_vblank), "gpu/gpu_display.cpp"),
    setting_env("PSX_SCREEN", SETTING_WORD, "a colour model's name", "as configured", SETTING_FIELD(PsxRunOptions, screen), "gpu/gpu_display.cpp"),
    setting_env("PSX_NET_VRAM_DIRTY_VERIFY", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, net_vram_dirty_verify), "gpu/gpu_vram_dirty.cpp"),
    setting_env("PSX_GL_INTERP_DIAG", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, gl_interp_diag), "gpu/renderers/gpu_gl_renderer_interp.cpp"),
    setting_env("PSX_SIO_PAD_SYNC_RX", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, sio_pad_sync_rx), "devices/sio.cpp"),
    setting_env("PSX_AUDIO_SHADOW", SETTING_BOOL, "on when it starts with 1, O, T or Y", "as [audio] spu_hq", SETTING_FIELD(PsxRunOptions, audio_shadow), "devices/spu_shadow.cpp"),
    setting_env("PSX_CD_DMA_TRACE", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, cd_dma_trace), "media/cdrom.cpp"),
    setting_env("PSX_POST_LOAD_PROBE", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxRunOptions, post_load_probe), "media/cdrom.cpp"),
    setting_env("PSX_RB_CD_BISECT", SETTING_TEXT, "0, 1 or LOW-HIGH ticks", "0", SETTING_FIELD(PsxRunOptions, rb_cd_bisect), "netplay/psx_netplay_cd_bisect.cpp"),
    setting_env("PSX_RB_CD_BISECT_ARM", SETTING_INT, "1..4095", "48", SETTING_FIELD(PsxRunOptions, rb_cd_bisect_arm), "netplay/psx_netplay_cd_bisect.cpp"),
    setting_env("PSX_HEADLESS", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, headless), "frontend/command_line.cpp"),
    setting_env("PSX_NO_LAUNCHER", SETTING_FLAG, "set, even empty", "off", SETTING_FIELD(PsxHostOptions, no_launcher), "frontend/launcher_handoff.cpp"),
    setting_env("PSX_FRAME_INTERPOLATION", SETTING_BOOL, "0|1", "as [video] frame_interpolation", SETTING_FIELD(PsxHostOptions, frame_interpolation), "frontend/startup_video.cpp"),
    setting_env("PSX_FRAME_INTERPOLATION_FPS", SETTING_INT, "0 or 90..", "as [video] frame_interpolation_fps", SETTING_FIELD(PsxHostOptions, frame_interpolation_fps), "frontend/startup_video.cpp"),
    setting_env("PSX_INTERNAL_RESOLUTION", SETTING_WORD, "as [video] internal_resolution", "none", SETTING_FIELD(PsxHostOptions, internal_resolution), "frontend/startup_scale.cpp"),
    setting_env("PSX_LOW_LATENCY_INPUT", SETTING_BOOL, "0|1", "as [video] low_latency_input", SETTING_FIELD(PsxHostOptions, low_latency_input), "frontend/startup_video.cpp"),
    setting_env("PSX_GEOMETRY_CORRECTION", SETTING_BOOL, "set, not 0", "as [video] geometry_correction", SETTING_FIELD(PsxHostOptions, geometry_correction), "frontend/startup_pgxp.cpp"),
    setting_env("PSX_PERSPECTIVE_TEXTURING", SETTING_BOOL, "set, not 0", "as [video] perspective_texturing", SETTING_FIELD(PsxHostOptions, perspective_texturing), "frontend/startup_pgxp.cpp"),
    setting_env("PSX_PGXP_CPU_MODE", SETTING_BOOL, "set, not 0", "as [video] pgxp_cpu_mode", SETTING_FIELD(PsxHostOptions, pgxp_cpu_mode), "frontend/startup_pgxp.cpp"),
    setting_env("PSX_LOAD_SLOT", SETTING_INT, "0..11", "none", SETTING_FIELD(PsxHostOptions, load_slot), "frontend/launch_run.cpp"),
    setting_env("PSX_REWIND", SETTING_BOOL, "0|1", "as [video] rewind", SETTING_FIELD(PsxHostOptions, rewind), "snapshots/psx_rewind.cpp"),
    setting_env("MORVATHEN_AUDIO_LEGACY", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxHostOptions, audio_legacy), "frontend/audio_output.cpp"),
    setting_env("MORVATHEN_XDELTA3", SETTING_PATH, "", "xdelta3 beside the executable", SETTING_FIELD(PsxHostOptions, xdelta3), "mods/mod_disc_patches.cpp"),
    setting_env("PSX_OVERLAY_CACHE_INVENTORY", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxHostOptions, overlay_cache_inventory), "overlays/overlay_loader.cpp"),
    setting_env("PSX_NET_MODE", SETTING_WORD, "rollback|rb|delay|delay-sync", "delay", SETTING_FIELD(PsxNetplayConfig, rollback), "netplay/psx_netplay_session.cpp"),
    setting_env("PSX_NET_LOBBY_URL", SETTING_TEXT, "an https or wss address", "the built-in service", kNoField, "lobby/online/psx_lobby_conn.cpp"),
    setting_env("ZIB_RB_AUTO_DELAY", SETTING_BOOL, "0|1", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_LAN_LOSE_FIRST_START", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxHostOptions, lan_lose_first_start), "lobby/lan/lan_start_wait.cpp"),
    setting_env("PSX_VSYNC", SETTING_INT, "1 on, 0 off, -1 adaptive", "as [video] vsync", SETTING_FIELD(PsxHostOptions, vsync), "frontend/startup_video.cpp"),
    setting_env("PSX_FAST_FORWARD_SPEED", SETTING_INT, "2..16 or max (0)", "4", SETTING_FIELD(PsxHostOptions, fast_forward_speed), "frontend/fast_forward.cpp"),
    setting_env("PSX_FRAME_BLEND", SETTING_BOOL, "on when it starts with 1", "off", SETTING_FIELD(PsxHostOptions, frame_blend), "frontend/frame_trail.cpp"),
    setting_env("PSX_FLASH_GUARD", SETTING_INT, "0..255", "0 (off)", SETTING_FIELD(PsxHostOptions, flash_guard), "frontend/present_flash_guard.cpp"),
    setting_env("PSX_SMOOTH_60FPS", SETTING_BOOL, "a decimal other than 0", "off", SETTING_FIELD(PsxHostOptions, smooth_60fps), "frontend/presenter.cpp"),
    setting_env("PSX_TRUST_DRIVER_VSYNC", SETTING_BOOL, "set, not 0", "off (distrusted under WSL)", SETTING_FIELD(PsxHostOptions, trust_driver_vsync), "frontend/present_cadence.cpp"),
    setting_env("WSL_INTEROP", SETTING_FLAG, "set", "unset", kNoField, "frontend/present_cadence.cpp"),
    setting_env("WSL_DISTRO_NAME", SETTING_FLAG, "set", "unset", kNoField, "frontend/present_cadence.cpp"),
    setting_env("PSX_DEV_INPUT", SETTING_BOOL, "1|true|yes|on", "off", SETTING_FIELD(PsxHostOptions, dev_input), "frontend/pad_sampling.cpp"),
    setting_env("PSX_FPS_TELEMETRY", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, fps_telemetry), "frontend/fps_readout.cpp"),
    setting_env("PSX_FRAME_REPORT_MS", SETTING_INT, "milliseconds", "0 (off)", SETTING_FIELD(PsxHostOptions, frame_report_ms), "frontend/frame_report.cpp"),
    setting_env("PSX_RUNTIME_PERF_DIAG", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, runtime_perf_diag), "frontend/runtime_perf.cpp"),
    setting_env("PSX_RUNTIME_PERF_DIAG_MS", SETTING_INT, "milliseconds", "5000", SETTING_FIELD(PsxHostOptions, runtime_perf_diag_ms), "frontend/runtime_perf.cpp"),
    setting_env("PSX_BENCH_WINDOW", SETTING_TEXT, "START:END frames, START >= 1, END > START", "none", SETTING_FIELD(PsxHostOptions, bench_window), "frontend/runtime_perf.cpp"),
    setting_env("PSX_PRESENT_CAPTURE_FRAME", SETTING_INT, "a frame number", "0 (none)", SETTING_FIELD(PsxHostOptions, present_capture_frame), "frontend/host_media.cpp"),
    setting_env("PSX_EXIT_HALT", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, exit_halt), "frontend/run_exit.cpp"),
    setting_env("PSX_NET_START_TIMEOUT_MS", SETTING_INT, "1..4294967295", "60000", SETTING_FIELD(PsxHostOptions, net_start_timeout_ms), "frontend/netplay_barrier.cpp"),
    setting_env("PSX_DEBUG_BUSY_MS", SETTING_INT, "milliseconds", "0", SETTING_FIELD(PsxHostOptions, debug_busy_ms), "frontend/debug_server_host.cpp"),
    setting_env("PSX_GL_MAX_DIM", SETTING_INT, "a positive decimal below the card's limit", "the card's limit", SETTING_FIELD(PsxHostOptions, gl_max_dim), "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_VRAM_BUDGET_MB", SETTING_INT, "megabytes, 0 none", "2048", SETTING_FIELD(PsxHostOptions, gl_vram_budget_mb), "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_PRESENT_PROBE", SETTING_BOOL, "on when it starts with 1", "off", SETTING_FIELD(PsxHostOptions, gl_present_probe), "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_HIRES_WINDOW", SETTING_BOOL, "0 forbids, 1 forces", "when it goes further than the full surface", SETTING_FIELD(PsxHostOptions, gl_hires_window), "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_RENDER_PASS_BUDGET", SETTING_INT, "5..100 percent", "80", SETTING_FIELD(PsxHostOptions, render_pass_budget), "gpu/renderers/gpu_gl_renderer_pass_plan.cpp"),
    setting_env("PSX_RENDER_PASS_REFUSE", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, render_pass_refuse), "gpu/renderers/gpu_gl_renderer_pass.cpp"),
    setting_env("PSX_RENDER_PASS_VERIFY", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, render_pass_verify), "gpu/render_pass_run.cpp"),
    setting_env("PSX_RENDER_PASS_WATCHDOG", SETTING_INT, "1000..7999999 guest cycles", "8000000", SETTING_FIELD(PsxHostOptions, render_pass_watchdog), "gpu/render_pass_run.cpp"),
    setting_env("PSX_WS_FORCE_2D", SETTING_BOOL, "on when it starts with 1", "off", SETTING_FIELD(PsxHostOptions, ws_force_2d), "gpu/ws_scene.cpp"),
    setting_env("PSX_LANG", SETTING_TEXT, "a language code", "as [localization] language", SETTING_FIELD(PsxHostOptions, lang), "mods/text_xlate.cpp"),
    setting_env("PSX_XLATE_CAPTURE", SETTING_BOOL, "0|1", "as the translation tables say", SETTING_FIELD(PsxHostOptions, xlate_capture), "mods/text_xlate.cpp"),
    setting_env("PSX_XLATE_ALLOW_NUL", SETTING_BOOL, "on when it starts with 1", "off", SETTING_FIELD(PsxHostOptions, xlate_allow_nul), "mods/text_xlate_runtime.cpp"),
    setting_env("PSX_XLATE_LE", SETTING_BOOL, "on when it starts with 1", "off", SETTING_FIELD(PsxHostOptions, xlate_le), "mods/text_xlate_runtime.cpp"),
    setting_env("PSX_REWIND_INTERVAL", SETTING_INT, "1..60 frames (nearest offered)", "as [video] rewind_interval", SETTING_FIELD(PsxHostOptions, rewind_interval), "snapshots/psx_rewind.cpp"),
    setting_env("PSX_REWIND_FMV_INTERVAL", SETTING_INT, "1..16 frames", "4", SETTING_FIELD(PsxHostOptions, rewind_fmv_interval), "snapshots/psx_rewind.cpp"),
    setting_env("PSX_REWIND_DEPTH", SETTING_INT, "4..200 states (nearest offered)", "as [video] rewind_depth", SETTING_FIELD(PsxHostOptions, rewind_depth), "snapshots/psx_rewind.cpp"),
    setting_env("HOME", SETTING_PATH, "an absolute path", "none (no state folder)", kNoField, "config/user_state_dir.cpp"),
    setting_env("APPIMAGE", SETTING_PATH, "the packed program's path", "unset", kNoField, "util/exe_dir.cpp"),
    setting_env("PSX_NETPLAY", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxNetplayConfig, enabled), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_SLOT", SETTING_INT, "", "0", SETTING_FIELD(PsxNetplayConfig, slot), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_SLOTS", SETTING_INT, "", "2", SETTING_FIELD(PsxNetplayConfig, slots), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_INPUT_PLAYER", SETTING_INT, "-1 (as the slot)", "-1", SETTING_FIELD(PsxNetplayConfig, input_player), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_DELAY", SETTING_INT, "frames", "2", SETTING_FIELD(PsxNetplayConfig, delay), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_PREDICTION", SETTING_INT, "frames", "4", SETTING_FIELD(PsxNetplayConfig, prediction), "netplay/psx_netplay_session.cpp"),
    setting_env("PSX_NET_SESSION_ID", SETTING_INT, "", "1", SETTING_FIELD(PsxNetplayConfig, session_id), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_BIND", SETTING_TEXT, "HOST:PORT", "0.0.0.0:7777", SETTING_FIELD(PsxNetplayConfig, bind), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_PEER", SETTING_TEXT, "HOST:PORT", "none", SETTING_FIELD(PsxNetplayConfig, peer), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_TRANSPORT", SETTING_WORD, "ice|lan", "direct", SETTING_FIELD(PsxNetplayConfig, transport), "netplay/psx_netplay_session.cpp"),
    setting_env("PSX_NET_FORCE_TURN", SETTING_BOOL, "set, not 0; a leading 0 or 1 also decides the relay at the start", "off", SETTING_FIELD(PsxNetplayConfig, force_turn), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_GUEST_MEMCARD", SETTING_BOOL, "0|1", "as the match says", SETTING_FIELD(PsxNetplayConfig, guest_memcard), "netplay/psx_netplay_session.cpp"),
    setting_env("PSX_NET_HOST_SPECTATES", SETTING_BOOL, "0|1", "as the match says", SETTING_FIELD(PsxNetplayConfig, host_spectates), "frontend/netplay_entry.cpp"),
    setting_env("PSX_NET_ALLOW_STUN_ONLY", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, net_allow_stun_only), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_STUN_HOST", SETTING_TEXT, "a host name", "the built-in server", SETTING_FIELD(PsxHostOptions, net_stun_host), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_STUN_PORT", SETTING_INT, "1..65535", "3478", SETTING_FIELD(PsxHostOptions, net_stun_port), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_HOST", SETTING_TEXT, "a host name (with user and password)", "none", SETTING_FIELD(PsxHostOptions, net_turn_host), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_USER", SETTING_TEXT, "", "none", SETTING_FIELD(PsxHostOptions, net_turn_user), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_PASS", SETTING_TEXT, "", "none", SETTING_FIELD(PsxHostOptions, net_turn_pass), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_PORT", SETTING_INT, "1..65535", "3478", SETTING_FIELD(PsxHostOptions, net_turn_port), "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_CATCHUP_CAP", SETTING_INT, "1..64 ticks", "0 (none)", SETTING_FIELD(PsxHostOptions, net_catchup_cap), "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_NET_DIAG", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, net_diag), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DIAG_HZ", SETTING_INT, "1..30", "2", SETTING_FIELD(PsxHostOptions, net_diag_hz), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DELAY_SYNC_DIAG", SETTING_BOOL, "set, not 0", "as PSX_NET_STARVATION_DIAG", SETTING_FIELD(PsxHostOptions, net_delay_sync_diag), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_STARVATION_DIAG", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, net_starvation_diag), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DIGEST_LOG", SETTING_PATH, "a file to write", "none", SETTING_FIELD(PsxHostOptions, net_digest_log), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_SCRIPT", SETTING_PATH, "a script file", "none", SETTING_FIELD(PsxHostOptions, net_script), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_PLANT_DESYNC", SETTING_INT, "a tick", "-1 (none)", SETTING_FIELD(PsxHostOptions, net_plant_desync), "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_FMV_MEDIA_KF", SETTING_BOOL, "0 off", "on", SETTING_FIELD(PsxHostOptions, net_fmv_media_kf), "netplay/psx_netplay_rb_media.cpp"),
    setting_env("PSX_NET_FMV_SNAP_INTERVAL", SETTING_INT, "1..16", "2 with media keyframes, else 4", SETTING_FIELD(PsxHostOptions, net_fmv_snap_interval), "netplay/psx_netplay_rb_media.cpp"),
    setting_env("PSX_RB_SELFCHECK", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, rb_selfcheck), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_DEBUG_START_HELD", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, debug_start_held), "debug/debug_server.cpp"),
    setting_env("PSX_DEBUG_PICTURE_LIMIT_MB", SETTING_INT, "megabytes, 0 none", "0 (none)", SETTING_FIELD(PsxHostOptions, debug_picture_limit_mb), "debug/debug_shot_write.cpp"),
    setting_env("PSX_DISPLAY_RING", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, display_ring), "debug/debug_frame_record.cpp"),
    setting_env("PSX_READ_WATCH", SETTING_TEXT, "LOW,HIGH guest addresses", "none", SETTING_FIELD(PsxHostOptions, read_watch), "debug/debug_frame_record.cpp"),
    setting_env("PSX_RECORD_FRAME", SETTING_INT, "a frame number", "none", SETTING_FIELD(PsxHostOptions, record_frame), "debug/debug_frame_record.cpp"),
    setting_env("PSX_WTRACE_BOOT_RANGES", SETTING_TEXT, "guest address ranges", "none", SETTING_FIELD(PsxHostOptions, wtrace_boot_ranges), "debug/debug_write_trace.cpp"),
    setting_env("PSX_FNTRACE_ARM", SETTING_TEXT, "dispatch targets or all", "none", SETTING_FIELD(PsxHostOptions, fntrace_arm), "debug/debug_call_commands.cpp"),
    setting_env("PSX_FN_FILTER", SETTING_TEXT, "LOW:HIGH guest addresses", "none", SETTING_FIELD(PsxHostOptions, fn_filter), "debug/debug_call_commands.cpp"),
    setting_env("PSX_QV_INTRO_PROBE", SETTING_INT, "a probe preset, 0 off", "0", SETTING_FIELD(PsxHostOptions, qv_intro_probe), "debug/debug_probe_commands.cpp"),
    setting_env("PSX_PC_PROBE", SETTING_TEXT, "guest addresses", "none", SETTING_FIELD(PsxHostOptions, pc_probe), "debug/debug_probe_commands.cpp"),
    setting_env("PSX_CYC_WATCH", SETTING_TEXT, "PC or PC-STOP guest addresses", "none", SETTING_FIELD(PsxHostOptions, cyc_watch), "debug/debug_probe_commands.cpp"),
    setting_env("PSX_CYC_WATCH_N", SETTING_INT, "hits, 1..the ring size", "16", SETTING_FIELD(PsxHostOptions, cyc_watch_n), "debug/debug_probe_commands.cpp"),
    setting_env("PSX_PARITY_TRACE", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, parity_trace), "debug/parity_trace.cpp"),
    setting_env("PSX_PARITY_WATCH", SETTING_TEXT, "guest addresses", "the built-in six", SETTING_FIELD(PsxHostOptions, parity_watch), "debug/parity_trace.cpp"),
    setting_env("PSX_DEVTRACE", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, devtrace), "debug/parity_trace.cpp"),
    setting_env("PATH", SETTING_TEXT, "directories", "/usr/local/bin:/usr/bin:/bin", kNoField, "net/vosk_browser.cpp"),
    setting_env("PELMORA_HOST_LD_LIBRARY_PATH", SETTING_TEXT, "directories", "unset", kNoField, "net/vosk_browser.cpp"),
    setting_env("PSX_NET_LOBBY_ALLOW_PLAIN", SETTING_BOOL, "on when it starts with 1", "off (plain only to loopback)", kNoField, "lobby/online/psx_lobby_conn.cpp"),
    setting_env("VOSK_CHAT_FILTER", SETTING_BOOL, "0, f(alse) or n(o) turns it off", "on", kNoField, "net/vosk_chat_filter.cpp"),
    setting_env("VOSK_ICE_NO_RELAY_FALLBACK", SETTING_BOOL, "set, not 0", "off", kNoField, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_FALLBACK_MS", SETTING_INT, "2000..60000 ms", "5000", kNoField, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_PRIVATE_MS", SETTING_INT, "1000..30000 ms, at most the fallback", "2500", kNoField, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_DEAD_MS", SETTING_INT, "2000..30000 ms", "6000", kNoField, "net/vosk_session_ice.cpp"),
    setting_env("PSX_OVERLAY_BACKEND", SETTING_WORD, "a backend name", "as [runtime] overlay_backend, else auto", SETTING_FIELD(PsxHostOptions, overlay_backend), "overlays/overlay_backend.cpp"),
    setting_env("PSX_OVERLAY_AUTOCOMPILE_CMD", SETTING_TEXT, "a command line", "as [runtime] overlay_autocompile_cmd", kNoField, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_AUTOCOMPILE_CWD", SETTING_PATH, "a directory", "the project root", kNoField, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_CAPTURES", SETTING_PATH, "a capture folder", "as the project's .env files say", kNoField, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_CAPTURE_ROOT", SETTING_PATH, "a folder of captures", "as the project's .env files say", kNoField, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_DIFF_ADDR", SETTING_INT, "a guest address", "none", SETTING_FIELD(PsxHostOptions, overlay_diff_addr), "overlays/overlay_shadow.cpp"),
    setting_env("PSX_OVERLAY_IRQ_BUDGET", SETTING_INT, "guest cycles", "the built-in budget", SETTING_FIELD(PsxHostOptions, overlay_irq_budget), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_RATELIMIT", SETTING_INT, "interrupts", "none", SETTING_FIELD(PsxHostOptions, overlay_irq_ratelimit), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_NATIVE_BLOCK", SETTING_TEXT, "guest addresses", "none", SETTING_FIELD(PsxHostOptions, native_block), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_UNIT_DEFER", SETTING_BOOL, "not 0|n|N", "on", SETTING_FIELD(PsxHostOptions, overlay_unit_defer), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_FP_LOG", SETTING_BOOL, "set, not 0", "off", SETTING_FIELD(PsxHostOptions, overlay_fp_log), "overlays/overlay_fingerprint.cpp"),
    setting_env("CMAKE", SETTING_PATH, "a cmake program", "the toolchain's", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_MIN_VERSION", SETTING_TEXT, "a version, or 0|off|none", "1.0.14", kNoField, "overlays/codegen_toolchain.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_REPO", SETTING_TEXT, "", "dunmere/cmake-clang-v1", kNoField, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_API", SETTING_TEXT, "an https address", "https://api.releases.dunmere.example", kNoField, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_WEB", SETTING_TEXT, "an https address", "https://releases.dunmere.example", kNoField, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_SKIP_UPDATE", SETTING_BOOL, "set, not 0", "off", kNoField, "overlays/codegen_toolchain_ensure.cpp"),
    setting_env("XDG_DATA_HOME", SETTING_PATH, "", "~/.local/share", kNoField, "overlays/codegen_toolchain_ensure.cpp"),
    setting_env("PELMORA_APPIMAGE_PATH", SETTING_PATH, "", "unset", kNoField, "launcher/screens/browser.cpp"),
    setting_env("PELMORA_DISC_HINT", SETTING_PATH, "a disc image", "none", kNoField, "launcher/screens/pickers.cpp"),
    setting_env("PELMORA_UI_BUILTIN_FILE_PICKER", SETTING_BOOL, "set, not 0|false", "off (the desktop's picker)", kNoField, "launcher/screens/pickers.cpp"),
    setting_env("PELMORA_UI_PICKER_SELFTEST", SETTING_BOOL, "set, not 0|false", "off", kNoField, "launcher/launcher_files.cpp"),
    setting_env("XDG_SESSION_DESKTOP", SETTING_TEXT, "a desktop name", "unset", kNoField, "launcher/launcher_files.cpp"),
    setting_env("XDG_CURRENT_DESKTOP", SETTING_TEXT, "a desktop name", "unset", kNoField, "launcher/launcher_files.cpp"),
    setting_env("PSX_LAUNCHER_BOOT_TIMING", SETTING_BOOL, "set, not 0", "as ZOZ_BOOT_TIMING", kNoField, "launcher/window/launcher_boot_timing.cpp"),
    setting_env("ZOZ_BOOT_TIMING", SETTING_BOOL, "set, not 0", "off", kNoField, "launcher/window/launcher_boot_timing.cpp"),
    setting_env("ZOZ_FORCE_SCALE", SETTING_FLOAT, "above 1 up to 4", "the display's", kNoField, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_FORCE_USABLE_BOUNDS", SETTING_TEXT, "WxH", "the display's", kNoField, "launcher/window/launcher_platform.cpp"),
    setting_env("PSX_OVERLAY_AUTOCOMPILE_OFF", SETTING_BOOL, "set, not 0", "off", kNoField, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_DIFF", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_diff), "overlays/overlay_shadow.cpp"),
    setting_env("PSX_OVERLAY_NATIVE_OFF", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_native_off), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_SUPPRESS", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_irq_suppress), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_NO_CDROM", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_irq_no_cdrom), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_DEFER_CDROM", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_irq_defer_cdrom), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_POST_PUMP", SETTING_FLAG, "set", "off", SETTING_FIELD(PsxHostOptions, overlay_irq_post_pump), "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_NET_SNAP_INTERVAL", SETTING_INT, "1..32 ticks", "16", SETTING_FIELD(PsxHostOptions, net_snap_interval), "netplay/psx_netplay_rb_snap.cpp"),
    setting_env("PSX_NET_SNAP_DENSE", SETTING_INT, "0..24", "8", SETTING_FIELD(PsxHostOptions, net_snap_dense), "netplay/psx_netplay_rb_snap.cpp"),
    setting_env("PSX_NET_STARVATION_ENTER_FRAMES", SETTING_INT, "0..64", "4", SETTING_FIELD(PsxHostOptions, net_starvation_enter_frames), "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_NET_STARVATION_EXIT_FRAMES", SETTING_INT, "0..64", "3", SETTING_FIELD(PsxHostOptions, net_starvation_exit_frames), "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_NET_STARVATION_EXIT_HR_LEAD", SETTING_INT, "0..64", "0", SETTING_FIELD(PsxHostOptions, net_starvation_exit_hr_lead), "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_NET_STARVATION_RECOVERY_BURST", SETTING_INT, "0..64", "0", SETTING_FIELD(PsxHostOptions, net_starvation_recovery_burst), "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_RB_CHAIN_MIN_AHEAD", SETTING_INT, "1..64 ticks", "the delay less 1 from 8, else 6", SETTING_FIELD(PsxHostOptions, rb_chain_min_ahead), "netplay/psx_netplay_rb_owner.cpp"),
    setting_env("PSX_RB_CHAIN_MAX_HOPS", SETTING_INT, "0..64", "1 in a movie, else 2", SETTING_FIELD(PsxHostOptions, rb_chain_max_hops), "netplay/psx_netplay_rb_owner.cpp"),
    setting_env("PSX_RB_CHAIN_MAX_TICKS", SETTING_INT, "1..512", "8 in a movie, else 48", SETTING_FIELD(PsxHostOptions, rb_chain_max_ticks), "netplay/psx_netplay_rb_owner.cpp"),
    setting_env("PSX_RB_CHAIN_SUPPRESS_TICKS", SETTING_INT, "0..256", "48", SETTING_FIELD(PsxHostOptions, rb_chain_suppress_ticks), "netplay/psx_netplay_rb_owner.cpp"),
    setting_env("PSX_RB_CHAIN_SUPPRESS_MS", SETTING_INT, "0..5000", "800", SETTING_FIELD(PsxHostOptions, rb_chain_suppress_ms), "netplay/psx_netplay_rb_owner.cpp"),
    setting_env("PSX_RB_SELFCHECK_INTERVAL", SETTING_INT, "120..1000000 ticks", "600", SETTING_FIELD(PsxHostOptions, rb_selfcheck_interval), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_SPAN", SETTING_INT, "4.. ticks", "32", SETTING_FIELD(PsxHostOptions, rb_selfcheck_span), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_FAULT", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxHostOptions, rb_selfcheck_fault), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_PRIME", SETTING_INT, "0..4", "1", SETTING_FIELD(PsxHostOptions, rb_selfcheck_prime), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_MASH", SETTING_BOOL, "0|1", "0", SETTING_FIELD(PsxHostOptions, rb_selfcheck_mash), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_MASH_RATE", SETTING_INT, "1..100 percent", "75", SETTING_FIELD(PsxHostOptions, rb_selfcheck_mash_rate), "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_RB_SELFCHECK_MASH_SEED", SETTING_INT, "", "12648430", SETTING_FIELD(PsxHostOptions, rb_selfcheck_mash_seed), "netplay/psx_selfcheck.cpp"),
    setting_env("VOSK_SIM_LATENCY_MS", SETTING_INT, "milliseconds", "0", kNoField, "net/vosk_netsim.cpp"),
    setting_env("VOSK_SIM_JITTER_MS", SETTING_INT, "milliseconds, at most the latency", "0", kNoField, "net/vosk_netsim.cpp"),
    setting_env("VOSK_SIM_LOSS_PCT", SETTING_INT, "percent", "0", kNoField, "net/vosk_netsim.cpp"),
    setting_env("VOSK_SIM_HOLD_TICKS", SETTING_TEXT, "FIRST-LAST ticks", "none", kNoField, "net/vosk_netsim.cpp"),
    setting_env("VOSK_SIM_DROP_TICKS", SETTING_TEXT, "FIRST-LAST ticks", "none", kNoField, "net/vosk_netsim.cpp"),
    setting_env("VOSK_SIM_SEED", SETTING_INT, "non-zero", "the built-in seed", kNoField, "net/vosk_netsim.cpp"),
    setting_env("PSX_PARITY_TCB", SETTING_INT, "a guest address", "0xA000E35C", SETTING_FIELD(PsxHostOptions, parity_tcb), "debug/parity_trace.cpp"),
    setting_env("PSX_PARITY_TRIGGER", SETTING_INT, "a guest address", "0x800CD3F8", SETTING_FIELD(PsxHostOptions, parity_trigger), "debug/parity_trace.cpp"),
    setting_env("ZIB_RB_ZERO_DELAY", SETTING_BOOL, "0|1; over PSX_RB_ZERO_DELAY", "0", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_ZERO_DELAY", SETTING_BOOL, "0|1", "0", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_RB_TIMESYNC", SETTING_BOOL, "0|1; over PSX_RB_TIMESYNC", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_TIMESYNC", SETTING_BOOL, "0|1", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_RB_ADAPT_DELAY", SETTING_BOOL, "0|1; over PSX_RB_ADAPT_DELAY", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_ADAPT_DELAY", SETTING_BOOL, "0|1", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_RB_GAP1_INVENT", SETTING_BOOL, "0|1; over PSX_RB_GAP1_INVENT", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_GAP1_INVENT", SETTING_BOOL, "0|1", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_RB_GAP1_GRACE_MS", SETTING_INT, "0..40 ms; over PSX_RB_GAP1_GRACE_MS", "none", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_GAP1_GRACE_MS", SETTING_INT, "0..40 ms", "none", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_RB_INVENT_GRACE_MS", SETTING_INT, "0..200 ms; over PSX_RB_INVENT_GRACE_MS", "8", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_INVENT_GRACE_MS", SETTING_INT, "0..200 ms", "8", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_AUTO_DELAY", SETTING_BOOL, "0|1", "1", kNoField, "net/vosk_sched.cpp"),
    setting_env("ZIB_CROSS_OS_PACING_DIAG", SETTING_BOOL, "exactly 1; over PSX_NETPLAY_CROSS_OS_PACING_DIAG", "off", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_NETPLAY_CROSS_OS_PACING_DIAG", SETTING_BOOL, "exactly 1", "off", kNoField, "net/vosk_sched.cpp"),
    setting_env("PSX_RB_PAD_TRACE", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, rb_pad_trace), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_RB_PAD_LOG", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, rb_pad_log), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT_NO_CATCHUP", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect_no_catchup), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect_no_gc_update_in_admit), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT_NO_TIPHOLD_CAPTURE", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect_no_tiphold_capture), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT_NO_REPLAY_PRODUCE", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect_no_replay_produce), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_BISECT_SPIN", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_bisect_spin), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("PSX_START_CONSUMER", SETTING_BOOL, "exactly 1", "off", SETTING_FIELD(PsxHostOptions, start_consumer), "netplay/psx_netplay_start_trace.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_DIR", SETTING_PATH, "a toolchain folder", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("MORVATHEN_TOOLCHAIN_DIR", SETTING_PATH, "a toolchain folder", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("TOOLCHAIN_DIR", SETTING_PATH, "a toolchain folder", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("QOR_TOOLCHAIN_DIR", SETTING_PATH, "a toolchain folder", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_CACHE", SETTING_PATH, "a folder of toolchains", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("DUNMERE_DATA_HOME", SETTING_PATH, "", "none", kNoField, "overlays/codegen_toolchain_active.cpp"),
    setting_env("MORVATHEN_PROJECT_ROOT", SETTING_PATH, "the project folder (a game may rename the variable)", "found from the executable", kNoField, "overlays/codegen_host_paths.cpp"),
    setting_env("MORVATHEN_BUILD_DIR", SETTING_PATH, "the build folder (a game may rename the variable)", "the project's", kNoField, "overlays/codegen_host_paths.cpp"),
    setting_env("MORVATHEN_FORCE_SETUP", SETTING_BOOL, "set (a game may rename the variable)", "off", kNoField, "overlays/codegen_host_paths.cpp"),
    setting_env("COMPILE_OVERLAYS_MIN_LOAD", SETTING_INT, "a guest address in hex", "none", kNoField, "tools/overlay_toolchain/compile_overlays.py"),
    setting_env("ZOZ_SCRIPT", SETTING_TEXT, "commands separated by ;", "none", kNoField, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_TEST_HIDDEN", SETTING_FLAG, "set", "off", kNoField, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_SMOKE_FRAMES", SETTING_INT, "frames", "0", kNoField, "launcher/window/launcher_run_window.cpp"),
    setting_env("DISPLAY", SETTING_TEXT, "an X display", "none", kNoField, "frontend/host_media.cpp"),
    setting_env("WAYLAND_DISPLAY", SETTING_TEXT, "a Wayland display", "none", kNoField, "frontend/host_media.cpp"),
    setting_env("XDG_STATE_HOME", SETTING_PATH, "", "~/.local/state", kNoField, "config/user_state_dir.cpp"),
    // command line
    setting_option("--bios", SETTING_PATH, "", "bios/OpenBIOS.BIN", SETTING_FIELD(LaunchOptions, bios_path), "frontend/launch_plan.cpp"),
    setting_option("--game", SETTING_PATH, "", "game.toml beside the executable", SETTING_FIELD(LaunchOptions, game_config_path), "frontend/launch_plan.cpp"),
    setting_option("--disc", SETTING_PATH, ".cue|.bin|.iso|.chd", "none", SETTING_FIELD(LaunchOptions, disc_path), "frontend/launch_plan.cpp"),
    setting_option("--debug-port", SETTING_INT, "1..65535", "0 (off)", SETTING_FIELD(LaunchOptions, debug_port), "frontend/debug_server_host.cpp"),
    setting_option("--memcard-dir", SETTING_PATH, "", "beside the executable", SETTING_FIELD(LaunchOptions, memcard_dir), "frontend/startup_values.cpp"),
    setting_option("--renderer", SETTING_WORD, "software|opengl|vulkan", "none", SETTING_FIELD(LaunchOptions, renderer_request), "frontend/startup_values.cpp"),
    setting_option("--window-title", SETTING_TEXT, "", "none", SETTING_FIELD(LaunchOptions, window_title), "frontend/startup_values.cpp"),
    setting_option("--time-limit", SETTING_FLOAT, "seconds above 0", "0 (none)", SETTING_FIELD(LaunchOptions, time_limit), "frontend/launch_plan.cpp"),
    setting_option("--launcher", SETTING_FLAG, "", "off", SETTING_FIELD(LaunchOptions, force_launcher), "frontend/launcher_handoff.cpp"),
    setting_option("--no-launcher", SETTING_FLAG, "", "off", SETTING_FIELD(LaunchOptions, skip_launcher), "frontend/launcher_handoff.cpp"),
    setting_option("--help", SETTING_FLAG, "", "off", SETTING_FIELD(LaunchOptions, help), "frontend/launch_plan.cpp"),
    setting_option("-h", SETTING_FLAG, "", "off", SETTING_FIELD(LaunchOptions, help), "frontend/launch_plan.cpp"),
    setting_option("--headless", SETTING_FLAG, "", "off", SETTING_FIELD(LaunchOptions, skip_launcher), "frontend/launcher_handoff.cpp"),
    setting_option("--lobby-host", SETTING_TEXT, "a room name", "none", SETTING_FIELD(LaunchOptions, lobby_room), "frontend/launch_plan.cpp"),
    setting_option("--lobby-join", SETTING_TEXT, "a room name", "none", SETTING_FIELD(LaunchOptions, lobby_room), "frontend/launch_plan.cpp"),
    setting_option("--lobby-player", SETTING_TEXT, "", "Player", SETTING_FIELD(LaunchOptions, lobby_player), "frontend/launch_plan.cpp"),
    setting_option("--setup-selfcheck", SETTING_FLAG, "", "off", kNoField, "overlays/codegen_selfcheck.cpp"),
    setting_option("--netplay", SETTING_FLAG, "", "off", SETTING_FIELD(PsxNetplayConfig, enabled), "frontend/netplay_entry.cpp"),
    setting_option("--net-slot", SETTING_INT, "", "0", SETTING_FIELD(PsxNetplayConfig, slot), "frontend/netplay_entry.cpp"),
    setting_option("--net-input-player", SETTING_INT, "-1 (as the slot)", "-1", SETTING_FIELD(PsxNetplayConfig, input_player), "frontend/netplay_entry.cpp"),
    setting_option("--net-bind", SETTING_TEXT, "HOST:PORT", "0.0.0.0:7777", SETTING_FIELD(PsxNetplayConfig, bind), "frontend/netplay_entry.cpp"),
    setting_option("--net-peer", SETTING_TEXT, "HOST:PORT", "none", SETTING_FIELD(PsxNetplayConfig, peer), "frontend/netplay_entry.cpp"),
    setting_option("--net-delay", SETTING_INT, "frames", "2", SETTING_FIELD(PsxNetplayConfig, delay), "frontend/netplay_entry.cpp"),
    setting_option("--net-session-id", SETTING_INT, "", "1", SETTING_FIELD(PsxNetplayConfig, session_id), "frontend/netplay_entry.cpp"),
};
// clang-format on

// The index of the row of `key` from `source`, or -1. An index loop, not a
// range loop: GCC cannot evaluate the sanitizers' reference checks of the
// latter while building.
constexpr int setting_index(SettingSource source, std::string_view key) {
  // A straight walk from the top, so the first match wins and a duplicate further down is hidden
  // without any message. The source is compared first, which skips the text comparison for rows of
  // the other sources. The match is exact, with case, section and dashes included: from
  // SETTING_GAME_TOML "localization.language" gives 0 and "localization.default" gives 1, while
  // "language" alone gives -1. The bound comes from sizeof, so adding rows needs no count to be
  // updated.
  for (std::size_t i = 0; i < sizeof k_settings_table / sizeof k_settings_table[0]; i++)
    if (k_settings_table[i].source == source && key == k_settings_table[i].key) return (int)i;
  // 0 is the index of a real row, so a miss has to be negative. Callers test for i < 0 and must do
  // so before they index the table.
  return -1;
}

// The row of `key` from `source`, or nullptr.
constexpr const SettingEntry *setting_find(SettingSource source, std::string_view key) {
  // The way to look up a key that is known only at run time, such as one met in a file;
  // setting_key can take nothing but constants. An unknown key is an ordinary outcome here, not an
  // error.
  const int i = setting_index(source, key);
  // The pointer leads into the constant table itself. It stays valid for the whole run, must not
  // be freed, and can be compared with another to see whether two lookups met the same row. Check
  // it for nullptr before use.
  return i < 0 ? nullptr : &k_settings_table[i];
}

// Whether `range` is "LO..HI" alone or with a note in brackets ("0..2098151
// (pad chord)"): the rule a reader applies from the table alone.
constexpr bool setting_plain_range(std::string_view range, long long &lo, long long &hi) {
  // Looks for the first "..", which divides the two ends. Worked through for "0..2098151 (pad
  // chord)": dots is 1, the space is found at 10, the lower end is the one character before dots
  // and the upper end is the seven characters from 3, giving 0 and 2098151. The outputs count only
  // when the result is true: "1.. (roster position)" has already set lo to 1 by the time its
  // missing upper end makes it fail.
  const std::size_t dots = range.find("..");
  // "1|2" has no dots at all, and a text that begins with them has no lower end; neither is a pair
  // of numbers. Leaving here also keeps npos out of the index sums below.
  if (dots == 0 || dots == std::string_view::npos) return false;
  // The search starts at dots, so a space in front of them is not taken for the end of the number.
  // It still causes a refusal later: in "0 or 90.." the lower part is "0 or 90", which number
  // rejects at its first space.
  std::size_t end = range.find(' ', dots);
  // A space may only introduce a bracketed note. "4..3600 vblanks" stops here, since the two
  // characters at the space are " v", and so does "2..16 or max (0)", where the bracket comes too
  // late. Units written without brackets thus mean that the row has a rule of its own. Accepting
  // them would hand rows with special values, like that max, to the plain integer rule.
  if (end != std::string_view::npos && range.substr(end, 2) != " (") return false;
  // Without a note the upper end runs to the end of the text, so "1..32" gives end 5.
  if (end == std::string_view::npos) end = range.size();
  // Reads an unsigned decimal number and nothing else. std::from_chars or strtoll would accept a
  // minus sign or stop at the first strange character, while here the whole piece has to be
  // digits. It captures nothing and works in constant evaluation, as the function around it must.
  const auto number = [](std::string_view digits, long long &out) {
    // An open range such as "1.." or "4.. ticks" has nothing after the dots. Without this test the
    // empty text would pass as 0 and turn an open upper end into a limit of 0.
    if (digits.empty()) return false;
    // Cleared before the digits are added, so what the caller had in the variable does not matter.
    // It also means that a refused text can leave a 0 or a part of a number behind.
    out = 0;
    for (char c : digits) {
      // Refuses signs and hexadecimal as well as letters. "-1..3" fails at the minus, and
      // "0..0x7FFFFFFF" reads its lower end but fails at the x of the upper one. Those rows keep a
      // reading rule of their own.
      if (c < '0' || c > '9') return false;
      // Each digit shifts the earlier ones up by a decimal place: "32" goes 0, 3, 32. long long is
      // needed because PSX_NET_START_TIMEOUT_MS goes up to 4294967295, past a 32-bit int. An end
      // written in the table has to fit in long long, which leaves room for 18 digits in any case.
      out = out * 10 + (c - '0');
    }
    // Reached when at least one character was there and all of them were digits. Leading zeros are
    // accepted and change nothing.
    return true;
  };
  // The length end - dots - 2 cannot wrap round: the two characters at dots are both points, so a
  // space is found at dots + 2 at the earliest. The lower end is read first, and if it fails hi is
  // left alone. The two ends are not compared with each other, so a row has to give the smaller
  // one first.
  return number(range.substr(0, dots), lo) && number(range.substr(dots + 2, end - dots - 2), hi);
}

// Whether `e` is a game.toml key of [section] ("load_accel.vsync_query"
// for "load_accel.vsync_query.func"); `name` is then its key there.
constexpr bool setting_in_game_section(const SettingEntry &e, std::string_view section, std::string_view &name) {
  // Keys repeat between the files, and without this test "video.vsync" of settings.toml would
  // count as a member of game.toml's [video] too. On this and the next refusal name keeps its old
  // value.
  if (e.source != SETTING_GAME_TOML) return false;
  // The key of a row is a literal, so the view taken here, and the name cut from it below, outlive
  // the call.
  const std::string_view key = e.key;
  // The last dot divides section from name, because a section may be nested. In
  // "load_accel.vsync_query.func" the last dot is at 22: the section is the 22 characters before
  // it and the name starts at 23. Searching from the front would give the section "load_accel" and
  // the name "vsync_query.func", which is not a key of any one table.
  const std::size_t dot = key.rfind('.');
  // The section must match in full, so asking for "load_accel" does not bring up the rows of
  // "load_accel.vsync_query". The npos test comes first for a reason: substr(0, npos) is the
  // complete key, so a key without a section could otherwise equal the section asked for, and npos
  // + 1 would then wrap to 0 and return that key as its own name.
  if (dot == std::string_view::npos || key.substr(0, dot) != section) return false;
  // The same cut that setting_key makes, so a name found by walking the table here equals the one
  // that game_key gives for the full key. Code that checks a file for unknown keys can compare the
  // two directly.
  name = key.substr(dot + 1);
  // name is set by now. Walking the whole table with one section and keeping the rows that answer
  // true lists the keys known for that table of the file.
  return true;
}

// How a file reader reads a row from the table alone: a boolean with no
// range, a non-empty text or path, an integer within a plain LO..HI (`lo`,
// `hi`); SETTING_RULE_OWN: the row has a reading rule of its own.
enum SettingPlainRule { SETTING_RULE_OWN, SETTING_RULE_BOOL, SETTING_RULE_TEXT, SETTING_RULE_PATH, SETTING_RULE_INT };

// Chooses the rule from the type first and the range second, and falls through to SETTING_RULE_OWN
// for what is left. lo and hi have a meaning only after SETTING_RULE_INT; for other results they
// may be untouched or hold leftovers of a range that failed halfway. The source is not looked at,
// so a caller that wants file rows has to select them itself before asking.
constexpr SettingPlainRule setting_plain_rule(const SettingEntry &e, long long &lo, long long &hi) {
  // *e.range is the first character, and the terminating zero there means an empty text.
  // "runtime.fast_boot" has no range and is plain, while "runtime.turbo_loads" says "deprecated"
  // and so goes on to SETTING_RULE_OWN at the end. A null range would be dereferenced here, which
  // is why rows write "".
  if (e.type == SETTING_BOOL && !*e.range) return SETTING_RULE_BOOL;
  // The range is not consulted, so a list of words in it, such as "keyboard|none|a gamepad" for
  // "controller.p1_device", does not restrict the text under this rule.
  if (e.type == SETTING_TEXT) return SETTING_RULE_TEXT;
  // The same goes for a path: notes such as "a disc image" or "project-relative" are not applied
  // by the rule.
  if (e.type == SETTING_PATH) return SETTING_RULE_PATH;
  // The type is tested first, so the parser runs for integer rows alone and lo and hi stay
  // untouched for the rest. "video.supersampling" with "1..32" gives SETTING_RULE_INT with lo 1
  // and hi 32. "controller.multitap_port" with "1|2" and "video.fmv_skip_movie_id" with an empty
  // range do not parse and go on to the last line.
  if (e.type == SETTING_INT && setting_plain_range(e.range, lo, hi)) return SETTING_RULE_INT;
  // Collects words, floats, hexadecimal numbers, tables and flags, together with the booleans and
  // integers whose range is not plain. A type added to SettingType ends up here until it is given
  // a line above, so a reader can take this result as a request for code written for that very
  // key.
  return SETTING_RULE_OWN;
}

// The name a reader looks up: a TOML key without its section, a variable or
// an option as written. Evaluated while building: a key the table lacks is
// not a constant and stops the build.
consteval const char *setting_key(SettingSource source, std::string_view key) {
  // The key must be given in full, section included, even though the section is dropped from the
  // result. The search runs inside the compiler, so a long table costs build time and nothing at
  // run time.
  const int i = setting_index(source, key);
  // Never thrown while the program runs. A consteval call has to be a constant, and reaching a
  // throw means it is not one, so the compiler rejects the call and usually shows this text.
  // user_key("video.offer_vulkan") fails this way, because that key has a row for game.toml but
  // none for settings.toml. After renaming a row, the build thus points to the readers still using
  // the old name.
  if (i < 0) throw "setting missing from k_settings_table";
  // Variables and options have no section, so they skip the cut. A dot in one of those names would
  // be part of the name, and cutting there would return a piece of it.
  if (source == SETTING_GAME_TOML || source == SETTING_USER_TOML) {
    // The last dot again, for nested sections. key equals the row's own key at this point, so a
    // position found in one holds in the other.
    const std::size_t dot = key.rfind('.');
    // Returns a pointer into the row's literal instead of into key. The tail of a literal still
    // ends in a zero, so the result works as a C string, which a piece of a string_view need not
    // do. "video.renderer" has its dot at 5, so the pointer moves on by 6 and reads "renderer".
    // The section is lost: "runtime.bios_hle" and "video.bios_hle" both become "bios_hle", and the
    // caller has to be looking in the right table already.
    return k_settings_table[i].key + (dot == std::string_view::npos ? 0 : dot + 1);
  }
  // The name as the row spells it, with any dashes: "PSX_VSYNC" or "--net-bind". It is a C string
  // with static lifetime, so it can go straight to getenv or strcmp.
  return k_settings_table[i].key;
}

// setting_key for each source: the reader's spelling of a key.
consteval const char *game_key(std::string_view key) {
  // game_key("load_accel.vsync_query.func") is "func", to be looked up in the nested table and not
  // at the top of the file. Keys that exist for settings.toml alone, such as "video.rewind", do
  // not build here.
  return setting_key(SETTING_GAME_TOML, key);
}
consteval const char *user_key(std::string_view key) {
  // user_key("controller.p1_mode") is "p1_mode". Using game_key for the same text would also build
  // and give the same name, because game.toml has a row for it too, so the compiler does not
  // notice a reader that picks the wrong one of the two where their keys overlap.
  return setting_key(SETTING_USER_TOML, key);
}
consteval const char *env_key(std::string_view name) {
  // env_key("PSX_REWIND") returns the same text it was given. What the call adds is the check: a
  // misspelt variable stops the build, where a bare literal passed to getenv would simply look
  // unset.
  return setting_key(SETTING_ENVIRONMENT, name);
}
consteval const char *option_key(std::string_view name) {
  // option_key("--bios") keeps the dashes; option_key("bios") does not build. Each spelling is
  // checked for itself, so a parser that accepts "-h" beside "--help" asks for both.
  return setting_key(SETTING_OPTION, name);
}

#endif
