// The audio panel of the settings page: sample rate, volume and the
// high-quality SPU switch.
#include <imgui.h>

#include <cstdio>

#include "launcher/launcher_i18n.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"

namespace {

constexpr float kControlW = 150.0f, kButtonH = 30.0f;

// Draws minus, value and plus by hand-set positions. The presses are only noted while drawing and
// applied at the end, so the row shows one value throughout and the new one appears in the next
// frame.
void volume_row(LauncherModel *m, const LauncherTheme &t) {
  row_label_right("Volume", t, kControlW);
  ImGui::PushID("vol");
  const float left = ImGui::GetCursorPosX();
  const bool down = ImGui::Button("-", ImVec2(32.0f, kButtonH));
  ImGui::SameLine(0.0f, 6.0f);
  char text[16];
  std::snprintf(text, sizeof text, "%d%s", m->settings.volume, "%");
  const float w = ImGui::CalcTextSize(text).x;
  // Centres the text on left + 53 whatever its width: a text 24 wide starts at left + 41. The plus
  // button is placed separately at left + 80, so it stays put when the number goes from two digits
  // to three.
  ImGui::SetCursorPosX(left + (74.0f - w) / 2.0f + 16.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::SetCursorPosX(left + 80.0f);
  const bool up = ImGui::Button("+", ImVec2(32.0f, kButtonH));
  ImGui::PopID();
  if (up)
    launcher_model_volume_delta(m, 5);
  else if (down)
    launcher_model_volume_delta(m, -5);
}

}  // namespace

void panel_audio_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  if (!settings_panel_begin("audio")) return;
  eyebrow_tracked("AUDIO");
  row_label_right("Sample rate", t, kControlW);
  if (ImGui::Button(launcher_model_freq_label(m), ImVec2(kControlW, kButtonH))) launcher_model_cycle_freq(m);
  volume_row(m, t);
  if (m->game.spu_hq_offered) {
    row_label_right("High-quality SPU", t, ImGui::GetFrameHeight());
    // The checkbox flips this local copy; the model changes through the toggle call and is read
    // again next frame.
    bool on = m->settings.spu_hq != 0;
    if (ImGui::Checkbox("##spuhq", &on)) launcher_model_toggle_spu_hq(m);
  }
  // The language row appears only for games that list languages.
  if (m->game.language_count > 0) {
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    eyebrow_tracked("LOCALIZATION");
    row_label_right("Language", t, kControlW);
    if (ImGui::Button(launcher_model_language_label(m), ImVec2(kControlW, kButtonH))) launcher_model_cycle_language(m);
  }
  settings_panel_end(t);
}
