/*
 * Builds a VideoChoices in layers and, as a separate step, copies it out to the presentation
 * globals and the GPU. video_choices_resolve starts from the struct's defaults and lets each later
 * source overwrite the earlier ones, so the order of its calls decides which value wins. No
 * presentation global changes until video_choices_apply runs on the result.
 */
#include "frontend/startup_video.h"

#include <cmath>
#include <cstdio>

#include "config/host_options.h"
#include "config/runtime_config.h"
#include "config/setting_names.h"
#include "config/user_settings.h"
#include "frontend/depth24_stage.h"
#include "frontend/display_aspect.h"
#include "frontend/mod_setters.h"
#include "frontend/present_cadence.h"
#include "frontend/presenter.h"
#include "frontend/startup_scale.h"
#include "frontend/vblank_host.h"
#include "frontend/video_state.h"

// Copies unconditionally, so the configuration's values replace the defaults even where they are
// zero or false. The window width is the exception: zero or less keeps what `v` already holds.
// Fullscreen and the shader are not touched here and keep their earlier values.
void video_choices_from_game(const MorvathenV4::RuntimeConfig &g, VideoChoices &v) {
  v.antialiasing = g.antialiasing;
  v.texture_filter = g.texture_filtering;
  v.fmv_filter = g.fmv_filter;
  v.vsync = g.vsync;
  if (g.window_width > 0) v.window_width = g.window_width;
  v.aspect_num = g.aspect_num;
  v.aspect_den = g.aspect_den;
  v.supersampling = g.supersampling;
  v.internal_res = g.internal_resolution;
  v.ref_lines = g.resolution_reference_lines;
  v.scanlines = g.scanlines;
  v.scanline_strength = g.scanline_strength;
  v.frame_interpolation = g.frame_interpolation;
  v.frame_interpolation_fps = g.frame_interpolation_fps;
  v.screen = g.crt_filter;
  v.depth24_trailing_margin = g.depth24_trailing_margin;
  v.low_latency_input = g.low_latency_input;
}

void video_choices_from_settings(const MorvathenV4::UserSettings &s, VideoChoices &v) {
  if (s.antialiasing.present) v.antialiasing = s.antialiasing.value;
  if (s.texture_filtering.present) v.texture_filter = s.texture_filtering.value;
  if (s.fmv_filter.present) v.fmv_filter = s.fmv_filter.value;
  if (s.vsync.present) v.vsync = s.vsync.value;
  // Choosing supersampling alone also cancels a line count inherited from the game: internal_res
  // 480 with a setting of 2 ends as supersampling 2, internal_res 0. The internal_resolution test
  // has to follow this block, or a user's own line count would be wiped too.
  if (s.supersampling.present) {
    v.supersampling = s.supersampling.value;
    v.internal_res = 0;
  }
  if (s.internal_resolution.present) v.internal_res = s.internal_resolution.value;
  if (s.fullscreen.present) v.fullscreen = s.fullscreen.value;
  if (s.window_width.present) v.window_width = s.window_width.value;
  if (s.aspect_num.present) v.aspect_num = s.aspect_num.value;
  if (s.aspect_den.present) v.aspect_den = s.aspect_den.value;
  if (s.scanlines.present) v.scanlines = s.scanlines.value;
  if (s.scanline_strength.present) v.scanline_strength = s.scanline_strength.value;
  if (s.shader.present) v.shader = s.shader.value;
  if (s.frame_interpolation.present) v.frame_interpolation = s.frame_interpolation.value;
  if (s.frame_interpolation_fps.present) v.frame_interpolation_fps = s.frame_interpolation_fps.value;
  if (s.crt_filter.present) v.screen = s.crt_filter.value;
  if (s.low_latency_input.present) v.low_latency_input = s.low_latency_input.value;
  // Cross-multiplied to compare ratios without division: 8:6 passes (24 and 24), 16:9 does not (48
  // and 36). The merged pair is tested, so an aspect that came from the game's configuration is
  // clamped here as well.
  if (v.aspect_num * 3 != v.aspect_den * 4) {
    std::printf("morvathen: widescreen is mod-owned on PSX; clamping display aspect %d:%d -> 4:3\n", v.aspect_num,
                v.aspect_den);
    v.aspect_num = 4;
    v.aspect_den = 3;
  }
}

