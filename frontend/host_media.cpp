#include "frontend/host_media.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "config/env_variables.h"
#include "config/host_options.h"
#include "devices/audio_trace.h"
#include "frontend/audio_output.h"
#include "frontend/display_aspect.h"
#include "frontend/gl_presentation.h"
#include "frontend/host_warning.h"
#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "frontend/present_cadence.h"
#include "frontend/presenter.h"
#include "frontend/sdl_host.h"
#include "frontend/video_state.h"
#include "frontend/window_icon.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "input/controller_map.h"
#include "input/host_keymap.h"
#include "input/sdl_gamepad.h"
#include "machine/host.h"
#include "overlays/latency_ring.h"
#include "snapshots/psx_rewind_image.h"
#include "snapshots/psx_savestate_menu_image.h"
#include "util/exe_dir.h"
#include "util/psx_log.h"

namespace {

bool env_set(const char *name) {
  const char *v = env_text::env_value(name);
  return v && *v;
}

/* PSX_PRESENT_CAPTURE_FRAME: a decimal frame number, else 0. */
uint64_t capture_frame() {
  return psx_host_options()->present_capture_frame;
}

/* [KeyMap] of "config.ini" beside the executable, else in the working
   directory, else the built-in keys. A name that is there but not a file
   one can read is reported by the reader and gives the built-in keys. */
void load_hotkeys(const std::filesystem::path &dir) {
  std::error_code ec;
  for (const std::filesystem::path &p : {dir / "config.ini", std::filesystem::path("config.ini")})
    if (std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return host_keymap_load(p.c_str());
  host_keymap_load(nullptr);
}

void *gl_lookup(void *, const char *name) {
  return host_gl_proc_address(name);
}
int gl_current(void *) {
  return host_gl_make_current();
}
void drawable_size(void *, int *w, int *h) {
  host_drawable_size(w, h);
}
void gl_swap(void *) {
  host_gl_swap();
}
int gl_swap_interval(void *, int interval) {
  return host_gl_swap_interval(interval);
}

/* The OpenGL backend draws on the graphics card and presents into the
   window through the window's context. */
bool open_gl_raster() {
  GlHostContext host{};
  host.get_proc_address = gl_lookup;
  host.make_current = gl_current;
  host.drawable_size = drawable_size;
  host.swap = gl_swap;
  host.swap_interval = gl_swap_interval;
  gl_renderer_set_channel_shift(1);  // the picture as the software presenter shows it
  return gl_renderer_init_context(&host) != 0;
}

void *vk_lookup(void *) {
  PsxError err;
  void *gipa = host_vk_instance_proc_addr(&err);
  if (!gipa) std::printf("morvathen: vulkan: %s (no Vulkan ICD?)\n", err.text);
  return gipa;
}
int vk_extensions(void *, const char **names, int cap) {
  return host_vk_surface_extensions(names, cap);
}
int vk_surface(void *, void *instance, unsigned long long *surface) {
  return host_vk_create_surface(instance, surface);
}

/* The Vulkan backend draws on the graphics card and presents to the
   window's surface. */
bool open_vk_raster() {
  const VkHostContext host{nullptr, vk_lookup, vk_extensions, vk_surface, drawable_size};
  return vk_renderer_init_context(&host) != 0;
}

/* The window for the chosen renderer: a card backend gets a window of its
   own kind and presents there; when that cannot start, the window is opened
   again with the 2D renderer, the OpenGL backend drawing with the software
   rasteriser and Vulkan handing over to the software renderer. */
bool open_window(HostWindowConfig &w, PsxError *err) {
  const int backend = gr_backend();
  w.surface = backend == PSX_RENDERER_OPENGL   ? HOST_SURFACE_OPENGL
              : backend == PSX_RENDERER_VULKAN ? HOST_SURFACE_VULKAN
                                               : HOST_SURFACE_RENDERER;
  if (w.surface == HOST_SURFACE_RENDERER) return host_window_open(&w, err);
  const bool window = host_window_open(&w, err);
  if (!window && w.surface == HOST_SURFACE_OPENGL)
    std::printf("morvathen: GL context creation failed (%s)\n", err->text);
  if (!window && w.surface == HOST_SURFACE_VULKAN) std::printf("morvathen: vulkan: %s\n", err->text);
  if (window && (w.surface == HOST_SURFACE_OPENGL ? open_gl_raster() : open_vk_raster())) return true;
  if (w.surface == HOST_SURFACE_OPENGL) {
    std::printf("morvathen: the opengl renderer draws in software\n");
  } else {
    std::printf("morvathen: renderer = software (vulkan could not start)\n");
    gr_set_backend(PSX_RENDERER_SOFTWARE);
  }
  host_window_close();
  w.surface = HOST_SURFACE_RENDERER;
  return host_window_open(&w, err);
}
}  // namespace

bool host_vulkan_can_start(std::string &why) {
  void *lib = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    why = "no Vulkan loader (libvulkan.so.1)";
    return false;
  }
  PsxError reason{};
  const bool ok = vk_renderer_probe(dlsym(lib, "vkGetInstanceProcAddr"), &reason) != 0;
  dlclose(lib);
  if (!ok) why = reason.text;
  return ok;
}

