/*
 * Runs several launchers side by side, each with its own X display and directory, and steers them
 * by sending pointer and key events and then polling what the programs print. Per-seat state sits
 * in parallel arrays indexed by seat, so one index picks the server, directory, process and
 * current window. prepare comes first, then start_seat for each seat; the window manager queries
 * also need manage_windows beforehand. After a match, back_in_lobby refreshes the stored window
 * ids, and expect_matches_agree compares the digest logs.
 */
#include "tests/launcher/window/launcher_seats.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;
using namespace matchseats;

// Only digest lines are carried over. Lines starting sim=0, sim=1, sim=0 give two runs, of two
// lines and one.
std::vector<Seat> matches_of(const Seat &s) {
  std::vector<Seat> runs;
  for (const std::string &line : s.digests) {
    // The empty check opens a run even when the log does not begin at tick 0; without it, back()
    // would be called on an empty vector.
    if (line.rfind("sim=0 ", 0) == 0 || runs.empty()) runs.emplace_back();
    runs.back().digests.push_back(line);
  }
  return runs;
}

// count must not exceed kMaxSeats, as the arrays are indexed without a check.
bool LauncherSeats::prepare(int count) {
  const std::string xvfb = XvfbServer::find_program();
  xdo = find_on_path("xdotool");
  if (xvfb.empty() || xdo.empty()) return false;
  // Set only once the tools are found, so after a false return TearDown has no seats to loop over.
  seat_count = count;
  for (int i = 0; i < count; i++) {
    EXPECT_TRUE(servers[i].start(xvfb)) << "no X display could be started";
    install_seat(dirs[i], MORVATHEN_EXE, SHIPPED_BIOS);
    fs::copy_file(SHIPPED_GAME_TOML, dirs[i] / "game.toml");
    dirs[i].write("script.txt", pad_script(600));
  }
  return true;
}

void LauncherSeats::TearDown() {
  // All seats are signalled before the first wait, so they shut down side by side rather than one
  // after another.
  for (int i = 0; i < seat_count; i++) seats[i].signal(SIGTERM);
  for (int i = 0; i < seat_count; i++) seats[i].exited_within(10000);
}

// The ASSERTs end only this function; a caller that must not go on without a window has to check
// for a fatal failure itself.
void LauncherSeats::start_seat(int i, const std::vector<std::string> &prefix, const std::vector<std::string> &extra) {
  std::vector<std::string> env = {"DISPLAY=" + servers[i].display(),
                                  "WAYLAND_DISPLAY=",
                                  "PSX_HEADLESS=",
                                  "LIBGL_ALWAYS_SOFTWARE=1",
                                  "SDL_AUDIODRIVER=dummy",
                                  "PSX_LAUNCHER_BOOT_TIMING=1",
                                  "PSX_NET_SCRIPT=script.txt",
                                  "PSX_NET_DIGEST_LOG=digests.txt",
                                  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                  "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS};
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {(dirs[i] / "morvathen").string(), "--disc", DEMO_DISC});
  ASSERT_TRUE(seats[i].start(argv, env, dirs[i].path(), dirs[i] / "run.txt"));
  // new_window rejects the id stored here, so an id left from an earlier start has to go first.
  windows[i].clear();
  windows[i] = new_window(i);
  ASSERT_FALSE(windows[i].empty()) << seats[i].output();
}

