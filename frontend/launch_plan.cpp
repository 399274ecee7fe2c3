/*
 * Turns the command line, files, environment and launcher's answer into one plan that is either
 * ready to boot or carries an exit status. Each stage writes into the plan and the next reads it:
 * settings are resolved, the launcher may replace them, then BIOS, disc, lobby seat and mods are
 * settled in that order. A stage that returns false stops start-up, which plan_launch reports as
 * an ending plan. The first boot and a rematch share the mod commit and renderer choice. Order
 * matters, because several choices land in process-wide state rather than in the plan.
 */
#include "frontend/launch_plan.h"

#include <cstdio>
#include <cstdlib>

#include "config/deprecated_runtime_keys.h"
#include "config/host_options.h"
#include "config/run_options_env.h"
#include "config/run_options_game.h"
#include "config/settings_location.h"
#include "core/crash_trace.h"
#include "core/guest_tty.h"
#include "core/psx_bios_backend.h"
#include "core/report_file.h"
#include "debug/debug_server.h"
#include "debug/parity_trace.h"
#include "frontend/debug_server_host.h"
#include "frontend/host_media.h"
#include "frontend/host_warning.h"
#include "frontend/launch_game_options.h"
#include "frontend/launch_media.h"
#include "frontend/lobby_match.h"
#include "frontend/lobby_seat.h"
#include "frontend/mod_launch.h"
#include "frontend/mod_setters.h"
#include "frontend/netplay_entry.h"
#include "frontend/netplay_identity.h"
#include "frontend/overlay_startup_host.h"
#include "frontend/player_input.h"
#include "frontend/run_time_limit.h"
#include "frontend/savestate_host.h"
#include "frontend/settings_resolve.h"
#include "frontend/startup_bios_hle.h"
#include "frontend/startup_devices.h"
#include "frontend/startup_disc_check.h"
#include "frontend/startup_movie_skip.h"
#include "frontend/startup_pgxp.h"
#include "frontend/startup_settings.h"
#include "frontend/startup_video_standard.h"
#include "frontend/startup_widescreen.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "machine/bios_hle_startup.h"
#include "media/bios_resolve.h"
#include "media/disc_run.h"
#include "netplay/netplay_env.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"

