// Every setting the program accepts, one row per place it is written: a key
// of "game.toml" or "settings.toml" ("section.key"), an environment variable
// or a command-line option. A row gives the type, the range and the default,
// the precedence (where several rows fill one choice, the highest that is set
// wins), the record member it fills and the file that applies that member to
// the run. The readers take their key names from here (setting_key), so a key
// the table lacks does not build.
#ifndef MORV_CONFIG_SETTINGS_TABLE_H
#define MORV_CONFIG_SETTINGS_TABLE_H

#include <cstddef>
#include <string_view>

enum SettingSource : unsigned char {
  SETTING_GAME_TOML,    // the game's "game.toml", read strictly
  SETTING_USER_TOML,    // the user's "settings.toml", read leniently
  SETTING_ENVIRONMENT,  // an environment variable
  SETTING_OPTION,       // a command-line option
};

enum SettingType : unsigned char {
  SETTING_BOOL,
  SETTING_INT,
  SETTING_FLOAT,
  SETTING_WORD,  // one of a list of names
  SETTING_TEXT,
  SETTING_PATH,
  SETTING_TABLE,  // a TOML table or array of tables
  SETTING_FLAG,   // present or not
};

// game.toml < settings.toml < environment < command line.
enum : unsigned char {
  SETTING_RANK_GAME = 1,
  SETTING_RANK_USER = 2,
  SETTING_RANK_ENVIRONMENT = 3,
  SETTING_RANK_OPTION = 4,
};

struct SettingEntry {
  SettingSource source;
  const char *key;  // "video.renderer", "PSX_BIOS_HLE", "--renderer"
  SettingType type;
  const char *range;     // "1..32", "software|opengl|vulkan"; "" any value of the type
  const char *fallback;  // the value when nothing sets it
  unsigned char rank;    // precedence: SETTING_RANK_*
  const char *field;     // "Record::member" it fills; nullptr: the consumer reads the variable itself
  const char *consumer;  // the source file that applies it; nullptr: nothing applies it yet
};

constexpr SettingEntry setting_game(const char *key, SettingType type, const char *range, const char *fallback,
                                    const char *field, const char *consumer) {
  return {SETTING_GAME_TOML, key, type, range, fallback, SETTING_RANK_GAME, field, consumer};
}
constexpr SettingEntry setting_user(const char *key, SettingType type, const char *range, const char *fallback,
                                    const char *field, const char *consumer) {
  return {SETTING_USER_TOML, key, type, range, fallback, SETTING_RANK_USER, field, consumer};
}
constexpr SettingEntry setting_env(const char *key, SettingType type, const char *range, const char *fallback,
                                   const char *field, const char *consumer) {
  return {SETTING_ENVIRONMENT, key, type, range, fallback, SETTING_RANK_ENVIRONMENT, field, consumer};
}
constexpr SettingEntry setting_option(const char *key, SettingType type, const char *range, const char *fallback,
                                      const char *field, const char *consumer) {
  return {SETTING_OPTION, key, type, range, fallback, SETTING_RANK_OPTION, field, consumer};
}

