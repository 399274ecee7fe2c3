// The netplay page's status line without a window: online, a lobby server
// that cannot be reached is reported as such; the LAN page lists lobbies by
// broadcast and says nothing of a lobby server.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/netplay_screens.h"
#include "tests/launcher/screens/headless_screen.h"

namespace {

/* A table whose lobby server never answers: connecting ends at once, unconnected. */
PelmoraLauncherCNetplayCallbacks unreachable_table() {
  PelmoraLauncherCNetplayCallbacks t;
  std::memset(&t, 0, sizeof t);
  t.connect = [](void *) { return 0; };
  t.connected = [](void *) { return 0; };
  t.connecting = [](void *) { return 0; };
  return t;
}

struct Case {
  int mode;
  const char *status;
};

class NetplayStatus : public ::testing::TestWithParam<Case> {};

TEST_P(NetplayStatus, AnUnreachableLobbyServerIsNamedOnlyWhereOneIsUsed) {
  HeadlessScreen screen;
  PelmoraLauncherCNetplayCallbacks table = unreachable_table();
  auto *model = new LauncherModel{};
  model->game.netplay_available = 1;
  model->game.netplay = &table;
  model->view = LAUNCHER_VIEW_NETPLAY;
  model->np.netplay_mode = GetParam().mode;
  safe_copy(model->np.player_name, sizeof model->np.player_name, "Ada");
  LauncherTheme theme{};
  launcher_theme_by_name(&theme, nullptr);
  for (int i = 0; i < 3; i++) screen.frame(0.1f, [&] { draw_netplay(model, theme); });
  EXPECT_STREQ(model->np.netplay_status, GetParam().status);
  delete model;
}

INSTANTIATE_TEST_SUITE_P(Modes, NetplayStatus,
                         ::testing::Values(Case{2, "Could not reach lobby server."}, Case{1, ""}));

}  // namespace
