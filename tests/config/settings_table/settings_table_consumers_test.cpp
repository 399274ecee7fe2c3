// Each row's member is read by the consumer the row names: a distinctive
// value is put into the member through the row's member pointer, the
// consumer's path runs, and what it hands on must change.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "config/settings_table.h"
#include "frontend/audio_output.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "frontend/debug_server_host.h"
#include "frontend/launcher_handoff.h"
#include "frontend/load_accel.h"
#include "frontend/mod_launch.h"
#include "frontend/netplay_identity.h"
#include "frontend/overlay_startup_host.h"
#include "frontend/savestate_host.h"
#include "frontend/startup_movie_skip.h"
#include "frontend/startup_pgxp.h"
#include "frontend/startup_values.h"
#include "frontend/startup_video.h"
#include "gpu/gpu.h"
#include "media/disc_run.h"
#include "tests/config/temp_files.h"

namespace {

namespace fs = std::filesystem;
using MorvathenV4::Setting;

// The records as a run that sets every choice holds them: each "given" flag
// on, so a value alone decides what the consumer hands on.
struct Records {
  MorvathenV4::RuntimeConfig runtime;
  MorvathenV4::UserSettings user;
  MorvathenV4::GameConfig game;
  LaunchOptions launch;
  PsxHostOptions host;

