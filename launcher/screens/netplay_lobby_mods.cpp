/*
 * Draws the "Lobby Mods" dialog from the state read in the same frame. The host gets a scrolling
 * list of feature switches, fetched through the model's mod provider, and each toggle goes
 * straight back to that provider. Anyone else gets a fixed text and no switches. The open flag in
 * m->np and the message in m->mod_message are what lasts from one frame to the next.
 */
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_mods.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/netplay_modal_frame.h"
#include "launcher/screens/netplay_screens.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* One feature of the host's list: its switch, warning, name, package and,
   while on, its options. */
void feature_row(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCModFeature &f) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  // Two nested IDs, package then feature, keep the "##en" boxes of different rows apart even where
  // two packages use the same feature id.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  bool on = f.enabled != 0;
  // `on` is a local copy and `f` a snapshot, so the rest of the row still shows the old state. The
  // next frame's feature_get decides what the box shows, also after a refused change.
  if (ImGui::Checkbox("##en", &on) && !p->feature_enable(p->user_data, f.package_id, f.id, on ? 1 : 0))
    mod_note_error(m);
  char mark[224];
  std::snprintf(mark, sizeof mark, "lobby_mod %s/%s", f.package_id, f.id);
  ui_item_mark(mark);
  if (f.has_diagnostic && f.diagnostic[0]) {
    ImGui::SameLine();
    ImGui::TextColored(t.warn, "!");
    ImGuiCompat::SetItemTooltip(f.diagnostic);
  }
  ImGui::SameLine();
  ImGui::TextUnformatted(f.name);
  ImGui::SameLine();
  ImGui::TextColored(t.text_dim, "(%s %s)", f.package_name[0] ? f.package_name : f.package_id, f.package_version);
  if (f.enabled && p->feature_option_get) {
    ImGui::Indent(24.0f);
    for (int i = 0; i < f.option_count; i++) {
      PelmoraLauncherCModOption o;
      std::memset(&o, 0, sizeof o);
      if (p->feature_option_get(p->user_data, f.package_id, f.id, i, &o)) draw_mod_feature_option(m, f, o);
    }
    ImGui::Unindent(24.0f);
  }
  ImGui::Separator();
  ImGui::PopID();
  ImGui::PopID();
}

void host_list(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  ImGui::TextColored(t.text_dim, "Everyone in this lobby runs the mods you pick here.");
  ImGui::BeginChild("##lobby_mod_list", ImVec2(520.0f, 300.0f), true);
  // feature_row calls feature_enable without testing it, so a provider lacking one of these three
  // callbacks counts as having no features.
  const int n = p->feature_count && p->feature_get && p->feature_enable ? p->feature_count(p->user_data) : 0;
  int rows = 0;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    if (!p->feature_get(p->user_data, i, &f) || !launcher_mod_feature_listed(p, &f)) continue;
    rows++;
    feature_row(m, t, f);
  }
  // `n` counts what the provider has and `rows` what was drawn: 3 features of which none is listed
  // read as a vanilla match, 0 features as nothing installed.
  if (rows == 0) {
    ImGui::TextColored(t.text_dim, "%s",
                       n > 0 ? "No mods enabled \xe2\x80\x94 vanilla match." : "No mod features installed.");
    ui_item_mark(n > 0 ? "lobby_mods_vanilla" : "lobby_mods_none");
  }
  ImGui::EndChild();
}

}  // namespace

void np_draw_lobby_mods_modal(LauncherModel *m, const LauncherTheme &t, const PelmoraLauncherCNetplayCallbacks *tb) {
  // Clearing the flag makes np_begin_modal return false, so host_list and feature_row are not
  // reached with a null provider.
  if (!m->mod_provider) m->np.lobby_mods_open = 0;
  if (!np_begin_modal("Lobby Mods", &m->np.lobby_mods_open, 0.0f)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520.0f);
  if (tb->is_host && tb->is_host(tb->user)) {
    host_list(m, t);
  } else {
    ImGui::TextColored(t.text_dim, "The host picks this lobby's mods. You will run this set when the match starts.");
    ImGui::BeginChild("##lobby_plan_list", ImVec2(520.0f, 260.0f), true);
    ImGui::TextColored(t.text_dim, "The host has not enabled any mods \xe2\x80\x94 vanilla match.");
    ui_item_mark("lobby_plan_vanilla");
    ImGui::EndChild();
  }
  ImGui::PopTextWrapPos();
  if (m->mod_message[0]) ImGui::TextColored(t.warn, "%s", m->mod_message);
  if (np_modal_button("Close", 120.0f, "lobby_mods_close")) m->np.lobby_mods_open = 0;
  np_end_modal(m->np.lobby_mods_open);
}
