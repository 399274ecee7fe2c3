// The Mods view: the ROM-patch box of hosts that offer patches, the
// packages the catalog could not load, and the switch between the features
// and the installed packages pages.
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/mod_pages.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// The choice arrives later through on_done, so the lambda holds the model pointer itself and the
// model has to outlive the request. A null path leaves the current patch as it was.
void pick_rom_patch(LauncherModel *m) {
  PickRequest r;
  r.title = "Select ROM patch";
  r.patterns = {"*.ips", "*.ips32", "*.bps"};
  r.filter_label = "ROM patches";
  r.on_done = [m](const char *path) {
    if (path) launcher_model_set_rom_patch(m, path);
  };
  ui_pick(m, std::move(r));
}

void draw_rom_patch_box(LauncherModel *m, const LauncherTheme &t) {
  const PelmoraLauncherCSettings &s = m->settings;
  ImGui::BeginChild("##rom_patch", ImVec2(0.0f, 170.0f), true);
  eyebrow_tracked("ROM PATCH");
  // The checkbox edits a local copy; the model changes through the toggle call, and the setting is
  // read afresh on the next frame.
  bool enabled = s.rom_patch_enabled != 0;
  if (ImGui::Checkbox(launcher_i18n_text("Enable ROM patch"), &enabled)) launcher_model_toggle_rom_patch(m);
  ui_item_mark("rom_patch_enable");
  // Places Browse so that it, the 8 px gap and Clear fill the row's end: with 500 px available the
  // offset is 500 - 95 - 70 - 8 = 327.
  ImGui::SameLine(ImGui::GetContentRegionAvail().x - 95.0f - 70.0f - 8.0f);
  if (marked_button(launcher_i18n_text("Browse..."), ImVec2(95.0f, 28.0f), "rom_patch_browse")) pick_rom_patch(m);
  ImGui::SameLine(0.0f, 8.0f);
  if (marked_button(launcher_i18n_text("Clear"), ImVec2(70.0f, 28.0f), "rom_patch_clear", s.rom_patch_path[0] != 0))
    launcher_model_clear_rom_patch(m);
  char shown[384];
  elide_left(s.rom_patch_path[0] ? s.rom_patch_path : launcher_i18n_text("No patch selected"),
             ImGui::GetContentRegionAvail().x, shown, sizeof shown);
  ImGui::TextColored(t.text_dim, "%s", shown);
  // IsItemHovered refers to the item drawn last, so this has to stay right after the path text.
  // The tooltip gives the full path when the row shows a shortened one.
  if (s.rom_patch_path[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", s.rom_patch_path);
  const char *note = m->game.rom_patch_label;
  if (note && *note) ImGui::TextWrapped("%s", note);
  if (m->rom_patch_message[0]) ImGui::TextColored(t.accent, "%s", m->rom_patch_message);
  ImGui::EndChild();
}

void draw_load_failures(const PelmoraLauncherCModProvider *p, const LauncherTheme &t) {
  if (!p->load_failure_count || !p->load_failure_get) return;
  const int n = p->load_failure_count(p->user_data);
  if (n < 1) return;
  char title[96];
  // ImGui derives the header's id from this title, so a changed count makes a new header that
  // starts open again.
  std::snprintf(title, sizeof title,
                n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded", n);
  const bool open = ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen);
  ui_item_mark(title);
  if (open) {
    ImGui::TextColored(t.text_dim, "%s",
                       "These are not installed. Fix the manifest and restart, or run: ridero validate <path>");
    for (int i = 0; i < n; i++) {
      PelmoraLauncherCModLoadFailure f;
      // Zeroed before the call so that a field the provider does not fill reads as an empty
      // string.
      std::memset(&f, 0, sizeof f);
      if (!p->load_failure_get(p->user_data, i, &f)) continue;
      ImGui::TextColored(t.warn, "%s", f.name);
      if (f.message[0]) ImGui::TextWrapped("%s", f.message);
    }
  }
  ImGui::Separator();
  ImGui::Spacing();
}

}  // namespace

void draw_mods_view(LauncherModel *m, const LauncherTheme &t) {
  // The patch box comes before the provider check, so a host that offers patches but has no mod
  // provider still gets it.
  if (m->game.rom_patch_offered) {
    draw_rom_patch_box(m, t);
    if (!m->mod_provider) return;
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
  }
  const PelmoraLauncherCModProvider *p = m->mod_provider;
  if (!p) return;
  draw_load_failures(p, t);
  if (mod_provider_has_feature_view(p)) {
    ImGui::RadioButton(launcher_i18n_text("Features"), &m->mods_show_packages, 0);
    ImGui::SameLine();
    ImGui::RadioButton(launcher_i18n_text("Installed packages"), &m->mods_show_packages, 1);
    ImGui::Spacing();
    if (m->mods_show_packages)
      draw_mod_packages(m, t);
    else
      draw_mod_features(m, t);
  } else {
    // With no feature view there are no radio buttons to change the choice, so it is forced to the
    // packages page.
    m->mods_show_packages = 1;
    draw_mod_packages(m, t);
  }
}
