#include "frontend/psx_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/deprecated_runtime_keys.h"
#include "config/game_config.h"
#include "config/host_options.h"
#include "config/run_options_env.h"
#include "config/run_options_game.h"
#include "core/crash_trace.h"
#include "core/freeze_heartbeat.h"
#include "core/guest_tty.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "core/report_file.h"
#include "debug/debug_server.h"
#include "debug/parity_trace.h"
#include "devices/memcard.h"
#include "frontend/audio_output.h"
#include "frontend/command_line.h"
#include "frontend/debug_server_host.h"
#include "util/exe_dir.h"
#include "frontend/gl_presentation.h"
#include "frontend/host_media.h"
#include "frontend/host_warning.h"
#include "frontend/lan/lan_start.h"
#include "frontend/launch_game_options.h"
#include "frontend/launch_media.h"
#include "frontend/launcher_handoff.h"
#include "frontend/lobby_match.h"
#include "frontend/lobby_seat.h"
#include "frontend/mod_launch.h"
#include "frontend/mod_setters.h"
#include "frontend/netplay_admit.h"
#include "frontend/netplay_entry.h"
#include "frontend/netplay_identity.h"
#include "frontend/overlay_startup_host.h"
#include "frontend/player_input.h"
#include "util/quit_signals.h"
#include "frontend/run_exit.h"
#include "frontend/run_renderer.h"
#include "frontend/run_time_limit.h"
#include "frontend/savestate_host.h"
#include "frontend/shutdown_status.h"
#include "frontend/startup_bios_hle.h"
#include "frontend/startup_devices.h"
#include "frontend/startup_disc_check.h"
#include "frontend/startup_movie_skip.h"
#include "frontend/startup_pgxp.h"
#include "frontend/startup_scale.h"
#include "frontend/startup_settings.h"
#include "frontend/startup_values.h"
#include "frontend/startup_video.h"
#include "frontend/startup_video_standard.h"
#include "frontend/startup_widescreen.h"
#include "frontend/text_image_guard.h"
#include "frontend/vblank_host.h"
#include "gpu/gpu.h"
#include "machine/bios_hle_startup.h"
#include "machine/machine.h"
#include "media/bios_resolve.h"
#include "media/disc_run.h"
#include "netplay/netplay_env.h"
#include "netplay/psx_selfcheck.h"
#include "overlays/codegen_host.h"

namespace {

/* "game.toml": the --game path, else the one beside the executable when it
   exists. Returns 0 when the file exists but does not load. */
int load_game_toml(const LaunchOptions &o, const char *argv0, std::optional<MorvathenV4::GameConfig> &out) {
  std::filesystem::path path;
  if (o.game_config_path) {
    path = *o.game_config_path;
  } else {
    std::error_code ec;
    path = exe_dir_from_argv(argv0) / "game.toml";
    if (!std::filesystem::is_regular_file(path, ec)) return 1;
  }
  try {
    out = MorvathenV4::load_game_config(path);
    g_game_config_path = path.string();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "morvathen: failed to load --game %s: %s\n", path.string().c_str(), e.what());
    return 0;
  }
  return 1;
}

std::string game_serial(const std::optional<MorvathenV4::GameConfig> &cfg) {
  if (!cfg) return {};
  if (!cfg->disc_serials.empty()) return cfg->disc_serials.front();
  return cfg->id;
}

void warn_user(void *, const char *title, const char *text) {
  launcher_warning(title, text);
}

/* A match back in its lobby shows the launcher again; false when it was
   closed or the lobby's next match cannot start here. */
bool launcher_after_match(bool launcher_on, LauncherStartState &state, std::filesystem::path &disc,
                          PsxNetplayConfig &netplay, const LaunchOptions &opt, const char *argv0) {
  if (!launcher_on) return true;
  ae_np_lobby_after_match();
  state.netplay_return = true;
  state.disc = disc;
  const LauncherOutcome again = launcher_handoff(true, state);
  state.last_match = again.netplay;
  if (again.quit) {
    std::printf("morvathen: launcher closed; exiting.\n");
    return false;
  }
  if (!again.disc.empty()) disc = again.disc;
  std::string bios;
  return lobby_match_take(again.netplay, netplay, opt.bios_path, argv0, &bios);
}

/* settings.toml over the start-up values, into the players, save states,
   devices, audio output and presentation; the video choices it gives. */
VideoChoices apply_user_settings(const MorvathenV4::UserSettings &settings,
                                 const std::optional<MorvathenV4::GameConfig> &game, LaunchOptions &opt,
                                 StartupValues &values) {
  startup_apply_settings(settings, opt, values);
  if (!settings.lobby_url.value.empty()) g_lnch_lobby_url = settings.lobby_url.value;
  players_from_settings(settings, game ? &game->runtime : nullptr);
  savestate_host_apply_settings(settings);
  startup_apply_devices(game ? &game->runtime : nullptr, game ? game->players : 1, settings);
  g_audio_freq = settings.frequency.value;
  const VideoChoices video = startup_video(game ? &game->runtime : nullptr, settings);
  startup_movie_skip(game ? &game->runtime : nullptr, settings);
  apply_widescreen_mode(game ? &*game : nullptr, video.aspect_num, video.aspect_den);
  apply_precise_geometry(game ? &game->runtime : nullptr, settings);
  return video;
}

