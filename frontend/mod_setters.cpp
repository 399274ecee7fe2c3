/*
 * Gives mods plain C functions that write the globals steering presentation, pacing and
 * controllers. The psx_mod_set_ functions check their arguments before the first write, so a
 * refused call leaves no half-applied choice. Some writes reach beyond the function's name: frame
 * interpolation also selects the OpenGL renderer and turns vsync off. mod_setters_reset has to run
 * before plug-ins make their choices, and the accessors copy state out through pointers that may
 * be null.
 */
#include "frontend/mod_setters.h"

#include <cstdio>

#include "frontend/movie_skip.h"
#include "frontend/present_cadence.h"
#include "frontend/sdl_host.h"
#include "frontend/startup_scale.h"
#include "frontend/video_state.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "machine/host.h"
#include "util/psx_log.h"

std::string g_game_config_path;

extern "C" {
int g_frame_interpolation_fps = 0;
int g_frame_interpolation_blend = 0;
int g_frame_interpolation_source = 0;
int g_mod_controller_mode_override[3] = {-1, -1, -1};
}

namespace {

// 0, 60, 144 and 1000 pass; 59 and 1001 fail, and a caller's -1 arrives as a huge unsigned value
// and fails too.
bool rate_ok(unsigned fps) { return fps == 0 || (fps >= 60 && fps <= 1000); }

}  // namespace

extern "C" {

int psx_mod_set_native_vblank_rate(unsigned fps) {
  if (!rate_ok(fps)) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid native VBlank rate %u FPS\n", fps);
    return 0;
  }
  g_mod_native_vblank_rate = 1;
  if (fps == 0) {
    // A period of 0 stands for uncapped, and this branch also keeps 0 away from the division
    // below.
    g_guest_frame_period_ms = g_frame_period_ms = 0;
    g_video.vsync = 0;
    std::printf("morvathen: mod selected uncapped native guest VBlank pacing\n");
    return 1;
  }
  // 60 gives about 16.6667 ms and 120 about 8.3333 ms, for the guest and the host period alike.
  g_guest_frame_period_ms = g_frame_period_ms = 1000.0 / fps;
  // Only 60 leaves vsync as it was; at other rates, waiting for the display could impose its own
  // pace.
  if (fps != 60) g_video.vsync = 0;
  std::printf("morvathen: mod selected native guest VBlank pacing at %u FPS (%.4f ms/frame)\n", fps,
              g_frame_period_ms);
  return 1;
}

int psx_mod_set_frame_interpolation(unsigned fps) {
  if (!rate_ok(fps)) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid interpolated frame rate %u FPS\n", fps);
    return 0;
  }
  g_frame_interpolation_fps = int(fps);
  // Overrides whichever renderer was selected, because the blending needs OpenGL.
  g_video.renderer = PSX_RENDERER_OPENGL;
  g_video.vsync = 0;
  g_frame_interpolation = 1;
  if (fps == 0)
    std::printf(
        "morvathen: mod selected display-refresh presentation-only temporal blending; guest timing remains stock "
        "(no motion vectors)\n");
  else
    std::printf(
        "morvathen: mod selected presentation-only temporal blending at %u presents/s; guest timing remains stock "
        "(no motion vectors)\n",
        fps);
  return 1;
}

int psx_mod_set_frame_interpolation_blend(unsigned blend) {
  static const char *const kNames[] = {"linear crossfade", "motion-adaptive clarity",
                                       "hold (render passes supply in-between frames)"};
  // The limit matches the last index of kNames, which is indexed by `blend` below; a new mode
  // needs both changed.
  if (blend > 2) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid frame-interpolation blend %u\n", blend);
    return 0;
  }
  g_frame_interpolation_blend = int(blend);
  gl_renderer_set_interpolation_blend(int(blend));
  std::printf("morvathen: frame-interpolation blend = %s\n", kNames[blend]);
  return 1;
}

int psx_mod_set_frame_interpolation_source(unsigned source) {
  if (source > 1) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid frame-interpolation source %u\n", source);
    return 0;
  }
  g_frame_interpolation_source = int(source);
  std::printf("morvathen: frame-interpolation source = %s\n", source ? "guest frame flips" : "every guest VBlank");
  return 1;
}