// A rate left behind with the switch off also counts as a legacy value, so it is logged and
// cleared; only false with rate 0 returns silently.
void video_choices_drop_legacy_interpolation(VideoChoices &v) {
  if (!v.frame_interpolation && v.frame_interpolation_fps == 0) return;
  std::printf("morvathen: Frame interpolation is mod-owned for this title; ignoring the legacy Settings value\n");
  v.frame_interpolation = false;
  v.frame_interpolation_fps = 0;
}

void video_choices_from_env(VideoChoices &v) {
  const PsxHostOptions *o = psx_host_options();
  // A negative option means not given and leaves `v` alone; zero switches off and a positive
  // number switches on. Vsync needs its own flag because -1 is a real choice there, and the rate
  // needs one because 0 is.
  if (o->low_latency_input >= 0) v.low_latency_input = o->low_latency_input != 0;
  if (o->vsync_given) v.vsync = o->vsync;
  if (o->frame_interpolation >= 0) v.frame_interpolation = o->frame_interpolation != 0;
  if (o->frame_interpolation_fps_given) v.frame_interpolation_fps = o->frame_interpolation_fps;
}

// Fullscreen, the window width and the shader are not passed on here; they stay in `v` for whoever
// holds it.
void video_choices_apply(const VideoChoices &v) {
  g_video.aa = v.antialiasing ? 1 : 0;
  g_video.texfilter = v.texture_filter ? 1 : 0;
  g_video.fmv_filter = v.fmv_filter;
  // Only the sign counts: 2 becomes 1 and -3 becomes -1.
  g_video.vsync = v.vsync > 0 ? 1 : v.vsync < 0 ? -1 : 0;
  std::printf("morvathen: FMV filter %s\n", setting_name_of(k_fmv_filter_names, v.fmv_filter, "bicubic"));
  if (g_video.vsync != 1) std::printf("morvathen: vsync %s\n", g_video.vsync ? "adaptive" : "off");
  g_video.aspect_num = v.aspect_num;
  g_video.aspect_den = v.aspect_den;
  g_video.scale = v.supersampling;
  g_video.internal_res = v.internal_res;
  g_video.ref_lines = v.ref_lines;
  psx_video_set_scanlines(v.scanlines, v.scanline_strength);
  // Rounded because a plain cast truncates: 0.29 * 100.0 is slightly below 29 in binary and would
  // print as 28.
  if (v.scanlines) std::printf("morvathen: scanlines on, strength %d%%\n", (int)std::lround(v.scanline_strength * 100.0));
  g_frame_interpolation = v.frame_interpolation ? 1 : 0;
  g_frame_interpolation_fps = v.frame_interpolation_fps;
  g_video.depth24_trailing_margin = v.depth24_trailing_margin;
  g_low_latency_input = v.low_latency_input ? 1 : 0;
  if (!v.low_latency_input) std::printf("morvathen: low-latency input off: the pads are read once a frame\n");
  gpu_set_screen_kind(u32(v.screen));
  // Raw (0) is not logged, and a value other than 0, 1 or 2 is reported as trinitron.
  if (v.screen != 0)
    std::printf("morvathen: screen-colour model %s\n", v.screen == 1   ? "crt"
                                                       : v.screen == 2 ? "composite"
                                                                       : "trinitron");
}

// The legacy interpolation is dropped before the environment is read, so only the environment can
// switch blending on; swapping those two calls would discard its values. A null source is skipped
// and leaves the layer below it in force.
VideoChoices video_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *settings) {
  VideoChoices v;
  if (game) video_choices_from_game(*game, v);
  if (settings) video_choices_from_settings(*settings, v);
  video_choices_drop_legacy_interpolation(v);
  video_choices_from_env(v);
  return v;
}
