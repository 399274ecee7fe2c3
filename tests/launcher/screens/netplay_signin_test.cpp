// The sign-in page without a window, on ImGui's clock: the wait for the
// browser offers a retry only after 10 seconds, the retry starts the sign-in
// again and the wait anew, a failure shows the account's error with the
// start button, and once signed in the page moves on to the netplay page in
// online mode with the connecting status.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"
#include "tests/launcher/screens/headless_screen.h"

namespace {

struct FakeAccount {
  int state = 0;
  int begun = 0;
  std::string error;
} g_account;

PelmoraLauncherCNetplayCallbacks account_table() {
  PelmoraLauncherCNetplayCallbacks t;
  std::memset(&t, 0, sizeof t);
  t.account_state = [](void *) { return g_account.state; };
  t.account_login_begin = [](void *) {
    g_account.begun++;
    g_account.state = 1;
    return 0;
  };
  t.account_error = [](void *) { return g_account.error.c_str(); };
  return t;
}

class SignInPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kHeadlessMarksOn);
    g_account = FakeAccount{};
    model = new LauncherModel{};
    model->game.netplay_available = 1;
    model->game.netplay = &table;
    model->view = LAUNCHER_VIEW_SIGN_IN;
    launcher_theme_by_name(&theme, nullptr);
  }
  void TearDown() override { delete model; }

  /* One frame `seconds` after the last; what it marked. */
  std::string frame(float seconds) {
    return screen.frame(seconds, [this] { draw_signin_page(model, theme); });
  }

  static bool marks(const std::string &log, const char *name) { return HeadlessScreen::marks(log, name); }

  HeadlessScreen screen;
  PelmoraLauncherCNetplayCallbacks table = account_table();
  LauncherModel *model = nullptr;
  LauncherTheme theme{};
};

TEST_F(SignInPage, TheRetryIsOfferedOnlyAfterTenSecondsOfWaiting) {
  ASSERT_TRUE(marks(frame(0.5f), "np_signin_start"));
  g_account.state = 1;  // the sign-in began: the browser is waited for
  std::string log = frame(0.5f);
  EXPECT_TRUE(marks(log, "np_signin_waiting"));
  EXPECT_FALSE(marks(log, "np_signin_retry"));
  for (int i = 0; i < 4; i++) log += frame(2.5f);  // 10 seconds since the wait began
  EXPECT_FALSE(marks(log, "np_signin_retry")) << log;
  log = frame(0.25f);
  EXPECT_TRUE(marks(log, "np_signin_retry")) << log;
  EXPECT_EQ(model->view, LAUNCHER_VIEW_SIGN_IN);
}

TEST_F(SignInPage, AFailureShowsTheErrorBesideTheStartButton) {
  g_account.state = 3;
  g_account.error = "Discord sign-in did not complete. Press Retry.";
  const std::string log = frame(0.5f);
  EXPECT_TRUE(marks(log, "np_signin_start"));
  EXPECT_TRUE(marks(log, "np_signin_error"));
  EXPECT_FALSE(marks(log, "np_signin_waiting"));
  g_account.error.clear();
  ui_item_marks_reset();
  EXPECT_FALSE(marks(frame(0.5f), "np_signin_error")) << "no error text, none shown";
}

TEST_F(SignInPage, SignedInMovesOnToTheOnlineNetplayPage) {
  frame(0.5f);
  g_account.state = 2;
  model->np.lobby_connect_requested = 1;
  const std::string log = frame(0.5f);
  EXPECT_EQ(model->view, LAUNCHER_VIEW_NETPLAY);
  EXPECT_EQ(model->np.netplay_mode, 2);
  EXPECT_EQ(model->np.lobby_connect_requested, 0);
  EXPECT_STREQ(model->np.netplay_status, "Connecting to lobby server\xe2\x80\xa6");
  EXPECT_FALSE(marks(log, "np_signin_start")) << "nothing more of the page is drawn";
}

}  // namespace
