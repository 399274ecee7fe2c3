// SDL2 behind the front end's host calls. SDL3 names of the presenter map as
// follows: SDL_RenderTexture is SDL_RenderCopy, SDL_SetRenderVSync is
// SDL_RenderSetVSync, SDL_SetRenderLogicalPresentation(letterbox) is
// SDL_RenderSetLogicalSize (which letterboxes), SDL_GetDisplayForWindow is
// SDL_GetWindowDisplayIndex (an index from 0, negative on error, where SDL3
// has ids from 1) and display refresh rates are whole Hz.
#include "frontend/sdl_host.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdio>
#include <cstring>

#include "gpu/gpu_overlay.h"
#include "overlays/latency_ring.h"

namespace {

// Null while no window is open. host_window_close sets the window, renderer, texture and context
// back to null, which the calls below test for.
SDL_Window *s_window;
SDL_Renderer *s_renderer;
SDL_Texture *s_texture;
SDL_GLContext s_gl_context;
int s_surface = HOST_SURFACE_RENDERER;
// The allocated size, which may exceed the picture's; host_present compares against it to decide
// when to grow.
int s_texture_w, s_texture_h;
// -1 equals neither 0 nor 1, so the next host_present sets the mode whichever filter it is asked
// for.
int s_nearest = -1;  // scale mode last applied to the texture
bool s_video_up;
double s_last_present_ms;  // the last swap of host_present

// One slot's texture with the size it was made at, so that draw_overlay can tell when an image no
// longer fits it.
struct OverlayTexture {
  SDL_Texture *texture;
  int w, h;
};
OverlayTexture s_overlay[GPU_OVERLAY_SLOTS];

// Must run before the renderer is destroyed: SDL frees a renderer's textures with it, and these
// pointers would then dangle.
void destroy_overlays() {
  for (OverlayTexture &o : s_overlay) {
    if (o.texture) SDL_DestroyTexture(o.texture);
    o = OverlayTexture{};
  }
}

// Draws one overlay through its slot's texture, made on first use and remade only when the image
// size changes. An overlay with a bad slot, no pixels or an empty size is skipped and the rest of
// the frame goes on.
void draw_overlay(const HostOverlay &o) {
  if (o.slot < 0 || o.slot >= GPU_OVERLAY_SLOTS || !o.pixels || o.w <= 0 || o.h <= 0) return;
  OverlayTexture &t = s_overlay[o.slot];
  if (!t.texture || t.w != o.w || t.h != o.h) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = OverlayTexture{SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, o.w, o.h),
                       o.w, o.h};
    if (!t.texture) return;  // tried again next frame
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  }
  void *dst = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t.texture, nullptr, &dst, &pitch) == 0) {
    // Copied row by row because the locked texture's pitch may be wider than the image: a 100
    // pixel row fills 400 bytes, but the next one starts at pitch. The source rows are packed
    // without gaps.
    for (int y = 0; y < o.h; ++y)
      std::memcpy(static_cast<char *>(dst) + size_t(y) * size_t(pitch), o.pixels + size_t(y) * size_t(o.w),
                  size_t(o.w) * 4);
    SDL_UnlockTexture(t.texture);
  }
  // A destination width or height of 0 or less means the image's own: a 200 x 50 image with dst
  // 10, 10, 0, 0 is drawn unscaled at 10, 10.
  const SDL_Rect to{o.dst.x, o.dst.y, o.dst.w > 0 ? o.dst.w : o.w, o.dst.h > 0 ? o.dst.h : o.h};
  SDL_RenderCopy(s_renderer, t.texture, nullptr, &to);
}

void set_err(PsxError *err, const char *what) {
  psx_error_set(err, "%s failed: %s", what, SDL_GetError());
}

int translate_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
      return HOST_KEY_ESCAPE;
    case SDLK_F11:
      return HOST_KEY_F11;
    case SDLK_RETURN:
      return HOST_KEY_RETURN;
    case SDLK_c:
      return HOST_KEY_C;
    default:
      return HOST_KEY_OTHER;
  }
}

// SDL's masks cover the left and right keys together, so left Shift (0x0001) with right Ctrl
// (0x0080) gives 1 | 2 = 3.
int translate_mods(Uint16 m) {
  return ((m & KMOD_SHIFT) ? HOST_MOD_SHIFT : 0) | ((m & KMOD_CTRL) ? HOST_MOD_CTRL : 0) |
         ((m & KMOD_ALT) ? HOST_MOD_ALT : 0);
}

