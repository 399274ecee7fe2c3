#include "tests/frontend/window/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

extern char **environ;

namespace fs = std::filesystem;

namespace {

std::vector<char *> c_words(std::vector<std::string> &words) {
  std::vector<char *> v;
  for (std::string &w : words) v.push_back(w.data());
  v.push_back(nullptr);
  return v;
}

bool alive(pid_t pid, int *status) {
  return waitpid(pid, status, WNOHANG) == 0;
}

// The pid an X server wrote into its lock file, or -1.
pid_t lock_owner(const std::string &lock) {
  std::ifstream in(lock);
  long pid = -1;
  return in >> pid ? (pid_t)pid : -1;
}

// The top-level window named `title`, or 0.
// The window's name as its bytes, whatever its encoding: SDL's own boxes
// name theirs in UTF-8, which XFetchName does not return (the titles looked
// for are ASCII, the same bytes in every encoding).
std::string window_name(Display *d, Window w) {
  XTextProperty prop{};
  std::string name;
  if (!XGetWMName(d, w, &prop) || !prop.value) return name;
  if (prop.format == 8) name.assign(reinterpret_cast<const char *>(prop.value), prop.nitems);
  XFree(prop.value);
  return name;
}

Window find_window(Display *d, Window w, const char *title) {
  if (window_name(d, w) == title) return w;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; i++) found = find_window(d, kids[i], title);
    if (kids) XFree(kids);
  }
  return found;
}

// A window can go between listing it and asking for its name or size: the
// error that brings means "no such window", not the end of the test.
int ignore_x_error(Display *, XErrorEvent *) {
  return 0;
}

Display *open_display(const std::string &display) {
  XSetErrorHandler(ignore_x_error);
  return XOpenDisplay(display.c_str());
}

}  // namespace

int window_width_named(const std::string &display, const char *title) {
  Display *d = open_display(display);
  if (!d) return -1;
  const Window w = find_window(d, DefaultRootWindow(d), title);
  XWindowAttributes a{};
  const int width = w && XGetWindowAttributes(d, w, &a) ? a.width : -1;
  XCloseDisplay(d);
  return width;
}

std::vector<uint32_t> window_pixels(Display *d, unsigned long window, int *w, int *h) {
  std::vector<uint32_t> out;
  *w = *h = 0;
  XWindowAttributes a{};
  if (window && XGetWindowAttributes(d, window, &a)) {
    if (XImage *img = XGetImage(d, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
      *w = a.width, *h = a.height;
      out.reserve(size_t(a.width) * size_t(a.height));
      for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) out.push_back(uint32_t(XGetPixel(img, x, y)) & 0xFFFFFFu);
      XDestroyImage(img);
    }
  }
  return out;
}

std::vector<uint32_t> window_pixels_named(const std::string &display, const char *title, int *w, int *h) {
  *w = *h = 0;
  Display *d = open_display(display);
  if (!d) return {};
  std::vector<uint32_t> out = window_pixels(d, find_window(d, DefaultRootWindow(d), title), w, h);
  XCloseDisplay(d);
  return out;
}

bool resize_window_named(const std::string &display, const char *title, int width, int height) {
  Display *d = open_display(display);
  if (!d) return false;
  const Window w = find_window(d, DefaultRootWindow(d), title);
  if (w) {
    XResizeWindow(d, w, unsigned(width), unsigned(height));
    XSync(d, False);
  }
  XCloseDisplay(d);
  return w != 0;
}

bool window_icon_size_named(const std::string &display, const char *title, long *w, long *h) {
  *w = *h = 0;
  Display *d = open_display(display);
  if (!d) return false;
  const Window win = find_window(d, DefaultRootWindow(d), title);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  if (win && XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &type,
                                &format, &items, &after, &data) == Success &&
      data && format == 32 && items == 2) {
    const long *v = reinterpret_cast<const long *>(data);  // 32-bit items come as longs
    *w = v[0];
    *h = v[1];
  }
  if (data) XFree(data);
  XCloseDisplay(d);
  return *w > 0 && *h > 0;
}

bool close_window_named(const std::string &display, const char *title) {
  Display *d = open_display(display);
  if (!d) return false;
  const Window w = find_window(d, DefaultRootWindow(d), title);
  if (w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }
  XCloseDisplay(d);
  return w != 0;
}

namespace {

void key_event(Display *d, Window w, int type, KeyCode code, unsigned state) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = d;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.time = CurrentTime;
  e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 1;
  e.xkey.state = state;
  e.xkey.keycode = code;
  e.xkey.same_screen = True;
  XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
}

}  // namespace

