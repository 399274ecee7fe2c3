/*
 * Runs one frame of the lobby page: it pumps the netplay table, leaves early if a launch is
 * pending or the room is gone, and otherwise draws seats, start and leave buttons, status and
 * chat. The drawing of the seats works from one snapshot taken after those checks.
 */
#include <imgui.h>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_frame.h"
#include "launcher/screens/ui_marks.h"

void draw_lobby_page(LauncherModel *m, const LauncherTheme &th) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  if (!t) return;
  if (t->pump) t->pump(t->user);
  np_ingest_last_error(m, t);
  // Tested before in_lobby, so a pending launch is tried even if the room already reports as left.
  if (t->launch_pending && t->launch_pending(t->user)) {
    np_try_launch(m);
    return;
  }
  if (!t->in_lobby || !t->in_lobby(t->user)) {
    np_status(m, "You are no longer in the lobby.");
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
    return;
  }
  LobbySnapshot s;
  np_lobby_snapshot(m, t, &s);
  eyebrow_tracked(m->lobby_is_lan ? "LAN LOBBY" : "LOBBY");
  if (m->lobby_is_lan && m->lan_endpoint[0]) ImGui::TextColored(th.text_dim, "%s", m->lan_endpoint);
  const float w = ImGui::GetContentRegionAvail().x;
  // At 1000 pixels the seats get 600, the gap 20 and the chat 380. Below 920 the two parts stack,
  // with fixed heights of 300 and 320.
  const bool side = w >= 920.0f;
  ImGui::BeginChild("lobby_seats", ImVec2(side ? w - 400.0f : 0.0f, side ? 0.0f : 300.0f), false,
                    ImGuiWindowFlags_NoBackground);
  np_seat_table(m, t, s, th);
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  if (s.is_host && t->request_start) {
    if (neon_cta("##lobby_start", "START", ImVec2(200.0f, 46.0f), true, true)) {
      if (t->request_start(t->user, &m->settings) == 0) {
        np_status(m, "Starting the match\xE2\x80\xA6");
        // A launch that is pending straight away is tried in this frame instead of waiting for the
        // next one.
        if (t->launch_pending && t->launch_pending(t->user)) np_try_launch(m);
      } else {
        np_status(m, s.seated < 2 ? "Need two players before starting." : "The match could not start.");
        np_ingest_last_error(m, t);
      }
    }
    ui_item_mark("lobby_start");
    ImGui::SameLine();
  } else {
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("Waiting for the host to start the match."));
  }
  if (ImGui::Button(launcher_i18n_text("Leave"), ImVec2(120.0f, 46.0f)) && t->leave) {
    t->leave(t->user);
    np_status(m, nullptr);
    launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY);
  }
  ui_item_mark("lobby_leave");
  np_draw_status(m, th);
  ImGui::EndChild();
  if (side) ImGui::SameLine(0.0f, 20.0f);
  ImGui::BeginChild("lobby_side", ImVec2(side ? 380.0f : 0.0f, side ? 0.0f : 320.0f), false,
                    ImGuiWindowFlags_NoBackground);
  np_chat_panel(m, t, th);
  ImGui::EndChild();
}
