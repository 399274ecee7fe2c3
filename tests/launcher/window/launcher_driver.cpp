/*
 * Runs the launcher as a child process on a private X server and works it from outside, through
 * its window and the marks it prints. The fixture lays out a program folder and an environment; a
 * test starts the child with them, gets the window id from wait_for_launcher and passes it to the
 * click and key helpers. A click reads the control's position from the child's output, is sent by
 * xdotool and counts as taken once a new mark appears there. The marks are asked for by
 * marked_env, so the item and click helpers need a child started with it.
 */
#include "tests/launcher/window/launcher_driver.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// Gives the first executable match in PATH order, or an empty string, which callers take as not
// installed.
std::string find_on_path(const char *name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets an empty last entry (after a trailing colon) be tried too; substr accepts a start
  // equal to the length. For the last entry `end` is npos, and substr cuts the huge length to what
  // is left.
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Returns what the command wrote to standard output. Its exit status is dropped, so a failed
// command shows only as empty or unexpected text.
std::string xdotool(const std::string &program, const std::string &display, const std::vector<std::string> &args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // Set after the fork, so the test process keeps its own DISPLAY.
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit ends the child without running the test process's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  // The parent's write end has to go before the loop, or read would never report end of file.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// Presses `keys`, waits until the window has been seen drawn, then releases them. `window` is the
// decimal id that xdotool prints; std::stoul throws on an empty one.
void hold_keys(const std::string &display, const std::string &window, const std::string &keys) {
  Display *d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr) << display;
  int event_base = 0, error_base = 0;
  const Window w = (Window)std::stoul(window);
  // With this report level a notice comes only when the damage goes from empty to non-empty.
  // Without the extension `damage` is 0: the test fails, the wait is skipped and the release
  // follows the press at once.
  const Damage damage = XDamageQueryExtension(d, &event_base, &error_base) ? XDamageCreate(d, w, XDamageReportNonEmpty) : 0;
  EXPECT_NE(damage, 0u) << "no DAMAGE extension on " << display;
  // The damage is emptied before the press is sent: a frame the launcher
  // draws for the press may come at once, and its notice must not be thrown
  // away with older ones. Each notice is a frame drawn since (at most one of
  // them begun before the press arrived), re-armed by emptying the damage.
  if (damage) {
    XDamageSubtract(d, damage, None, None);
    XSync(d, True);
  }
  EXPECT_TRUE(send_keys_event(d, w, keys, true)) << keys;
  int frames = 0;
  // Three frames, or fewer followed by a quiet second: notices of frames
  // drawn before one is read arrive as one, and an idle launcher draws no more.
  auto quiet_since = std::chrono::steady_clock::now();
  const auto until = quiet_since + std::chrono::minutes(1);
  while (damage && frames < 3 && std::chrono::steady_clock::now() < until) {
    if (frames > 0 && std::chrono::steady_clock::now() - quiet_since > std::chrono::seconds(1)) break;
    if (!XPending(d)) {
      // The wait is cut into 100 ms slices so that the quiet second and the one-minute limit are
      // checked even when no event arrives.
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 100);
      if (!XPending(d)) continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != event_base + XDamageNotify) continue;
    frames++;
    quiet_since = std::chrono::steady_clock::now();
    XDamageSubtract(d, damage, None, None);
    XFlush(d);
  }
  // Seen a few times at a load of 100 and more: no damage notice in a minute,
  // though the press was taken and the case passed otherwise.
  if (damage && frames == 0) std::cerr << "hold_keys: " << window << " was not seen drawn while " << keys << " was held\n";
  send_keys_event(d, w, keys, false);
  if (damage) XDamageDestroy(d, damage);
  XCloseDisplay(d);
}

// Counts matches that do not overlap. `text` must not be empty, since the search moves on by its
// length.
size_t output_count(const Child &program, const std::string &text) {
  const std::string out = program.output();
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) n++;
  return n;
}

