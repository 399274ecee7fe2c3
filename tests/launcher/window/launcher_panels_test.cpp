// The launcher's views draw the panels of the PlayStation profile's lists
// through the panel registry (bin/morvathen on a private X server, read from
// the panels' boot-timing marks): the dashboard's game, controller and
// memory-card panels, both columns within the body at 1100 x 880 (a wheel
// scrolls nothing); the settings page's display panel on the left and
// audio, input (a game of more than two players), system and hotkeys
// stacked on the right; the controller view's panel. Panels whose subject
// this host lacks (player name, transfer pak, solar sensor) are never drawn.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The last centre marked for each panel ("zel:item panel_NAME X Y"). */
std::map<std::string, std::pair<int, int>> panels(const std::string &out) {
  std::map<std::string, std::pair<int, int>> found;
  const std::string key = "zel:item panel_";
  for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1)) {
    char name[64];
    int x = 0, y = 0;
    if (std::sscanf(out.c_str() + p + key.size(), "%63s %d %d", name, &x, &y) == 3) found[name] = {x, y};
  }
  return found;
}

std::string names(const std::map<std::string, std::pair<int, int>> &found) {
  std::string s;
  for (const auto &f : found) s += (s.empty() ? "" : " ") + f.first;
  return s;
}

class LauncherPanels : public LauncherProgram {
 protected:
  /* The demo's game.toml with `players` seats in the working folder. */
  void game_toml(int players) {
    install_outside_the_build();  // the panels of a host without a setup project
    std::ifstream in(SHIPPED_GAME_TOML);
    std::string toml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string seats = "players = 2\n";
    const size_t at = toml.find(seats);
    ASSERT_NE(at, std::string::npos);
    toml.replace(at, seats.size(), "players = " + std::to_string(players) + "\n");
    t.write("game.toml", toml);
  }

  /* A hidden run of `script` on the demo disc; what it wrote. */
  std::string scripted(const std::string &script) {
    std::vector<std::string> env = marked_env();
    env.insert(env.end(), {"ZOZ_TEST_HIDDEN=1", "ZOZ_SCRIPT=" + script});
    Child run;
    EXPECT_TRUE(run.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, env, t.path(), t / "run.txt"));
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    return run.output();
  }
};

TEST_F(LauncherPanels, EachViewDrawsItsListedPanelsThatApply) {
  const struct {
    const char *what, *view;
    int players;
    const char *expected; /* the panels drawn, by name */
  } cases[] = {
      {"the dashboard", "dashboard", 2, "controller game save"},
      {"the settings of a two-player game", "settings", 2, "audio hotkeys system video"},
      {"the settings of a four-player game: the multitap", "settings", 4, "audio hotkeys input system video"},
      {"the controller view", "controller", 2, "controller_config"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    game_toml(c.players);
    /* Every run opens on the dashboard: the view's own marks follow the shot. */
    const std::string out = scripted(std::string("wait:6;shot:first.png;view:") + c.view + ";wait:6");
    const size_t shot = out.find("[dbg] shot -> first.png");
    ASSERT_NE(shot, std::string::npos) << out;
    const auto found = panels(std::string(c.view) == "dashboard" ? out : out.substr(shot));
    EXPECT_EQ(names(found), c.expected);
    if (std::string(c.view) != "settings") continue;
    /* Display on the left; the others one column to its right, in the
       profile's order from the top (with the multitap's panel the hotkeys
       lie below the body's visible part, where nothing is drawn). */
    const auto &video = found.at("video"), &audio = found.at("audio"), &system = found.at("system");
    EXPECT_GT(audio.first, video.first + 200);
    EXPECT_EQ(system.first, audio.first);
    EXPECT_LT(audio.second, system.second);
    if (c.players > 2) {
      EXPECT_GT(found.at("input").first, video.first + 200) << "in the right column";
      EXPECT_LT(audio.second, found.at("input").second);
      EXPECT_LT(found.at("input").second, system.second);
    } else {
      EXPECT_EQ(found.at("hotkeys").first, audio.first);
      EXPECT_LT(system.second, found.at("hotkeys").second);
    }
  }
}

/* Both dashboard columns fit the body at 1100 x 880 with the two memory
   cards: a wheel turned over either column moves none of their controls.
   With four players their panels scroll in a region of their own above the
   cards, which still fit. */
TEST_F(LauncherPanels, TheDashboardFitsTheWindowWithTwoCards) {
  for (const int players : {2, 4}) {
    SCOPED_TRACE(std::to_string(players) + " players");
    game_toml(players);
    Child run;
    ASSERT_TRUE(run.start({(t / "morvathen").string(), "--disc", DEMO_DISC}, marked_env(), t.path(), t / "out.txt"));
    const std::string window = wait_for_launcher(run, "1100x880");
    ASSERT_FALSE(window.empty()) << run.output();
    ASSERT_TRUE(run.wait_for_output("zel:item memcard_new_1 ")) << run.output();
    ASSERT_TRUE(run.wait_for_output("zel:item browse_medium ")) << run.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto card = marked_item(run, "memcard_new_1"), browse = marked_item(run, "browse_medium");
    for (const auto &over : {card, browse}) {
      xdotool(xdo, server.display(),
              {"mousemove", "--window", window, std::to_string(over.first), std::to_string(over.second - 40)});
      xdotool(xdo, server.display(), {"click", "--repeat", "10", "--delay", "50", "5"});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(marked_item(run, "memcard_new_1"), card);
    EXPECT_EQ(marked_item(run, "browse_medium"), browse);
    /* The body ends 92 px above the window's content bottom, above the footer. */
    EXPECT_LT(card.second + 16, 880 - 92);
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
  }
}

}  // namespace
