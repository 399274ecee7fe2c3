/* The launcher's window over SDL2 and OpenGL 3: open, keep the size and
   scale metrics current, present, close. UI thread only. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_PLATFORM_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_PLATFORM_H

#include <stdint.h>

struct SDL_Window;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LauncherPlatform {
  SDL_Window *window;
  void *gl_context;
  int32_t width, height;             /* layout size in logical units */
  int32_t pixel_width, pixel_height; /* drawable size in pixels */
  float display_scale;
  float layout_ratio;
  uint8_t close_requested;
} LauncherPlatform;

/* Whether closing the window (or failing to open it) also quits SDL. */
void launcher_platform_set_quit_sdl(int quit_sdl);
/* 1 on success; a null title means "Launcher". The record is zeroed first. */
int launcher_platform_open(LauncherPlatform *p, const char *title, int width, int height);
void launcher_platform_refresh_metrics(LauncherPlatform *p);
/* The window's icon from the picture at `path`; an unreadable one leaves it as it was. */
void launcher_platform_set_icon(LauncherPlatform *p, const char *path);
void launcher_platform_present(LauncherPlatform *p);
void launcher_platform_close(LauncherPlatform *p);
/* Shows a local folder (an absolute path) in the desktop's file manager;
   1 when the desktop took the request. */
int launcher_platform_open_folder(const char *path);

#ifdef __cplusplus
}
#endif

#endif
