/* The host window over SDL2: the only file of the program that includes SDL.
   One window with an accelerated (OpenGL when available) 2D renderer and a
   streaming ARGB texture, or, for a renderer backend that presents on the
   graphics card, an OpenGL 3.3 core context or a Vulkan surface on it; the
   event queue, the display's refresh rate and
   usable bounds, the millisecond clock and message boxes. Everything runs on
   the main thread. */
#ifndef MORV_FRONTEND_SDL_HOST_H
#define MORV_FRONTEND_SDL_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostRect {
  int x, y, w, h;
} HostRect;

/* What the window presents through. */
enum { HOST_SURFACE_RENDERER = 0, HOST_SURFACE_OPENGL, HOST_SURFACE_VULKAN };

typedef struct HostWindowConfig {
  const char *title;
  int width, height;
  int fullscreen;       /* 0 windowed, 1 desktop fullscreen, 2 exclusive */
  int vsync;            /* renderer swap interval: 0 off, 1 on */
  int logical_w, logical_h; /* letterboxed logical presentation */
  int texture_w, texture_h; /* the streaming texture's size (it only grows) */
  int surface;              /* HOST_SURFACE_*: the 2D renderer, or no renderer and
                               an OpenGL context (current from now on) or a
                               window Vulkan can present to */
} HostWindowConfig;

/* Keys the front end acts on; HOST_KEY_OTHER for the rest. */
enum { HOST_KEY_OTHER = 0, HOST_KEY_ESCAPE, HOST_KEY_F11, HOST_KEY_RETURN, HOST_KEY_C };
enum { HOST_MOD_SHIFT = 1, HOST_MOD_CTRL = 2, HOST_MOD_ALT = 4 };
enum {
  HOST_EVENT_NONE = 0,
  HOST_EVENT_QUIT,
  HOST_EVENT_KEY_DOWN,
  HOST_EVENT_KEY_UP,
  HOST_EVENT_MOUSE_DOWN,
  HOST_EVENT_MOUSE_UP,
  HOST_EVENT_PAD_ADDED,
  HOST_EVENT_PAD_REMOVED
};

typedef struct HostEvent {
  int type;
  int key;      /* HOST_KEY_* */
  int mods;     /* HOST_MOD_* */
  int repeat;   /* key repeat */
  int scancode; /* the key's place on the keyboard (SDL scancode, 1 to 511) */
  int button;   /* mouse button 1 to 5 */
  int keycode;  /* SDL keycode */
  int modstate; /* SDL modifier state (Shift 0x0003, Ctrl 0x00C0, Alt 0x0300) */
  int pad;      /* removed gamepad's id (sdl_gamepad.h) */
} HostEvent;

/* An image drawn over the picture (0xAARRGGBB, alpha blended) at `dst` of
   the logical presentation; `slot` (0 to 3) keeps its texture across frames. */
typedef struct HostOverlay {
  const uint32_t *pixels;
  int w, h;
  HostRect dst;
  int slot;
} HostOverlay;

/* Initialises SDL video; 1, or 0 with SDL's error text in `err`. */
int host_video_init(PsxError *err);
/* 1 after a successful host_video_init until host_video_quit. */
int host_video_up(void);
/* The primary display's usable size; 0 when unknown. */
int host_display_usable(int *w, int *h);

/* Opens the window and, for HOST_SURFACE_RENDERER, its renderer (one retry
   without acceleration) and the texture, else the surface asked for; 1, or
   0 with the failing call's message in `err`. */
int host_window_open(const HostWindowConfig *config, PsxError *err);
int host_window_exists(void);
/* HOST_SURFACE_* of the open window. */
int host_window_surface(void);
void host_window_size(int *w, int *h);
/* The window's size in pixels (0 x 0 without a window). */
void host_drawable_size(int *w, int *h);
/* The display index the window is on (-1 on error) and its current refresh
   rate in Hz (0 when the mode or its rate is unknown). */
int host_window_display(void);
double host_display_refresh_hz(int display);
/* The pixel height of the window's display (the primary display without a
   window); 0 when unknown or before host_video_init. */
