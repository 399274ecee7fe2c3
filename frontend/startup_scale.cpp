/*
 * Chooses the factor the renderer draws at and reports it to the log. startup_apply_scale takes a
 * line request from the environment, else from g_video, else the plain supersampling factor, and
 * limits the result to the renderer's maximum. It then hands the factor to the renderer, held at 1
 * for netplay outside OpenGL. g_video keeps both the requested factor and the one the renderer
 * reports.
 */
#include "frontend/startup_scale.h"

#include <cstdio>

#include "config/config_values.h"
#include "config/host_options.h"
#include "config/setting_names.h"
#include "frontend/display_aspect.h"
#include "frontend/host_warning.h"
#include "frontend/presenter.h"
#include "frontend/sdl_host.h"
#include "frontend/video_state.h"
#include "gpu/gpu_render.h"
#include "machine/host.h"

namespace {

// Falls back to 240 like video_scale_for_request, so the log names the height the factor was
// computed from.
int reference_lines() {
  return g_video.ref_lines > 0 ? g_video.ref_lines : 240;
}

/* The label of a request for the boot log. */
void log_request(int request, int factor) {
  char label[32];
  std::snprintf(label, sizeof label, "%d lines", request);
  const char *text = label;
  for (const MorvathenV4::PsxIrPreset &preset : MorvathenV4::k_psx_ir_presets)
    if (preset.value == request) text = preset.label;
  // A display request with factor 1 may mean the height was unknown, so no factor is promised.
  if (request == -1 && factor <= 1)
    std::printf("morvathen: internal resolution %s (reference %d lines): measured when the game window opens\n", text,
                reference_lines());
  else
    std::printf("morvathen: internal resolution %s (reference %d lines): %dx requested\n", text, reference_lines(),
                factor);
}

/* The primary display's height; 0 headless or when SDL cannot tell. */
int display_lines() {
  if (g_headless) return 0;
  // SDL needs its video side up before a display can be measured, and this can run before the
  // window exists.
  if (!host_video_up() && !host_video_init(nullptr)) return 0;
  return psx_sdl_display_pixel_height();
}

}  // namespace

int video_scale_max(int renderer) {
  return renderer == PSX_RENDERER_OPENGL ? 32 : 4;
}

int video_scale_for_request(int request, int ref_lines, int max_factor) {
  if (request <= 1) return 1;
  const int ref = ref_lines > 0 ? ref_lines : 240;
  if (ref >= request) return 1;
  // Rounds up so the picture has at least the requested lines: 1080 over 240 gives 1319 / 240 = 5,
  // which a maximum of 4 then cuts to 4.
  const int factor = (request + ref - 1) / ref;
  return factor < max_factor ? factor : max_factor;
}

int video_internal_res_from_env(void) {
  const char *text = psx_host_options()->internal_resolution;
  if (!*text) return 0;
  int lines = 0;
  if (MorvathenV4::psx_ir_parse(text, lines)) return lines;
  std::printf(
      "morvathen: PSX_INTERNAL_RESOLUTION=%s not understood (native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or "
      "lines)\n",
      text);
  return 0;
}

void startup_apply_scale(int supersampling, bool netplay) {
  const int renderer = gr_backend();
  const int max_factor = video_scale_max(renderer);
  g_video.internal_res_env = video_internal_res_from_env();
  const int request = g_video.internal_res_env ? g_video.internal_res_env : g_video.internal_res;
  if (request) {
    // An unknown display height arrives as 0 and yields factor 1.
    const int lines = request == -1 ? display_lines() : request;
    g_video.scale = video_scale_for_request(lines, g_video.ref_lines, max_factor);
  } else {
    g_video.scale = supersampling > 0 ? supersampling : 1;
    if (g_video.scale > max_factor) {
      std::printf("morvathen: supersampling %dx clamped to %dx (%s maximum)\n", g_video.scale, max_factor,
                  setting_name_of(k_renderer_names, renderer, "software"));
      g_video.scale = max_factor;
    }
  }
  /* Netplay peers agree on VRAM drawn at 1x; only OpenGL's dual raster
     presents above it. */
  const bool dual = netplay && renderer == PSX_RENDERER_OPENGL;
  if (!netplay || dual) {
    gr_set_scale(g_video.scale);
    if (dual && g_video.scale > 1)
      std::printf("morvathen: netplay GL present supersampling %dx (SW authority stays 1x)\n", g_video.scale);
  } else {
    gr_set_scale(1);
    if (g_video.scale > 1)
      std::printf("morvathen: netplay sim supersampling clamped to 1x (settings %dx kept for offline)\n",
                  g_video.scale);
  }
  // The wish must be saved before gr_scale overwrites scale: software netplay with 4x configured
  // ends with requested_scale 4 while the renderer was set to 1.
  g_video.requested_scale = g_video.scale;
  g_video.scale_applies = !netplay || dual;
  g_video.scale = gr_scale();
  gr_set_texture_filter(g_video.texfilter);
  if (request) log_request(request, g_video.requested_scale);
  if (g_video.requested_scale > 1 || gr_texture_filter())
    std::printf("morvathen: supersampling %dx (antialiasing %s, texture filter %s)\n", g_video.requested_scale,
                g_video.aa ? "on" : "off", gr_texture_filter() ? "bilinear" : "nearest");
}