  Records() {
    MorvathenV4::RuntimeConfig &rc = runtime;
    for (bool *given : {&rc.has_debug_port, &rc.has_window_title, &rc.has_controller_kind, &rc.has_memcard_dir,
                        &rc.has_disc_speed, &rc.has_instant_max_per_frame, &rc.has_turbo_loads,
                        &rc.has_offer_turbo_loads, &rc.has_overlay_autocompile_cmd, &rc.has_overlay_autocompile_cmd_tcc,
                        &rc.has_overlay_region_floor, &rc.has_timing_tweak, &rc.has_renderer, &rc.has_controller_modes,
                        &rc.has_p1_device, &rc.has_p2_device, &rc.has_deadzone, &rc.has_multitap_port,
                        &rc.has_multitap_analog, &rc.has_anti_deadzone, &game.has_disc_crc,
                        &game.has_required_leadout_lba})
      *given = true;
    game.discs = {"a.bin", "b.bin"};  // a roster to choose from
    psx_host_options_defaults(&host);
    host.vsync_given = host.frame_interpolation_fps_given = 1;
  }
};

// The `attempt`th distinctive value for a member of type T; false when there
// is none left (or the member is no T).
template <class T, class R>
bool put(const SettingField &f, R &record, int attempt) {
  T *m = setting_member<T>(f, record);
  if (!m) return false;
  const auto pick = [&](const auto &choices) {
    if (attempt >= int(std::size(choices))) return false;
    *m = choices[attempt];
    return true;
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (attempt) return false;
    *m = !*m;
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    const T v = *m;
    const T choices[] = {T(v + 1), T(v - 1), T(0), T(1), T(2), T(3), T(90), T(120), T(720), T(0x80010004u)};
    return pick(choices);
  } else if constexpr (std::is_same_v<T, double>) {
    return pick(std::vector<double>{0.25, 0.75});
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    return pick(std::vector<T>{std::string("x"), std::string("fr")});
  } else if constexpr (std::is_same_v<T, fs::path>) {
    return pick(std::vector<fs::path>{"x.bin"});
  } else if constexpr (std::is_same_v<T, std::vector<fs::path>>) {
    return pick(std::vector<T>{{"a.bin"}, {"a.bin", "b.bin"}});
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return pick(std::vector<T>{{"SLUS_000.01"}});
  } else if constexpr (std::is_same_v<T, std::vector<uint32_t>>) {
    return pick(std::vector<T>{{0x80010000u}});
  } else {  // a file member: a new value, its default present, a value of 0
    if (attempt > 2) return false;
    using V = decltype(m->value);
    if (attempt == 1) m->set(m->value);
    else if constexpr (std::is_same_v<V, int>) m->set(attempt == 2 ? 0 : m->value == 1 ? 2 : 1);
    else if (attempt == 2) return false;
    else if constexpr (std::is_same_v<V, bool>) m->set(!m->value);
    else if constexpr (std::is_same_v<V, double>) m->set(0.25);
    else if constexpr (std::is_same_v<V, std::string>) m->set("x");
    else m->set(fs::path("x.glsl"));
    return true;
  }
}

template <class R>
bool put_any(const SettingField &f, R &record, int attempt) {
  return put<bool>(f, record, attempt) || put<int>(f, record, attempt) || put<unsigned>(f, record, attempt) ||
         put<uint16_t>(f, record, attempt) || put<double>(f, record, attempt) ||
         put<std::string>(f, record, attempt) || put<std::optional<std::string>>(f, record, attempt) ||
         put<fs::path>(f, record, attempt) || put<std::vector<fs::path>>(f, record, attempt) ||
         put<std::vector<std::string>>(f, record, attempt) || put<std::vector<uint32_t>>(f, record, attempt) ||
         put<Setting<bool>>(f, record, attempt) ||
         put<Setting<int>>(f, record, attempt) || put<Setting<double>>(f, record, attempt) ||
         put<Setting<std::string>>(f, record, attempt) || put<Setting<fs::path>>(f, record, attempt);
}

bool put_row(const SettingField &f, Records &r, int attempt) {
  switch (f.record) {
    case SETTING_RECORD_RUNTIME_CONFIG:
      return put_any(f, r.runtime, attempt);
    case SETTING_RECORD_USER_SETTINGS:
      return put_any(f, r.user, attempt);
    case SETTING_RECORD_GAME_CONFIG:
      return put_any(f, r.game, attempt);
    case SETTING_RECORD_LAUNCH_OPTIONS:
      return put_any(f, r.launch, attempt);
    case SETTING_RECORD_HOST_OPTIONS:
      return put_any(f, r.host, attempt);
    default:
      return false;
  }
}

std::string text_of(const VideoChoices &v) {
  return fmt::format("{} {} {} {} {} {} {}:{} {} {} {} {} {} {} {} {} {} {} {}", v.antialiasing, v.texture_filter,
                     v.fmv_filter, v.vsync, v.fullscreen, v.window_width, v.aspect_num, v.aspect_den, v.supersampling,
                     v.internal_res, v.ref_lines, v.scanlines, v.scanline_strength, v.shader.string(),
                     v.frame_interpolation, v.frame_interpolation_fps, v.screen, v.depth24_trailing_margin,
                     v.low_latency_input);
}

std::string text_of(const StartupValues &v, const LaunchOptions &o) {
  std::string roster;
  for (const fs::path &p : v.disc_roster) roster += p.string() + ",";
  return fmt::format("{} [{}] {} {} {} {} {} {} {} {} {} {} {} {} {} | {} {} {} {} {}", v.game_id, roster,
                     v.disc_index, v.renderer, v.offer_vulkan, v.window_title, v.state_dir.string(),
                     v.card1_path.string(), v.card2_path.string(), v.card1_enabled, v.card2_enabled, v.bios_hle,
                     v.bios_hle_keep_intro, v.fast_boot, v.entry_pc, o.bios_path, o.bios_given,
                     o.disc_path.value_or("-"), o.memcard_dir.value_or("-"), o.renderer_request);
}

// A consumer's path from the records to what it hands on, as text; `only`,
// when given, the one record whose rows it covers (the others of the file
// are read on paths that need a window).
struct Consumer {
  const char *file;
  std::function<std::string(const Records &)> run;
  SettingRecord only = SETTING_RECORD_NONE;
};

// The precise-geometry switches the GTE, the GPU and the CPU-side tracker hold.
std::string precise_geometry(const Records &r) {
  psx_host_options_set(&r.host);
  apply_precise_geometry(geometry_choices_resolve(&r.runtime, &r.user));
  psx_host_options_set(nullptr);
  return fmt::format("{} {} {} {}", gte_geometry_correction_enabled(), gpu_texture_correction_enabled(),
                     pgxp_cpu_mode(), pgxp_tolerance());
}

// Whether the launcher shows, as the records say and with PSX_NO_LAUNCHER
// set (which --launcher overrides).
std::string launcher_choice(const Records &r) {
  const PsxHostOptions no_launcher = [&] {
    PsxHostOptions o = r.host;
    o.no_launcher = 1;
    return o;
  }();
  std::string out;
  for (const PsxHostOptions *host : {&r.host, &no_launcher}) {
    psx_host_options_set(host);
    out += launcher_wanted(launcher_choices_resolve(r.launch, &r.user), false) ? "launcher " : "none ";
  }
  psx_host_options_set(nullptr);
  return out;
}

template <class T>
std::string text_of(const std::optional<T> &v) {
  return v ? fmt::format("{}", *v) : std::string("-");
}

// The rewind choices and pad hotkeys a run starts with.
std::string save_states(const Records &r) {
  const SaveStateChoices c = save_state_choices_resolve(&r.user);
  return fmt::format("{} {} {} {} {} {} {}", text_of(c.rewind), text_of(c.rewind_depth), text_of(c.rewind_interval),
                     text_of(c.rewind_pad), text_of(c.save_state_menu_pad), text_of(c.fast_forward_pad),
                     text_of(c.fast_forward_toggle_pad));
}

// The game's movie table and whether a file asked for the automatic skip.
std::string movie_skip(const Records &r) {
  const MovieSkipChoices c = movie_skip_choices_resolve(&r.runtime, &r.user);
  return fmt::format("{} {} {} {} {} {} {}", c.game_table, c.total_table, c.movie_id, c.end_total, c.no_xa,
                     c.no_xa_hold, c.auto_skip_asked);
}

// The port the debug server is asked to listen on.
std::string debug_port(const Records &r) {
  return std::to_string(debug_server_choices_resolve(r.launch, &r.user, &r.runtime).port);
}

// The rate and the ring's fill the audio output opens with.
std::string audio(const Records &r) {
  const AudioChoices c = audio_choices_resolve(&r.runtime, &r.user);
  return fmt::format("{} {}", c.frequency, c.target_ms);
}

// The language the translation tables switch to once the launcher closed.
std::string translation(const Records &r) {
  return translation_choices_resolve(r.game, &r.user).language.value_or("-");
}

// The game's language the tables start with, and whether the mod runtime
// keeps hidden features hidden.
std::string game_translation_and_mods(const Records &r) {
  MorvathenV4::GameConfig game = r.game;
  game.runtime = r.runtime;
  return fmt::format("{} {}", translation_choices_resolve(game, nullptr).game_language,
                     mod_runtime_choices_resolve(game, "/x").hide_hidden_features);
}

// The lobby address the launcher starts with.
std::string lobby_address(const Records &r) {
  return netplay_identity_choices_resolve(&r.user).lobby_url;
}

// Whether the overlay worker starts, and what it is given when the cache is on.
std::string overlay_inputs(const Records &r, const fs::path &exe_dir) {
  MorvathenV4::GameConfig game = r.game;
  game.runtime = r.runtime;
  const bool starts = overlay_startup_inputs_resolve(game, exe_dir, std::nullopt).has_value();
  game.runtime.overlay_cache = true;
  const OverlayStartupInputs in = *overlay_startup_inputs_resolve(game, exe_dir, std::nullopt);
  std::string blocks;
  for (uint32_t a : in.native_block) blocks += fmt::format("{:x},", a);
  return fmt::format("{} {} {} {} [{}] {} {} {} {} {}", starts, in.capture_history, in.capture_persist_dir,
                     in.overlay_config_hash, blocks, in.backend, in.has_autocompile_cmd, in.autocompile_cmd,
                     in.has_autocompile_cmd_tcc, in.autocompile_cmd_tcc);
}

std::vector<Consumer> consumers(const fs::path &exe_dir) {
  return {
      {"frontend/startup_video.cpp",
       [](const Records &r) {
         // with the environment's numbers unset (the files decide), then set
         const PsxHostOptions files = [&] {
           PsxHostOptions o = r.host;
           o.vsync_given = o.frame_interpolation_fps_given = 0;
           return o;
         }();
         std::string out;
         for (const PsxHostOptions *host : {&files, &r.host}) {
           psx_host_options_set(host);
           out += text_of(video_choices_resolve(&r.runtime, &r.user)) + " / ";
         }
         psx_host_options_set(nullptr);
         return out;
       }},
      {"frontend/startup_values.cpp",
       [exe_dir](const Records &r) {
         MorvathenV4::GameConfig game = r.game;
         game.runtime = r.runtime;
         LaunchOptions options = r.launch;
         StartupValues values;
         g_turbo_audio_sink_config_enabled = 0;
         startup_configure_game(game);
         startup_apply_game(game, values);
         startup_apply_settings(r.user, options, values);
         startup_apply_command_line(options, exe_dir, values);
         // the disc checks' expectations, for the roster
         std::string discs;
         for (const auto &[stem, serial] : g_disc_serials) discs += stem + "=" + serial + ",";
         for (const auto &[stem, fp] : g_disc_netplay_fps) discs += stem + "~" + fp + ",";
         const MorvathenV4::NetplayDiscExpect &x = g_netplay_disc_expect;
         return text_of(values, options) + fmt::format(" | {} {} {} {} {} {} {}", g_turbo_audio_sink_config_enabled,
                                                       discs, x.require_cue, x.required_tracks, x.check_leadout,
                                                       x.required_leadout_lba, x.required_disc_fp);
       }},
      {"frontend/startup_pgxp.cpp", precise_geometry},
      {"frontend/savestate_host.cpp", save_states},
      {"frontend/startup_movie_skip.cpp", movie_skip},
      {"frontend/audio_output.cpp", audio, SETTING_RECORD_RUNTIME_CONFIG},
      {"frontend/audio_output.cpp", audio, SETTING_RECORD_USER_SETTINGS},
      {"frontend/mod_launch.cpp", translation, SETTING_RECORD_USER_SETTINGS},
      {"frontend/mod_launch.cpp", game_translation_and_mods, SETTING_RECORD_RUNTIME_CONFIG},
      {"frontend/netplay_identity.cpp", lobby_address, SETTING_RECORD_USER_SETTINGS},
      {"frontend/overlay_startup_host.cpp", [exe_dir](const Records &r) { return overlay_inputs(r, exe_dir); },
       SETTING_RECORD_RUNTIME_CONFIG},
      {"frontend/debug_server_host.cpp", debug_port, SETTING_RECORD_RUNTIME_CONFIG},
      {"frontend/debug_server_host.cpp", debug_port, SETTING_RECORD_USER_SETTINGS},
      {"frontend/debug_server_host.cpp", debug_port, SETTING_RECORD_LAUNCH_OPTIONS},
      {"frontend/launcher_handoff.cpp", launcher_choice, SETTING_RECORD_LAUNCH_OPTIONS},
      {"frontend/launcher_handoff.cpp", launcher_choice, SETTING_RECORD_USER_SETTINGS},
      {"frontend/launcher_handoff.cpp", launcher_choice, SETTING_RECORD_HOST_OPTIONS},
  };
}

// Rows whose consumer reads the member and by design hands nothing on.
const char *const kReadAndDropped[] = {
    // widescreen belongs to mods: an aspect other than 4:3 is logged and the
    // window keeps 4:3
    "video.aspect_ratio (RuntimeConfig::aspect_num)",
    "video.aspect_ratio (UserSettings::aspect_num)",
    // frame interpolation belongs to mods: the files' values are logged and
    // switched off (the environment's still count)
    "video.frame_interpolation (RuntimeConfig::frame_interpolation)",
    "video.frame_interpolation_fps (RuntimeConfig::frame_interpolation_fps)",
    "video.frame_interpolation (UserSettings::frame_interpolation)",
    "video.frame_interpolation_fps (UserSettings::frame_interpolation_fps)",
};

std::string row_name(const SettingEntry &e) {
  return std::string(e.key) + " (" + e.field.name + ")";
}

TEST(SettingsTableConsumers, EveryRowsConsumerReadsItsMember) {
  TempDir t;
  const fs::path exe_dir = t.path();
  int probed = 0;
  for (const Consumer &c : consumers(exe_dir)) {
    const std::string plain = c.run(Records{});
    for (const SettingEntry &e : k_settings_table) {
      if (!e.field || !e.consumer || std::string(e.consumer) != c.file) continue;
      if (c.only != SETTING_RECORD_NONE && e.field.record != c.only) continue;
      ++probed;
      if (std::find(std::begin(kReadAndDropped), std::end(kReadAndDropped), row_name(e)) != std::end(kReadAndDropped))
        continue;
      bool read = false;
      for (int attempt = 0; !read; ++attempt) {
        Records changed;
        if (!put_row(e.field, changed, attempt)) break;
        read = c.run(changed) != plain;
      }
      EXPECT_TRUE(read) << row_name(e) << ": " << c.file << " hands on nothing of it";
    }
  }
  EXPECT_GE(probed, 75);
}

TEST(SettingsTableConsumers, AMemberNoConsumerReadsIsCaught) {
  // A member the video path never reads: the probe must see no change.
  const SettingEntry *rewind = setting_find(SETTING_USER_TOML, "video.rewind");
  ASSERT_NE(rewind, nullptr);
  TempDir t;
  const Consumer video = consumers(t.path())[0];
  Records changed;
  ASSERT_TRUE(put_row(rewind->field, changed, 0));
  EXPECT_EQ(video.run(changed), video.run(Records{}));
}

}  // namespace