// clang-format off
inline constexpr SettingEntry k_settings_table[] = {
    setting_game("localization.language", SETTING_TEXT, "", "\"en\"", "RuntimeConfig::language", "frontend/mod_launch.cpp"),
    setting_game("localization.default", SETTING_TEXT, "", "\"en\"", "RuntimeConfig::language", "frontend/mod_launch.cpp"),
    setting_game("localization.languages", SETTING_TABLE, "[{code, label}]", "none", "RuntimeConfig::languages", "frontend/launcher_handoff.cpp"),
    setting_game("runtime.language", SETTING_TEXT, "", "\"en\"", "RuntimeConfig::language", "frontend/mod_launch.cpp"),
    setting_game("runtime.debug_port", SETTING_INT, "0..65535", "0", "RuntimeConfig::debug_port", nullptr),
    setting_game("runtime.window_title", SETTING_TEXT, "", "\"Cinder Hollow  Recompiled\"", "RuntimeConfig::window_title", "frontend/startup_values.cpp"),
    setting_game("runtime.controller", SETTING_WORD, "digital|dualshock", "none", "RuntimeConfig::controller_kind", nullptr),
    setting_game("runtime.memcard_dir", SETTING_PATH, "", "beside the executable", "RuntimeConfig::memcard_dir", "frontend/startup_values.cpp"),
    setting_game("runtime.disc_speed", SETTING_WORD, "instant|4x|2x|1x", "1x", "RuntimeConfig::disc_speed", "config/run_options_game.cpp"),
    setting_game("runtime.instant_max_per_frame", SETTING_INT, "1..4096", "32", "RuntimeConfig::instant_max_per_frame", "config/run_options_game.cpp"),
    setting_game("runtime.warm_cd_route", SETTING_TABLE, "arm_lba, lbas[1..64], instant_max_per_frame 1..4096", "none", "RuntimeConfig::warm_cd_routes", "config/run_options_game.cpp"),
    setting_game("runtime.warm_cd_routes", SETTING_TABLE, "1..16 routes", "none", "RuntimeConfig::warm_cd_routes", "config/run_options_game.cpp"),
    setting_game("runtime.fast_boot", SETTING_BOOL, "", "false", "RuntimeConfig::fast_boot", "frontend/startup_values.cpp"),
    setting_game("runtime.openbios", SETTING_BOOL, "", "true", "RuntimeConfig::openbios", "frontend/psx_main.cpp"),
    setting_game("runtime.bios_hle", SETTING_BOOL, "", "true", "RuntimeConfig::bios_hle", "frontend/startup_values.cpp"),
    setting_game("runtime.bios_hle_keep_intro", SETTING_BOOL, "", "false", "RuntimeConfig::bios_hle_keep_intro", "frontend/startup_values.cpp"),
    setting_game("runtime.hide_hidden_mod_features", SETTING_BOOL, "", "false", "RuntimeConfig::hide_hidden_mod_features", "frontend/mod_launch.cpp"),
    setting_game("runtime.hle_scheduler", SETTING_BOOL, "", "true", "RuntimeConfig::hle_scheduler", "config/run_options_game.cpp"),
    setting_game("runtime.overlay_cache", SETTING_BOOL, "", "false", "RuntimeConfig::overlay_cache", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_capture_history", SETTING_BOOL, "", "false", "RuntimeConfig::overlay_capture_history", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_capture_persist_dir", SETTING_PATH, "project-relative", "none", "RuntimeConfig::overlay_capture_persist_dir", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.turbo_loads", SETTING_BOOL, "deprecated", "false", "RuntimeConfig::has_turbo_loads", "config/deprecated_runtime_keys.cpp"),
    setting_game("runtime.offer_turbo_loads", SETTING_BOOL, "deprecated", "false", "RuntimeConfig::has_offer_turbo_loads", "config/deprecated_runtime_keys.cpp"),
    setting_game("runtime.turbo_audio_sink", SETTING_BOOL, "", "false", "RuntimeConfig::turbo_audio_sink", "frontend/startup_values.cpp"),
    setting_game("runtime.idle_skip", SETTING_BOOL, "", "false", "RuntimeConfig::idle_skip", "config/run_options_game.cpp"),
    setting_game("runtime.overlay_autocompile_cmd", SETTING_TEXT, "", "none", "RuntimeConfig::overlay_autocompile_cmd", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_autocompile_cmd_tcc", SETTING_TEXT, "", "none", "RuntimeConfig::overlay_autocompile_cmd_tcc", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_backend", SETTING_TEXT, "", "none", "RuntimeConfig::overlay_backend", "frontend/overlay_startup_host.cpp"),
    setting_game("runtime.overlay_region_floor", SETTING_INT, "0x10000..0x7FFFFF physical, KSEG prefix allowed", "0", "RuntimeConfig::overlay_region_floor", "config/run_options_game.cpp"),
    setting_game("runtime.overlay_native_block", SETTING_TEXT, "hex addresses", "none", "RuntimeConfig::overlay_native_block", "frontend/overlay_startup_host.cpp"),
    setting_game("quillet_timing.mode", SETTING_WORD, "stock|off|medium|permissive|easy|custom", "stock", "RuntimeConfig::timing_mode", nullptr),
    setting_game("quillet_timing.extra_early", SETTING_INT, "0..60", "0", "RuntimeConfig::timing_extra_early", nullptr),
    setting_game("quillet_timing.extra_late", SETTING_INT, "0..60", "0", "RuntimeConfig::timing_extra_late", nullptr),
    setting_game("video.supersampling", SETTING_INT, "1..32", "1", "RuntimeConfig::supersampling", "frontend/startup_video.cpp"),
    setting_game("video.depth24_trailing_margin", SETTING_INT, "0..64", "8", "RuntimeConfig::depth24_trailing_margin", "frontend/startup_video.cpp"),
    setting_game("video.internal_resolution", SETTING_WORD, "native|720p|1080p|1440p|4k|5k|8k|display or 2..8640 lines", "none", "RuntimeConfig::internal_resolution", "frontend/startup_video.cpp"),
    setting_game("video.resolution_reference_lines", SETTING_INT, "120..1024", "240", "RuntimeConfig::resolution_reference_lines", "frontend/startup_video.cpp"),
    setting_game("video.window_width", SETTING_INT, "640..7680", "none", "RuntimeConfig::window_width", "frontend/startup_video.cpp"),
    setting_game("video.antialiasing", SETTING_BOOL, "", "true", "RuntimeConfig::antialiasing", "frontend/startup_video.cpp"),
    setting_game("video.texture_filtering", SETTING_WORD, "nearest|bilinear", "nearest", "RuntimeConfig::texture_filtering", "frontend/startup_video.cpp"),
    setting_game("video.fmv_filter", SETTING_WORD, "nearest|bilinear|sharp|bicubic", "nearest", "RuntimeConfig::fmv_filter", "frontend/startup_video.cpp"),
    setting_game("video.renderer", SETTING_WORD, "software|opengl|vulkan", "software", "RuntimeConfig::renderer", "frontend/startup_values.cpp"),
    setting_game("video.offer_vulkan", SETTING_BOOL, "", "false", "RuntimeConfig::offer_vulkan", "frontend/startup_values.cpp"),
    setting_game("video.geometry_correction", SETTING_BOOL, "", "false", "RuntimeConfig::geometry_correction", "frontend/startup_pgxp.cpp"),
    setting_game("video.perspective_texturing", SETTING_BOOL, "", "false", "RuntimeConfig::perspective_texturing", "frontend/startup_pgxp.cpp"),
    setting_game("video.pgxp_cpu_mode", SETTING_BOOL, "", "false", "RuntimeConfig::pgxp_cpu_mode", "frontend/startup_pgxp.cpp"),
    setting_game("video.pgxp_tolerance", SETTING_FLOAT, "", "0.5", "RuntimeConfig::pgxp_tolerance", "frontend/startup_pgxp.cpp"),
    setting_game("video.crt_filter", SETTING_WORD, "raw|crt|composite|trinitron", "raw", "RuntimeConfig::crt_filter", "frontend/startup_video.cpp"),
    setting_game("video.scanlines", SETTING_BOOL, "", "false", "RuntimeConfig::scanlines", "frontend/startup_video.cpp"),
    setting_game("video.scanline_strength", SETTING_FLOAT, "0..1", "0.5", "RuntimeConfig::scanline_strength", "frontend/startup_video.cpp"),
    setting_game("video.auto_skip_fmv", SETTING_BOOL, "", "false", "RuntimeConfig::auto_skip_fmv", nullptr),
    setting_game("video.offer_skip_fmv", SETTING_BOOL, "", "true", "RuntimeConfig::offer_skip_fmv", nullptr),
    setting_game("video.fmv_skip_total_table", SETTING_INT, "", "0", "RuntimeConfig::fmv_skip_total_table", nullptr),
    setting_game("video.fmv_skip_movie_id", SETTING_INT, "", "0", "RuntimeConfig::fmv_skip_movie_id", nullptr),
    setting_game("video.fmv_skip_end_total", SETTING_INT, "", "0", "RuntimeConfig::fmv_skip_end_total", nullptr),
    setting_game("video.fmv_skip_no_xa", SETTING_BOOL, "", "false", "RuntimeConfig::fmv_skip_no_xa", nullptr),
    setting_game("video.fmv_skip_no_xa_hold", SETTING_INT, "4..3600", "4", "RuntimeConfig::fmv_skip_no_xa_hold", nullptr),
    setting_game("video.low_latency_input", SETTING_BOOL, "", "true", "RuntimeConfig::low_latency_input", "frontend/startup_video.cpp"),
    setting_game("video.vsync", SETTING_WORD, "on|vsync|off|immediate|adaptive", "on", "RuntimeConfig::vsync", "frontend/startup_video.cpp"),
    setting_game("video.frame_interpolation", SETTING_BOOL, "", "false", "RuntimeConfig::frame_interpolation", "frontend/startup_video.cpp"),
    setting_game("video.frame_interpolation_fps", SETTING_INT, "0 or 90..", "0", "RuntimeConfig::frame_interpolation_fps", "frontend/startup_video.cpp"),
    setting_game("video.offer_frame_interpolation", SETTING_BOOL, "", "true", "RuntimeConfig::offer_frame_interpolation", nullptr),
    setting_game("video.aspect_ratio", SETTING_TEXT, "W:H from 4:3 to 32:9", "4:3", "RuntimeConfig::aspect_num", "frontend/startup_video.cpp"),
    setting_game("audio.buffer_ms", SETTING_INT, "30..500", "180", "RuntimeConfig::audio_buffer_ms", "frontend/psx_main.cpp"),
    setting_game("audio.spu_hq", SETTING_BOOL, "", "false", "RuntimeConfig::spu_hq", "frontend/startup_devices.cpp"),
    setting_game("controller.default_analog", SETTING_BOOL, "", "true", "RuntimeConfig::p1_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.p1_analog", SETTING_BOOL, "", "true", "RuntimeConfig::p1_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.p2_analog", SETTING_BOOL, "", "true", "RuntimeConfig::p2_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.default_mode", SETTING_WORD, "analog|digital", "analog", "RuntimeConfig::p1_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.p1_mode", SETTING_WORD, "analog|digital", "analog", "RuntimeConfig::p1_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.p2_mode", SETTING_WORD, "analog|digital", "analog", "RuntimeConfig::p2_pad_mode", "frontend/player_input.cpp"),
    setting_game("controller.p1_device", SETTING_TEXT, "", "none", "RuntimeConfig::p1_device", "frontend/player_input.cpp"),
    setting_game("controller.p2_device", SETTING_TEXT, "", "none", "RuntimeConfig::p2_device", "frontend/player_input.cpp"),
    setting_game("controller.lock_mode", SETTING_BOOL, "", "false", "RuntimeConfig::lock_mode", "frontend/launcher_handoff.cpp"),
    setting_game("controller.lock_device", SETTING_BOOL, "", "false", "RuntimeConfig::lock_device", "frontend/player_input.cpp"),
    setting_game("controller.deadzone", SETTING_INT, "0..32767", "0", "RuntimeConfig::deadzone", "frontend/player_input.cpp"),
    setting_game("controller.multitap_port", SETTING_INT, "1..2", "1", "RuntimeConfig::multitap_port", "frontend/startup_devices.cpp"),
    setting_game("controller.multitap_analog", SETTING_BOOL, "", "true", "RuntimeConfig::multitap_analog", "frontend/startup_devices.cpp"),
    setting_game("controller.legacy_pad_config", SETTING_BOOL, "", "false", "RuntimeConfig::legacy_pad_config", "frontend/startup_devices.cpp"),
    setting_game("controller.anti_deadzone", SETTING_INT, "0..32767", "0", "RuntimeConfig::anti_deadzone", nullptr),
    setting_game("netplay.require_cue", SETTING_BOOL, "", "false", "GameConfig::require_cue", "frontend/startup_values.cpp"),
    setting_game("netplay.required_tracks", SETTING_INT, "0..99", "0 (any)", "GameConfig::required_tracks", "frontend/startup_values.cpp"),
    setting_game("netplay.required_leadout_lba", SETTING_INT, "0..449999", "none", "GameConfig::required_leadout_lba", "frontend/startup_values.cpp"),
    setting_game("netplay.required_disc_fp", SETTING_TEXT, "a disc fingerprint", "none", "GameConfig::required_disc_fp", "frontend/startup_values.cpp"),
    setting_game("netplay.required_disc_fps", SETTING_TEXT, "disc fingerprints", "none", "GameConfig::required_disc_fps", "frontend/startup_values.cpp"),
    setting_game("netplay.local_viewport", SETTING_WORD, "vertical_split", "none", "GameConfig::local_viewport", "frontend/startup_widescreen.cpp"),
    setting_game("netplay.local_viewport_aspect", SETTING_WORD, "16:9|21:9|adaptive", "none", "GameConfig::local_viewport_aspect", "frontend/startup_widescreen.cpp"),
    setting_user("video.renderer", SETTING_WORD, "software|opengl|vulkan", "opengl", "UserSettings::renderer", "frontend/startup_values.cpp"),
    setting_user("video.supersampling", SETTING_INT, "1..32", "1", "UserSettings::supersampling", "frontend/startup_video.cpp"),
    setting_user("video.internal_resolution", SETTING_WORD, "native|720p|1080p|1440p|4k|5k|8k|display or 2..8640 lines", "none", "UserSettings::internal_resolution", "frontend/startup_video.cpp"),
    setting_user("video.window_width", SETTING_INT, "640..7680", "1280", "UserSettings::window_width", "frontend/startup_video.cpp"),
    setting_user("video.antialiasing", SETTING_BOOL, "", "true", "UserSettings::antialiasing", "frontend/startup_video.cpp"),
    setting_user("video.texture_filtering", SETTING_WORD, "nearest|bilinear", "nearest", "UserSettings::texture_filtering", "frontend/startup_video.cpp"),
    setting_user("video.fmv_filter", SETTING_WORD, "nearest|bilinear|sharp|bicubic", "nearest", "UserSettings::fmv_filter", "frontend/startup_video.cpp"),
    setting_user("video.geometry_correction", SETTING_BOOL, "", "false", "UserSettings::geometry_correction", "frontend/startup_pgxp.cpp"),
    setting_user("video.perspective_texturing", SETTING_BOOL, "", "false", "UserSettings::perspective_texturing", "frontend/startup_pgxp.cpp"),
    setting_user("video.crt_filter", SETTING_WORD, "raw|crt|composite|trinitron", "raw", "UserSettings::crt_filter", "frontend/startup_video.cpp"),
    setting_user("video.scanlines", SETTING_BOOL, "", "false", "UserSettings::scanlines", "frontend/startup_video.cpp"),
    setting_user("video.scanline_strength", SETTING_FLOAT, "0..1", "0.5", "UserSettings::scanline_strength", "frontend/startup_video.cpp"),
    setting_user("video.shader", SETTING_PATH, "", "none", "UserSettings::shader", "frontend/startup_video.cpp"),
    setting_user("video.auto_skip_fmv", SETTING_BOOL, "", "false", "UserSettings::auto_skip_fmv", "frontend/psx_launcher_adapter.cpp"),
    setting_user("video.turbo_loads", SETTING_BOOL, "", "false", "UserSettings::turbo_loads", "frontend/psx_launcher_adapter.cpp"),
    setting_user("video.fast_boot", SETTING_BOOL, "", "false", "UserSettings::fast_boot", "frontend/startup_values.cpp"),
    setting_user("video.bios_hle", SETTING_BOOL, "", "false", "UserSettings::bios_hle", "frontend/startup_values.cpp"),
    setting_user("video.fullscreen", SETTING_INT, "false|true or 0..2", "0", "UserSettings::fullscreen", "frontend/startup_video.cpp"),
    setting_user("video.low_latency_input", SETTING_BOOL, "", "true", "UserSettings::low_latency_input", "frontend/startup_video.cpp"),
    setting_user("video.vsync", SETTING_WORD, "on|vsync|off|immediate|adaptive", "on", "UserSettings::vsync", "frontend/startup_video.cpp"),
    setting_user("video.frame_interpolation", SETTING_BOOL, "", "false", "UserSettings::frame_interpolation", "frontend/startup_video.cpp"),
    setting_user("video.frame_interpolation_fps", SETTING_INT, "0 or 90..", "0", "UserSettings::frame_interpolation_fps", "frontend/startup_video.cpp"),
    setting_user("video.aspect_ratio", SETTING_TEXT, "W:H from 4:3 to 32:9", "4:3", "UserSettings::aspect_num", "frontend/startup_video.cpp"),
    setting_user("video.adaptive_view", SETTING_BOOL, "", "false", "UserSettings::adaptive_view", "frontend/psx_launcher_adapter.cpp"),
    setting_user("video.rewind", SETTING_BOOL, "", "false", "UserSettings::rewind", "frontend/savestate_host.cpp"),
    setting_user("video.rewind_depth", SETTING_INT, "50|100|150|200 (nearest)", "50", "UserSettings::rewind_depth", "frontend/savestate_host.cpp"),
    setting_user("video.rewind_interval", SETTING_INT, "1|4|8|12|15 (nearest)", "15", "UserSettings::rewind_interval", "frontend/savestate_host.cpp"),
    setting_user("audio.frequency", SETTING_INT, "32000|32040|44100|48000", "44100", "UserSettings::frequency", "frontend/psx_launcher_adapter.cpp"),
    setting_user("audio.spu_hq", SETTING_BOOL, "", "false", "UserSettings::spu_hq", "frontend/startup_devices.cpp"),
    setting_user("hotkeys.rewind_pad", SETTING_INT, "0..2098151 (pad chord)", "1272", "UserSettings::rewind_pad", "frontend/savestate_host.cpp"),
    setting_user("hotkeys.save_state_menu_pad", SETTING_INT, "0..2098151 (pad chord)", "2040", "UserSettings::save_state_menu_pad", "frontend/savestate_host.cpp"),
    setting_user("hotkeys.fast_forward_pad", SETTING_INT, "0..2098151 (pad chord)", "1528", "UserSettings::fast_forward_pad", "frontend/savestate_host.cpp"),
    setting_user("hotkeys.fast_forward_toggle_pad", SETTING_INT, "0..2098151 (pad chord)", "0", "UserSettings::fast_forward_toggle_pad", "frontend/savestate_host.cpp"),
    setting_user("launcher.skip_launcher", SETTING_BOOL, "", "false", "UserSettings::skip_launcher", "frontend/launcher_handoff.cpp"),
    setting_user("debug.port", SETTING_INT, "0..65535", "0 (off)", "UserSettings::debug_port", "frontend/debug_server_host.cpp"),
    setting_user("netplay.player_name", SETTING_TEXT, "", "none", "UserSettings::player_name", "frontend/psx_launcher_adapter.cpp"),
    setting_user("netplay.lobby_url", SETTING_TEXT, "", "none", "UserSettings::lobby_url", nullptr),
    setting_user("bios.path", SETTING_PATH, "", "bios/OpenBIOS.BIN", "UserSettings::bios_path", "frontend/startup_values.cpp"),
    setting_user("disc.path", SETTING_PATH, "", "none", "UserSettings::disc_path", "frontend/startup_values.cpp"),
    setting_user("disc.selected", SETTING_INT, "1.. (roster position)", "1", "UserSettings::selected_disc", "frontend/startup_values.cpp"),
    setting_user("memcard.dir", SETTING_PATH, "", "beside the executable", "UserSettings::memcard_dir", "frontend/startup_values.cpp"),
    setting_user("memcard.card1", SETTING_PATH, "", "card1.mcd", "UserSettings::card1_path", "frontend/startup_values.cpp"),
    setting_user("memcard.card2", SETTING_PATH, "", "card2.mcd", "UserSettings::card2_path", "frontend/startup_values.cpp"),
    setting_user("memcard.enable1", SETTING_BOOL, "", "true", "UserSettings::enable_card1", "frontend/startup_values.cpp"),
    setting_user("memcard.enable2", SETTING_BOOL, "", "true", "UserSettings::enable_card2", "frontend/startup_values.cpp"),
    setting_user("controller.p1_device", SETTING_TEXT, "keyboard|none|a gamepad", "keyboard", "UserSettings::device", "frontend/player_input.cpp"),
    setting_user("controller.p1_analog", SETTING_BOOL, "", "true", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p1_mode", SETTING_WORD, "analog|hybrid|digital", "analog", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p1_deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::deadzone", "frontend/player_input.cpp"),
    setting_user("controller.p2_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", "UserSettings::device", "frontend/player_input.cpp"),
    setting_user("controller.p2_analog", SETTING_BOOL, "", "true", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p2_mode", SETTING_WORD, "analog|hybrid|digital", "analog", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p2_deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::deadzone", "frontend/player_input.cpp"),
    setting_user("controller.p3_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", "UserSettings::device", "frontend/player_input.cpp"),
    setting_user("controller.p3_analog", SETTING_BOOL, "", "true", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p3_mode", SETTING_WORD, "analog|hybrid|digital", "analog", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p3_deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::deadzone", "frontend/player_input.cpp"),
    setting_user("controller.p4_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", "UserSettings::device", "frontend/player_input.cpp"),
    setting_user("controller.p4_analog", SETTING_BOOL, "", "true", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p4_mode", SETTING_WORD, "analog|hybrid|digital", "analog", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p4_deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::deadzone", "frontend/player_input.cpp"),
    setting_user("controller.p5_device", SETTING_TEXT, "keyboard|none|a gamepad", "none", "UserSettings::device", "frontend/player_input.cpp"),
    setting_user("controller.p5_analog", SETTING_BOOL, "", "true", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p5_mode", SETTING_WORD, "analog|hybrid|digital", "analog", "UserSettings::pad_mode", "frontend/player_input.cpp"),
    setting_user("controller.p5_deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::deadzone", "frontend/player_input.cpp"),
    setting_user("controller.multitap", SETTING_BOOL, "", "true", "UserSettings::multitap", "frontend/startup_devices.cpp"),
    setting_user("controller.multitap_analog", SETTING_BOOL, "", "true", "UserSettings::multitap_analog", "frontend/startup_devices.cpp"),
    setting_user("controller.deadzone", SETTING_INT, "0..32767", "3277", "UserSettings::shared_deadzone", "frontend/player_input.cpp"),
    setting_user("localization.language", SETTING_TEXT, "", "en", "UserSettings::language", "frontend/psx_main.cpp"),
    setting_user("quillet_timing.mode", SETTING_WORD, "stock|off|medium|permissive|easy|custom", "stock", "UserSettings::timing_mode", nullptr),
    setting_user("quillet_timing.extra_early", SETTING_INT, "0..60", "0", "UserSettings::timing_extra_early", nullptr),
    setting_user("quillet_timing.extra_late", SETTING_INT, "0..60", "0", "UserSettings::timing_extra_late", nullptr),
    setting_env("PSX_BIOS_HLE", SETTING_BOOL, "0|1", "as the settings say", "PsxRunOptions::bios_hle", "core/machine/bios_hle_startup.cpp"),
    setting_env("PSX_BIOS_HLE_KEEP_INTRO", SETTING_BOOL, "0|1", "as the settings say", "PsxRunOptions::bios_hle_keep_intro", "core/machine/bios_hle_startup.cpp"),
    setting_env("PSX_HLE_SCHEDULER", SETTING_BOOL, "0|1", "as [runtime] hle_scheduler", "PsxRunOptions::hle_scheduler", "core/psx_scheduler.cpp"),
    setting_env("PSX_FIBER_STACK_KB", SETTING_INT, "256..1048576", "1024", "PsxRunOptions::fiber_stack_kb", "core/psx_scheduler.cpp"),
    setting_env("PSX_FAIL_FAST_UNKNOWN_DISPATCH", SETTING_BOOL, "0|1", "1", "PsxRunOptions::fail_fast_unknown_dispatch", "core/traps.cpp"),
    setting_env("PSX_RECURSION_LIMIT", SETTING_INT, "32..1000000", "256", "PsxRunOptions::recursion_limit", "core/dirty_ram_dispatch.cpp"),
    setting_env("PSX_FNTRACE_ALL", SETTING_BOOL, "0|1", "0", "PsxRunOptions::fntrace_all", "core/fntrace.cpp"),
    setting_env("PSX_RUN_DIGEST", SETTING_BOOL, "0|1", "0", "PsxRunOptions::run_digest", "core/psx_run_digest.cpp"),
    setting_env("PSX_DATA_SHARDS", SETTING_BOOL, "0|1", "0", "PsxRunOptions::data_shards", "core/machine/machine.cpp"),
    setting_env("PSX_OVERLAY_REGION_FLOOR", SETTING_INT, "an address with a bit of 0x1FFF0000", "0", "PsxRunOptions::overlay_region_floor", "core/psx_game_image.cpp"),
    setting_env("PSX_FORCE_INTERP", SETTING_BOOL, "0|1", "0", "PsxRunOptions::force_interp", "core/dirty_ram.cpp"),
    setting_env("PSX_SHELLWIN_INTERP", SETTING_BOOL, "0|1", "0", "PsxRunOptions::shellwin_interp", "core/dirty_ram.cpp"),
    setting_env("PSX_PRECISE_SLICE", SETTING_BOOL, "0|1", "0", "PsxRunOptions::precise_slice", "core/psx_precise_slice.cpp"),
    setting_env("PSX_PRECISE_ALWAYS", SETTING_BOOL, "0|1", "0", "PsxRunOptions::precise_always", "core/psx_precise_slice.cpp"),
    setting_env("PSX_PRECISE_MARGIN", SETTING_INT, "0..0x7FFFFFFF", "0", "PsxRunOptions::precise_margin", "core/psx_precise_slice.cpp"),
    setting_env("PSX_KERNEL_BLESS", SETTING_BOOL, "0|1", "1", "PsxRunOptions::kernel_bless", "core/psx_kernel_bless.cpp"),
    setting_env("PSX_KERNEL_PATCH_RANGES", SETTING_BOOL, "0|1", "1", "PsxRunOptions::kernel_patch_ranges", "core/psx_kernel_bless.cpp"),
    setting_env("PSX_VARN_CARD_EVCB_PROTECT", SETTING_BOOL, "0|1", "0", "PsxRunOptions::varn_card_evcb_protect", "core/psx_store_filter.cpp"),
    setting_env("PSX_EVENT_STEP_CONSERVATIVE", SETTING_BOOL, "0|1", "0", "PsxRunOptions::event_step_conservative", "core/psx_cycles.cpp"),
    setting_env("PSX_LOAD_DELAY", SETTING_BOOL, "0|1", "1", "PsxRunOptions::load_delay", "core/psx_cyc_loads.cpp"),
    setting_env("PSX_MMIO_WAIT", SETTING_BOOL, "0|1", "1", "PsxRunOptions::mmio_wait", "core/psx_cyc_loads.cpp"),
    setting_env("PSX_POLL_PROOF", SETTING_INT, "0..0xFFFF", "0", "PsxRunOptions::poll_proof", "core/psx_cyc_loads.cpp"),
    setting_env("PSX_ICACHE", SETTING_BOOL, "0|1", "1", "PsxRunOptions::icache", "core/psx_icache.cpp"),
    setting_env("PSX_IDLE_SKIP", SETTING_BOOL, "0|1", "as [runtime] idle_skip", "PsxRunOptions::idle_skip", "core/psx_idle_skip.cpp"),
    setting_env("PSX_POLL_SKIP", SETTING_BOOL, "0|1", "1", "PsxRunOptions::poll_skip", "core/psx_poll_skip.cpp"),
    setting_env("PSX_SPU_SAMPLE_EVENTS", SETTING_BOOL, "0|1", "1", "PsxRunOptions::spu_sample_events", "core/interrupts.cpp"),
    setting_env("PSX_EXC_CLEAR_RESUME_LATCH", SETTING_BOOL, "0|1", "1", "PsxRunOptions::exc_clear_resume_latch", "core/psx_irq_check.cpp"),
    setting_env("PSX_SAME_THREAD_RESTORE", SETTING_INT, "-1..3", "-1", "PsxRunOptions::same_thread_restore", "core/psx_irq_check.cpp"),
    setting_env("PSX_DEFER_SWITCH", SETTING_BOOL, "0|1", "1", "PsxRunOptions::defer_switch", "core/psx_irq_check.cpp"),
    setting_env("PSX_POLLHACK_VBLANK", SETTING_BOOL, "0|1", "0", "PsxRunOptions::pollhack_vblank", "gpu/gpu_display.cpp"),
    setting_env("PSX_SCREEN", SETTING_WORD, "a colour model's name", "as configured", "PsxRunOptions::screen", "gpu/gpu_display.cpp"),
    setting_env("PSX_NET_VRAM_DIRTY_VERIFY", SETTING_BOOL, "0|1", "0", "PsxRunOptions::net_vram_dirty_verify", "gpu/gpu_vram_dirty.cpp"),
    setting_env("PSX_GL_INTERP_DIAG", SETTING_BOOL, "0|1", "0", "PsxRunOptions::gl_interp_diag", "gpu/renderers/gpu_gl_renderer_interp.cpp"),
    setting_env("PSX_SIO_PAD_SYNC_RX", SETTING_BOOL, "0|1", "0", "PsxRunOptions::sio_pad_sync_rx", "devices/sio.cpp"),
    setting_env("PSX_AUDIO_SHADOW", SETTING_BOOL, "on when it starts with 1, O, T or Y", "as [audio] spu_hq", "PsxRunOptions::audio_shadow", "devices/spu_shadow.cpp"),
    setting_env("PSX_CD_DMA_TRACE", SETTING_BOOL, "0|1", "0", "PsxRunOptions::cd_dma_trace", "media/cdrom.cpp"),
    setting_env("PSX_POST_LOAD_PROBE", SETTING_BOOL, "0|1", "0", "PsxRunOptions::post_load_probe", "media/cdrom.cpp"),
    setting_env("PSX_RB_CD_BISECT", SETTING_TEXT, "0, 1 or LOW-HIGH ticks", "0", "PsxRunOptions::rb_cd_bisect", "netplay/psx_netplay_cd_bisect.cpp"),
    setting_env("PSX_RB_CD_BISECT_ARM", SETTING_INT, "1..4095", "48", "PsxRunOptions::rb_cd_bisect_arm", "netplay/psx_netplay_cd_bisect.cpp"),
    setting_env("PSX_HEADLESS", SETTING_BOOL, "set, not 0", "off", nullptr, "frontend/command_line.cpp"),
    setting_env("PSX_NO_LAUNCHER", SETTING_FLAG, "set, even empty", "off", nullptr, "frontend/launcher_handoff.cpp"),
    setting_env("PSX_FRAME_INTERPOLATION", SETTING_BOOL, "0|1", "as [video] frame_interpolation", nullptr, "frontend/startup_video.cpp"),
    setting_env("PSX_FRAME_INTERPOLATION_FPS", SETTING_INT, "0 or 90..", "as [video] frame_interpolation_fps", nullptr, "frontend/startup_video.cpp"),
    setting_env("PSX_INTERNAL_RESOLUTION", SETTING_WORD, "as [video] internal_resolution", "none", nullptr, "frontend/startup_scale.cpp"),
    setting_env("PSX_LOW_LATENCY_INPUT", SETTING_BOOL, "0|1", "as [video] low_latency_input", nullptr, "frontend/startup_video.cpp"),
    setting_env("PSX_GEOMETRY_CORRECTION", SETTING_BOOL, "set, not 0", "as [video] geometry_correction", nullptr, "frontend/startup_pgxp.cpp"),
    setting_env("PSX_PERSPECTIVE_TEXTURING", SETTING_BOOL, "set, not 0", "as [video] perspective_texturing", nullptr, "frontend/startup_pgxp.cpp"),
    setting_env("PSX_PGXP_CPU_MODE", SETTING_BOOL, "set, not 0", "as [video] pgxp_cpu_mode", nullptr, "frontend/startup_pgxp.cpp"),
    setting_env("PSX_LOAD_SLOT", SETTING_INT, "0..11", "none", nullptr, "frontend/psx_main.cpp"),
    setting_env("PSX_REWIND", SETTING_BOOL, "0|1", "as [video] rewind", nullptr, "snapshots/psx_rewind.cpp"),
    setting_env("MORVATHEN_AUDIO_LEGACY", SETTING_BOOL, "0|1", "0", nullptr, "frontend/audio_output.cpp"),
    setting_env("MORVATHEN_XDELTA3", SETTING_PATH, "", "xdelta3 beside the executable", nullptr, "mods/mod_disc_patches.cpp"),
    setting_env("PSX_OVERLAY_CACHE_INVENTORY", SETTING_BOOL, "0|1", "0", nullptr, "overlays/overlay_loader.cpp"),
    setting_env("PSX_NET_MODE", SETTING_WORD, "lockstep|rollback", "lockstep", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_LOBBY_URL", SETTING_TEXT, "an https or wss address", "the built-in service", nullptr, "net/psx_lobby_conn.cpp"),
    setting_env("ZIB_RB_AUTO_DELAY", SETTING_BOOL, "0|1", "1", nullptr, "net/vosk_sched.cpp"),
    setting_env("PSX_LAN_LOSE_FIRST_START", SETTING_BOOL, "0|1", "0", nullptr, "frontend/lan/lan_start.cpp"),
    setting_env("PSX_VSYNC", SETTING_INT, "1 on, 0 off, -1 adaptive", "as [video] vsync", nullptr, "frontend/startup_video.cpp"),
    setting_env("PSX_FAST_FORWARD_SPEED", SETTING_INT, "2..16 or max (0)", "4", nullptr, "frontend/fast_forward.cpp"),
    setting_env("PSX_FRAME_BLEND", SETTING_BOOL, "on when it starts with 1", "off", nullptr, "frontend/frame_trail.cpp"),
    setting_env("PSX_SMOOTH_60FPS", SETTING_BOOL, "a decimal other than 0", "off", nullptr, "frontend/presenter.cpp"),
    setting_env("PSX_TRUST_DRIVER_VSYNC", SETTING_BOOL, "set, not 0", "off (distrusted under WSL)", nullptr, "frontend/present_cadence.cpp"),
    setting_env("WSL_INTEROP", SETTING_FLAG, "set", "unset", nullptr, "frontend/present_cadence.cpp"),
    setting_env("WSL_DISTRO_NAME", SETTING_FLAG, "set", "unset", nullptr, "frontend/present_cadence.cpp"),
    setting_env("PSX_DEV_INPUT", SETTING_BOOL, "1|true|yes|on", "off", nullptr, "frontend/pad_sampling.cpp"),
    setting_env("PSX_FPS_TELEMETRY", SETTING_BOOL, "set, not 0", "off", nullptr, "frontend/fps_readout.cpp"),
    setting_env("PSX_FRAME_REPORT_MS", SETTING_INT, "milliseconds", "0 (off)", nullptr, "frontend/frame_report.cpp"),
    setting_env("PSX_RUNTIME_PERF_DIAG", SETTING_BOOL, "set, not 0", "off", nullptr, "frontend/runtime_perf.cpp"),
    setting_env("PSX_RUNTIME_PERF_DIAG_MS", SETTING_INT, "milliseconds", "5000", nullptr, "frontend/runtime_perf.cpp"),
    setting_env("PSX_BENCH_WINDOW", SETTING_TEXT, "START:END frames, START >= 1, END > START", "none", nullptr, "frontend/runtime_perf.cpp"),
    setting_env("PSX_PRESENT_CAPTURE_FRAME", SETTING_INT, "a frame number", "0 (none)", nullptr, "frontend/host_media.cpp"),
    setting_env("PSX_EXIT_HALT", SETTING_BOOL, "set, not 0", "off", nullptr, "frontend/run_exit.cpp"),
    setting_env("PSX_NET_START_TIMEOUT_MS", SETTING_INT, "1..4294967295", "60000", nullptr, "frontend/netplay_barrier.cpp"),
    setting_env("PSX_DEBUG_BUSY_MS", SETTING_INT, "milliseconds", "0", nullptr, "frontend/debug_server_host.cpp"),
    setting_env("PSX_GL_MAX_DIM", SETTING_INT, "a positive decimal below the card's limit", "the card's limit", nullptr, "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_VRAM_BUDGET_MB", SETTING_INT, "megabytes, 0 none", "2048", nullptr, "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_PRESENT_PROBE", SETTING_BOOL, "on when it starts with 1", "off", nullptr, "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_GL_HIRES_WINDOW", SETTING_BOOL, "0 forbids, 1 forces", "when it goes further than the full surface", nullptr, "gpu/renderers/gpu_gl_renderer.cpp"),
    setting_env("PSX_RENDER_PASS_BUDGET", SETTING_INT, "5..100 percent", "80", nullptr, "gpu/renderers/gpu_gl_renderer_pass_plan.cpp"),
    setting_env("PSX_RENDER_PASS_REFUSE", SETTING_BOOL, "set, not 0", "off", nullptr, "gpu/renderers/gpu_gl_renderer_pass.cpp"),
    setting_env("PSX_RENDER_PASS_VERIFY", SETTING_BOOL, "set, not 0", "off", nullptr, "gpu/render_pass_run.cpp"),
    setting_env("PSX_RENDER_PASS_WATCHDOG", SETTING_INT, "1000..7999999 guest cycles", "8000000", nullptr, "gpu/render_pass_run.cpp"),
    setting_env("PSX_WS_FORCE_2D", SETTING_BOOL, "on when it starts with 1", "off", nullptr, "gpu/ws_scene.cpp"),
    setting_env("PSX_LANG", SETTING_TEXT, "a language code", "as [localization] language", nullptr, "mods/text_xlate.cpp"),
    setting_env("PSX_XLATE_CAPTURE", SETTING_BOOL, "0|1", "as the translation tables say", nullptr, "mods/text_xlate.cpp"),
    setting_env("PSX_XLATE_ALLOW_NUL", SETTING_BOOL, "on when it starts with 1", "off", nullptr, "mods/text_xlate_runtime.cpp"),
    setting_env("PSX_XLATE_LE", SETTING_BOOL, "on when it starts with 1", "off", nullptr, "mods/text_xlate_runtime.cpp"),
    setting_env("PSX_REWIND_INTERVAL", SETTING_INT, "1..60 frames (nearest offered)", "as [video] rewind_interval", nullptr, "snapshots/psx_rewind.cpp"),
    setting_env("PSX_REWIND_FMV_INTERVAL", SETTING_INT, "1..16 frames", "4", nullptr, "snapshots/psx_rewind.cpp"),
    setting_env("PSX_REWIND_DEPTH", SETTING_INT, "4..200 states (nearest offered)", "as [video] rewind_depth", nullptr, "snapshots/psx_rewind.cpp"),
    setting_env("HOME", SETTING_PATH, "an absolute path", "none (no state folder)", nullptr, "config/user_state_dir.cpp"),
    setting_env("APPIMAGE", SETTING_PATH, "the packed program's path", "unset", nullptr, "frontend/exe_dir.cpp"),
    setting_env("PSX_NETPLAY", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_SLOT", SETTING_INT, "", "0", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_SLOTS", SETTING_INT, "", "2", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_INPUT_PLAYER", SETTING_INT, "-1 (as the slot)", "-1", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_DELAY", SETTING_INT, "frames", "2", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_PREDICTION", SETTING_INT, "frames", "4", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_SESSION_ID", SETTING_INT, "", "1", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_BIND", SETTING_TEXT, "HOST:PORT", "0.0.0.0:7777", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_PEER", SETTING_TEXT, "HOST:PORT", "none", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_TRANSPORT", SETTING_WORD, "ice|lan", "direct", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_FORCE_TURN", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_GUEST_MEMCARD", SETTING_BOOL, "0|1", "as the match says", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_HOST_SPECTATES", SETTING_BOOL, "0|1", "as the match says", nullptr, "netplay/psx_netplay.cpp"),
    setting_env("PSX_NET_ALLOW_STUN_ONLY", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_STUN_HOST", SETTING_TEXT, "a host name", "the built-in server", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_STUN_PORT", SETTING_INT, "1..65535", "3478", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_HOST", SETTING_TEXT, "a host name (with user and password)", "none", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_USER", SETTING_TEXT, "", "none", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_PASS", SETTING_TEXT, "", "none", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_TURN_PORT", SETTING_INT, "1..65535", "3478", nullptr, "netplay/psx_netplay_lobby.cpp"),
    setting_env("PSX_NET_CATCHUP_CAP", SETTING_INT, "1..64 ticks", "0 (none)", nullptr, "netplay/psx_netplay_admit.cpp"),
    setting_env("PSX_NET_DIAG", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DIAG_HZ", SETTING_INT, "1..30", "2", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DELAY_SYNC_DIAG", SETTING_BOOL, "set, not 0", "as PSX_NET_STARVATION_DIAG", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_STARVATION_DIAG", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_DIGEST_LOG", SETTING_PATH, "a file to write", "none", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_SCRIPT", SETTING_PATH, "a script file", "none", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_PLANT_DESYNC", SETTING_INT, "a tick", "-1 (none)", nullptr, "netplay/psx_netplay_diag.cpp"),
    setting_env("PSX_NET_FMV_MEDIA_KF", SETTING_BOOL, "0 off", "on", nullptr, "netplay/psx_netplay_rb_media.cpp"),
    setting_env("PSX_NET_FMV_SNAP_INTERVAL", SETTING_INT, "1..16", "2 with media keyframes, else 4", nullptr, "netplay/psx_netplay_rb_media.cpp"),
    setting_env("PSX_RB_SELFCHECK", SETTING_BOOL, "set, not 0", "off", nullptr, "netplay/psx_selfcheck.cpp"),
    setting_env("PSX_DEBUG_START_HELD", SETTING_BOOL, "set, not 0", "off", nullptr, "debug/debug_server.cpp"),
    setting_env("PSX_DEBUG_PICTURE_LIMIT_MB", SETTING_INT, "megabytes, 0 none", "0 (none)", nullptr, "debug/debug_shot_write.cpp"),
    setting_env("PSX_DISPLAY_RING", SETTING_BOOL, "set, not 0", "off", nullptr, "debug/debug_frame_record.cpp"),
    setting_env("PSX_READ_WATCH", SETTING_TEXT, "LOW,HIGH guest addresses", "none", nullptr, "debug/debug_frame_record.cpp"),
    setting_env("PSX_RECORD_FRAME", SETTING_INT, "a frame number", "none", nullptr, "debug/debug_frame_record.cpp"),
    setting_env("PSX_WTRACE_BOOT_RANGES", SETTING_TEXT, "guest address ranges", "none", nullptr, "debug/debug_write_trace.cpp"),
    setting_env("PSX_QV_INTRO_PROBE", SETTING_INT, "a probe preset, 0 off", "0", nullptr, "debug/debug_probe_commands.cpp"),
    setting_env("PSX_PC_PROBE", SETTING_TEXT, "guest addresses", "none", nullptr, "debug/debug_probe_commands.cpp"),
    setting_env("PSX_CYC_WATCH", SETTING_TEXT, "PC or PC-STOP guest addresses", "none", nullptr, "debug/debug_probe_commands.cpp"),
    setting_env("PSX_CYC_WATCH_N", SETTING_INT, "hits, 1..the ring size", "16", nullptr, "debug/debug_probe_commands.cpp"),
    setting_env("PSX_PARITY_TRACE", SETTING_BOOL, "set, not 0", "off", nullptr, "debug/parity_trace.cpp"),
    setting_env("PSX_PARITY_WATCH", SETTING_TEXT, "guest addresses", "the built-in six", nullptr, "debug/parity_trace.cpp"),
    setting_env("PSX_DEVTRACE", SETTING_BOOL, "set, not 0", "off", nullptr, "debug/parity_trace.cpp"),
    setting_env("PATH", SETTING_TEXT, "directories", "/usr/local/bin:/usr/bin:/bin", nullptr, "net/vosk_browser.cpp"),
    setting_env("PELMORA_HOST_LD_LIBRARY_PATH", SETTING_TEXT, "directories", "unset", nullptr, "net/vosk_browser.cpp"),
    setting_env("PSX_NET_LOBBY_ALLOW_PLAIN", SETTING_BOOL, "on when it starts with 1", "off (plain only to loopback)", nullptr, "net/psx_lobby_conn.cpp"),
    setting_env("VOSK_CHAT_FILTER", SETTING_BOOL, "0, f(alse) or n(o) turns it off", "on", nullptr, "net/vosk_chat_filter.cpp"),
    setting_env("VOSK_ICE_NO_RELAY_FALLBACK", SETTING_BOOL, "set, not 0", "off", nullptr, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_FALLBACK_MS", SETTING_INT, "2000..60000 ms", "5000", nullptr, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_PRIVATE_MS", SETTING_INT, "1000..30000 ms, at most the fallback", "2500", nullptr, "net/vosk_session_ice.cpp"),
    setting_env("VOSK_ICE_RELAY_DEAD_MS", SETTING_INT, "2000..30000 ms", "6000", nullptr, "net/vosk_session_ice.cpp"),
    setting_env("PSX_OVERLAY_BACKEND", SETTING_WORD, "a backend name", "as [runtime] overlay_backend, else auto", nullptr, "overlays/overlay_backend.cpp"),
    setting_env("PSX_OVERLAY_AUTOCOMPILE_CMD", SETTING_TEXT, "a command line", "as [runtime] overlay_autocompile_cmd", nullptr, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_AUTOCOMPILE_CWD", SETTING_PATH, "a directory", "the project root", nullptr, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_CAPTURES", SETTING_PATH, "a capture folder", "as the project's .env files say", nullptr, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_CAPTURE_ROOT", SETTING_PATH, "a folder of captures", "as the project's .env files say", nullptr, "overlays/overlay_startup.cpp"),
    setting_env("PSX_OVERLAY_DIFF_ADDR", SETTING_INT, "a guest address", "none", nullptr, "overlays/overlay_shadow.cpp"),
    setting_env("PSX_OVERLAY_IRQ_BUDGET", SETTING_INT, "guest cycles", "the built-in budget", nullptr, "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_OVERLAY_IRQ_RATELIMIT", SETTING_INT, "interrupts", "none", nullptr, "overlays/overlay_dispatch.cpp"),
    setting_env("PSX_NATIVE_BLOCK", SETTING_TEXT, "guest addresses", "none", nullptr, "overlays/overlay_dispatch.cpp"),
    setting_env("CMAKE", SETTING_PATH, "a cmake program", "the toolchain's", nullptr, "overlays/codegen_toolchain_active.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_MIN_VERSION", SETTING_TEXT, "a version, or 0|off|none", "1.0.14", nullptr, "overlays/codegen_toolchain.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_REPO", SETTING_TEXT, "", "dunmere/cmake-clang-v1", nullptr, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_API", SETTING_TEXT, "an https address", "https://api.releases.dunmere.example", nullptr, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_RELEASE_WEB", SETTING_TEXT, "an https address", "https://releases.dunmere.example", nullptr, "overlays/codegen_toolchain_install.cpp"),
    setting_env("DUNMERE_TOOLCHAIN_SKIP_UPDATE", SETTING_BOOL, "set, not 0", "off", nullptr, "overlays/codegen_toolchain_ensure.cpp"),
    setting_env("XDG_DATA_HOME", SETTING_PATH, "", "~/.local/share", nullptr, "overlays/codegen_toolchain_ensure.cpp"),
    setting_env("PELMORA_APPIMAGE_PATH", SETTING_PATH, "", "unset", nullptr, "launcher/screens/browser.cpp"),
    setting_env("PELMORA_DISC_HINT", SETTING_PATH, "a disc image", "none", nullptr, "launcher/screens/pickers.cpp"),
    setting_env("PELMORA_UI_BUILTIN_FILE_PICKER", SETTING_BOOL, "set, not 0|false", "off (the desktop's picker)", nullptr, "launcher/screens/pickers.cpp"),
    setting_env("PELMORA_UI_PICKER_SELFTEST", SETTING_BOOL, "set, not 0|false", "off", nullptr, "launcher/launcher_files.cpp"),
    setting_env("XDG_SESSION_DESKTOP", SETTING_TEXT, "a desktop name", "unset", nullptr, "launcher/launcher_files.cpp"),
    setting_env("XDG_CURRENT_DESKTOP", SETTING_TEXT, "a desktop name", "unset", nullptr, "launcher/launcher_files.cpp"),
    setting_env("PSX_LAUNCHER_BOOT_TIMING", SETTING_BOOL, "set, not 0", "as ZOZ_BOOT_TIMING", nullptr, "launcher/window/launcher_boot_timing.cpp"),
    setting_env("ZOZ_BOOT_TIMING", SETTING_BOOL, "set, not 0", "off", nullptr, "launcher/window/launcher_boot_timing.cpp"),
    setting_env("ZOZ_FORCE_SCALE", SETTING_FLOAT, "above 1 up to 4", "the display's", nullptr, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_FORCE_USABLE_BOUNDS", SETTING_TEXT, "WxH", "the display's", nullptr, "launcher/window/launcher_platform.cpp"),
    setting_env("COMPILE_OVERLAYS_MIN_LOAD", SETTING_INT, "a guest address in hex", "none", nullptr, "tools/overlay_toolchain/compile_overlays.py"),
    setting_env("ZOZ_SCRIPT", SETTING_TEXT, "commands separated by ;", "none", nullptr, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_TEST_HIDDEN", SETTING_FLAG, "set", "off", nullptr, "launcher/window/launcher_platform.cpp"),
    setting_env("ZOZ_SMOKE_FRAMES", SETTING_INT, "frames", "0", nullptr, "launcher/window/launcher_run_window.cpp"),
    setting_env("DISPLAY", SETTING_TEXT, "an X display", "none", nullptr, "frontend/host_media.cpp"),
    setting_env("WAYLAND_DISPLAY", SETTING_TEXT, "a Wayland display", "none", nullptr, "frontend/host_media.cpp"),
    setting_env("XDG_STATE_HOME", SETTING_PATH, "", "~/.local/state", nullptr, "config/user_state_dir.cpp"),
    setting_option("--bios", SETTING_PATH, "", "bios/OpenBIOS.BIN", "LaunchOptions::bios_path", "frontend/psx_main.cpp"),
    setting_option("--game", SETTING_PATH, "", "game.toml beside the executable", "LaunchOptions::game_config_path", "frontend/psx_main.cpp"),
    setting_option("--disc", SETTING_PATH, ".cue|.bin|.iso|.chd", "none", "LaunchOptions::disc_path", "frontend/psx_main.cpp"),
    setting_option("--debug-port", SETTING_INT, "1..65535", "0 (off)", "LaunchOptions::debug_port", "frontend/debug_server_host.cpp"),
    setting_option("--memcard-dir", SETTING_PATH, "", "beside the executable", "LaunchOptions::memcard_dir", "frontend/startup_values.cpp"),
    setting_option("--renderer", SETTING_WORD, "software|opengl|vulkan", "none", "LaunchOptions::renderer_request", "frontend/startup_values.cpp"),
    setting_option("--window-title", SETTING_TEXT, "", "none", "LaunchOptions::window_title", "frontend/startup_values.cpp"),
    setting_option("--time-limit", SETTING_FLOAT, "seconds above 0", "0 (none)", "LaunchOptions::time_limit", "frontend/psx_main.cpp"),
    setting_option("--launcher", SETTING_FLAG, "", "off", "LaunchOptions::force_launcher", "frontend/launcher_handoff.cpp"),
    setting_option("--no-launcher", SETTING_FLAG, "", "off", "LaunchOptions::skip_launcher", "frontend/launcher_handoff.cpp"),
    setting_option("--help", SETTING_FLAG, "", "off", "LaunchOptions::help", "frontend/psx_main.cpp"),
    setting_option("-h", SETTING_FLAG, "", "off", "LaunchOptions::help", "frontend/psx_main.cpp"),
    setting_option("--headless", SETTING_FLAG, "", "off", "LaunchOptions::skip_launcher", "frontend/launcher_handoff.cpp"),
    setting_option("--lobby-host", SETTING_TEXT, "a room name", "none", "LaunchOptions::lobby_room", "frontend/psx_main.cpp"),
    setting_option("--lobby-join", SETTING_TEXT, "a room name", "none", "LaunchOptions::lobby_room", "frontend/psx_main.cpp"),
    setting_option("--lobby-player", SETTING_TEXT, "", "Player", "LaunchOptions::lobby_player", "frontend/psx_main.cpp"),
    setting_option("--setup-selfcheck", SETTING_FLAG, "", "off", nullptr, "overlays/codegen_selfcheck.cpp"),
    setting_option("--netplay", SETTING_FLAG, "", "off", "PsxNetplayConfig::enabled", "frontend/netplay_entry.cpp"),
    setting_option("--net-slot", SETTING_INT, "", "0", "PsxNetplayConfig::slot", "frontend/netplay_entry.cpp"),
    setting_option("--net-input-player", SETTING_INT, "-1 (as the slot)", "-1", "PsxNetplayConfig::input_player", "frontend/netplay_entry.cpp"),
    setting_option("--net-bind", SETTING_TEXT, "HOST:PORT", "0.0.0.0:7777", "PsxNetplayConfig::bind", "frontend/netplay_entry.cpp"),
    setting_option("--net-peer", SETTING_TEXT, "HOST:PORT", "none", "PsxNetplayConfig::peer", "frontend/netplay_entry.cpp"),
    setting_option("--net-delay", SETTING_INT, "frames", "2", "PsxNetplayConfig::delay", "frontend/netplay_entry.cpp"),
    setting_option("--net-session-id", SETTING_INT, "", "1", "PsxNetplayConfig::session_id", "frontend/netplay_entry.cpp"),
};
// clang-format on

// The row of `key` from `source`, or nullptr.
constexpr const SettingEntry *setting_find(SettingSource source, std::string_view key) {
  for (const SettingEntry &e : k_settings_table)
    if (e.source == source && key == e.key) return &e;
  return nullptr;
}

// The name a reader looks up: a TOML key without its section, a variable or
// an option as written. Evaluated while building: a key the table lacks is
// not a constant and stops the build.
consteval const char *setting_key(SettingSource source, std::string_view key) {
  const SettingEntry *e = setting_find(source, key);
  if (!e) throw "setting missing from k_settings_table";
  if (source == SETTING_GAME_TOML || source == SETTING_USER_TOML) {
    const std::size_t dot = key.rfind('.');
    return e->key + (dot == std::string_view::npos ? 0 : dot + 1);
  }
  return e->key;
}

// setting_key for each source: the reader's spelling of a key.
consteval const char *game_key(std::string_view key) {
  return setting_key(SETTING_GAME_TOML, key);
}
consteval const char *user_key(std::string_view key) {
  return setting_key(SETTING_USER_TOML, key);
}
consteval const char *env_key(std::string_view name) {
  return setting_key(SETTING_ENVIRONMENT, name);
}
consteval const char *option_key(std::string_view name) {
  return setting_key(SETTING_OPTION, name);
}

#endif