int psx_sdl_display_pixel_height(void);
int host_window_fullscreen(void);
/* 1 when the window has input focus or no window exists. */
int host_window_has_focus(void);
void host_window_set_fullscreen(int on);
void host_window_set_title(const char *title);
/* The window's title ("" without a window). */
const char *host_window_title(void);
/* The window's icon from w x h pixels of bytes R, G, B, A. */
void host_window_set_icon_rgba(const unsigned char *rgba, int w, int h);
/* The platform's executable directory (kept by SDL), NULL when unknown. */
const char *host_base_path(void);
/* The renderer's driver name ("opengl", "software", ...); "opengl" or
   "vulkan" for a window presenting on the graphics card. */
const char *host_renderer_name(void);
/* The 2D renderer's vertical sync (on non-zero); 0, or -1. */
int host_set_vsync(int on);
void host_set_logical_size(int w, int h);

/* Shows `w` x `h` pixels of `pixels` (0xFFRRGGBB, rows `stride` pixels apart)
   in `dst` of the logical presentation, nearest or linear filtered, on black.
   `upload_h` rows (at least h) go to the texture, so a black guard row below
   the picture keeps linear filtering from reading stale texels. The
   `overlay_count` overlays are drawn over it, in order.
   With `readback` the drawn picture (logical size when it matches the
   window, else the window's) is copied there before the swap; its size goes
   to `rw`, `rh` and must fit `readback_cap` pixels. 0, or -1 when nothing was
   shown. */
int host_present(const uint32_t *pixels, int w, int h, int upload_h, int stride, const HostRect *dst, int nearest,
                 const HostOverlay *overlays, int overlay_count, uint32_t *readback, size_t readback_cap, int *rw,
                 int *rh);
/* Milliseconds the last host_present spent in the renderer's swap. */
double host_last_present_ms(void);
/* The size overlays are placed in: the logical presentation's, else the
   renderer's output, else (no renderer) the window's pixels (640 x 480 when
   unknown). */
void host_overlay_reference_size(int *w, int *h);
/* Clears the window to opaque black and shows it. */
void host_present_black(void);

/* The next pending event (0 when none). */
int host_poll_event(HostEvent *event);
/* The oldest pending events (up to `cap`, at most 64) as host_poll_event
   would give them, left in the queue; their count. */
int host_peek_events(HostEvent *events, int cap);
void host_pump_events(void);
/* Pumps the window and looks at its queue without taking anything: 1 when a
   close is pending, 2 when the oldest pending key press is Escape, else 0.
   A wait can so leave every key for the frame that follows it. */
int host_peek_close_or_escape(void);

uint64_t host_ticks_ms(void);
void host_delay_ms(uint32_t ms);
/* A warning box (no parent window); 0 when shown. */
int host_message_box(const char *title, const char *text);

/* The OpenGL window's context: 0 when it is current; an entry point; the
   swap of the window's buffers. */
int host_gl_make_current(void);
void *host_gl_proc_address(const char *name);
void host_gl_swap(void);
/* The OpenGL context's swap interval (negative: adaptive); 0, or -1 when
   the driver refuses it. */
int host_gl_swap_interval(int interval);

/* The Vulkan loader's vkGetInstanceProcAddr, the loader opened through SDL
   on first use; NULL (with SDL's error text in `err`) when there is none. */
void *host_vk_instance_proc_addr(PsxError *err);
/* The instance extensions the Vulkan window's surface needs (at most `cap`
   names), -1 when SDL cannot tell; the surface made on `instance` (a
   VkInstance) into `surface` (a VkSurfaceKHR): 1, or 0. */
int host_vk_surface_extensions(const char **names, int cap);
int host_vk_create_surface(void *instance, unsigned long long *surface);

/* Destroys the texture, renderer, context and window and drops the events
   still queued for it (a close request must not reach the next window). */
void host_window_close(void);
/* host_window_close, then SDL itself. */
void host_video_quit(void);

#ifdef __cplusplus
}
#endif

#endif
