/*
 * Passes presentation settings held elsewhere to the OpenGL renderer and loads bezel and shader
 * files for it. Each function returns early unless that renderer is active, so the calls can be
 * made with another backend. The general apply ends with the interpolation one, which can also run
 * alone. A file that cannot be used is reported on standard output and the run goes on.
 */
#include "frontend/gl_presentation.h"

#include <stb/stb_image.h>

#include <cstdio>
#include <filesystem>

#include "frontend/mod_setters.h"
#include "frontend/shader_preset.h"
#include "frontend/present_cadence.h"
#include "gpu/renderers/gpu_gl_renderer.h"

extern "C" {

void gl_presentation_apply_interpolation(void) {
  if (!gl_renderer_active()) return;
  // Milliseconds per frame become a rate: 20 ms gives 50 Hz. Without a period the NTSC rate is
  // used, which also avoids dividing by zero.
  const double guest_hz = g_frame_period_ms > 0 ? 1000.0 / g_frame_period_ms : 59.94;
  gl_renderer_set_interpolation(g_frame_interpolation, g_frame_interpolation_blend, g_host_refresh_hz,
                                g_frame_interpolation_fps, guest_hz);
  gl_renderer_set_interpolation_source(g_frame_interpolation_source);
}

void gl_presentation_apply(void) {
  if (!gl_renderer_active()) return;
  double strength = 0.5;
  const int on = psx_video_get_scanlines(&strength);
  gl_renderer_set_scanlines(on, float(strength));
  gl_presentation_apply_interpolation();
}

void gl_presentation_load_bezel(const char *artwork, const char *exe_dir) {
  if (!gl_renderer_active() || !artwork || !*artwork) return;
  std::filesystem::path path = artwork;
  // Unlike the shader path below, a relative path is not looked for in the working directory first
  // when `exe_dir` is given.
  if (path.is_relative() && exe_dir) path = std::filesystem::path(exe_dir) / path;
  int w = 0, h = 0, channels = 0;
  // The 4 makes stb_image deliver RGBA whatever the file holds; `channels` receives the file's own
  // count.
  unsigned char *rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (rgba && gl_renderer_set_bezel(rgba, w, h))
    std::printf("morvathen: bezel artwork %dx%d from %s\n", w, h, path.c_str());
  else
    std::printf("morvathen: bezel artwork not loaded: %s\n", path.c_str());
  // Reached on success and failure alike; stbi_image_free accepts the null of a failed decode.
  stbi_image_free(rgba);
}

void gl_presentation_load_shader(const char *path, const char *exe_dir) {
  if (!path || !*path) return;
  // Tested after the path, so the message appears only when a shader was asked for.
  if (!gl_renderer_active()) {
    std::printf("morvathen: shader preset %s not used: it needs the OpenGL renderer\n", path);
    return;
  }
  std::filesystem::path file = path;
  std::error_code ec;
  // With `ec` the existence test does not throw; a path that cannot be examined counts as absent
  // and is tried from `exe_dir`.
  if (file.is_relative() && !std::filesystem::exists(file, ec) && exe_dir) file = std::filesystem::path(exe_dir) / file;
  ShaderPreset preset;
  std::string error;
  if (!shader_preset_load(file, &preset, &error)) {
    std::printf("morvathen: shader preset not used: %s\n", error.c_str());
    return;
  }
  if (!gl_renderer_set_user_shader(preset.source.c_str(), preset.linear ? 1 : 0)) {
    std::printf("morvathen: shader preset not used: %s does not build\n", preset.shader.c_str());
    return;
  }
  std::printf("morvathen: shader preset %s (%s sampling)\n", preset.shader.c_str(), preset.linear ? "linear" : "nearest");
}

}  // extern "C"
