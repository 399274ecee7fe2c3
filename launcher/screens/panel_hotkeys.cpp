/* The hotkeys panel: each hotkey the profile offers with a button showing
   its chord; a click starts capturing a new one (the frame loop completes
   it). */
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

// Each bit of the mask stands for the hotkey index of the same number. One pass over the mask
// measures the names and a second draws the rows, so both must test the same bits.
void panel_hotkeys_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  // Without a profile, bits 0 to 10 are offered.
  uint32_t mask = m->profile ? m->profile->hotkey_mask : 0x7FF;
  // This adds bits 11, 12 and 13.
  if (m->game.solar_offered) mask |= 0x3800;
  if (m->game.open_launcher_hotkey_offered) mask |= 1u << 16;
  if (!settings_panel_begin("hotkeys")) return; /* framed as the other settings panels */
  eyebrow_tracked("HOTKEYS");
  // The widest offered name sets where the buttons start, so they line up within each column.
  float widest = 0.0f;
  for (int i = 0; i < 18; i++)
    if (mask >> i & 1) widest = std::max(widest, ImGui::CalcTextSize(launcher_hotkey_name(i)).x);
  // One column per full 280 pixels: 700 pixels give 2, and 200 would give 0 but is raised to 1.
  const int cols = std::clamp((int)(ImGui::GetContentRegionAvail().x / 280.0f), 1, 3);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImGuiStyle().CellPadding); /* rows as tight as the panel's own */
  const bool table = ImGui::BeginTable("hk", cols);
  ImGui::PopStyleVar();
  if (table) {
    for (int i = 0; i < 18; i++) {
      if (!(mask >> i & 1)) continue;
      ImGui::TableNextColumn();
      // Several rows can read "(unbound)", so the index keeps their button IDs apart.
      ImGui::PushID(i);
      const float x = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(t.text_dim, "%s", launcher_hotkey_name(i));
      ImGui::SameLine();
      ImGui::SetCursorPosX(x + widest + 16.0f);
      // Kept in a local so that the colour push and pop agree even if the click changes the
      // capture state between them.
      const bool listening = m->hk_capturing && m->hk_index == i;
      const char *label = m->hotkey_capture_label[i][0] ? m->hotkey_capture_label[i] : "(unbound)";
      if (listening) ImGui::PushStyleColor(ImGuiCol_Button, t.accent);
      if (ImGui::Button(listening ? "[ press... ]" : label, ImVec2(130.0f, 0.0f)))
        launcher_model_begin_hk_capture(m, i);
      if (listening) ImGui::PopStyleColor();
      char mark[16];
      std::snprintf(mark, sizeof mark, "hotkey_%d", i);
      ui_item_mark(mark);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (m->hk_capturing) ImGui::TextColored(t.warn, "Listening... (Esc cancels, Backspace unbinds)");
  settings_panel_end(t);
}