// Polls ten times a second, so 180 seconds are 1800 looks, plus the time the looks take. It
// returns false without failing the test.
bool wait_for_output_count(const Child &program, const std::string &text, size_t n, int seconds) {
  for (int i = 0; i < seconds * 10; i++) {
    if (output_count(program, text) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Gives the last printed position of a control, in window coordinates: a mark "zel:item play 640
// 400" yields {640, 400}, no mark {-1, -1}. The space ending the key keeps `play` from matching a
// longer name.
std::pair<int, int> marked_item(Child &program, const std::string &name) {
  const std::string key = "zel:item " + name + " ";
  EXPECT_TRUE(program.wait_for_output(key)) << program.output();
  // Leaves time for marks of a layout that is still changing; rfind below then takes the newest.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::string out = program.output();
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return {-1, -1};
  std::istringstream in(out.substr(at + key.size()));
  int x = -1, y = -1;
  in >> x >> y;
  return {x, y};
}

// True means only that a click was sent, not that the control took it; click_item checks that.
// `dx` shifts the click sideways from the marked point.
bool click_marked(Child &program, const std::string &xdo, const std::string &display, const std::string &window,
                  const std::string &name, const char *button, int dx) {
  const auto [x, y] = marked_item(program, name);
  if (x < 0) return false;
  xdotool(xdo, display, {"mousemove", "--window", window, std::to_string(x + dx), std::to_string(y)});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xdotool(xdo, display, {"click", button});
  return true;
}

bool click_item(Child &program, const std::string &xdo, const std::string &display, const std::string &window,
                const std::string &name, const char *button, int dx) {
  // Each try waits long enough for a slow frame that a click it repeats was
  // lost (made before the control was drawn, or while it was disabled).
  constexpr int kTries = 12, kWaitsPerTry = 100;
  const std::string taken = "zel:click " + name + "\n";
  // Counted once, before the first try, so a mark that arrives late from an earlier try still ends
  // the loop. Twelve tries of 100 waits of 100 ms give about two minutes.
  const size_t before = output_count(program, taken);
  for (int tries = 0; tries < kTries; tries++) {
    if (!click_marked(program, xdo, display, window, name, button, dx)) break;
    for (int i = 0; i < kWaitsPerTry; i++) {
      if (output_count(program, taken) > before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ADD_FAILURE() << name << " never took a click\n" << program.output();
  return false;
}

bool click_play(Child &program, const std::string &xdo, const std::string &display, const std::string &window) {
  // Taken before the click, because the launcher may hand over before click_item has returned.
  const size_t before = output_count(program, "[launcher] mods: ");
  if (!click_item(program, xdo, display, window, "play")) return false;
  for (int i = 0; i < 300; i++) {
    if (output_count(program, "[launcher] mods: ") > before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "PLAY took the click but the launcher never handed over\n" << program.output();
  return false;
}

// A skip or fatal failure here returns from this function only, so a derived SetUp has to check
// for both before it goes on.
void LauncherProgram::SetUp() {
  const std::string xvfb = XvfbServer::find_program();
  xdo = find_on_path("xdotool");
  if (xvfb.empty() || xdo.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  ASSERT_TRUE(server.start(xvfb)) << "no X display could be started";
  fs::create_symlink(MORVATHEN_EXE, t / "morvathen");
  fs::create_directories(t / "bios");
  fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
  fs::create_directories(t / "bin");
}

// `dir` must not hold these links yet, as create_symlink throws on an existing name. It does not
// check that the tools exist under /usr/bin.
void link_system_toolchain(const fs::path &dir) {
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "python/bin");
  for (const char *tool : {"cmake", "clang", "ld.lld"}) fs::create_symlink(std::string("/usr/bin/") + tool, dir / "bin" / tool);
  fs::create_symlink("/usr/bin/python3", dir / "python/bin/python3");
  std::ofstream(dir / "dunmere-toolchain.json") << "{\"version\": \"1.0.14\"}";
}

void LauncherProgram::install_outside_the_build() const {
  // The assets link doubles as the sign that the work is done, which makes a second call harmless.
  if (fs::is_symlink(t / "assets")) return;
  // SetUp left a symlink into the build here. It is replaced by a real copy, so that the program's
  // path no longer resolves to the build folder.
  fs::remove(t / "morvathen");
  fs::copy_file(MORVATHEN_EXE, t / "morvathen");
  fs::create_symlink(fs::path(MORVATHEN_EXE).parent_path() / "assets", t / "assets");
}

// Software GL and the dummy audio driver spare the run a GPU and a sound device. With
// abort_on_error an AddressSanitizer report ends the child by a signal instead of an exit status.
std::vector<std::string> LauncherProgram::launcher_env() const {
  return {"DISPLAY=" + server.display(),
          "WAYLAND_DISPLAY=",
          "PSX_HEADLESS=",
          "LIBGL_ALWAYS_SOFTWARE=1",
          "SDL_AUDIODRIVER=dummy",
          "DUNMERE_TOOLCHAIN_SKIP_UPDATE=1",
          "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS,
          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
}

std::vector<std::string> LauncherProgram::marked_env() const {
  std::vector<std::string> env = launcher_env();
  const char *path = std::getenv("PATH");
  env.push_back("PSX_LAUNCHER_BOOT_TIMING=1");
  // The test's own bin folder comes first, so a script written there, such as a `zenity` that
  // echoes a path, is found before the system's program.
  env.push_back("PATH=" + (t / "bin").string() + ":" + (path ? path : ""));
  return env;
}

// Gives the id of the first visible window whose title ends in "Launcher", or an empty string
// after about a minute of looks. With `geometry` the window must also report that size text before
// it is returned.
std::string LauncherProgram::wait_for_launcher(Child &run, const char *geometry) {
  if (!run.wait_for_output("[launcher] SDL runtime")) return {};
  for (int i = 0; i < 600; i++) {
    const std::string id = xdotool(xdo, server.display(), {"search", "--onlyvisible", "--name", "Launcher$"});
    if (!id.empty()) {
      const std::string first = id.substr(0, id.find('\n'));
      if (!geometry) return first;
      const std::string size = xdotool(xdo, server.display(), {"getwindowgeometry", first});
      if (size.find(geometry) != std::string::npos) return first;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

bool LauncherProgram::resize_launcher(Child &run, const std::string &w, int width, int height) {
  // The launcher places its window before its first frame, whose swap sends
  // what it asked for: a request made after this mark is handled after them.
  if (!run.wait_for_output("zel:first_swap")) return false;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The request is repeated each second, up to 60 times, until the window reports the new size.
  for (int attempt = 0; attempt < 60; attempt++) {
    xdotool(xdo, server.display(), {"windowsize", w, std::to_string(width), std::to_string(height)});
    for (int i = 0; i < 10; i++) {
      if (xdotool(xdo, server.display(), {"getwindowgeometry", w}).find(size) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return false;
}
