/*
 * Takes a game's mod and translation choices from configuration to effect. The resolve functions
 * only copy choices into plain structs, which the start-up functions then apply. On each Play,
 * mod_launch_play commits or clears the selection, resets earlier mod choices, activates the
 * plug-ins and finally copies their host settings into the run options and globals. The OpenGL and
 * bezel queries depend on that work being done.
 */
#include "frontend/mod_launch.h"

#include <cstdio>
#include <string>

#include "core/run_options.h"
#include "frontend/display_aspect.h"
#include "frontend/fast_forward.h"
#include "frontend/load_accel.h"
#include "frontend/mod_setters.h"
#include "frontend/startup_widescreen.h"
#include "frontend/video_state.h"
#include "gpu/gpu_services.h"
#include "gpu/render_pass.h"
#include "machine/host.h"
#include "mods/mod_host_settings.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/text_xlate.h"
#include "snapshots/psx_rewind.h"
#include "util/error.h"
#include "util/psx_log.h"

namespace {

// The game's own disc speed, which a plug-in's choice replaces for one Play.
bool s_game_speed_known = false;
int s_game_divisor = 1, s_game_instant_rate = 32;

void apply_host_settings() {
  PsxRunOptions options = *psx_run_options();
  // Captured on the first Play only, before a plug-in's speed is written below. On later Plays the
  // run options may still hold a mod's speed, and saving that would lose the game's own.
  if (!s_game_speed_known) {
    s_game_divisor = options.cd_game_divisor;
    s_game_instant_rate = options.cd_instant_rate;
    s_game_speed_known = true;
  }
  const ModHostSettings &mod = *mod_host_settings();
  options.cd_game_divisor = mod.disc_speed_set ? int(mod.disc_divisor) : s_game_divisor;
  // The mod's budget counts only with a divisor of 0. A mod divisor of 2 gives 2 with the game's
  // own instant rate; a mod divisor of 0 gives 0 with the mod's budget.
  options.cd_instant_rate = mod.disc_speed_set && mod.disc_divisor == 0 ? int(mod.instant_budget) : s_game_instant_rate;
  psx_run_options_set(&options);
  g_turbo_loads_enabled = mod.load_acceleration_set;
  g_turbo_load_wall_multiplier = mod.load_acceleration_set ? int(mod.load_multiplier) : 0;
  g_turbo_load_release_frames = mod.load_acceleration_set ? int(mod.release_frames) : 6;
  // A multiplier of 1 does not turn the sink on, and a mod cannot turn off a sink the
  // configuration enabled.
  g_turbo_audio_sink_enabled =
      g_turbo_audio_sink_config_enabled || (mod.load_acceleration_set && mod.load_multiplier > 1);
  if (mod.bezel_artwork) g_video.renderer = PSX_RENDERER_OPENGL;  // the bezel is drawn by the OpenGL presenter
}

}  // namespace

TranslationChoices translation_choices_resolve(const MorvathenV4::GameConfig &game,
                                               const MorvathenV4::UserSettings *settings) {
  TranslationChoices c;
  c.game_dir = game.config_path.parent_path();
  c.game_language = game.runtime.language;
  // Left unset without settings or a language in them; mod_launch_set_translation_language then
  // does nothing.
  if (settings && settings->language.present) c.language = settings->language.value;
  return c;
}

void mod_launch_start_translation(const TranslationChoices &choices) {
  text_xlate_init(choices.game_dir.c_str(), choices.game_language.c_str());
}

void mod_launch_set_translation_language(const TranslationChoices &choices) {
  if (choices.language) text_xlate_set_language(choices.language->c_str());
}

ModRuntimeChoices mod_runtime_choices_resolve(const MorvathenV4::GameConfig &game,
                                              const std::filesystem::path &exe_dir) {
  ModRuntimeChoices c;
  c.mods_dir = exe_dir / "mods";
  c.game_id = game.id;
  c.entry_pc = game.entry_pc;
  c.exe_path = game.exe_path;
  c.hide_hidden_features = game.runtime.hide_hidden_mod_features;
  return c;
}

void mod_launch_initialize(const ModRuntimeChoices &c) {
  mod_runtime_set_hide_hidden_features(c.hide_hidden_features);
  try {
    MorvathenV4::mod_runtime_initialize(c.mods_dir, c.game_id, c.entry_pc, c.exe_path);
  } catch (const MorvathenV4::Error &e) {
    psx_log(PSX_LOG_ERROR, "morvathen: mods unavailable: %s\n", e.what());
  }
}

bool mod_launch_play(const std::filesystem::path &disc, PS1::ISOReader *mounted, bool netplay, bool relaunch) {
  if (netplay) {
    MorvathenV4::mod_runtime_clear_for_netplay();
  } else {
    try {
      MorvathenV4::mod_runtime_commit(disc, mounted);
    } catch (const MorvathenV4::Error &e) {
      psx_log(PSX_LOG_ERROR,
              relaunch ? "morvathen: cannot relaunch with selected mods: %s\n"
                       : "morvathen: cannot launch with selected mods: %s\n",
              e.what());
      // Returns before the resets below, so a refused Play leaves the setters' globals and the run
      // options untouched.
      return false;
    }
  }
  // These resets must come before the plug-ins are activated, or they would wipe out what the
  // plug-ins choose.
  mod_setters_reset();
  display_aspect_mod_reset();
  render_pass_reset_session();
  GpuServiceHooks gpu{};
  // Reads the current hooks first so that the ones not replaced here survive the write back.
  gpu_get_service_hooks(&gpu);
  gpu.fast_forward_active = psx_presentation_fast_forward;
  gpu.rewind_open = psx_rewind_is_open;
  gpu_set_service_hooks(&gpu);
  mod_runtime_activate_plugins();
  apply_netplay_local_viewport_aspect(netplay);
  // Has to follow activation, since it reads the host settings that plug-ins choose.
  apply_host_settings();
  return true;
}

// Relies on mod_setters_reset returning the renderer to software on each Play, before plug-ins can
// ask for OpenGL.
bool mod_launch_needs_opengl() { return g_video.renderer == PSX_RENDERER_OPENGL; }

const char *mod_launch_bezel_artwork() { return mod_host_settings()->bezel_artwork; }

void mod_launch_machine_ready() { mod_runtime_enable_disc_patches(); }