int psx_mod_set_auto_skip_fmv(int on) {
  // Stricter than a truth test: 2 or -1 is refused, not taken as on.
  if (on != 0 && on != 1) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid auto-skip-FMV value %d\n", on);
    return 0;
  }
  g_auto_skip_fmv = on;
  std::printf("morvathen: mod %s automatic FMV skipping\n", on ? "enabled" : "disabled");
  return 1;
}

int psx_mod_set_controller_mode_override(unsigned player, unsigned mode) {
  // The "none" value -1 is not accepted, so a mod can replace an override here but not withdraw
  // it; mod_setters_reset does that.
  if (player > 2 || (mode != 1 && mode != 2)) {
    psx_log(PSX_LOG_INFO, "morvathen: mod rejected controller-mode override (player %u, mode %u)\n", player, mode);
    return 0;
  }
  g_mod_controller_mode_override[player] = int(mode);
  return 1;
}

int psx_mod_set_controller_presentation_policy(unsigned player, ControllerPolicyCallback policy,
                                               unsigned initial_mode, int config_capable) {
  if (player > 2 || !policy || (initial_mode != 1 && initial_mode != 2)) {
    psx_log(PSX_LOG_INFO, "morvathen: mod rejected controller-presentation policy (player %u, initial mode %u)\n",
            player, initial_mode);
    return 0;
  }
  // One policy per player, so a later registration replaces the earlier one. The callback is kept
  // by pointer and must stay callable while the policy stands.
  ModControllerPolicy &p = g_mod_controller_policy[player];
  p.callback = policy;
  p.initial_mode = initial_mode;
  p.config_capable = config_capable != 0 ? 1 : 0;
  return 1;
}

void psx_video_set_scanlines(int on, double strength) {
  g_video.scanlines = on != 0 ? 1 : 0;
  // A strength outside the range, or a NaN, which fails both comparisons, keeps the earlier
  // strength while the on/off choice still applies.
  if (strength >= 0.0 && strength <= 1.0) g_video.scanline_strength = strength;
}

void psx_video_resolution_info(int *internal_res, int *ref_lines, int *requested_scale, int *hidpi, int *win_w,
                               int *win_h, int *px_w, int *px_h) {
  int w = 0, h = 0, pw = 0, ph = 0;
  host_window_size(&w, &h);
  host_drawable_size(&pw, &ph);
  // A nonzero environment request wins over the configured one.
  if (internal_res) *internal_res = g_video.internal_res_env ? g_video.internal_res_env : g_video.internal_res;
  if (ref_lines) *ref_lines = g_video.ref_lines;
  if (requested_scale) *requested_scale = g_video.requested_scale;
  // A 1280x720 window with a 2560x1440 drawable gives 1; equal sizes, or no window width, give 0.
  if (hidpi) *hidpi = w > 0 && (pw > w || ph > h) ? 1 : 0;
  if (win_w) *win_w = w;
  if (win_h) *win_h = h;
  if (px_w) *px_w = pw;
  if (px_h) *px_h = ph;
}

int psx_video_get_scanlines(double *strength) {
  if (strength) *strength = g_video.scanline_strength;
  return g_video.scanlines;
}

void debug_get_fmv_config(int *enabled, uint32_t *table, uint32_t *movie_id, int *no_xa_hold,
                          const char **config_path) {
  if (enabled) *enabled = g_auto_skip_fmv;
  if (table) *table = g_fmv_skip_total_table;
  if (movie_id) *movie_id = g_fmv_skip_movie_id;
  if (no_xa_hold) *no_xa_hold = g_fmv_skip_no_xa_hold;
  // The pointer refers to the global string's own storage, so it is good only until that string
  // changes.
  if (config_path) *config_path = g_game_config_path.empty() ? "(null)" : g_game_config_path.c_str();
}

// Controller overrides return to -1 and policies to no callback with initial mode 1.
void mod_setters_reset(void) {
  for (int &m : g_mod_controller_mode_override) m = -1;
  for (ModControllerPolicy &p : g_mod_controller_policy) p = ModControllerPolicy{nullptr, 1, 0};
  g_frame_interpolation_blend = 0;
  g_frame_interpolation_source = 0;
  // A mod that needs OpenGL therefore has to ask for it again at each activation.
  g_video.renderer = PSX_RENDERER_SOFTWARE;
}

}  // extern "C"
