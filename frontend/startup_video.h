// The window's start-up choices: "game.toml" [video], "settings.toml"
// [video] over it, the environment over both. They go to the presentation
// globals (antialiasing, vsync, aspect, the scale request, the texture and
// movie-frame filters, scanlines, frame interpolation), the GPU's screen-colour
// model and the window record.
#ifndef MORV_FRONTEND_STARTUP_VIDEO_H
#define MORV_FRONTEND_STARTUP_VIDEO_H

#include <filesystem>

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

struct VideoChoices {
  bool antialiasing = true;
  int texture_filter = 0;  // 0 nearest, 1 bilinear
  int fmv_filter = 0;      // CPU-built frames: 0 nearest, 1 bilinear, 2 sharp bilinear, 3 bicubic
  int vsync = 1;         // 1 on, 0 off, -1 adaptive
  int fullscreen = 0;    // 0 windowed, 1 desktop, 2 exclusive
  int window_width = 0;  // 0: from the display
  int aspect_num = 4, aspect_den = 3;
  int supersampling = 1;
  int internal_res = 0;  // lines, -1 the display, 0 none
  int ref_lines = 240;
  bool scanlines = false;
  double scanline_strength = 0.5;
  std::filesystem::path shader;  // presentation shader or preset; empty: none
  bool frame_interpolation = false;
  int frame_interpolation_fps = 0;  // 0: the display's rate
  int screen = 0;                   // screen-colour model: 0 raw, 1 crt, 2 composite, 3 trinitron
  int depth24_trailing_margin = 8;  // columns blanked at a movie frame's right edge
  bool low_latency_input = true;    // the pads sampled again after the pacing wait
};

void video_choices_from_game(const MorvathenV4::RuntimeConfig &game, VideoChoices &v);
// Present settings override; an aspect other than 4:3 is logged and clamped
// (widescreen belongs to mods here).
void video_choices_from_settings(const MorvathenV4::UserSettings &settings, VideoChoices &v);
// Frame interpolation belongs to mods: a value left by "game.toml" or an
// older "settings.toml" is logged and switched off.
void video_choices_drop_legacy_interpolation(VideoChoices &v);
// From the host options: PSX_VSYNC, when set to a decimal number, is the swap interval;
// PSX_LOW_LATENCY_INPUT (a decimal number, on unless 0) the second sampling;
// PSX_FRAME_INTERPOLATION (a decimal number, on unless 0) and
// PSX_FRAME_INTERPOLATION_FPS (0 or 90 and above) set the blending.
void video_choices_from_env(VideoChoices &v);
// Into the presentation globals and the GPU's screen-colour model.
void video_choices_apply(const VideoChoices &v);

// All of it in order (`game` null without a game configuration, `settings`
// without a settings file), not yet applied.
VideoChoices video_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *settings);

#endif
