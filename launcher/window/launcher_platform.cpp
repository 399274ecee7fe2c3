/*
 * Opens the launcher's SDL window with an OpenGL 3.3 core context, sizes and places it, and tears
 * both down again. Opening shrinks the requested size before the window exists, measures the
 * created window, places it by the measured scale and only then shows it. The metrics in the
 * struct follow the window only when they are refreshed, so that call belongs after each change of
 * size. One flag shared by the whole file decides whether SDL itself is shut down too.
 */
#include "launcher/window/launcher_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/window/launcher_boot_timing.h"
#include "launcher/window/launcher_texture.h"
#include "util/psx_log.h"

namespace {

// Read when opening the window or context fails and at each close, so it must be set before those
// calls.
bool s_quit_sdl = true;

void quit_sdl_if_asked() {
  if (s_quit_sdl) SDL_Quit();
}

/* ZOZ_FORCE_USABLE_BOUNDS as "WxH" with both positive. */
bool forced_bounds(int *w, int *h) {
  const char *v = env_text::env_value(env_key("ZOZ_FORCE_USABLE_BOUNDS"));
  if (!v || !*v) return false;
  int a = 0, b = 0;
  // The outputs are written only on success: "1280x800" gives 1280 and 800, while "1280" and
  // "0x800" give false.
  if (std::sscanf(v, "%dx%d", &a, &b) != 2 || a <= 0 || b <= 0) return false;
  *w = a;
  *h = b;
  return true;
}

/* The requested size shrunk to fit the usable area before the window exists. */
void fit_initial_size(int width, int height, int *out_w, int *out_h) {
  *out_w = width;
  *out_h = height;
  int uw = 0, uh = 0;
  if (!forced_bounds(&uw, &uh)) {
    SDL_Rect r;
    // There is no window yet to ask for its display, so display 0 is used; on failure the
    // requested size stands.
    if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayUsableBounds(0, &r) != 0) return;
    uw = r.w;
    uh = r.h;
  }
  if (uw <= 0 || uh <= 0) return;
  const int aw = uw - 64, ah = uh - 64;
  if (aw <= 0 || ah <= 0 || (width <= aw && height <= ah)) return;
  const float s = std::min((float)aw / (float)width, (float)ah / (float)height);
  if (s <= 0.0f || s >= 1.0f) return;
  // A 2000x1000 request on a 1064x864 area may fill 1000x800, so s is 0.5 and the size 1000x500.
  // The height is then raised to 600, as there is room for it, and the proportions change.
  const int sw = (int)((float)width * s), sh = (int)((float)height * s);
  if (sw <= 819 && aw > 819)
    *out_w = 820;
  else
    *out_w = std::min(aw, sw) > 0 ? std::min(aw, sw) : width;
  if (ah > 599 && sh <= 599)
    *out_h = 600;
  else
    *out_h = std::min(ah, sh) > 0 ? std::min(ah, sh) : height;
}

/* The final size and position from the requested size, inside the display's usable bounds. */
void place_window(LauncherPlatform *p, int width, int height) {
  const float s = p->layout_ratio > 0.0f ? p->layout_ratio : 1.0f;
  // The request is in layout units; the ratio turns it into window units.
  const int tw = (int)((float)width * s), th = (int)((float)height * s);
  SDL_Rect b{0, 0, 0, 0};
  bool have = forced_bounds(&b.w, &b.h);
  if (!have) {
    const int d = SDL_GetWindowDisplayIndex(p->window);
    have = d >= 0 && SDL_GetDisplayUsableBounds(d, &b) == 0 && b.w > 0 && b.h > 0;
  }
  if (!have) {
    if (s != 1.0f) {
      SDL_SetWindowSize(p->window, tw, th);
      SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      launcher_platform_refresh_metrics(p);
    }
    return;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right);
  const int margin = 2 * (int)(16.0f * s);
  const int room_w = b.w - left - right - margin, room_h = b.h - top - bottom - margin;
  int w = tw, h = th;
  bool maximise = false;
  if (room_w > 0 && room_h > 0 && (tw > room_w || th > room_h)) {
    // Each side is clamped by itself: with 1280x800 bounds, no borders and a ratio of 1, the room
    // is 1248x768, so 1600x700 becomes 1248x700 and is maximised.
    w = std::min(tw, room_w);
    h = std::min(th, room_h);
    maximise = true;
  }
  SDL_SetWindowSize(p->window, w, h);
  // SDL positions the area inside the borders, so they are added to centre the whole frame: bounds
  // 1280 wide from 0, borders of 8 and w 1000 give 8 + (1280 - 1016) / 2 = 140. The max keeps the
  // left and top borders inside when the frame is larger than the bounds.
  const int x = std::max(b.x + left, b.x + left + (b.w - (left + w + right)) / 2);
  const int y = std::max(b.y + top, b.y + top + (b.h - (top + h + bottom)) / 2);
  SDL_SetWindowPosition(p->window, x, y);
  if (maximise) SDL_MaximizeWindow(p->window);
  launcher_platform_refresh_metrics(p);
}

}  // namespace

