// The netplay page's footer without a window: a footer of 708 pixels or
// more shows its buttons in a row, the online one with automatch and the
// LAN one with Join Direct; a narrower one gathers them in one "Actions"
// menu. The marks are read from the boot-timing lines, which the first mark
// of the process switches on or off (this file comes first in the program).
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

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
  setenv("PSX_LAUNCHER_BOOT_TIMING", "1", 1);
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1100, 880);
  unsigned char *pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ui_item_marks_reset();
  PelmoraLauncherCNetplayCallbacks table = automatch_table();
  auto *model = new LauncherModel{};
  model->game.netplay_available = 1;
  model->game.netplay = &table;
  model->view = LAUNCHER_VIEW_NETPLAY;
  model->np.netplay_mode = GetParam().mode;
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, nullptr);
  g_th = &theme;  // the call-to-action buttons draw in the screens' theme
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; i++) {
    io.DeltaTime = 0.1f;
    ImGui::NewFrame();
    ImGui::Begin("footer");
    draw_netplay_footer(model, theme, 10.0f, 20.0f, 10.0f + GetParam().width);
    ImGui::End();
    ImGui::EndFrame();
  }
  const std::string marks = testing::internal::GetCapturedStderr();
  EXPECT_EQ(marks.find("zel:item np_actions ") != std::string::npos, GetParam().actions) << marks;
  EXPECT_EQ(marks.find("zel:item np_automatch ") != std::string::npos, GetParam().automatch) << marks;
  EXPECT_EQ(marks.find("zel:item lan_join_direct ") != std::string::npos, GetParam().join_direct) << marks;
  EXPECT_EQ(marks.find("zel:item np_host ") != std::string::npos, !GetParam().actions) << marks;
  g_th = nullptr;
  delete model;
  ImGui::DestroyContext();
}

INSTANTIATE_TEST_SUITE_P(Widths, NetplayFooter,
                         ::testing::Values(Case{700.0f, 2, true, false, false}, Case{707.0f, 1, true, false, false},
                                           Case{708.0f, 2, false, true, false}, Case{1000.0f, 1, false, false, true}),
                         [](const ::testing::TestParamInfo<Case> &p) {
                           return std::to_string((int)p.param.width) + (p.param.mode == 1 ? "Lan" : "Online");
                         });

}  // namespace
