/*
 * Draws the account step before online play and leaves it once the account is signed in. Each
 * frame pumps the host's table, reads the account state and shows either the start button, the
 * wait for the browser or the last error. The login itself runs behind the table, so this page
 * only starts it and polls. The start time of the wait is kept between frames to decide when a
 * retry is offered.
 */
#include <imgui.h>

#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* UI time the wait for the browser began; 0 while not waiting. */
double s_signin_waiting_since = 0.0;

/* The retry is offered once the browser sign-in has taken this long. */
constexpr double kRetryAfterSeconds = 10.0;

void wrapped(const ImVec4 &colour, const char *text) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640.0f);
  ImGui::TextColored(colour, "%s", text);
  ImGui::PopTextWrapPos();
}

void login_begin(const PelmoraLauncherCNetplayCallbacks *tb) {
  if (tb->account_login_begin) tb->account_login_begin(tb->user);
}

}  // namespace

void draw_signin_page(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  if (tb->pump) tb->pump(tb->user);
  // 1 is waiting, 2 signed in, 3 failed. A table without the slot counts as 0, which shows the
  // start button.
  const int state = tb->account_state ? tb->account_state(tb->user) : 0;
  if (state == 2) {
    m->np.lobby_connect_requested = 0;
    m->np.netplay_mode = 2;
    np_status(m, "Connecting to lobby server\xe2\x80\xa6");
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
    return;
  }
  ImGui::TextColored(t.accent_text, "SIGN IN");
  ImGui::Spacing();
  wrapped(t.text,
          "Signing in with Discord gives you a name that is yours across sessions and devices, on this server and "
          "any other that uses it.");
  ImGui::Spacing();
  wrapped(t.text_dim,
          "Online play on this server needs an account. LAN and Direct IP do not \xe2\x80\x94 go back and pick those "
          "to play without signing in.");
  ImGui::Dummy(ImVec2(0.0f, 16.0f));
  if (state == 1) {
    const double now = ImGui::GetTime();
    // Only the first waiting frame sets the time: a wait begun at 50.0 offers the retry once the
    // clock passes 60.0.
    if (s_signin_waiting_since <= 0.0) s_signin_waiting_since = now;
    ImGui::TextColored(t.accent_text, "Waiting for Discord\xe2\x80\xa6");
    ui_item_mark("np_signin_waiting");
    wrapped(t.text_dim,
            "Finish signing in on the page that opened in your browser. This screen will move on by itself.");
    if (now - s_signin_waiting_since > kRetryAfterSeconds) {
      ImGui::Spacing();
      ImGui::TextColored(t.text_dim,
                         "Still waiting. If the browser never opened, or you closed the page, start again:");
      ImGui::Spacing();
      if (ImGui::Button("Retry Discord Sign In", ImVec2(240.0f, 36.0f))) {
        login_begin(tb);
        // Restarting the clock hides the retry for another ten seconds.
        s_signin_waiting_since = now;
      }
      ui_item_mark("np_signin_retry");
    }
  } else {
    // Without this reset, a later wait would count from the old start and offer its retry too
    // early.
    s_signin_waiting_since = 0.0;
    if (ImGui::Button("Sign in with Discord", ImVec2(240.0f, 40.0f))) login_begin(tb);
    ui_item_mark("np_signin_start");
    const char *error = state == 3 && tb->account_error ? tb->account_error(tb->user) : nullptr;
    if (error && error[0]) {
      wrapped(t.warn, error);
      ui_item_mark("np_signin_error");
    }
  }
  ImGui::Dummy(ImVec2(0.0f, 20.0f));
  if (ImGui::Button("Back", ImVec2(120.0f, 34.0f))) launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
  ui_item_mark("np_signin_back");
}
