/*
 * Draws the bottom row of buttons for the dashboard, the netplay page and the lobby, choosing by
 * the model's current view. Most buttons just set a flag in the model's netplay state that other
 * screens read to open a dialog, while refresh, leave and start call into the netplay functions or
 * the callback table. Positions are worked out by hand from the left edge x0 and the right edge,
 * so a changed button width has to be carried through to its neighbours. Without a callback table
 * nothing is drawn.
 */
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

constexpr const char *kRefreshTip = "Reload server lobbies and rescan LAN/Direct IP";

void refresh(LauncherModel *m) {
  np_connect_and_list(m);
  // The selection is dropped because it referred to the list as it was before this refresh.
  m->np.selected_lobby = -1;
}

void open_network_settings(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb) {
  // The default address is filled in only while the field is empty, so one already entered is
  // kept. A null default gives an empty field.
  if (!m->np.lobby_url[0] && tb->default_url) {
    const char *url = tb->default_url(tb->user);
    std::snprintf(m->np.lobby_url, sizeof m->np.lobby_url, "%s", url ? url : "");
  }
  m->np.network_modal_open = 1;
}

/* A narrow footer: the netplay page's actions as lines of one menu. */
void draw_actions_menu(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *tb, float x0, float row_y) {
  ImGui::SetCursorPos(ImVec2(x0, row_y));
  if (ImGui::Button(launcher_i18n_text("Actions##np_footer"), ImVec2(160.0f, 46.0f)))
    ImGui::OpenPopup("##netplay_footer_menu");
  ui_item_mark("np_actions");
  if (!ImGui::BeginPopup("##netplay_footer_menu")) return;
  ImGui::BeginChild("##np_footer_scroll", ImVec2(220.0f, 168.0f), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  // Only the Host Lobby line is covered by the disc check; the other lines stay usable without an
  // accepted disc.
  ImGui::BeginDisabled(!launcher_model_netplay_disc_ok(m));
  if (ImGui::Selectable(launcher_i18n_text("Host Lobby"))) np_open_host_modal(m);
  ImGui::EndDisabled();
  ui_item_mark("np_menu_host");
  if (ImGui::Selectable(launcher_i18n_text("Network Settings"))) open_network_settings(m, tb);
  ui_item_mark("np_menu_network");
  if (ImGui::Selectable(launcher_i18n_text("Refresh"))) refresh(m);
  ui_item_mark("np_menu_refresh");
  ImGuiCompat::SetItemTooltip(kRefreshTip);
  // Mode 1 offers the direct join, and any other mode gets the automatch line instead.
  if (m->np.netplay_mode == 1) {
    if (ImGui::Selectable(launcher_i18n_text("Join Direct"))) m->np.direct_modal_open = 1;
    ui_item_mark("np_menu_join_direct");
  } else {
    np_automatch_menu_item(m);
  }
  ImGui::EndChild();
  ImGui::EndPopup();
}

}  // namespace