void flush_tty() {
  psx_guest_tty_flush();
}

}  // namespace

extern "C" int psx_main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  psx_game_codegen_forward_if_built(argc, argv); /* "--setup-selfcheck" reports and exits */
  LaunchOptions opt;
  PsxNetplayConfig netplay;
  psx_netplay_config_defaults(&netplay);
  psx_netplay_config_from_env(&netplay);
  parse_command_line(argc, argv, opt, netplay);
  if (opt.help) {
    std::fputs(command_line_help(), stdout);
    return 0;
  }
  apply_headless_env(opt);
  host_choose_headless();
  launch_start_time_limit(opt.time_limit);
  const char *argv0 = argc > 0 ? argv[0] : "morvathen";
  const std::filesystem::path exe_dir = exe_dir_from_argv(argv0);

  psx_crash_trace_install_handlers();
  quit_signals_install();
  psx_report_set_dir(exe_dir.c_str()); /* with the install's logs, not in the working directory */
  std::atexit(flush_tty);

  StartupValues values;
  std::optional<MorvathenV4::GameConfig> game;
  if (!load_game_toml(opt, argv0, game)) return 1;
  if (game) {
    mod_launch_start_translation(*game);
    apply_game_vsync_query(*game);
    apply_game_widescreen(*game);
    startup_apply_game(*game, values);
    if (!game->name.empty()) set_picker_game_name(game->name);
    bios_resolve_set_openbios_allowed(game->runtime.openbios);
    std::fputs(MorvathenV4::deprecated_runtime_keys_note(game->runtime).c_str(), stdout);
  }
  const LaunchOptions opt_given = opt;
  const StartupValues values_given = values;
  g_lnch_settings_path = exe_dir / "settings.toml";
  MorvathenV4::UserSettings settings = load_startup_user_settings(g_lnch_settings_path);
  VideoChoices video = apply_user_settings(settings, game, opt, values);
  if (game) audio_output_set_target_ms(game->runtime.audio_buffer_ms);
  /* Before the launcher: its mod pages change the selections PLAY commits. */
  if (game) mod_launch_initialize(exe_dir, *game);
  LauncherStartState launcher_state;
  launcher_state.argv0 = argv0;
  launcher_state.game = game ? &*game : nullptr;
  launcher_state.settings = &settings;
  launcher_state.settings_path = g_lnch_settings_path;
  launcher_state.internal_resolution = video.internal_res;
  launcher_state.supersampling = video.supersampling;
  launcher_state.reference_lines = video.ref_lines;
  if (opt.disc_path) launcher_state.disc = *opt.disc_path;
  const bool launcher_on = launcher_wanted(opt, settings, g_headless != 0);
  const LauncherOutcome launched = launcher_handoff(launcher_on, launcher_state);
  launcher_state.last_match = launched.netplay;
  if (launched.quit) {
    std::printf("morvathen: launcher closed; exiting.\n");
    return 0;
  }
  if (launched.settings_written) {
    /* The run starts from the choices Play has just written. */
    opt = opt_given;
    values = values_given;
    settings = MorvathenV4::load_user_settings(launcher_state.settings_path);
    video = apply_user_settings(settings, game, opt, values);
    launcher_state.internal_resolution = video.internal_res;
    launcher_state.supersampling = video.supersampling;
    launcher_state.reference_lines = video.ref_lines;
  }
  if (game && settings.language.present) mod_launch_set_translation_language(settings.language.value);
  if (!startup_apply_command_line(opt, exe_dir, values)) return 1;
  if (!launched.disc.empty()) opt.disc_path = launched.disc.string();
  if (!launched.bios.empty()) {
    opt.bios_path = launched.bios.string();
    opt.bios_given = true;
  }
  if (launched.netplay.valid) {
    std::string session_bios;
    if (!lobby_match_take(launched.netplay, netplay, opt.bios_path, argv0, &session_bios)) return 1;
    if (!session_bios.empty()) {
      opt.bios_path = session_bios;
      opt.bios_given = true;
    }
  }
  if (game) launch_arm_game_options(game->config_path.parent_path(), values.state_dir, values.game_id);
  if (game) overlay_startup_host_start(*game, exe_dir, opt.game_config_path);
  /* The traces the core calls work in every run; the server only on request. */
  debug_hooks_install();
  parity_device_trace_arm_from_env();
  const bool debug_server = debug_server_host_start(opt, settings, game ? &game->runtime : nullptr);
  psx_startup_set_bios_hle_choices(values.bios_hle, values.bios_hle_keep_intro, values.fast_boot, values.entry_pc);
  /* Run-time switches: game.toml, then the environment over it. */
  PsxRunOptions run_options;
  psx_run_options_defaults(&run_options);
  if (game) apply_game_run_options(*game, run_options);
  psx_run_options_from_env(&run_options);
  psx_run_options_set(&run_options);
  if (game || run_options.idle_skip_given) log_game_run_options(run_options);

  /* The BIOS file with its backend active, or the user has been told why not. */
  const std::filesystem::path bios = launch_bios(opt.bios_path.c_str(), opt.bios_given, argv0);
  if (bios.empty()) {
    std::fprintf(stderr, "morvathen: no BIOS selected; exiting.\n");
    return 1;
  }
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  std::printf("morvathen: BIOS %s (%s)\n", bios.c_str(), image && image->image_id ? image->image_id : "?");

  /* A game without discs runs the program the build embeds. */
  std::filesystem::path disc;
  if (opt.disc_path || !values.disc_roster.empty()) {
    disc = launch_disc(startup_roster_disc(values), opt.disc_path ? opt.disc_path->c_str() : nullptr, game_serial(game),
                       argv0);
    if (disc.empty() && opt.disc_path) {
      std::fprintf(stderr, "morvathen: no disc image selected; exiting.\n");
      return 1;
    }
  }
  if (!disc.empty() && !startup_disc_bootable(disc, argv0)) return 1;
  startup_power_on_video_standard(disc, game_serial(game));
  if (opt.lobby_room) {
    LobbySeatRequest seat;
    seat.room = *opt.lobby_room;
    seat.host = opt.lobby_host;
    seat.player_name = opt.lobby_player;
    seat.game_name = game && !game->name.empty() ? game->name : "morvathen";
    seat.disc_fp = netplay_disc_fingerprint(disc);
    seat.game_max_seats = kNetplayGameMaxSeats;
    if (!lobby_seat_take_match(seat, netplay)) return 1;
  }

  /* At exit, last registered first: the game options read guest memory, then
     the cards are written out. */
  std::atexit(memcard_flush_all);
  std::atexit(game_options_save_now);
  freeze_heartbeat_start("psx-runtime");
  const std::string state_dir = values.state_dir.string(), card1 = values.card1_path.string(),
                    card2 = values.card2_path.string();
  PsxMachineConfig machine{};
  machine.bios_path = bios.c_str();
  machine.memcard_dir = state_dir.c_str();
  machine.memcard_paths[0] = card1.c_str();
  machine.memcard_paths[1] = card2.c_str();
  machine.memcard_ejected[0] = !values.card1_enabled;
  machine.memcard_ejected[1] = !values.card2_enabled;
  const std::vector<std::string> roster(values.disc_roster.begin(), values.disc_roster.end());
  std::vector<const char *> roster_paths;
  for (const std::string &p : roster) roster_paths.push_back(p.c_str());
  machine.disc_roster = roster_paths.data();
  machine.disc_roster_count = (int)roster_paths.size();
  machine.disc_roster_index = values.disc_index;
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) {
    machine.exe = exe->data;
    machine.exe_size = exe->size;
  }
  PsxHost host{};
  host.message = warn_user;
  host.frame = sdl_vblank_present;
  host.audio_ready = audio_output_ready;
  launch_arm_time_limit(host);
  /* Boot, host media, run; a match that returns to its lobby boots again. */
  bool media_open = false;
  std::string session_disc;
  if (!overlay_startup_host_join(true)) return 1;
  do {
    if (!mod_launch_play(disc, netplay.enabled != 0, media_open)) return 1;
    host.renderer = run_renderer_choose(mod_launch_renderer(values.renderer), netplay.enabled != 0);
    /* A mod's derived disc is mounted in place of the user's image. */
    session_disc = disc.empty() ? std::string() : session_disc_path(disc).string();
    machine.disc_path = session_disc.c_str();
    vblank_host_reset();
    gpu_vblank_clear_deferred_present();
    psx_netplay_cold_reset();
    psx_machine_init(&machine, &host, nullptr);
    if (game) arm_text_image_guard(game->exe_path.string(), game->load_address, session_disc);
    if (!netplay.enabled) players_connect_pads();
    startup_apply_scale(video.supersampling, netplay.enabled != 0);
    mod_launch_machine_ready();
    if (!media_open && !host_media_open(video, values.window_title, exe_dir, argv0)) return 1;
    if (!media_open) gl_presentation_load_bezel(mod_launch_bezel_artwork(), exe_dir.c_str());
    media_open = true;
    /* A headless seat of a match takes part in its synchronised saves, and
       the debug server can ask for saves and loads. */
    const u32 entry_pc = savestate_host_entry_pc(values.entry_pc);
    const int load_slot = psx_host_options()->load_slot;
    if (!g_headless || netplay.enabled || debug_server || load_slot >= 0)
      savestate_host_configure(values.state_dir, entry_pc);
    if (entry_pc && load_slot >= 0) savestate_host_stage_load_slot(load_slot, netplay.enabled != 0);
    psx_selfcheck_init(psx_machine_cpu(), memory_get_bios_checksum(), entry_pc);
    if (!netplay_entry_start(netplay, disc)) return 1;
  } while (run_guest(netplay_launched_from_lobby() != 0) &&
           launcher_after_match(launcher_on, launcher_state, disc, netplay, opt, argv0));
  return finish_run(exe_dir);
}