namespace {

/* "game.toml": the --game path, else the one beside the executable when it
   exists. Returns 0 when the file exists but does not load. */
int load_game_toml(const LaunchOptions &o, const std::filesystem::path &exe_dir,
                   std::optional<MorvathenV4::GameConfig> &out) {
  // A path from the command line skips the existence test and goes straight to the loader, whose
  // exception returns 0. A missing file beside the executable is no error: it returns 1 with `out`
  // still empty.
  std::filesystem::path path;
  if (o.game_config_path) {
    path = *o.game_config_path;
  } else {
    std::error_code ec;
    path = exe_dir / "game.toml";
    if (!std::filesystem::is_regular_file(path, ec)) return 1;
  }
  try {
    out = MorvathenV4::load_game_config(path);
    g_game_config_path = path.string();
  } catch (const std::exception &e) {
    psx_log(PSX_LOG_ERROR, "morvathen: failed to load --game %s: %s\n", path.string().c_str(), e.what());
    return 0;
  }
  return 1;
}

// The first listed serial wins, then the config's id. With serials A and B the disc lookup gets A;
// without a game.toml it gets an empty string.
std::string game_serial(const std::optional<MorvathenV4::GameConfig> &cfg) {
  if (!cfg) return {};
  if (!cfg->disc_serials.empty()) return cfg->disc_serials.front();
  return cfg->id;
}

/* Every source resolved (again after the launcher's PLAY rewrote
   settings.toml: from the sources, not the last result); nothing applied.
   False when start-up must end. */
bool resolve_settings(LaunchPlan &plan, const LaunchOptions &command_line) {
  SettingSources sources;
  sources.game = plan.game ? &*plan.game : nullptr;
  sources.user = &plan.settings;
  sources.command_line = command_line;
  sources.exe_dir = plan.exe_dir;
  // The sources point into the plan, so the result is built in a separate object and moved over
  // only when resolving is done.
  ResolvedSettings resolved;
  const bool ok = settings_resolve(sources, resolved);
  // The plan takes the result even when resolving failed, so a caller must stop on false and not
  // read on.
  plan.options = std::move(resolved.options);
  plan.values = std::move(resolved.values);
  static_cast<SettingSections &>(plan) = std::move(resolved);
  return ok;
}

/* The settings the run starts from, resolved, and the launcher's lobby
   address among them taken at once. False when start-up must end. */
bool adopt_settings(LaunchPlan &plan, MorvathenV4::UserSettings settings, const LaunchOptions &command_line) {
  plan.settings = std::move(settings);
  if (!resolve_settings(plan, command_line)) return false;
  netplay_identity_apply_choices(plan.identity);
  return true;
}

/* The resolved settings applied, once, to the players, save states, devices
   and presentation (the audio output opens with its choices). */
void apply_settings(const LaunchPlan &plan) {
  const MorvathenV4::GameConfig *game = plan.game ? &*plan.game : nullptr;
  players_apply(plan.players);
  savestate_host_apply_choices(plan.save_states);
  startup_apply_devices(plan.devices);
  video_choices_apply(plan.video);
  startup_movie_skip(plan.movie_skip);
  apply_widescreen_mode(game, plan.video.aspect_num, plan.video.aspect_den);
  apply_precise_geometry(plan.geometry);
}

void flush_tty() {
  psx_guest_tty_flush();
}

// Moves the plan out, so the caller has to return the result at once and leave its local plan
// alone. A status of 0 or more makes run_plan return it without booting.
LaunchPlan ending(LaunchPlan &plan, int status) {
  plan.exit_status = status;
  return std::move(plan);
}

/* The launcher's choices over the files' (PLAY wrote settings.toml: the run
   starts from it). */
bool take_launcher_outcome(LaunchPlan &plan, const LauncherOutcome &launched, const LaunchOptions &command_line) {
  plan.last_match = launched.netplay;
  // When PLAY wrote nothing, the settings resolved before the launcher stand and the file is not
  // read again.
  if (launched.settings_written &&
      !adopt_settings(plan, MorvathenV4::load_user_settings(g_lnch.settings_path), command_line))
    return false;
  // Comes after the possible second resolve, so the audio output and devices see only the final
  // settings, not ones PLAY has replaced.
  apply_settings(plan);
  mod_launch_set_translation_language(plan.translation);
  // The disc and BIOS picks are written after adopt_settings because it replaces plan.options as a
  // whole; set earlier, they would be lost.
  if (!launched.disc.empty()) plan.options.disc_path = launched.disc.string();
  if (!launched.bios.empty()) {
    plan.options.bios_path = launched.bios.string();
    plan.options.bios_given = true;
  }
  if (launched.netplay.valid) {
    std::string session_bios;
    if (!lobby_match_take(launched.netplay, plan.netplay, plan.options.bios_path, plan.argv0, &session_bios))
      return false;
    // The lobby's BIOS has the last word. If the launcher picked a.bin and the lobby settled
    // b.bin, the run boots from b.bin; if the lobby settled none, a.bin stays.
    if (!session_bios.empty()) {
      plan.options.bios_path = session_bios;
      plan.options.bios_given = true;
    }
  }
  return true;
}

/* The image the plan opened, as the ISO reader its checks read through; null when none is open. */
PS1::ISOReader *disc_reader(const LaunchDisc &disc) {
  // The pointer is borrowed from `disc.reader` and must not be used after that owner is reset.
  return disc.reader ? &iso_handle_reader(disc.reader.get()) : nullptr;
}

/* The disc of the command line or the roster, resolved, identified and
   checked for booting; false when start-up must end (the user was told). */
bool choose_disc(LaunchPlan &plan) {
  const LaunchOptions &opt = plan.options;
  // With neither a disc path nor a roster nothing is resolved, and the image stays empty for the
  // embedded program.
  if (opt.disc_path || !plan.values.disc_roster.empty()) {
    plan.disc.image = launch_disc(startup_roster_disc(plan.values), opt.disc_path ? opt.disc_path->c_str() : nullptr,
                                  game_serial(plan.game), plan.argv0, &plan.disc.identity, &plan.disc.reader);
    // An empty result ends start-up only when a disc path was set. A roster that yields no image
    // falls through to the embedded program.
    if (plan.disc.image.empty() && opt.disc_path) {
      psx_log(PSX_LOG_ERROR, "morvathen: no disc image selected; exiting.\n");
      return false;
    }
  }
  // The check may have filled the identity before the image was refused; clearing it keeps the
  // video standard and fingerprint from using a disc that is not there.
  if (plan.disc.image.empty()) plan.disc.identity = {};
  plan.disc.mounted = plan.disc.image;
  plan.disc.bootable =
      plan.disc.image.empty() || startup_disc_bootable(plan.disc.image, disc_reader(plan.disc), plan.argv0);
  return plan.disc.bootable;
}

}  // namespace

