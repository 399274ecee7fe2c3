// Launcher windows of the real program as the seats of one match: each
// launcher on its own private X server and from its own install (the shipped
// BIOS and game.toml, a pad script and a digest log), clicked with xdotool.
#ifndef MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_SEATS_H
#define MORV_TESTS_LAUNCHER_WINDOW_LAUNCHER_SEATS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/netplay/match_seats.h"

// What a seat says when its match has ended and its launcher comes back.
constexpr const char *kReturnedToLobby = "morvathen: netplay ended (netplay_match_end) \xE2\x80\x94 returning to lobby";

// The seat's digest log cut where the ticks start again from 0 (each match).
std::vector<matchseats::Seat> matches_of(const matchseats::Seat &s);

class LauncherSeats : public ::testing::Test {
 protected:
  static constexpr int kMaxSeats = 4;

  // Readies `count` seats' installs and X servers; false (the test is
  // skipped) when Xvfb or xdotool is missing.
  bool prepare(int count);
  void TearDown() override;

  // Starts seat `i`'s launcher, `prefix` before the program (a namespace's
  // exec), `extra` over its environment, and waits for its window.
  void start_seat(int i, const std::vector<std::string> &prefix, const std::vector<std::string> &extra);
  // The launcher window shown again after a match (another window than before).
  std::string new_window(int i);

  bool click(int i, const std::string &item, const char *button = "1");
  // Seat `i` drags the marked control `from` onto the marked control `to`
  // with the left button, moving over a few frames; false when either is
  // never marked.
  bool drag(int i, const std::string &from, const std::string &to);
  // Drags until seat `j` has said `text` `times` times (a drag made before
  // the rows were drawn again is made again); false when it never does.
  bool drag_until(int i, const std::string &from, const std::string &to, int j, const std::string &text,
                  size_t times = 1);
  // Types `text` into seat `i`'s focused field and presses Return (held
  // over a few frames: the UI reads keys once per frame).
  void type_line(int i, const std::string &text);
  // Seat `i` names its player in the name field the netplay page shows.
  void name_player(int i, const std::string &name);
  // How often seat `i` has said `text`.
  size_t count(int i, const std::string &text) const;
  // Waits until seat `i` has said `text` `times` times (three minutes at most).
  bool wait_count(int i, const std::string &text, size_t times = 1);
  // Clicks `item` of seat `i` until the launcher takes the click, then waits
  // until seat `j` has said `text` `times` times; false when it never does.
  bool click_until(int i, const std::string &item, int j, const std::string &text, size_t times = 1);
  // Text of seat `i`'s log from the first `after` on; empty without it.
  std::string output_after(int i, const std::string &after) const;

  // Starts a window manager (openbox) on every seat's display and waits until
  // it manages windows; false (the test is skipped) when openbox or wmctrl
  // is missing.
  bool manage_windows();
  // The windows the window manager lists on seat `i`'s display (`wmctrl -l`
  // lines: id, desktop, host, title).
  std::vector<std::string> listed_windows(int i);
  // The listed windows of seat `i` other than its launcher's: the game's.
  std::vector<std::string> game_windows(int i);
  // Waits until seat `i`'s game window is listed (three minutes at most);
  // its id ("0x..."), empty when it never is.
  std::string wait_game_window(int i);
  // Waits until seat `i` lists no game window (a minute at most).
  bool game_windows_gone(int i);

  // Every seat is back in the lobby after its `times`-th match: the seats'
  // page, not the netplay page, on a new launcher window.
  void back_in_lobby(size_t times);
  // Every seat played `matches` matches of the demo to its end, none
  // diverged, and in each match every seat agrees with the first on every
  // tick both logged (one may stop a tick before another as the match ends).
  void expect_matches_agree(size_t matches);

  int seat_count = 0;
  std::string xdo;
  XvfbServer servers[kMaxSeats];
  TempDir dirs[kMaxSeats];
  Child seats[kMaxSeats];
  std::string windows[kMaxSeats];
  std::string wmctrl;
  Child window_managers[kMaxSeats];
};

#endif
