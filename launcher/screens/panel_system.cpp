// The system panel of the settings page: the BIOS row (the chosen image, or
// the open BIOS the build ships) with its picker and the switch back to the
// open BIOS.
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "launcher/launcher_i18n.h"
#include "launcher/launcher_worker.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/pickers.h"
#include "launcher/screens/ui_marks.h"

namespace {

// A missing profile or a profile without an id matches nothing.
bool profile_is(const LauncherModel *m, const char *id) {
  return m->profile && m->profile->id && std::strcmp(m->profile->id, id) == 0;
}

// Starts from the current BIOS path and passes a chosen file to launcher_model_request_bios_path.
// With a null path no request is made, so the present choice stays.
void request_bios_picker(LauncherModel *m, const char *title) {
  PickRequest r;
  r.title = title;
  r.start_path = m->settings.bios_path;
  r.on_done = [m](const char *path) {
    if (path) launcher_model_request_bios_path(m, path);
  };
  ui_pick(m, std::move(r));
}

/* Profile-guided rebuild trained on the intro movie, behind its confirmation. */
void draw_fmv_optimize(LauncherModel *m, const LauncherTheme &t) {
  ImGui::Dummy(ImVec2(0.0f, 14.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, t.text_dim);
  ImGui::TextWrapped("%s", launcher_i18n_text("Train this PC on the intro FMV, then rebuild with profile-guided "
                                              "optimization. Safe for rollback netplay \xe2\x80\x94 each peer may "
                                              "optimize independently."));
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  // The button needs a loaded medium and no running job. The tooltip explains the same two
  // conditions and names the running job first when both stand in the way.
  const bool ready = launcher_model_medium_loaded(m) && !m->job_running;
  if (marked_button(launcher_i18n_text("Optimize FMV Playback"), ImVec2(0.0f, 34.0f), "fmv_optimize", ready))
    launcher_model_request_pgo_optimize(m);
  ImGuiCompat::SetItemTooltip(ready ? "Instrument \xe2\x86\x92 play intro (~3 min) \xe2\x86\x92 rebuild with PGO. Uses "
                                      "existing generated C (no setup wizard)."
                              : m->job_running ? "A build job is already running."
                                               : "Select a disc image first.");
}

void draw_system_controls(LauncherModel *m, const LauncherTheme &t) {
  eyebrow_tracked("SYSTEM");
  // This padding holds for the whole panel body, the optimize button included. The pop is at the
  // very end, so an early return in between would leave the style stack unbalanced.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14.0f, 8.0f));
  const bool gba = profile_is(m, "gba");
  // An empty string means that no image is chosen. The tests on it below decide the text, its
  // colour and which buttons can be used.
  const char *path = m->settings.bios_path;
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text("BIOS"));
  ImGui::SameLine(0.0f, t.space_m);
  // The buttons under the row start at this position, so they line up with the value and not with
  // the label.
  const float value_x = ImGui::GetCursorPosX();
  // The text gets what the 96-pixel Browse button and one gap leave free: with 500 pixels left and
  // a gap of 8, that is 396. It never drops below 50.
  const float w = std::max(50.0f, ImGui::GetContentRegionAvail().x - 96.0f - t.space_s);
  char shown[192];
  // Only the shortened copy is drawn; the tooltip below gives the full path.
  elide_left(*path ? path : launcher_i18n_text(gba ? "Retail GBA BIOS required" : "OpenBIOS"), w, shown, sizeof shown);
  ImGui::TextColored(*path ? t.text : t.text_dim, "%s", shown);
  if (*path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
  ImGui::SameLine(0.0f, 0.0f);
  // Pushes Browse to the right edge however short the text is, with at least one gap between them.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(t.space_s, ImGui::GetContentRegionAvail().x - 96.0f));
  if (ImGui::Button(launcher_i18n_text("Browse"), ImVec2(96.0f, 34.0f)))
    request_bios_picker(m, gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file");
  // This profile keeps its button in view and greys it out when there is nothing to undo; other
  // profiles show "Clear" only while a path is set. Both buttons request an empty path, which
  // drops the chosen image.
  if (profile_is(m, "psx")) {
    ImGui::SetCursorPosX(value_x);
    ImGui::BeginDisabled(!*path);
    if (ImGui::Button(launcher_i18n_text("Use OpenBIOS"), ImVec2(0.0f, 34.0f))) launcher_model_request_bios_path(m, "");
    ImGui::EndDisabled();
    ImGuiCompat::SetItemTooltip(*path ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    if (m->game.pgo_optimize) draw_fmv_optimize(m, t);
  } else if (*path) {
    ImGui::SetCursorPosX(value_x);
    if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(0.0f, 34.0f))) launcher_model_request_bios_path(m, "");
    ImGuiCompat::SetItemTooltip(gba ? "Remove this selection. A retail GBA BIOS is required before the game can "
                                      "launch."
                                    : "Stop using this BIOS and go back to the one included with this build.");
  }
  if (m->bios_message[0]) {
    // The message is dimmed only when the image is usable and carries neither a warning nor a
    // rejection. A usable image with a warning still gets the warning colour.
    const bool fine = m->bios_usable && !m->bios_warning && !m->bios_rejected;
    ImGui::PushStyleColor(ImGuiCol_Text, fine ? t.text_dim : t.warn);
    ImGui::TextWrapped("%s", m->bios_message);
    ImGui::PopStyleColor();
  }
  ImGui::PopStyleVar();
}

}  // namespace

void panel_system_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!settings_panel_begin("system")) return;
  draw_system_controls(m, t);
  settings_panel_end(t);
}