bool host_display_present(std::string &why) {
  if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return true;
  why = "neither DISPLAY nor WAYLAND_DISPLAY names a display";
  return false;
}

void host_choose_headless() {
  std::string why;
  if (g_headless || host_display_present(why)) return;
  std::printf("morvathen: no display (%s); running headless\n", why.c_str());
  g_headless = 1;
}

bool host_media_open(const VideoChoices &video, const AudioChoices &audio, const std::string &title,
                     const std::filesystem::path &out_dir, const char *argv0) {
  if (g_headless) {
    audio_trace_init();
    std::printf("morvathen: headless frontend enabled\n");
    return true;
  }
  PsxError err;
  if (!host_video_init(&err)) {
    psx_log(PSX_LOG_ERROR, "%s\n", err.text);
    return false;
  }
  int usable_w = 0, usable_h = 0;
  const int have_usable = host_display_usable(&usable_w, &usable_h);
  HostWindowConfig w{};
  startup_window_size(video.window_width, have_usable, usable_w, usable_h, g_video.aspect_num, g_video.aspect_den,
                      &w.width, &w.height);
  g_logical_w = g_video.aspect_num * g_video.scale * 480 / g_video.aspect_den;
  w.title = title.c_str();
  w.fullscreen = video.fullscreen;
  w.vsync = 0;  // the cadence decides once the panel is known
  w.logical_w = g_logical_w;
  w.logical_h = g_video.scale * 480;
  w.texture_w = 640 * g_video.scale;
  w.texture_h = 576 * g_video.scale;
  if (!open_window(w, &err)) {
    psx_log(PSX_LOG_ERROR, "%s\n", err.text);
    return false;
  }
  g_video.scale = gr_scale(); /* a card renderer's surfaces are sized now */
  psx_apply_window_icon(argv0);
  std::printf("morvathen: window %dx%d, renderer %s\n", w.width, w.height, host_renderer_name());
  if (host_window_fullscreen())
    std::printf("morvathen: window fullscreen (%s)\n", w.fullscreen == 2 ? "exclusive" : "borderless");
  latency_ring_set_backend(host_renderer_name());
  refresh_host_display_cadence(1, 1);
  gl_presentation_apply();
  gl_presentation_load_shader(video.shader.c_str(), exe_dir_from_argv(argv0).c_str());
  if (presenter_init(g_video.scale, capture_frame(), out_dir.c_str()) != 0) {
    psx_log(PSX_LOG_ERROR, "failed to allocate %dx staging buffer\n", g_video.scale);
    return false;
  }
  log_present_cadence();
  load_hotkeys(out_dir);
  char label[32];
  psx_savestate_menu_set_hotkey_label(host_keymap_label(HOTKEY_SAVE_STATE_MENU, label, sizeof label));
  psx_rewind_set_hotkey_label(host_keymap_label(HOTKEY_REWIND, label, sizeof label));
  host_gamepad_init();
  load_input_config(out_dir.c_str());
  players_apply_settings_deadzone();
  refresh_player_devices();
  audio_output_open(&audio);
  return true;
}

void host_media_release() {
  gl_renderer_shutdown();
  vk_renderer_shutdown();
  audio_output_close();
  close_player_gamepads();
  pad_sampling_close_gamepads();
  host_gamepad_quit();
  presenter_shutdown();
  host_window_close();
}

void host_media_close() {
  host_media_release();
  host_video_quit();
}
