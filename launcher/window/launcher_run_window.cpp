#include "launcher/window/launcher_run_window.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_emoji_text.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_moderation.h"
#include "launcher/launcher_public_ip.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_worker.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/modals.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_boot_timing.h"
#include "launcher/window/launcher_capture_input.h"
#include "launcher/window/launcher_debug.h"
#include "launcher/window/launcher_fonts.h"
#include "launcher/window/launcher_frame_cache.h"
#include "launcher/window/launcher_pictures.h"
#include "launcher/window/launcher_platform.h"
#include "util/psx_log.h"
#include "util/quit_signals.h"

namespace {

/* Frames drawn after the last event before the loop waits again (ImGui
   settles hover and focus over a few frames). */
constexpr int kSettleFrames = 3;
/* How often a pending verdict is looked at while idle. */
constexpr int kPendingPollMs = 100;
/* The longest wait between frames while a setup job or a file dialog runs,
   or a netplay page is shown. */
constexpr int kBusyFrameMs = 16;
/* Frames of a running job between two boot-timing marks. */
constexpr int kJobMarkFrames = 10;

/* The rebuilt executable a run that ended with a relaunch asks for. */
char g_relaunch_path[512];

using GlClearColor = void (*)(float, float, float, float);
using GlClear = void (*)(unsigned);
using GlViewport = void (*)(int, int, int, int);
constexpr unsigned kGlColorBufferBit = 0x00004000;

struct GlCalls {
  GlClearColor clear_color;
  GlClear clear;
  GlViewport viewport;
};

/* The pointer as the last motion event put it: the backend reads the
   pointer from the window system, which a hidden window (a scripted run)
   never gets. */
struct EventPointer {
  bool known = false;
  float x = 0, y = 0;
};

/* A digest of what a frame draws: two frames with the same digest look the same. */
size_t frame_digest(const ImDrawData *data) {
  size_t h = 0;
  const auto mix = [&h](const void *p, size_t n) {
    h = h * 1099511628211u ^ std::hash<std::string_view>{}(std::string_view(static_cast<const char *>(p), n));
  };
  for (int i = 0; i < data->CmdListsCount; i++) {
    const ImDrawList *list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, (size_t)list->VtxBuffer.Size * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, (size_t)list->IdxBuffer.Size * sizeof(ImDrawIdx));
    for (const ImDrawCmd &c : list->CmdBuffer) {
      const uintptr_t cmd[] = {(uintptr_t)c.TextureId, c.ElemCount, c.IdxOffset, c.VtxOffset};
      mix(cmd, sizeof cmd);
      mix(&c.ClipRect, sizeof c.ClipRect);
    }
  }
  return h;
}

/* A frame's digest with the colour it is cleared to. */
size_t digest_with_background(size_t digest, const ImVec4 &bg) {
  const float colour[] = {bg.x, bg.y, bg.z};
  return digest * 1099511628211u ^ std::hash<std::string_view>{}(std::string_view((const char *)colour, sizeof colour));
}

/* One pass over waiting events; false when none came within `timeout_ms`. */
bool pump_events(LauncherPlatform *p, LauncherModel *m, EventPointer *pointer, int timeout_ms) {
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, timeout_ms)) return false;
  do {
    if (!launcher_capture_event(m, e)) ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_MOUSEMOTION) *pointer = {true, (float)e.motion.x, (float)e.motion.y};
    if (e.type == SDL_QUIT) p->close_requested = 1;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
        e.window.windowID == SDL_GetWindowID(p->window))
      p->close_requested = 1;
  } while (SDL_PollEvent(&e));
  return true;
}

/* The action of a window closed without one: over a running game it
   resumes, the mod choices committed first; otherwise it quits. */
LauncherAction closed_action(LauncherModel *m) {
  if (!m->game.resume_mode) return 2;
  const PelmoraLauncherCModProvider *mods = m->mod_provider;
  if (mods && mods->commit && !mods->commit(mods->user_data, launcher_model_effective_rom_path(m))) mod_note_error(m);
  return 1;
}

