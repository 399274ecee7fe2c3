// What the X server shows in an SDL window (kept apart from the tests: the
// X headers' macros clash with the test framework's names).
#pragma once

#include <vector>

struct SDL_Window;

// Keeps the window's pixels in a picture of its own, so that windows of
// other processes on the same X server cannot hide them; 1 when done.
int x11_keep_pixels(SDL_Window *win);
// The window's pixels as 0xRRGGBB, rows top to bottom; empty when the
// window is not an X window or cannot be read.
std::vector<unsigned> x11_window_pixels(SDL_Window *win, int *w, int *h);
