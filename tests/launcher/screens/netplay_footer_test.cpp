// The netplay page's footer without a window: a footer of 708 pixels or
// more shows its buttons in a row, the online one with automatch and the
// LAN one with Join Direct; a narrower one gathers them in one "Actions"
// menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_screens.h"
#include "tests/launcher/screens/headless_screen.h"

namespace {

PelmoraLauncherCNetplayCallbacks automatch_table() {
  PelmoraLauncherCNetplayCallbacks t;
  std::memset(&t, 0, sizeof t);
  t.automatch_available = [](void *) { return 1; };
  t.automatch_state = [](void *) { return 0; };
  return t;
}

struct Case {
  float width;
  int mode;
  bool actions, automatch, join_direct;
};

class NetplayFooter : public ::testing::TestWithParam<Case> {};

TEST_P(NetplayFooter, TheActionsFitTheWidth) {
  ASSERT_TRUE(kHeadlessMarksOn);
  HeadlessScreen screen;
  PelmoraLauncherCNetplayCallbacks table = automatch_table();
  auto *model = new LauncherModel{};
  model->game.netplay_available = 1;
  model->game.netplay = &table;
  model->view = LAUNCHER_VIEW_NETPLAY;
  model->np.netplay_mode = GetParam().mode;
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, nullptr);
  g_th = &theme;  // the call-to-action buttons draw in the screens' theme
  std::string marks;
  for (int i = 0; i < 2; i++)
    marks += screen.frame(0.1f, [&] { draw_netplay_footer(model, theme, 10.0f, 20.0f, 10.0f + GetParam().width); });
  EXPECT_EQ(HeadlessScreen::marks(marks, "np_actions"), GetParam().actions) << marks;
  EXPECT_EQ(HeadlessScreen::marks(marks, "np_automatch"), GetParam().automatch) << marks;
  EXPECT_EQ(HeadlessScreen::marks(marks, "lan_join_direct"), GetParam().join_direct) << marks;
  EXPECT_EQ(HeadlessScreen::marks(marks, "np_host"), !GetParam().actions) << marks;
  g_th = nullptr;
  delete model;
}

INSTANTIATE_TEST_SUITE_P(Widths, NetplayFooter,
                         ::testing::Values(Case{700.0f, 2, true, false, false}, Case{707.0f, 1, true, false, false},
                                           Case{708.0f, 2, false, true, false}, Case{1000.0f, 1, false, false, true}),
                         [](const ::testing::TestParamInfo<Case> &p) {
                           return std::to_string((int)p.param.width) + (p.param.mode == 1 ? "Lan" : "Online");
                         });

}  // namespace
