/* The solar-sensor panel of cartridge hosts that offer one: where the
   emulated light sensor takes its level from (the live sunlight of a place,
   or a fixed level). */
#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"

namespace {

/* A text being edited in place of its stored value. */
struct Edit {
  bool editing;
  // code_row writes up to its cap into this buffer, so the settings fields whose sizes are passed
  // as cap must not be larger than 16 bytes.
  char buf[16];
};
// One edit state per code, kept between frames; a half-typed code also survives switching to the
// fixed source and back.
Edit s_zip, s_cc;

// Leaves the cursor on the label's line, so the caller's next widget lands beside it.
void row_start(const char *label, const LauncherTheme &t, bool first) {
  if (!first) ImGui::Dummy(ImVec2(0.0f, 4.0f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(label));
  ImGui::SameLine(0.0f, t.space_m);
}

/* Moves the cursor so that an item `w` wide ends at the region's right edge. */
void right_align(float w) {
  // Taking the larger position means the cursor never moves left over the label. With the region
  // ending at 500, an item 78 wide starts at 422.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - w));
}

/* One stored code: shown with "Edit", or edited with "Save" and "Cancel". */
void code_row(Edit &e, size_t cap, const char *id, const char *suffix, float min_w, const char *stored,
              const char *empty, void (*save)(LauncherModel *, const char *), LauncherModel *m,
              const LauncherTheme &t) {
  char save_id[24], cancel_id[24], edit_id[24];
  // ImGui hides what follows "##" in a label but uses it for the ID. "Save##cc" shows as "Save"
  // yet stays distinct from the postal code's button.
  std::snprintf(save_id, sizeof save_id, "Save%s", suffix);
  std::snprintf(cancel_id, sizeof cancel_id, "Cancel%s", suffix);
  std::snprintf(edit_id, sizeof edit_id, "Edit%s", suffix);
  if (e.editing) {
    // The 156 pixels are the two 78-pixel buttons, and the two gaps beside them are taken off as
    // well. min_w keeps the field usable in a narrow panel.
    ImGui::SetNextItemWidth(std::max(min_w, ImGui::GetContentRegionAvail().x - 156.0f - 2.0f * t.space_s));
    const bool enter = ImGui::InputText(id, e.buf, cap, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine(0.0f, t.space_s);
    // The button comes first in the condition because it must be drawn even in the frame where
    // Enter was pressed; the other order would skip it.
    if (ImGui::Button(save_id, ImVec2(78.0f, 28.0f)) || enter) {
      save(m, e.buf);
      e.editing = false;
    }
    ImGui::SameLine(0.0f, t.space_s);
    // Cancel leaves the stored value alone; the typed text is overwritten when Edit is next
    // pressed.
    if (ImGui::Button(cancel_id, ImVec2(78.0f, 28.0f))) e.editing = false;
    return;
  }
  if (*stored)
    ImGui::TextColored(t.text, "%s", stored);
  else
    ImGui::TextColored(t.text_dim, "%s", launcher_i18n_text(empty));
  ImGui::SameLine();
  right_align(78.0f);
  if (ImGui::Button(edit_id, ImVec2(78.0f, 28.0f))) {
    // Editing starts from the stored value, cut to cap if needed.
    std::snprintf(e.buf, cap, "%s", stored);
    e.editing = true;
  }
}

}  // namespace

void panel_solar_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!settings_panel_begin("solar")) return;
  eyebrow_tracked("SOLAR SENSOR");
  const PelmoraLauncherCSettings &s = m->settings;
  row_start("Light source", t, true);
  // Room for both 96-pixel buttons and the gap between them.
  right_align(2.0f * 96.0f + t.space_s);
  if (ImGui::Button(s.solar_source == 0 ? "Live \xe2\x9c\x93" : "Live", ImVec2(96.0f, 28.0f)))
    launcher_model_set_solar_source(m, 0);
  ui_item_mark("solar_live");
  ImGuiCompat::SetItemTooltip("Read the current sunlight where you are.");
  ImGui::SameLine(0.0f, t.space_s);
  if (ImGui::Button(s.solar_source == 1 ? "Fixed \xe2\x9c\x93" : "Fixed", ImVec2(96.0f, 28.0f)))
    launcher_model_set_solar_source(m, 1);
  ui_item_mark("solar_fixed");
  ImGuiCompat::SetItemTooltip("Hold a chosen level. Makes no network request.");
  if (s.solar_source == 1) {
    row_start("Level", t, false);
    // The slider moves a local copy, and the setter is called only in frames where the value
    // changes.
    int step = s.solar_manual_step;
    right_align(200.0f);
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderInt("##solarlevel", &step, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, step);
  } else {
    row_start("Postal code", t, false);
    // The cap is the size of the settings field, so the typed code fits where it will be stored.
    code_row(s_zip, sizeof s.solar_zip, "##solarzip", "", 80.0f, s.solar_zip,
             "(not set \xe2\x80\x94 sensor stays dark)", launcher_model_set_solar_zip, m, t);
    row_start("Country", t, false);
    code_row(s_cc, sizeof s.solar_country, "##solarcc", "##cc", 60.0f, s.solar_country, "us",
             launcher_model_set_solar_country, m, t);
    row_start("Full sun", t, false);
    // A value below 1 counts as not set and is shown as 900. That default is not stored until the
    // slider is moved.
    int sun = s.solar_full_sun < 1 ? 900 : s.solar_full_sun;
    right_align(200.0f);
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::SliderInt("##solarfullsun", &sun, 300, 1200, "%d W/m\xc2\xb2"))
      launcher_model_set_solar_full_sun(m, sun);
    ImGuiCompat::SetItemTooltip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
  }
  settings_panel_end(t);
}
