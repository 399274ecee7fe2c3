// The host-shortcut tables' helpers: the "Controller" column only for a
// plugged-in pad of player 1 on the PlayStation, and the labels of pad codes
// (a single button fires with Select held there).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_screens.h"

namespace {

// Checks two helpers of the shortcut tables against a model whose profile and player settings are
// filled in by hand. The column is limited only under the PlayStation profile, where player 1
// needs a pad as source and that pad plugged in; without a profile or with another one it is
// offered. The label helper also looks at the profile, since the same pad code reads differently
// there.
TEST(AssistTools, TheControllerColumnNeedsPlayerOnesPadPluggedInOnThePlayStation) {
  std::unique_ptr<LauncherModel> m(new LauncherModel{});
  EXPECT_TRUE(assist_pad_column_available(m.get())) << "no profile";
  m->profile = launcher_profile_by_name("SUPER NINTENDO");
  EXPECT_TRUE(assist_pad_column_available(m.get())) << "another profile";
  m->profile = launcher_profile_by_name("PLAYSTATION");
  ASSERT_TRUE(m->profile);
  m->settings.player_source[0] = 1;
  EXPECT_FALSE(assist_pad_column_available(m.get())) << "a keyboard player";
  m->settings.player_source[0] = 2;
  std::snprintf(m->settings.pad_guid[0], sizeof m->settings.pad_guid[0], "%s", "030000005e0400008e02000010010000");
  EXPECT_FALSE(assist_pad_column_available(m.get())) << "no pad plugged in (this process opened none)";
}

// A code up to 99 is a button number plus 1, so 10 is button 9. From 100 it is 100 + 2 * axis,
// plus 1 for the positive direction: 111 is axis 5, positive. From 1000 the rest is a button mask:
// 272 is 256 + 16, bits 8 and 4. The "select + " prefix goes to single buttons and directions, not
// to chords or 0.
TEST(AssistTools, PadCodesReadAsButtonsChordsAndDirections) {
  std::unique_ptr<LauncherModel> m(new LauncherModel{});
  const struct {
    const char *profile;
    int code;
    const char *label;
  } cases[] = {
      {"PLAYSTATION", 10, "select + leftshoulder"},  // button 9 alone
      {"PLAYSTATION", 1, "select + a"},
      {"PLAYSTATION", 1000 + 512 + 1024, "leftshoulder + rightshoulder"},
      {"PLAYSTATION", 1272, "back + rightstick"},
      {"PLAYSTATION", 100 + 2 * 5 + 1, "select + righttrigger+"},
      {"PLAYSTATION", 100, "select + leftx-"},
      {"PLAYSTATION", 0, "(unbound)"},
      {"SUPER NINTENDO", 10, "leftshoulder"},
  };
  for (const auto &c : cases) {
    m->profile = launcher_profile_by_name(c.profile);
    char buf[112];
    assist_pad_label(m.get(), c.code, buf);
    EXPECT_STREQ(buf, c.label) << c.profile << " " << c.code;
  }
}

}  // namespace