bool send_keys_event(Display *d, unsigned long window, const std::string &keys, bool down) {
  struct Modifier {
    const char *name, *keysym;
    unsigned mask;
  };
  static constexpr Modifier kModifiers[] = {
      {"ctrl", "Control_L", ControlMask}, {"shift", "Shift_L", ShiftMask}, {"alt", "Alt_L", Mod1Mask}};
  std::vector<std::pair<KeyCode, unsigned>> mods;  // each modifier's key and the state with it held
  unsigned state = 0;
  size_t start = 0;
  for (size_t plus; (plus = keys.find('+', start)) != std::string::npos; start = plus + 1) {
    const std::string name = keys.substr(start, plus - start);
    const Modifier *m = nullptr;
    for (const Modifier &k : kModifiers)
      if (name == k.name) m = &k;
    if (!m) return false;
    mods.push_back({XKeysymToKeycode(d, XStringToKeysym(m->keysym)), state});
    state |= m->mask;
  }
  const KeySym sym = XStringToKeysym(keys.substr(start).c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (!code) return false;
  if (down) {
    for (const auto &[mod, before] : mods) key_event(d, window, KeyPress, mod, before);
    key_event(d, window, KeyPress, code, state);
  } else {
    key_event(d, window, KeyRelease, code, state);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m) key_event(d, window, KeyRelease, m->first, state);
  }
  XFlush(d);
  return true;
}

namespace {

// A press and release of `keys` (as send_keys_event takes them) in the window
// named `title`, held `hold_ms` milliseconds, then as long again.
bool send_chord(const std::string &display, const char *title, const std::string &keys, int hold_ms) {
  Display *d = open_display(display);
  if (!d) return false;
  const Window w = find_window(d, DefaultRootWindow(d), title);
  const bool sent = w && send_keys_event(d, w, keys, true);
  if (sent) {
    if (hold_ms > 0) usleep(useconds_t(hold_ms) * 1000);
    send_keys_event(d, w, keys, false);
    if (hold_ms > 0) usleep(useconds_t(hold_ms) * 1000);
  }
  XCloseDisplay(d);
  return sent;
}

}  // namespace

bool send_key_to_window(const std::string &display, const char *title, const char *keysym, bool shift, int hold_ms) {
  return send_chord(display, title, (shift ? "shift+" : "") + std::string(keysym), hold_ms);
}

bool send_ctrl_key_to_window(const std::string &display, const char *title, const char *keysym) {
  return send_chord(display, title, "ctrl+" + std::string(keysym), 0);
}

bool set_key_in_window(const std::string &display, const char *title, const char *keysym, bool down) {
  Display *d = open_display(display);
  if (!d) return false;
  const Window w = find_window(d, DefaultRootWindow(d), title);
  const KeySym sym = XStringToKeysym(keysym);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (w && code) {
    key_event(d, w, down ? KeyPress : KeyRelease, code, 0);
    // Two round trips: the server has sent the event out with the first reply.
    XSync(d, False);
    XSync(d, False);
  }
  XCloseDisplay(d);
  return w && code;
}

std::string XvfbServer::find_program() {
  const char *path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string p = dir + "/Xvfb";
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

bool XvfbServer::start(const std::string &program) {
  for (int n = 90; n < 400; n++) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (fs::exists(socket) || fs::exists(lock)) continue;
    // -noreset: the server resets whenever its last client leaves, and a
    // client connecting meanwhile is dropped ("cannot open display"); the
    // tests' probes are short connections, often the only client.
    std::vector<std::string> words = {program, ":" + std::to_string(n), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"};
    std::vector<char *> argv = c_words(words);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    // The display is ours once its lock names our server (a server that lost
    // the race for the number sees the winner's socket before it exits).
    bool up = false;
    while ((up = alive(pid_, &status)) && !(fs::exists(socket) && lock_owner(lock) == pid_)) usleep(20000);
    if (up) {
      display_ = ":" + std::to_string(n);
      return true;
    }
    pid_ = -1;  // lost the race for that number: the next one
  }
  return false;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool Child::start(const std::vector<std::string> &args, const std::vector<std::string> &env, const fs::path &cwd,
                  const fs::path &log) {
  log_ = log;
  reaped_ = false;
  status_ = -1;
  std::vector<std::string> words = args;
  std::vector<std::string> envs;
  for (char **e = environ; *e; e++) {
    const std::string kv = *e;
    bool replaced = false;
    for (const std::string &o : env) replaced |= kv.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) envs.push_back(kv);
  }
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char *> argv = c_words(words), envp = c_words(envs);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  const int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

/* Long enough for a busy machine, short of the test runner's own limit. */
constexpr int kOutputWaitMs = 180000;

bool Child::wait_for_output(const std::string &text) {
  for (int waited_ms = 0;; waited_ms += 20) {
    if (output().find(text) != std::string::npos) return true;
    if (waited_ms >= kOutputWaitMs) return false;
    if (reaped_) return false;
    int status = 0;
    if (!alive(pid_, &status)) {
      reaped_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      continue;  // one more look at what it wrote
    }
    usleep(20000);
  }
}

int Child::wait_exit() {
  // A run that never ends (a click it never saw) fails its test instead of
  // holding the whole test run up: after five minutes it is killed.
  if (pid_ <= 0) return -1;  // never started: never wait for or kill(-1)
  if (!reaped_ && !exited_within(5 * 60 * 1000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
    status_ = -1;
  }
  return status_;
}

bool Child::exited_within(int ms) {
  if (pid_ <= 0) return true;  // never started
  for (int waited = 0; !reaped_ && waited < ms; waited += 20) {
    int status = 0;
    if (!alive(pid_, &status)) {
      reaped_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      usleep(20000);
    }
  }
  return reaped_;
}

void Child::signal(int sig) const {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);  // never kill(-1): every process
}

std::string Child::output() const {
  std::ifstream in(log_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