// Makes the new texture before dropping the old one, so a failure leaves the old texture and its
// recorded size in use. A new texture has SDL's default scale mode, hence the reset of s_nearest.
bool create_texture(int w, int h) {
  SDL_Texture *t = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!t) return false;
  if (s_texture) SDL_DestroyTexture(s_texture);
  s_texture = t;
  s_texture_w = w;
  s_texture_h = h;
  s_nearest = -1;
  return true;
}

/* The front end's view of one SDL event; false for an event it ignores. */
bool host_event_of(const SDL_Event &ev, HostEvent *e) {
  *e = HostEvent{};
  switch (ev.type) {
    case SDL_QUIT:
      e->type = HOST_EVENT_QUIT;
      return true;
    case SDL_WINDOWEVENT:  // the close itself, should SDL not follow it with SDL_QUIT
      if (ev.window.event != SDL_WINDOWEVENT_CLOSE) return false;
      e->type = HOST_EVENT_QUIT;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e->type = ev.type == SDL_KEYDOWN ? HOST_EVENT_KEY_DOWN : HOST_EVENT_KEY_UP;
      e->key = translate_key(ev.key.keysym.sym);
      e->mods = translate_mods(ev.key.keysym.mod);
      e->repeat = ev.key.repeat ? 1 : 0;
      e->scancode = (int)ev.key.keysym.scancode;
      e->keycode = (int)ev.key.keysym.sym;
      e->modstate = (int)ev.key.keysym.mod;
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      e->type = HOST_EVENT_PAD_ADDED;
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      e->type = HOST_EVENT_PAD_REMOVED;
      // SDL gives an instance id here, counted from 0, while the added event carries a device
      // index and so sets no pad. With one added, the 0 of a cleared event stays free to mean no
      // pad.
      e->pad = ev.cdevice.which + 1;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e->type = ev.type == SDL_MOUSEBUTTONDOWN ? HOST_EVENT_MOUSE_DOWN : HOST_EVENT_MOUSE_UP;
      e->button = ev.button.button;
      return true;
    default:
      return false;  // every other event is ignored
  }
}

}  // namespace

extern "C" {

int host_video_init(PsxError *err) {
  // SDL counts subsystem initialisations, so a repeated call returns here without adding another.
  if (s_video_up) return 1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    set_err(err, "SDL_Init");
    return 0;
  }
  s_video_up = true;
  return 1;
}

int host_video_up(void) {
  return s_video_up ? 1 : 0;
}

