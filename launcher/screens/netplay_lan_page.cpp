/*
 * Runs the LAN / Direct IP page frame by frame: pump the table, report its last error, then either
 * switch to the lobby view or draw the page. A listed room and a typed address both end in
 * join_lan, hosting in host_lan; these record the endpoint and LAN flag in the model and set the
 * status line. Neither changes the view, which waits until the table reports the player in a
 * lobby.
 */
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/netplay_frame.h"
#include "launcher/screens/ui_marks.h"

namespace {

// Takes the endpoint without prefix and adds "lan:", the form listed LAN rooms have as their id:
// "box:7777" becomes "lan:box:7777".
void join_lan(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, const char *endpoint) {
  if (!t->join) return;
  // Port 0 leaves the choice of a free local port to the system when the socket is bound.
  char id[96], bind[64] = "0.0.0.0:0";
  std::snprintf(id, sizeof id, "lan:%s", endpoint);
  const int r = t->join(t->user, id, "", bind);
  // 0 and 1 both count as accepted; the LAN state is recorded only then, so a refused join leaves
  // the earlier values.
  if (r == 0 || r == 1) {
    m->lobby_is_lan = 1;
    std::snprintf(m->lan_endpoint, sizeof m->lan_endpoint, "%s", endpoint);
    np_status(m, "Joining\xE2\x80\xA6");
  } else if (r == -3) {
    np_status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  } else {
    np_status(m, "Could not join lobby.");
  }
}

void host_lan(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t) {
  if (!t->create) return;
  char bind[96];
  std::snprintf(bind, sizeof bind, "0.0.0.0:%s", m->host_port[0] ? m->host_port : "7777");
  const char *name = m->lobby_name[0] ? m->lobby_name : "LAN Lobby";
  const int r = t->create(t->user, name, bind, "", &m->settings, 1, launcher_model_netplay_room_max_players(m, 1));
  if (r != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "Could not host on UDP port %s. Pick another port.", m->host_port);
    np_status(m, text);
    return;
  }
  // Reached only when create returned 0, so a failed attempt does not mark the player as being in
  // a LAN room.
  m->lobby_is_lan = 1;
  std::snprintf(m->lan_endpoint, sizeof m->lan_endpoint, "%s", bind);
  np_status(m, nullptr);
}

void rooms(LauncherModel *m, const PelmoraLauncherCNetplayCallbacks *t, const LauncherTheme &th) {
  eyebrow_tracked("ROOMS ON THIS NETWORK");
  const int n = t->list_count ? t->list_count(t->user) : 0;
  int shown = 0;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCNetplayLobby row{};
    // Skipped rows still use up their index: with an online room between two LAN rooms, two rows
    // are drawn and selected_lobby becomes 0 or 2, which is what list_get expects.
    if (!t->list_get || !t->list_get(t->user, i, &row) || std::strncmp(row.id, "lan:", 4) != 0) continue;
    char label[192];
    // ImGui hides what follows "##" but counts it in the item's ID, so two rooms of the same name
    // and size stay separate.
    std::snprintf(label, sizeof label, "%s  (%d/%d)##room%d", row.name, row.players, row.max_slots, i);
    if (ImGui::Selectable(label, m->selected_lobby == i, ImGuiSelectableFlags_AllowDoubleClick)) {
      m->selected_lobby = i;
      np_status(m, nullptr);
      // The prefix is cut off because join_lan puts it back.
      if (ImGui::IsMouseDoubleClicked(0)) join_lan(m, t, row.id + 4);
    }
    shown++;
  }
  if (!shown) ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text("No rooms found yet."));
  if (ImGui::Button(launcher_i18n_text("Refresh"), ImVec2(120.0f, 34.0f)) && t->request_list) t->request_list(t->user);
  ui_item_mark("lan_refresh");
}

}  // namespace

void draw_lan_page(LauncherModel *m, const LauncherTheme &th) {
  const PelmoraLauncherCNetplayCallbacks *t = np_table(m);
  static bool listed = false;
  // Static, so the page asks for the list by itself once per run, with the player's name set
  // first; later requests come from Refresh.
  if (!listed && t->request_list) {
    if (t->set_player_name && m->settings.player_name[0]) t->set_player_name(t->user, m->settings.player_name);
    t->request_list(t->user);
    listed = true;
  }
  // Pumped before the error and lobby state are read, so both are as fresh as this frame allows.
  if (t->pump) t->pump(t->user);
  np_ingest_last_error(m, t);
  if (t->in_lobby && t->in_lobby(t->user)) {
    np_status(m, nullptr);
    launcher_model_set_view(m, LAUNCHER_VIEW_LOBBY);
    return;
  }
  rooms(m, t, th);
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  eyebrow_tracked("HOST A LOBBY");
  row_label("UDP port", th, 120.0f);
  ImGui::SetNextItemWidth(120.0f);
  ImGui::InputText("##host_port", m->host_port, sizeof m->host_port, ImGuiInputTextFlags_CharsDecimal);
  ui_item_mark("host_port");
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Host Lobby"), ImVec2(160.0f, 34.0f))) host_lan(m, t);
  ui_item_mark("lan_host");
  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  eyebrow_tracked("JOIN DIRECT");
  row_label("Address", th, 120.0f);
  ImGui::SetNextItemWidth(200.0f);
  ImGui::InputText("##join_address", m->join_address, sizeof m->join_address);
  ui_item_mark("join_address");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(90.0f);
  ImGui::InputText("##join_port", m->join_port, sizeof m->join_port, ImGuiInputTextFlags_CharsDecimal);
  ui_item_mark("join_port");
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Join"), ImVec2(120.0f, 34.0f))) {
    char endpoint[96];
    // An empty port means 7777: "box" alone gives "box:7777".
    std::snprintf(endpoint, sizeof endpoint, "%s:%s", m->join_address, m->join_port[0] ? m->join_port : "7777");
    join_lan(m, t, endpoint);
  }
  ui_item_mark("lan_join_direct");
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  // Drawn last, so a message set by a button above shows in the same frame.
  np_draw_status(m, th);
}
