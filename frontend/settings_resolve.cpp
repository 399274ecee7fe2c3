/*
 * Gathers the start-up settings into one ResolvedSettings and picks the renderer for a session.
 * The start-up values are written from the lowest source to the highest, so a later write wins,
 * while each subsystem's section is resolved from the sources passed to it.
 * settings_resolve_session can also run alone on values resolved earlier.
 */
#include "frontend/settings_resolve.h"

#include <cstdio>

#include "frontend/run_renderer.h"
#include "machine/host.h"

bool settings_resolve(const SettingSources &sources, ResolvedSettings &out) {
  out = ResolvedSettings{};
  out.options = sources.command_line;
  if (sources.game) startup_apply_game(*sources.game, out.values);
  if (sources.user) startup_apply_settings(*sources.user, out.options, out.values);
  const MorvathenV4::RuntimeConfig *runtime = sources.game ? &sources.game->runtime : nullptr;
  out.video = video_choices_resolve(runtime, sources.user);
  out.geometry = geometry_choices_resolve(runtime, sources.user);
  out.devices = device_choices_resolve(runtime, sources.game ? sources.game->players : 1, sources.user);
  out.players = player_choices_resolve(runtime, sources.user);
  out.save_states = save_state_choices_resolve(sources.user);
  out.movie_skip = movie_skip_choices_resolve(runtime, sources.user);
  out.debug = debug_server_choices_resolve(sources.command_line, sources.user, runtime);
  out.audio = audio_choices_resolve(runtime, sources.user);
  out.identity = netplay_identity_choices_resolve(sources.user);
  out.launcher = launcher_choices_resolve(sources.command_line, sources.user);
  if (sources.game) {
    out.translation = translation_choices_resolve(*sources.game, sources.user);
    out.overlays =
        overlay_startup_inputs_resolve(*sources.game, sources.exe_dir, sources.command_line.game_config_path);
    out.mod_runtime = mod_runtime_choices_resolve(*sources.game, sources.exe_dir);
  }
  // Runs after both files so that the command line overrides them, and before the cards are
  // located from the final values. On false, out is left partly filled with renderer still -1.
  if (!startup_apply_command_line(out.options, sources.exe_dir, out.values)) return false;
  startup_locate_cards(out.values);
  if (sources.session) out.renderer = settings_resolve_session(*sources.session, out.values);
  return true;
}

int settings_resolve_session(const SessionRanks &session, const StartupValues &values) {
  int requested = values.renderer;
  // The mods' demand replaces the request before run_renderer_choose weighs it against the match.
  // The values themselves stay unchanged, so a later session starts from the same request.
  if (session.mods_need_opengl && requested != PSX_RENDERER_OPENGL) {
    std::printf("morvathen: a selected mod presents through OpenGL; renderer = opengl\n");
    requested = PSX_RENDERER_OPENGL;
  }
  return run_renderer_choose(requested, session.netplay, session.windowed);
}