void draw_netplay_footer(LauncherModel *m, const LauncherTheme &t, float x0, float row_y, float right) {
  const PelmoraLauncherCNetplayCallbacks *tb = np_table(m);
  if (!tb) return;
  const ImVec2 size(170.0f, 46.0f);
  if (m->view == LAUNCHER_VIEW_DASHBOARD) {
    // Counts back from the right edge, leaving room for a 210 and a 170 px button with 12 px gaps:
    // 210 + 12 + 170 + 12 + 170 = 574 px left of it.
    ImGui::SetCursorPos(ImVec2(right - 210.0f - 12.0f - 170.0f - 12.0f - size.x, row_y));
    if (ImGui::Button(launcher_i18n_text("NETPLAY"), size)) launcher_model_set_view(m, LAUNCHER_VIEW_NETPLAY_MODE);
    ui_item_mark("np_netplay");
    return;
  }
  if (m->view == LAUNCHER_VIEW_NETPLAY && right - x0 < 708.0f) {
    draw_actions_menu(m, tb, x0, row_y);
  } else if (m->view == LAUNCHER_VIEW_NETPLAY) {
    ImGui::SetCursorPos(ImVec2(right - size.x, row_y));
    ImGui::BeginDisabled(!launcher_model_netplay_disc_ok(m));
    if (ImGui::Button(launcher_i18n_text("Host Lobby"), size)) np_open_host_modal(m);
    ImGui::EndDisabled();
    ui_item_mark("np_host");
    // Two widths and one gap from the right edge, 2 * 170 + 12 = 352, which leaves 12 px between
    // Refresh and Host Lobby.
    ImGui::SetCursorPos(ImVec2(right - 2.0f * size.x - 12.0f, row_y));
    if (ImGui::Button(launcher_i18n_text("Refresh"), size)) refresh(m);
    ui_item_mark("np_refresh");
    ImGuiCompat::SetItemTooltip(kRefreshTip);
    // Join Direct and the automatch button share the second place from the left, x0 + 182, and the
    // mode picks which one is drawn.
    if (m->np.netplay_mode == 1) {
      ImGui::SetCursorPos(ImVec2(x0 + size.x + 12.0f, row_y));
      if (ImGui::Button(launcher_i18n_text("Join Direct"), size)) m->np.direct_modal_open = 1;
      ui_item_mark("lan_join_direct");
    } else if (m->np.netplay_mode == 2) {
      np_draw_automatch_action(m, t, x0 + size.x + 12.0f, row_y, size.x);
    }
    ImGui::SetCursorPos(ImVec2(x0, row_y));
    if (ImGui::Button(launcher_i18n_text("Network Settings"), size)) open_network_settings(m, tb);
    ui_item_mark("np_network");
  } else if (m->view == LAUNCHER_VIEW_LOBBY) {
    ImGui::SetCursorPos(ImVec2(x0, row_y));
    // Four colours are pushed here, and PopStyleColor(4) has to match that number, or the red
    // style would leak into the widgets drawn afterwards.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    const bool leave = ImGui::Button(launcher_i18n_text("Leave Lobby"), ImVec2(150.0f, 46.0f));
    ImGui::PopStyleColor(4);
    ui_item_mark("np_leave");
    if (leave) {
      // The host's leave callback runs before the launcher's own handling of the departure. The
      // status is cleared last, so a message set during these steps does not stay on screen.
      m->np.lobby_mods_open = 0;
      if (tb->leave) tb->leave(tb->user);
      np_left_lobby(m);
      np_status(m, nullptr);
    }
    // Asked again each frame, so the labels, tooltips and the right-hand side follow a change of
    // host.
    const bool host = tb->is_host && tb->is_host(tb->user);
    ImGui::SetCursorPos(ImVec2(x0 + 160.0f, row_y));
    if (ImGui::Button(launcher_i18n_text(host ? "Settings" : "Room Info"), ImVec2(130.0f, 46.0f))) {
      m->np.lobby_settings_open = 1;
      m->np.lobby_settings_synced = 0;
    }
    ui_item_mark("np_lobby_settings");
    ImGuiCompat::SetItemTooltip(host ? "Room address, match settings, and the mod plan"
                                     : "Room address and the settings the host chose");
    if (m->mod_provider) {
      ImGui::SetCursorPos(ImVec2(x0 + 300.0f, row_y));
      if (ImGui::Button(launcher_i18n_text(host ? "Mods" : "View Mods"), ImVec2(130.0f, 46.0f)))
        m->np.lobby_mods_open = 1;
      ui_item_mark("np_lobby_mods");
      ImGuiCompat::SetItemTooltip(host ? "Pick the mods everyone in this lobby will run"
                                       : "See the mods the host has enabled for this lobby");
    }
    if (host) {
      // A match needs two seated players. Below that PLAY is passed as not enabled, and the
      // tooltip says why.
      const int seated = np_seated_count(m);
      ImGui::SetCursorPos(ImVec2(right - 210.0f, row_y));
      if (neon_cta("##lobby_play", "PLAY", ImVec2(210.0f, 46.0f), seated >= 2, true)) np_start_match(m);
      ui_item_mark("lobby_start");
      if (seated < 2) ImGuiCompat::SetItemTooltip("Waiting for another player to join");
    } else {
      const char *wait = launcher_i18n_text("Waiting for the host to start\xe2\x80\xa6");
      // Centres the waiting text in the 210 by 46 px area where the host sees PLAY: a text 150 px
      // wide starts 180 px left of the right edge, and 23 is half the row's height.
      ImGui::SetCursorPos(ImVec2(right - 210.0f + (210.0f - ImGui::CalcTextSize(wait).x) / 2.0f,
                                 row_y + 23.0f - ImGui::GetTextLineHeight() / 2.0f));
      ImGui::TextColored(t.text_dim, "%s", wait);
    }
  }
  if (m->view == LAUNCHER_VIEW_NETPLAY || m->view == LAUNCHER_VIEW_LOBBY) {
    // Follows the lobby's left buttons: Leave ends at 150, Settings spans 160 to 290 and Mods 300
    // to 430, so Moderation starts at 440, or at 300 when there is no mod provider to show Mods
    // for. On the netplay page it takes the third place, x0 + 364.
    const float lobby_x = x0 + (m->mod_provider ? 440.0f : 300.0f);
    ImGui::SetCursorPos(ImVec2(m->view == LAUNCHER_VIEW_LOBBY ? lobby_x : x0 + 2.0f * (size.x + 12.0f), row_y));
    if (ImGui::Button(launcher_i18n_text("Moderation"), size)) m->np.moderation_modal_open = 1;
    ui_item_mark("np_moderation");
  }
}