LauncherStartState launch_plan_launcher_state(const LaunchPlan &plan) {
  LauncherStartState s;
  s.argv0 = plan.argv0;
  s.game = plan.game ? &*plan.game : nullptr;
  s.settings = &plan.settings;
  s.settings_path = g_lnch.settings_path;
  s.internal_resolution = plan.video.internal_res;
  s.supersampling = plan.video.supersampling;
  s.reference_lines = plan.video.ref_lines;
  s.last_match = plan.last_match;
  return s;
}

LaunchBoot launch_boot_of(const LaunchPlan &plan) {
  LaunchBoot boot;
  boot.netplay = plan.netplay;
  boot.image = plan.disc.image;
  boot.mounted = plan.disc.mounted;
  boot.renderer = plan.renderer;
  // The plan keeps ownership of the reader; the boot only borrows it until the drive takes it
  // over.
  boot.reader = disc_reader(plan.disc);
  boot.identity = plan.disc.identity;
  boot.bios = plan.bios;
  return boot;
}

bool launch_boot_take_match(const LaunchPlan &plan, const PelmoraLauncherCNetplayLaunch &match, LaunchBoot &boot) {
  std::string bios;
  // The match is given the plan's BIOS path, not `boot.bios`, so a BIOS settled for an earlier
  // rematch does not become this seat's own choice.
  if (!lobby_match_take(match, boot.netplay, plan.options.bios_path, plan.argv0, &bios)) return false;
  if (!bios.empty() && std::filesystem::path(bios) != boot.bios) {
    boot.bios = bios;
    std::printf("morvathen: BIOS %s for the lobby's next match\n", boot.bios.c_str());
  }
  return true;
}

bool launch_boot_commit_mods(const StartupValues &values, bool relaunch, LaunchBoot &boot) {
  // Has to come first: the OpenGL need and the mounted disc below depend on the mods committed
  // here. On failure the boot keeps its earlier renderer and mounted path.
  if (!mod_launch_play(boot.image, boot.reader, boot.netplay.enabled != 0, relaunch)) return false;
  SessionRanks session;
  session.mods_need_opengl = mod_launch_needs_opengl();
  session.netplay = boot.netplay.enabled != 0;
  session.windowed = !g_headless;
  boot.renderer = settings_resolve_session(session, values);
  /* A mod's derived disc is mounted in place of the user's image. */
  boot.mounted = boot.image.empty() ? std::filesystem::path() : session_disc_path(boot.image);
  return true;
}

