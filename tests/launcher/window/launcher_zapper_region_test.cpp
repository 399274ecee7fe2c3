// The controller view's light-gun region in a launcher window opened in this
// process: shown when the host offers a light gun, and each switch flipped
// there is stored at once, with the other, in the [zapper] section of
// keybinds.ini. The NES profile starts from that file's switches (both on
// when the file is new); another profile's switches start off.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherZapperRegion : public InProcessLauncher {
 protected:
  void host(const char *system, int light_gun) {
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = system;
    gi.light_gun_offered = light_gun;
    settings = PelmoraLauncherCSettings{};
    settings.player_source[0] = 1;
  }

  std::string run(const std::string &script) {
    return InProcessLauncher::run("controller", script, [this](const LauncherModel &m) {
      mouse_after = m.zapper_mouse;
      crosshair_after = m.zapper_crosshair;
    });
  }

  int mouse_after = -1, crosshair_after = -1;
};

TEST_F(LauncherZapperRegion, ShownWhenTheHostOffersALightGun) {
  const struct {
    const char *system;
    int light_gun;
  } cases[] = {{"NINTENDO ENTERTAINMENT SYSTEM", 1}, {"NINTENDO ENTERTAINMENT SYSTEM", 0}, {"PLAYSTATION", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.system) + (c.light_gun ? " with" : " without") + " a light gun");
    host(c.system, c.light_gun);
    const std::string err = run("wait:1");
    EXPECT_EQ(at(err, "zapper_mouse").first >= 0, c.light_gun != 0);
    EXPECT_EQ(at(err, "zapper_crosshair").first >= 0, c.light_gun != 0);
  }
}

TEST_F(LauncherZapperRegion, EachSwitchIsStoredWithTheOther) {
  const struct {
    const char *system, *control;
    int mouse, crosshair;
    const char *stored;
  } cases[] = {
      {"NINTENDO ENTERTAINMENT SYSTEM", "zapper_mouse", 0, 1, "mouse = false\n"},
      {"NINTENDO ENTERTAINMENT SYSTEM", "zapper_crosshair", 1, 0, "crosshair = false\n"},
      {"SUPER NINTENDO", "zapper_mouse", 1, 0, "[zapper]\nmouse = true\ncrosshair = false\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + c.control);
    std::filesystem::remove(t / "keybinds.ini");
    host(c.system, 1);
    const auto xy = at(run("wait:1"), c.control);
    ASSERT_GE(xy.first, 0);
    EXPECT_TRUE(clicked(run(click_at(xy)), c.control));
    EXPECT_EQ(mouse_after, c.mouse);
    EXPECT_EQ(crosshair_after, c.crosshair);
    const std::string text = slurp(t / "keybinds.ini");
    EXPECT_NE(text.find(c.stored), std::string::npos) << text;
  }
}

}  // namespace