int host_display_usable(int *w, int *h) {
  SDL_Rect r;
  if (!s_video_up || SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return 0;
  *w = r.w;
  *h = r.h;
  return 1;
}

// Branches on the surface: OpenGL gets a context, Vulkan only the window, and the 2D renderer its
// renderer and texture. When a step after the window's creation fails, what was made stays in the
// static handles until host_window_close destroys it.
int host_window_open(const HostWindowConfig *c, PsxError *err) {
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (c->fullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (c->fullscreen == 2) flags |= SDL_WINDOW_FULLSCREEN;
  if (c->surface == HOST_SURFACE_OPENGL) {
    flags |= SDL_WINDOW_OPENGL;
    // SDL reads these while creating the window and the context, so they must be set before both.
    // They are global to SDL and are reset afterwards, on failure too, so that a later window does
    // not inherit them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  }
  if (c->surface == HOST_SURFACE_VULKAN) flags |= SDL_WINDOW_VULKAN;
  s_window = SDL_CreateWindow(c->title ? c->title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, c->width,
                              c->height, flags);
  if (!s_window) {
    set_err(err, "SDL_CreateWindow");
    SDL_GL_ResetAttributes();
    return 0;
  }
  s_surface = c->surface;
  if (c->surface == HOST_SURFACE_OPENGL) {
    s_gl_context = SDL_GL_CreateContext(s_window);
    // The message is taken at once, before the reset below makes further SDL calls; the later test
    // reports only a failure to make the context current.
    if (!s_gl_context) set_err(err, "SDL_GL_CreateContext");
    SDL_GL_ResetAttributes();
    if (!s_gl_context || SDL_GL_MakeCurrent(s_window, s_gl_context) != 0) {
      if (s_gl_context) set_err(err, "SDL_GL_MakeCurrent");
      return 0;
    }
    return 1;
  }
  if (c->surface == HOST_SURFACE_VULKAN) return 1;
  /* The OpenGL driver gives the present its GL context; any other driver
     SDL has is the one retry. */
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  const Uint32 vsync = c->vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  s_renderer = SDL_CreateRenderer(s_window, -1, SDL_RENDERER_ACCELERATED | vsync);
  if (!s_renderer) {
    // With the hint gone and the accelerated flag dropped, SDL may take any driver it has, the
    // software one included.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    s_renderer = SDL_CreateRenderer(s_window, -1, vsync);
  }
  if (!s_renderer) {
    set_err(err, "SDL_CreateRenderer");
    return 0;
  }
  SDL_RenderSetLogicalSize(s_renderer, c->logical_w, c->logical_h);
  if (!create_texture(c->texture_w, c->texture_h)) {
    set_err(err, "SDL_CreateTexture");
    return 0;
  }
  return 1;
}

int host_window_exists(void) {
  return s_window ? 1 : 0;
}

int host_window_surface(void) {
  return s_surface;
}

void host_window_size(int *w, int *h) {
  *w = *h = 0;
  if (s_window) SDL_GetWindowSize(s_window, w, h);
}

void host_drawable_size(int *w, int *h) {
  *w = *h = 0;
  if (!s_window) return;
  // Each surface has its own call for the size in pixels; the window's size stands in when there
  // is no renderer or it cannot tell.
  if (s_surface == HOST_SURFACE_OPENGL)
    SDL_GL_GetDrawableSize(s_window, w, h);
  else if (s_surface == HOST_SURFACE_VULKAN)
    SDL_Vulkan_GetDrawableSize(s_window, w, h);
  else if (!s_renderer || SDL_GetRendererOutputSize(s_renderer, w, h) != 0)
    SDL_GetWindowSize(s_window, w, h);
}

int host_window_display(void) {
  return s_window ? SDL_GetWindowDisplayIndex(s_window) : -1;
}

// SDL reports a refresh rate of 0 when it is unspecified, which comes out as 0.0 just like a
// failed query.
double host_display_refresh_hz(int display) {
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate > 0 ? double(mode.refresh_rate) : 0.0;
}

int psx_sdl_display_pixel_height(void) {
  if (!s_video_up) return 0;
  // An index of -1 from SDL falls back to display 0, the primary one.
  int display = s_window ? SDL_GetWindowDisplayIndex(s_window) : 0;
  if (display < 0) display = 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.h <= 0) return 0;
  return mode.h;
}

int host_window_fullscreen(void) {
  // SDL's desktop fullscreen flag contains the plain fullscreen bit, so this test is true for both
  // kinds.
  return s_window && (SDL_GetWindowFlags(s_window) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
}

int host_window_has_focus(void) {
  return !s_window || (SDL_GetWindowFlags(s_window) & SDL_WINDOW_INPUT_FOCUS) ? 1 : 0;
}

void host_window_set_fullscreen(int on) {
  if (s_window) SDL_SetWindowFullscreen(s_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void host_window_set_title(const char *title) {
  if (s_window) SDL_SetWindowTitle(s_window, title ? title : "");
}

const char *host_window_title(void) {
  return s_window ? SDL_GetWindowTitle(s_window) : "";
}

void host_window_set_icon_rgba(const unsigned char *rgba, int w, int h) {
  if (!s_window || !rgba || w < 1 || h < 1) return;
  // The surface borrows the caller's pixels without copying them, so freeing it leaves them alone.
  // RGBA32 names the byte order R, G, B, A on either endianness, and a row is 4 * w bytes.
  SDL_Surface *icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char *>(rgba), w, h, 32, 4 * w, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(s_window, icon);
  SDL_FreeSurface(icon);
}

const char *host_base_path(void) {
  // Asked for on the first call only; a null answer is kept as well.
  static char *base = SDL_GetBasePath();  // SDL2 hands out a copy; kept for the process
  return base;
}

const char *host_renderer_name(void) {
  if (s_window && s_surface == HOST_SURFACE_OPENGL) return "opengl";
  if (s_window && s_surface == HOST_SURFACE_VULKAN) return "vulkan";
  SDL_RendererInfo info;
  if (!s_renderer || SDL_GetRendererInfo(s_renderer, &info) != 0) return "none";
  return info.name;
}

int host_set_vsync(int on) {
  return s_renderer && SDL_RenderSetVSync(s_renderer, on ? 1 : 0) == 0 ? 0 : -1;
}

void host_set_logical_size(int w, int h) {
  if (s_renderer) SDL_RenderSetLogicalSize(s_renderer, w, h);
}

// Uploads the picture, clears, draws it and then the overlays, copies the result out if asked, and
// swaps. A failure before the clear returns -1 with the window unchanged; a failed readback only
// leaves rw and rh at 0 and the frame is still shown.
int host_present(const uint32_t *pixels, int w, int h, int upload_h, int stride, const HostRect *dst, int nearest,
                 const HostOverlay *overlays, int overlay_count, uint32_t *readback, size_t readback_cap, int *rw,
                 int *rh) {
  if (!s_renderer || w <= 0 || h <= 0) return -1;
  if (upload_h < h) upload_h = h;
  // Each side grows by itself and never shrinks: a 640 x 480 texture given a 320 x 512 upload
  // becomes 640 x 512. Alternating picture sizes therefore stop reallocating once the largest has
  // been seen.
  if ((w > s_texture_w || upload_h > s_texture_h) &&
      !create_texture(w > s_texture_w ? w : s_texture_w, upload_h > s_texture_h ? upload_h : s_texture_h))
    return -1;
  // All upload_h rows are sent, so pixels must hold that many, but only the first h are drawn.
  const SDL_Rect src{0, 0, w, h}, upload{0, 0, w, upload_h};
  if (SDL_UpdateTexture(s_texture, &upload, pixels, stride * 4) != 0) return -1;
  if (nearest != s_nearest) {
    SDL_SetTextureScaleMode(s_texture, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    s_nearest = nearest;
  }
  const SDL_Rect to{dst->x, dst->y, dst->w, dst->h};
  SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
  // The clear ignores the logical viewport, so the letterbox bars turn black too.
  SDL_RenderClear(s_renderer);
  SDL_RenderCopy(s_renderer, s_texture, &src, &to);
  for (int i = 0; overlays && i < overlay_count; ++i) draw_overlay(overlays[i]);
  // Read before the swap, since the back buffer's contents are undefined after it. A 1280 x 720
  // output needs a readback_cap of at least 921600 pixels.
  if (readback && rw && rh) {
    *rw = *rh = 0;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(s_renderer, &ow, &oh) == 0 && size_t(ow) * size_t(oh) <= readback_cap &&
        SDL_RenderReadPixels(s_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, readback, ow * 4) == 0) {
      *rw = ow;
      *rh = oh;
    }
  }
  latency_ring_mark(2);
  const uint64_t swap_start = SDL_GetPerformanceCounter();
  SDL_RenderPresent(s_renderer);
  // The counter difference is scaled to milliseconds: at 10,000,000 ticks a second, 166,000 ticks
  // are 16.6 ms. With vertical sync on, this can include the wait for the display.
  s_last_present_ms = double(SDL_GetPerformanceCounter() - swap_start) * 1000.0 / double(SDL_GetPerformanceFrequency());
  latency_ring_mark(3);
  return 0;
}

double host_last_present_ms(void) {
  return s_last_present_ms;
}

// SDL reports a logical size of 0 x 0 when none is set; the drawable size is tried next, and 640
// or 480 replaces whichever side is still missing.
void host_overlay_reference_size(int *w, int *h) {
  *w = *h = 0;
  if (s_renderer) SDL_RenderGetLogicalSize(s_renderer, w, h);
  if (*w > 0 && *h > 0) return;
  host_drawable_size(w, h);
  if (*w <= 0) *w = 640;
  if (*h <= 0) *h = 480;
}

void host_present_black(void) {
  if (!s_renderer) return;
  SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
  SDL_RenderClear(s_renderer);
  SDL_RenderPresent(s_renderer);
}

// Ignored events are taken off the queue and dropped on the way, so 0 means that the queue ran
// empty.
int host_poll_event(HostEvent *e) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev))
    if (host_event_of(ev, e)) return 1;
  return 0;
}

// Does not pump, so it sees only events already gathered. Ignored events use up cap as well: with
// a cap of 4 and two mouse moves among the first four, 2 are returned. A rejected event's entry is
// reused by the next one.
int host_peek_events(HostEvent *events, int cap) {
  if (!s_video_up || !events || cap <= 0) return 0;
  SDL_Event pending[64];
  const int n = SDL_PeepEvents(pending, cap < 64 ? cap : 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  int kept = 0;
  for (int i = 0; i < n; i++)
    if (host_event_of(pending[i], &events[kept])) kept++;
  return kept;
}

void host_pump_events(void) {
  if (s_video_up) SDL_PumpEvents();
}

int host_peek_close_or_escape(void) {
  if (!s_video_up) return 0;
  SDL_PumpEvents();
  SDL_Event pending[64];
  // The type range takes in quit, window events and key presses but leaves out key releases, text
  // and mouse input, so those cannot fill the 64 places.
  const int n = SDL_PeepEvents(pending, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
  for (int i = 0; i < n; i++) {
    const SDL_Event &ev = pending[i];
    if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE)) return 1;
    // The first close or key press found decides the result, and a key other than Escape gives 0.
    if (ev.type == SDL_KEYDOWN) return ev.key.keysym.sym == SDLK_ESCAPE ? 2 : 0;
  }
  return 0;
}

uint64_t host_ticks_ms(void) {
  // The 64-bit count does not wrap after some 49 days as SDL's 32-bit one does.
  return SDL_GetTicks64();
}

void host_delay_ms(uint32_t ms) {
  SDL_Delay(ms);
}

int host_message_box(const char *title, const char *text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr);
}

int host_gl_make_current(void) {
  return s_gl_context && SDL_GL_MakeCurrent(s_window, s_gl_context) == 0 ? 0 : -1;
}

void *host_gl_proc_address(const char *name) {
  return SDL_GL_GetProcAddress(name);
}

void host_gl_swap(void) {
  if (!s_gl_context) return;
  latency_ring_mark(2);
  SDL_GL_SwapWindow(s_window);
  latency_ring_mark(3);
}

int host_gl_swap_interval(int interval) {
  return s_gl_context && SDL_GL_SetSwapInterval(interval) == 0 ? 0 : -1;
}

void *host_vk_instance_proc_addr(PsxError *err) {
  // Set only after a successful load: a failed one is tried again on the next call, and a loaded
  // library is not opened twice.
  static bool loaded = false;
  if (!loaded && SDL_Vulkan_LoadLibrary(nullptr) != 0) {
    set_err(err, "SDL_Vulkan_LoadLibrary");
    return nullptr;
  }
  loaded = true;
  return SDL_Vulkan_GetVkGetInstanceProcAddr();
}

int host_vk_surface_extensions(const char **names, int cap) {
  unsigned count = 0;
  // The first call, without a names array, only asks for the count; the second fills the array. A
  // list that does not fit gives -1 rather than a shortened one: two extensions with a cap of 1
  // fail.
  if (!s_window || cap < 0 || !SDL_Vulkan_GetInstanceExtensions(s_window, &count, nullptr)) return -1;
  if (count > unsigned(cap)) return -1;
  return SDL_Vulkan_GetInstanceExtensions(s_window, &count, names) ? int(count) : -1;
}

// The surface belongs to the caller, who must destroy it before the instance and before
// host_window_close; nothing here keeps it.
int host_vk_create_surface(void *instance, unsigned long long *surface) {
  VkSurfaceKHR made{};
  if (!s_window || !SDL_Vulkan_CreateSurface(s_window, static_cast<VkInstance>(instance), &made)) return 0;
  *surface = (unsigned long long)made;
  return 1;
}

// Goes from dependents to owners: textures before their renderer, context and renderer before the
// window. Null handles are skipped, so it also clears up after a partly failed open or a second
// call.
void host_window_close(void) {
  destroy_overlays();
  if (s_gl_context) SDL_GL_DeleteContext(s_gl_context);
  s_gl_context = nullptr;
  s_surface = HOST_SURFACE_RENDERER;
  if (s_texture) SDL_DestroyTexture(s_texture);
  if (s_renderer) SDL_DestroyRenderer(s_renderer);
  if (s_window) SDL_DestroyWindow(s_window);
  s_texture = nullptr;
  s_renderer = nullptr;
  s_window = nullptr;
  s_texture_w = s_texture_h = 0;
  if (s_video_up) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void host_video_quit(void) {
  host_window_close();
  // SDL_Quit ends every SDL subsystem, not just video, so other users of SDL must be finished by
  // now.
  if (s_video_up) SDL_Quit();
  s_video_up = false;
}

}  // extern "C"