extern "C" {

void launcher_platform_set_quit_sdl(int quit_sdl) {
  s_quit_sdl = quit_sdl != 0;
}

int launcher_platform_open(LauncherPlatform *p, const char *title, int width, int height) {
  if (!p) return 0;
  // Forgets any window p still holds, so an open one must be closed first.
  std::memset(p, 0, sizeof *p);
  launcher_boot_timing_mark("zel:platform_open:begin");
  // SDL_Init expects this when the program does not start through SDL's own main wrapper.
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    psx_log(PSX_LOG_ERROR, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  SDL_version v;
  SDL_GetVersion(&v);
  std::printf("[launcher] SDL runtime %d.%d.%d (%s)\n", v.major, v.minor, v.patch, SDL_GetRevision());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  /* Shown once placed: a window mapped first would move and resize under
     the pointer after it appears. */
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const bool stay_hidden = env_text::env_value(env_key("ZOZ_SCRIPT")) && env_text::env_value(env_key("ZOZ_TEST_HIDDEN"));
  int w = width, h = height;
  if (width > 0 && height > 0) fit_initial_size(width, height, &w, &h);
  p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!p->window) {
    psx_log(PSX_LOG_ERROR, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
    SDL_GL_ResetAttributes();
    quit_sdl_if_asked();
    return 0;
  }
  p->gl_context = SDL_GL_CreateContext(p->window);
  if (!p->gl_context) {
    psx_log(PSX_LOG_ERROR, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    SDL_DestroyWindow(p->window);
    p->window = nullptr;
    SDL_GL_ResetAttributes();
    quit_sdl_if_asked();
    return 0;
  }
  SDL_GL_MakeCurrent(p->window, p->gl_context);
  SDL_GL_SetSwapInterval(1);
  // Must come before place_window, which reads layout_ratio and takes 1 while it is still zero.
  launcher_platform_refresh_metrics(p);
  if (width > 0 && height > 0) place_window(p, width, height);
  if (!stay_hidden) SDL_ShowWindow(p->window);
  launcher_boot_timing_mark("zel:platform_open:window+gl_ready");
  return 1;
}

void launcher_platform_refresh_metrics(LauncherPlatform *p) {
  if (!p || !p->window) return;
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(p->window, &ww, &wh);
  SDL_GL_GetDrawableSize(p->window, &pw, &ph);
  p->pixel_width = pw;
  p->pixel_height = ph;
  /* SDL2 reports no content scale: 1 unless forced. */
  float s = 1.0f;
  if (const char *f = env_text::env_value(env_key("ZOZ_FORCE_SCALE")); f && *f) {
    const float v = std::strtof(f, nullptr);
    if (v > 1.0f && v <= 4.0f) s = v;
  }
  p->display_scale = s;
  p->layout_ratio = 1.0f;
  p->width = ww;
  p->height = wh;
  // The forced scale applies only where window units equal drawable pixels; a high-DPI window,
  // where they differ, keeps its size and a ratio of 1.
  if (s > 1.0f && ww > 0 && ww == pw) {
    p->width = (int)((float)pw / s);
    p->height = (int)((float)ph / s);
    // The ratio comes from the truncated width: 1000 at scale 1.5 gives k 666 and a ratio of about
    // 1.5015, so 666 layout units span the full 1000.
    const int k = (int)((float)ww / s);
    if (k > 0) p->layout_ratio = (float)ww / (float)k;
  }
}

void launcher_platform_set_icon(LauncherPlatform *p, const char *path) {
  if (!p || !p->window || !path || !*path) return;
  int w = 0, h = 0;
  unsigned char *rgba = launcher_image_load_rgba(path, &w, &h);
  if (!rgba) return;
  // The surface uses the pixels in place, so rgba must outlive it and is freed last.
  SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba, w, h, 32, 4 * w, SDL_PIXELFORMAT_ABGR8888);
  if (icon) {
    SDL_SetWindowIcon(p->window, icon);
    SDL_FreeSurface(icon);
  }
  launcher_image_free(rgba);
}

void launcher_platform_present(LauncherPlatform *p) {
  if (p && p->window) SDL_GL_SwapWindow(p->window);
}

void launcher_platform_close(LauncherPlatform *p) {
  if (!p) return;
  // The context goes before its window, and the cleared pointers keep a second close from
  // destroying either twice.
  if (p->gl_context) SDL_GL_DeleteContext(p->gl_context);
  p->gl_context = nullptr;
  if (p->window) SDL_DestroyWindow(p->window);
  p->window = nullptr;
  /* The game's window asks for its own context. */
  SDL_GL_ResetAttributes();
  quit_sdl_if_asked();
}

}  // extern "C"

extern "C" int launcher_platform_open_folder(const char *path) {
  // The leading slash completes the file URL, so relative and drive-letter paths are refused. A
  // result of 1 means SDL passed the URL on, not that a folder was shown.
  if (!path || path[0] != '/') return 0;
  return SDL_OpenURL((std::string("file://") + path).c_str()) == 0 ? 1 : 0;
}
