#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

void draw_netplay_footer(LauncherModel *m, const LauncherTheme &t, float x0, float row_y, float right) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  const ImVec2 size(170.0f, 46.0f);
  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    ImGui::SetCursorPos(ImVec2(right - 210.0f - 12.0f - 170.0f - 12.0f - size.x, row_y));
    if (ImGui::Button(launcher_i18n_text("NETPLAY"), size)) launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
    ui_item_mark("np_netplay");
    return;
  }
  if (m->view == LAUNCHER_VIEW_NETPLAY) {
    ImGui::SetCursorPos(ImVec2(right - size.x, row_y));
    ImGui::BeginDisabled(!launcher_model_netplay_disc_ok(m));
    if (ImGui::Button(launcher_i18n_text("Host Lobby"), size)) np_open_host_modal(m);
    ImGui::EndDisabled();
    ui_item_mark("np_host");
    ImGui::SetCursorPos(ImVec2(right - 2.0f * size.x - 12.0f, row_y));
    if (ImGui::Button(launcher_i18n_text("Refresh"), size)) np_connect_and_list(m);
    ImGui::SetCursorPos(ImVec2(x0, row_y));
    if (ImGui::Button(launcher_i18n_text("Network Settings"), size)) {
      if (!m->np.lobby_url[0] && tb->default_url) {
        const char *url = tb->default_url(tb->user);
        std::snprintf(m->np.lobby_url, sizeof m->np.lobby_url, "%s", url ? url : "");
      }
      m->np.network_modal_open = 1;
    }
  } else if (m->view == LAUNCHER_VIEW_LOBBY) {
    ImGui::SetCursorPos(ImVec2(x0, row_y));
    if (ImGui::Button(launcher_i18n_text("Leave Lobby"), size) && tb->leave) tb->leave(tb->user);
    ui_item_mark("np_leave");
    ImGui::SetCursorPos(ImVec2(x0 + size.x + 12.0f, row_y));
    if (ImGui::Button(launcher_i18n_text("Lobby Settings"), size)) m->np.lobby_settings_open = 1;
    ui_item_mark("np_lobby_settings");
  }
  if (m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_LOBBY) {
    ImGui::SetCursorPos(ImVec2(x0 + 2.0f * (size.x + 12.0f), row_y));
    if (ImGui::Button(launcher_i18n_text("Moderation"), size)) m->np.moderation_modal_open = 1;
  }
}