std::string LauncherSeats::new_window(int i) {
  if (!seats[i].wait_for_output("[launcher] SDL runtime")) return {};
  for (int n = 0; n < 600; n++) {
    const std::string id = xdotool(xdo, servers[i].display(), {"search", "--onlyvisible", "--name", "Launcher$"});
    const std::string first = id.substr(0, id.find('\n'));
    // After a match the old window can still be visible, so its id is passed over and polling goes
    // on. Only the first id found is looked at.
    if (!first.empty() && first != windows[i]) return first;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

bool LauncherSeats::click(int i, const std::string &item, const char *button) {
  return click_item(seats[i], xdo, servers[i].display(), windows[i], item, button);
}

bool LauncherSeats::drag(int i, const std::string &from, const std::string &to) {
  const auto [x0, y0] = marked_item(seats[i], from);
  const auto [x1, y1] = marked_item(seats[i], to);
  // Checked before the button goes down, so a missing control leaves nothing pressed.
  if (x0 < 0 || x1 < 0) return false;
  const std::string &d = servers[i].display();
  // Each step waits long enough for a slow frame to see it: the launcher
  // reads the button and the pointer once a frame.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
  xdotool(xdo, d, {"mousemove", "--window", windows[i], std::to_string(x0), std::to_string(y0)});
  pause();
  xdotool(xdo, d, {"mousedown", "1"});
  pause();
  // Multiplying before dividing makes the last step land exactly on the target: from 100 to 300
  // the pointer visits 150, 200, 250 and 300.
  for (int step = 1; step <= 4; step++) {
    xdotool(xdo, d,
            {"mousemove", "--window", windows[i], std::to_string(x0 + (x1 - x0) * step / 4),
             std::to_string(y0 + (y1 - y0) * step / 4)});
    pause();
  }
  xdotool(xdo, d, {"mouseup", "1"});
  return true;
}

// Up to six drags, each followed by about ten seconds of polling. Occurrences count from the start
// of seat j's log, so times must include earlier ones.
bool LauncherSeats::drag_until(int i, const std::string &from, const std::string &to, int j, const std::string &text,
                               size_t times) {
  for (int tries = 0; tries < 6; tries++) {
    if (!drag(i, from, to)) return false;
    for (int n = 0; n < 100; n++) {
      if (count(j, text) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return false;
}

void LauncherSeats::type_line(int i, const std::string &text) {
  xdotool(xdo, servers[i].display(), {"type", "--delay", "30", text});
  hold_keys(servers[i].display(), windows[i], "Return");
}

void LauncherSeats::name_player(int i, const std::string &name) {
  ASSERT_TRUE(seats[i].wait_for_output("zel:item np_name_edit ")) << seats[i].output();
  click(i, "np_name_edit");
  type_line(i, name);
}

size_t LauncherSeats::count(int i, const std::string &text) const { return output_count(seats[i], text); }

bool LauncherSeats::wait_count(int i, const std::string &text, size_t times) {
  for (int n = 0; n < 1800 && count(i, text) < times; n++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Counts once more, so text that arrived during the last sleep is still seen.
  return count(i, text) >= times;
}

bool LauncherSeats::click_until(int i, const std::string &item, int j, const std::string &text, size_t times) {
  return click(i, item) && wait_count(j, text, times);
}

std::string LauncherSeats::output_after(int i, const std::string &after) const {
  const std::string out = seats[i].output();
  const size_t at = out.find(after);
  return at == std::string::npos ? std::string() : out.substr(at);
}

bool LauncherSeats::manage_windows() {
  const std::string openbox = find_on_path("openbox");
  wmctrl = find_on_path("wmctrl");
  if (openbox.empty() || wmctrl.empty()) return false;
  // Every window manager is started before any is waited for, so their start-up times overlap.
  for (int i = 0; i < seat_count; i++)
    EXPECT_TRUE(window_managers[i].start({openbox}, {"DISPLAY=" + servers[i].display()}, dirs[i].path(),
                                         dirs[i] / "openbox.txt"));
  for (int i = 0; i < seat_count; i++) {
    bool up = false;
    for (int n = 0; n < 600 && !up; n++) {
      // The xdotool helper runs whichever program it is given, here wmctrl, whose -m reply names
      // the running window manager.
      up = xdotool(wmctrl, servers[i].display(), {"-m"}).find("Name: Openbox") != std::string::npos;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(up) << window_managers[i].output();
  }
  return true;
}

std::vector<std::string> LauncherSeats::listed_windows(int i) {
  std::vector<std::string> lines;
  std::istringstream in(xdotool(wmctrl, servers[i].display(), {"-l"}));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line is dropped when it ends in the launcher's title suffix. The length check comes first
// because the unsigned subtraction would wrap on a shorter line and compare would throw.
std::vector<std::string> LauncherSeats::game_windows(int i) {
  std::vector<std::string> games;
  const std::string launcher = " - Launcher";
  for (const std::string &line : listed_windows(i))
    if (line.size() < launcher.size() || line.compare(line.size() - launcher.size(), launcher.size(), launcher) != 0)
      games.push_back(line);
  return games;
}

std::string LauncherSeats::wait_game_window(int i) {
  for (int n = 0; n < 1800; n++) {
    const std::vector<std::string> games = game_windows(i);
    // The id is the text before the first space: "0x01c00003 0 host Demo" gives "0x01c00003".
    if (!games.empty()) return games.front().substr(0, games.front().find(' '));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

bool LauncherSeats::game_windows_gone(int i) {
  for (int n = 0; n < 600; n++) {
    if (game_windows(i).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void LauncherSeats::back_in_lobby(size_t times) {
  for (int i = 0; i < seat_count; i++) {
    ASSERT_TRUE(wait_count(i, kReturnedToLobby, times)) << seats[i].output();
    for (int n = 0; n < 300 && output_after(i, kReturnedToLobby).find("zel:item np_leave ") == std::string::npos; n++)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(output_after(i, kReturnedToLobby).find("zel:item np_leave "), std::string::npos) << seats[i].output();
    // windows[i] still holds the id from before the match while new_window runs, which is how the
    // old window is told apart.
    windows[i] = new_window(i);
    ASSERT_FALSE(windows[i].empty());
  }
}

void LauncherSeats::expect_matches_agree(size_t matches) {
  std::vector<std::vector<Seat>> runs;
  for (int i = 0; i < seat_count; i++) {
    EXPECT_EQ(count(i, "tty: demo: done"), matches) << seats[i].output();
    EXPECT_EQ(count(i, "CORE DIVERGE"), 0u) << seats[i].output();
    runs.push_back(matches_of(collect(dirs[i].path(), 0)));
    // Fatal, because the loops below index each seat's runs up to matches.
    ASSERT_EQ(runs.back().size(), matches) << seats[i].output();
  }
  for (int i = 1; i < seat_count; i++)
    for (size_t k = 0; k < matches; k++) {
      const size_t both = std::min(runs[0][k].digests.size(), runs[i][k].digests.size());
      // Two empty logs would agree trivially, so a minimum length is required as well.
      EXPECT_GT(both, 100u) << "seat " << i << ", match " << k;
      // With 601 and 600 digests, both is 600 and the common prefix must reach 600; the extra last
      // line is ignored.
      EXPECT_EQ(common_equal_prefix(runs[0][k], runs[i][k]), both) << "seat " << i << ", match " << k;
    }
}
