/*
 * Reads a window back through Xlib, on the display connection SDL itself uses.
 */
#include "tests/gpu/gpu_vk_renderer/x11_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace {

bool x11_window(SDL_Window *win, Display **d, Window *w) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the record, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *d = info.info.x11.display;
  *w = info.info.x11.window;
  return true;
}

}  // namespace

int x11_keep_pixels(SDL_Window *win) {
  Display *d = nullptr;
  Window xw = 0;
  int event = 0, error = 0;
  if (!x11_window(win, &d, &xw) || !XCompositeQueryExtension(d, &event, &error)) return 0;
  XCompositeRedirectWindow(d, xw, CompositeRedirectAutomatic);
  XSync(d, False);
  return 1;
}

std::vector<unsigned> x11_window_pixels(SDL_Window *win, int *w, int *h) {
  std::vector<unsigned> out;
  Display *d = nullptr;
  Window xw = 0;
  if (!x11_window(win, &d, &xw)) return out;
  // Waits until the server has handled the requests already sent on this connection, so the image
  // includes them.
  XSync(d, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, xw, &a)) return out;
  XImage *img = XGetImage(d, xw, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!img) return out;
  *w = a.width;
  *h = a.height;
  // The mask drops bits above the colour: 0xFF102030 becomes 0x102030. *w and *h are written only
  // on success.
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.push_back((unsigned)XGetPixel(img, x, y) & 0xFFFFFFu);
  XDestroyImage(img);
  return out;
}
