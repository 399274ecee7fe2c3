// The controller view's mouse region in a launcher window opened in this
// process for a host that offers mouse input: shown for a keyboard player
// only, its switches flip the axes, and each mouse button's combo binds a
// control of the profile (SNES: 0 Up ... 4 A) or none. A new settings record
// starts with the host's mouse defaults: Y inverted, left click Up, right
// click Left, middle click nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

class LauncherMouseRegion : public InProcessLauncher {
 protected:
  /* Player 1's source; a stored `sensitivity` of 0 lets the host's defaults in. */
  void player(int mouse_offered, int source, float sensitivity = 0.0f) {
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = "SUPER NINTENDO";
    gi.mouse_offered = mouse_offered;
    settings = PelmoraLauncherCSettings{};
    settings.player_source[0] = source;
    settings.mouse_sensitivity = sensitivity;
    if (source == 2) std::snprintf(settings.pad_guid[0], sizeof settings.pad_guid[0], "0300000011112222");
  }

  std::string run(const std::string &script) {
    return InProcessLauncher::run("controller", script, [this](const LauncherModel &m) { after = m.settings; });
  }

  PelmoraLauncherCSettings after{};
};

TEST_F(LauncherMouseRegion, ShownForAKeyboardPlayerOfAMouseHost) {
  const struct {
    const char *name;
    int mouse_offered, source;
    float sensitivity;
    bool drawn;
  } cases[] = {
      {"keyboard player, mouse offered", 1, 1, 0.2f, true},
      {"new settings of a mouse host: player 1 on the keyboard", 1, 2, 0.0f, true},
      {"gamepad player, mouse offered", 1, 2, 0.2f, false},
      {"keyboard player, no mouse", 0, 1, 0.0f, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    player(c.mouse_offered, c.source, c.sensitivity);
    const std::string err = run("wait:1");
    for (const char *control :
         {"mouse_sensitivity", "mouse_invert_x", "mouse_invert_y", "mouse_bind_0", "mouse_bind_1", "mouse_bind_2"})
      EXPECT_EQ(at(err, control).first >= 0, c.drawn) << control;
  }
}

TEST_F(LauncherMouseRegion, TheSwitchesFlipTheAxes) {
  const struct {
    const char *control;
    int invert_x, invert_y;
  } cases[] = {{"mouse_invert_x", 1, 1}, {"mouse_invert_y", 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    player(1, 1);
    const auto xy = at(run("wait:1"), c.control);
    ASSERT_GE(xy.first, 0);
    EXPECT_TRUE(clicked(run(click_at(xy)), c.control));
    EXPECT_EQ(after.mouse_invert_x, c.invert_x);
    EXPECT_EQ(after.mouse_invert_y, c.invert_y);
  }
}

TEST_F(LauncherMouseRegion, EachButtonsComboBindsAControlOrNone) {
  const struct {
    int row;
    const char *item;
    int bound[3];
  } cases[] = {
      {2, "mouse_bind_item_4", {0, 2, 4}},
      {0, "mouse_bind_none", {-1, 2, -1}},
      {1, "mouse_bind_item_5", {0, 5, -1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.item);
    player(1, 1);
    const std::string combo = "mouse_bind_" + std::to_string(c.row);
    const auto at_combo = at(run("wait:1"), combo);
    ASSERT_GE(at_combo.first, 0);
    const auto at_item = at(run(click_at(at_combo) + ";wait:3"), c.item);
    ASSERT_GE(at_item.first, 0);
    run(click_at(at_combo) + ";wait:3;" + click_at(at_item));
    for (int b = 0; b < 3; b++) EXPECT_EQ(after.mouse_bind[b], c.bound[b]) << "mouse button " << b;
  }
}

}  // namespace
