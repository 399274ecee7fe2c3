// Which runs would show the launcher: every way of skipping it, and
// --launcher over all of them but a headless run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/host_options.h"
#include "config/user_settings.h"
#include "frontend/launcher_handoff.h"
#include "frontend/run_exit.h"

namespace {

TEST(Launcher, EveryWayOfSkippingIt) {
  struct Case {
    const char *name;
    bool skip_flag, force, headless, env, setting_present, setting;
    bool wanted;
  } cases[] = {
      {"nothing said", false, false, false, false, false, false, true},
      {"--no-launcher", true, false, false, false, false, false, false},
      {"headless", false, false, true, false, false, false, false},
      {"PSX_NO_LAUNCHER set empty", false, false, false, true, false, false, false},
      {"skip_launcher = true", false, false, false, false, true, true, false},
      {"skip_launcher = false", false, false, false, false, true, false, true},
      {"--launcher over skip_launcher", false, true, false, false, true, true, true},
      {"--launcher but headless", false, true, true, false, false, false, false},
      {"--launcher over PSX_NO_LAUNCHER", false, true, false, true, false, false, true},
      {"--launcher over --no-launcher", true, true, false, false, false, false, true},
  };
  for (const Case &c : cases) {
    LaunchOptions o;
    o.skip_launcher = c.skip_flag;
    o.force_launcher = c.force;
    MorvathenV4::UserSettings s;
    if (c.setting_present) s.skip_launcher.set(c.setting);
    if (c.env)
      setenv("PSX_NO_LAUNCHER", "", 1);
    else
      unsetenv("PSX_NO_LAUNCHER");
    psx_host_options_set(nullptr);
    EXPECT_EQ(launcher_wanted(launcher_choices_resolve(o, &s), c.headless), c.wanted) << c.name;
  }
  unsetenv("PSX_NO_LAUNCHER");
  psx_host_options_set(nullptr);
}

TEST(Launcher, OnlyAMatchFromTheLobbyRematches) {
  EXPECT_TRUE(rematch_wanted(true, true));
  EXPECT_FALSE(rematch_wanted(true, false));  // ends like a normal exit
  EXPECT_FALSE(rematch_wanted(false, true));
  EXPECT_FALSE(rematch_wanted(false, false));
}

}  // namespace