/* The frame loop of the screens; the action that ended it. */
LauncherAction launcher_backend_run(LauncherPlatform *p, LauncherModel *m, const LauncherTheme &theme,
                                    const GlCalls &gl, LauncherFrameCache *cache) {
  int settle = kSettleFrames;
  /* A frame that looked unlike the one before (a layout that settles over
     frames, a model that changed) is followed by another, paced as a busy one. */
  bool changed = false;
  size_t last_digest = 0;
  bool was_busy = false;
  int job_frames = 0;
  bool closing = false; /* closed while a job runs: the window waits for it */
  EventPointer pointer;
  bool swapped = false;
  bool idle = false; /* waiting for events with nothing to draw */
  float font_scale = 1.0f; /* the scale the font atlas was built for */
  /* A smoke run draws this many frames, then closes as the window would. */
  const char *smoke_env = env_text::env_value(env_key("ZOZ_SMOKE_FRAMES"));
  const int smoke = smoke_env ? std::atoi(smoke_env) : 0;
  int drawn = 0;
  m->action = 0;
  launcher_debug_init();
  while (!m->action || m->job_running) {
    if (smoke > 0 && drawn == smoke) {
      p->close_requested = 1;
      if (!m->job_running) return closed_action(m);
    }
    const bool busy = m->job_running || pickers_busy() || np_needs_frames(m);
    if (was_busy && !busy) settle = kSettleFrames; /* what the job or dialog left is shown */
    was_busy = busy;
    const bool settling = settle > 0;
    const bool drawing = settling || launcher_debug_active(); /* a script draws every frame */
    const int wait_ms = drawing  ? 0
                        : busy || changed ? kBusyFrameMs
                        : m->disc_verdict_pending ? kPendingPollMs
                                                  : 1000;
    /* Any events re-arm the settling frames: a press that came with its
       release is held down for one frame and released in the next. */
    const bool events = pump_events(p, m, &pointer, wait_ms);
    if (quit_signal_pending()) p->close_requested = 1; /* SIGINT or SIGTERM: as a close */
    if (events) {
      settle = kSettleFrames;
    } else if (drawing) {
      settle--;
    } else if (!m->disc_verdict_pending && !busy && !changed && !p->close_requested) {
      if (!idle) launcher_boot_timing_mark("zel:idle");
      idle = true;
      continue;
    }
    idle = false;
    if (p->close_requested && !m->job_running) return closed_action(m);
    closing = closing || p->close_requested || m->action;
    const bool was_pending = m->disc_verdict_pending != 0, was_running = m->job_running != 0;
    launcher_model_poll(m);
    launcher_model_poll_prepare_disc(m);
    if (was_pending && !m->disc_verdict_pending) settle = kSettleFrames;
    if (was_running && !m->job_running) {
      launcher_boot_timing_mark("zel:job_done");
      settle = kSettleFrames;
      if (closing) return m->action ? m->action : closed_action(m);
    }
    if (m->job_running && job_frames++ % kJobMarkFrames == 0) {
      char mark[48];
      std::snprintf(mark, sizeof mark, "zel:job_frame %d", job_frames - 1);
      launcher_boot_timing_mark(mark);
    }
    if (!m->job_running) job_frames = 0;
    launcher_capture_frame(m);
    launcher_platform_refresh_metrics(p);
    const double now = SDL_GetTicks64() / 1000.0;
    const float scale = p->display_scale > 0.0f ? p->display_scale : 1.0f;
    /* New emoji sprites (at most twice a second) or a new scale: the
       glyphs are drawn again at the scale's pixel density. */
    const bool sprites = emoji_atlas_rebuild_due(now);
    if (sprites || scale != font_scale) {
      font_scale = scale;
      launcher_fonts_load(theme.font_px * scale);
      ImGui::GetIO().FontGlobalScale = 1.0f / scale;
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      launcher_frame_cache_reset(cache); /* the glyphs may sit elsewhere in a texture of the same name */
      if (sprites) emoji_atlas_built(now);
    }
    ImGui_ImplOpenGL3_NewFrame(); /* builds the font atlas's texture the first time */
    if (!swapped) launcher_boot_timing_mark("zel:fonts_built");
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO &io = ImGui::GetIO();
    /* While a button is held the backend reads the global pointer, which an
       X server may update only at button events (a pointer moved by XTest
       or warped): the window's own motion events are current, so a drag
       follows them. */
    if (pointer.known && (io.MousePos.x == -FLT_MAX || ImGui::IsAnyMouseDown()))
      io.MousePos = ImVec2(pointer.x, pointer.y);
    if (p->layout_ratio != 1.0f) { /* a scale the window system does not apply: laid out smaller, drawn denser */
      io.DisplaySize = ImVec2((float)p->width, (float)p->height);
      io.DisplayFramebufferScale = ImVec2(scale, scale);
      if (io.MousePos.x != -FLT_MAX)
        io.MousePos = ImVec2(io.MousePos.x / p->layout_ratio, io.MousePos.y / p->layout_ratio);
    }
    if (generic_binds_walk_running()) /* the walk's pad presses are bindings, not moves */
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    ImGui::NewFrame();
    draw_ui(m, theme, p->width);
    pickers_frame(m, theme);
    draw_confirm_modals(m, theme);
    draw_setup_progress_modal(m, theme, closing);
    ImGui::Render();
    const size_t digest = frame_digest(ImGui::GetDrawData());
    changed = !swapped || digest != last_digest;
    last_digest = digest;
    gl.viewport(0, 0, p->pixel_width, p->pixel_height);
    if (launcher_frame_cache_begin(cache, digest_with_background(digest, theme.bg), p->pixel_width, p->pixel_height)) {
      gl.clear_color(theme.bg.x, theme.bg.y, theme.bg.z, 1.0f);
      gl.clear(kGlColorBufferBit);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    /* Frames that answer events (input, the window shown or uncovered) and
       those that settle after them are shown even when unchanged. */
    const bool shown = launcher_frame_cache_end(cache, settling || events);
    launcher_debug_step(p, m);
    if (shown) launcher_platform_present(p);
    if (!swapped) launcher_boot_timing_mark("zel:first_swap");
    swapped = true;
    drawn++;
  }
  return m->action;
}

}  // namespace

