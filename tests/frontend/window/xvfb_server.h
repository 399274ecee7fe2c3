// A private X server for tests, on the first free display number, and a
// child process whose output goes to a file.
#ifndef MORV_TESTS_FRONTEND_WINDOW_XVFB_SERVER_H
#define MORV_TESTS_FRONTEND_WINDOW_XVFB_SERVER_H

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class XvfbServer {
 public:
  // Empty when no Xvfb is on PATH.
  static std::string find_program();
  // Starts Xvfb and waits for its socket; false when no display could be had.
  bool start(const std::string &program);
  ~XvfbServer();
  const std::string &display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The width in pixels of the window named `title`, or -1 when there is none.
int window_width_named(const std::string &display, const char *title);

// The pixels of the window named `title` (0xRRGGBB, rows top first) and its
// size; empty when there is no such window.
std::vector<uint32_t> window_pixels_named(const std::string &display, const char *title, int *w, int *h);

struct _XDisplay;
// The same of window `window` through connection `d` (one that holds the
// server grabbed, say).
std::vector<uint32_t> window_pixels(_XDisplay *d, unsigned long window, int *w, int *h);

// Resizes the window named `title` (with no window manager the size is set
// at once); false when there is no such window.
bool resize_window_named(const std::string &display, const char *title, int width, int height);

// The size of the first picture in the _NET_WM_ICON of the window named
// `title`; false (0 x 0) when it has no icon or there is no such window.
bool window_icon_size_named(const std::string &display, const char *title, long *w, long *h);

// Sends the window named `title` on `display` what a window manager sends
// when the user closes it; false when there is no such window.
bool close_window_named(const std::string &display, const char *title);

// Sends the window named `title` a press and release of the key named
// `keysym` (an X keysym name such as "F7" or "space"), inside a press of the
// left Shift key when `shift`, the key held `hold_ms` milliseconds (then as
// long again before returning); false when there is no such window or key.
bool send_key_to_window(const std::string &display, const char *title, const char *keysym, bool shift = false,
                        int hold_ms = 0);

// The same inside a press of the left Ctrl key.
bool send_ctrl_key_to_window(const std::string &display, const char *title, const char *keysym);

// Sends window `window` through connection `d` a press (`down`, modifiers
// first) or a release (modifiers last) of `keys`: X keysym names joined by
// "+", the modifiers "ctrl", "shift" and "alt" before the key ("ctrl+a",
// "Return"); false when X knows no such key.
bool send_keys_event(_XDisplay *d, unsigned long window, const std::string &keys, bool down);

// Sends the window named `title` a press (`down`) or a release of the key
// named `keysym` and returns once the X server has handled it, so the event
// is on its way to the window's client; false when there is no such window
// or key.
bool set_key_in_window(const std::string &display, const char *title, const char *keysym, bool down);

class Child {
 public:
  // Starts `argv` in `cwd` with the environment plus `env` ("NAME=value"),
  // standard output and error into `log` (a child that ended may be
  // started again).
  bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
             const std::filesystem::path &cwd, const std::filesystem::path &log);
  ~Child();
  // Waits until `log` holds `text`, the child ended or three minutes passed;
  // true when it holds it.
  bool wait_for_output(const std::string &text);
  // Waits for the end; the exit status, or -1 when a signal ended it or it
  // had not ended after five minutes (it is then killed).
  int wait_exit();
  // Waits up to `ms` milliseconds for the end; true when it ended.
  bool exited_within(int ms);
  void signal(int sig) const;
  std::string output() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::filesystem::path log_;
};

#endif