LaunchPlan plan_launch(int argc, char **argv, const LaunchFiles &files) {
  LaunchPlan plan;
  // The call order is the precedence: defaults, then the environment, then the command line, which
  // writes into the same netplay configuration.
  psx_netplay_config_defaults(&plan.netplay);
  psx_netplay_config_from_env(&plan.netplay);
  parse_command_line(argc, argv, plan.options, plan.netplay);
  if (plan.options.help) {
    std::fputs(command_line_help(), stdout);
    return ending(plan, 0);
  }
  // Headless mode is settled this early because the launcher, the debug server's failure and the
  // renderer choice all depend on it.
  apply_headless_env(plan.options);
  host_choose_headless();
  launch_start_time_limit(plan.options.time_limit);
  if (argc > 0) plan.argv0 = argv[0];
  plan.exe_dir = exe_dir_from_argv(plan.argv0);

  psx_crash_trace_install_handlers();
  quit_signals_install();
  /* With the install's logs, not in the working directory. */
  plan.report_dir = MorvathenV4::locate_run_reports(plan.exe_dir);
  psx_report_set_dir(plan.report_dir.c_str());
  std::atexit(flush_tty);

  if (!load_game_toml(plan.options, plan.exe_dir, plan.game)) return ending(plan, 1);
  if (plan.game) {
    const MorvathenV4::GameConfig &game = *plan.game;
    // Only game.toml can decide the language here, as settings.toml is not loaded yet;
    // take_launcher_outcome sets it again from the resolved plan.
    mod_launch_start_translation(translation_choices_resolve(game, nullptr));
    apply_game_vsync_query(game);
    apply_game_widescreen(game);
    startup_configure_game(game);
    if (!game.name.empty()) set_picker_game_name(game.name);
    // Must be set before launch_bios resolves the BIOS further down.
    bios_resolve_set_openbios_allowed(game.runtime.openbios);
    std::fputs(MorvathenV4::deprecated_runtime_keys_note(game.runtime).c_str(), stdout);
  }
  // Copied before the first resolve overwrites plan.options. Both resolves start from this copy;
  // otherwise the second would take values from the first for command-line choices and hold them
  // against what PLAY wrote.
  const LaunchOptions command_line = plan.options;
  g_lnch.settings_path = MorvathenV4::locate_user_settings(plan.exe_dir).file;
  if (!adopt_settings(plan, load_startup_user_settings(g_lnch.settings_path), command_line)) return ending(plan, 1);
  /* Before the launcher: its mod pages change the selections PLAY commits. */
  if (plan.mod_runtime) mod_launch_initialize(*plan.mod_runtime);
  LauncherStartState launcher_state = launch_plan_launcher_state(plan);
  if (plan.options.disc_path) launcher_state.disc = *plan.options.disc_path;
  plan.launcher_on = launcher_wanted(plan.launcher, g_headless != 0);
  // Called even when no launcher is wanted: the door takes that flag itself, and its outcome is
  // handled the same way.
  const LauncherOutcome launched = files.launcher(plan.launcher_on, launcher_state);
  if (launched.quit) {
    std::printf("morvathen: launcher closed; exiting.\n");
    return ending(plan, 0);
  }
  if (!take_launcher_outcome(plan, launched, command_line)) return ending(plan, 1);
  const LaunchOptions &opt = plan.options;
  if (plan.game)
    launch_arm_game_options(plan.game->config_path.parent_path(), plan.values.state_dir, plan.values.game_id);
  if (plan.overlays) overlay_startup_host_start(*plan.overlays);
  /* The traces the core calls work in every run; the server only on request. */
  debug_hooks_install();
  parity_device_trace_arm_from_env();
  const DebugServerStart debug_start = debug_server_host_start(plan.debug);
  // Fatal only in a headless run; with a window the run goes on and `debug_server` stays false.
  if (debug_start == DebugServerStart::failed && g_headless) {
    psx_log(PSX_LOG_ERROR, "morvathen: the debug server asked for could not start; exiting.\n");
    return ending(plan, 1);
  }
  plan.debug_server = debug_start == DebugServerStart::listening;
  psx_startup_set_bios_hle_choices(plan.values.bios_hle, plan.values.bios_hle_keep_intro, plan.values.fast_boot,
                                   plan.values.entry_pc);
  /* Run-time switches: game.toml, then the environment over it. */
  PsxRunOptions run_options;
  psx_run_options_defaults(&run_options);
  if (plan.game) apply_game_run_options(*plan.game, run_options);
  psx_run_options_from_env(&run_options);
  psx_run_options_set(&run_options);
  if (plan.game || run_options.idle_skip_given) log_game_run_options(run_options);

  /* The BIOS file with its backend active, or the user has been told why not. */
  plan.bios = launch_bios(opt.bios_path.c_str(), opt.bios_given, plan.argv0);
  if (plan.bios.empty()) {
    psx_log(PSX_LOG_ERROR, "morvathen: no BIOS selected; exiting.\n");
    return ending(plan, 1);
  }
  // The log shows "?" when there is no active backend, image or image id.
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  std::printf("morvathen: BIOS %s (%s)\n", plan.bios.c_str(), image && image->image_id ? image->image_id : "?");

  /* A game without discs runs the program the build embeds. */
  if (!choose_disc(plan)) return ending(plan, 1);
  startup_power_on_video_standard(plan.disc.identity);
  // Follows choose_disc because the seat's fingerprint is made from the chosen image and identity,
  // and precedes launch_boot_of because that copies the netplay configuration.
  if (opt.lobby_room) {
    LobbySeatRequest seat;
    seat.room = *opt.lobby_room;
    seat.host = opt.lobby_host;
    seat.player_name = opt.lobby_player;
    seat.game_name = plan.game && !plan.game->name.empty() ? plan.game->name : "morvathen";
    seat.disc_fp = netplay_disc_fingerprint(plan.disc.image, plan.disc.identity);
    seat.game_max_seats = kNetplayGameMaxSeats;
    if (!lobby_seat_take_match(seat, plan.netplay)) return ending(plan, 1);
  }
  if (!overlay_startup_host_join(true)) return ending(plan, 1);
  LaunchBoot boot = launch_boot_of(plan);
  if (!launch_boot_commit_mods(plan.values, false, boot)) return ending(plan, 1);
  // run_plan builds its own boot from the plan, so both results are copied back. Without this the
  // first boot would mount the user's image instead of a mod's derived disc and ask for renderer
  // -1.
  plan.disc.mounted = boot.mounted;
  plan.renderer = boot.renderer;
  return plan;
}