extern "C" {

int pelmora_launcher_relaunch_exe(char *buf, size_t size) {
  if (!buf || !size || !g_relaunch_path[0]) return 0;
  safe_copy(buf, size, g_relaunch_path);
  return 1;
}

void pelmora_launcher_set_preserve_sdl(int preserve) {
  launcher_platform_set_quit_sdl(!preserve);
}

int pelmora_launcher_run_window(const char *title, PelmoraLauncherCSettings *settings,
                                const PelmoraLauncherCGameInfo *game_info, LauncherModel *model, const char *rom_path,
                                char *out_path, size_t out_size) {
  g_relaunch_path[0] = '\0';
  launcher_boot_timing_mark("zel:run_window:enter");
  if (launcher_file_picker_selftest()) return LAUNCHER_RUN_NO_WINDOW;
  LauncherPlatform platform;
  if (!launcher_platform_open(&platform, title ? title : "Launcher", 1100, 880)) return LAUNCHER_RUN_NO_WINDOW;
  const GlCalls gl = {reinterpret_cast<GlClearColor>(SDL_GL_GetProcAddress("glClearColor")),
                      reinterpret_cast<GlClear>(SDL_GL_GetProcAddress("glClear")),
                      reinterpret_cast<GlViewport>(SDL_GL_GetProcAddress("glViewport"))};
  if (!gl.clear_color || !gl.clear || !gl.viewport) {
    psx_log(PSX_LOG_ERROR, "[launcher] OpenGL entry points missing\n");
    launcher_platform_close(&platform);
    return LAUNCHER_RUN_NO_WINDOW;
  }
  launcher_platform_set_icon(&platform, game_info ? game_info->icon_path : nullptr);
  launcher_model_init(model, settings, game_info, rom_path);
  pelmora_moderation_load(launcher_exe_dir());
  ui_item_marks_reset();
  launcher_binds_load(model, model->game.config_ini_path, model->game.keybinds_ini_path);
  launcher_boot_timing_mark("zel:model+binds_ready");

  launcher_boot_timing_mark("zel:backend_run:begin");
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr; /* the launcher keeps no layout file */
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  LauncherTheme theme;
  launcher_theme_by_name(&theme, game_info ? game_info->system_id : nullptr);
  launcher_theme_apply(theme);
  g_th = &theme;
  launcher_fonts_load(theme.font_px);
  ImGui_ImplSDL2_InitForOpenGL(platform.window, platform.gl_context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  launcher_boot_timing_mark("zel:imgui_gl_ready");
  launcher_pictures_load(model);
  launcher_boot_timing_mark("zel:textures_loaded");

  LauncherFrameCache cache;
  launcher_frame_cache_init(&cache);
  const LauncherAction action = launcher_backend_run(&platform, model, theme, gl, &cache);
  launcher_frame_cache_shutdown(&cache);
  launcher_public_ip_shutdown();
  launcher_boot_timing_mark("zel:action_requested");
  pickers_shutdown();
  if (action == 1 || action == 3) launcher_capture_prepare_launch(model);
  launcher_capture_close_pads();

  launcher_pictures_free();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_th = nullptr;
  launcher_boot_timing_mark("zel:backend_closed");
  launcher_platform_close(&platform);
  launcher_boot_timing_mark("zel:platform_closed");
  launcher_model_commit(model, settings);
  if (action == 1 || action == 3) {
    if (out_path && out_size) {
      const char *chosen = launcher_model_effective_rom_path(model);
      safe_copy(out_path, out_size, chosen && *chosen ? chosen : rom_path);
    }
    if (action == 1) return LAUNCHER_RUN_PLAY;
    if (model->rebuilt_exe_path[0]) safe_copy(g_relaunch_path, sizeof g_relaunch_path, model->rebuilt_exe_path);
    return LAUNCHER_RUN_RELAUNCH;
  }
  if (settings) settings->netplay_launch = PelmoraLauncherCNetplayLaunch{};
  return LAUNCHER_RUN_QUIT;
}

}  // extern "C"
