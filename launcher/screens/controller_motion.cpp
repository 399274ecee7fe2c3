/* The controller view's motion region, for player 1 of a host that offers
   motion input: the gyroscope's gain and a meter of what player 1's pad
   sensor gives the game now. */
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "launcher/screens/imgui_compat.h"
#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"
#include "launcher/screens/ui_marks.h"
#include "launcher/window/launcher_capture_input.h"

namespace {

/* Player 1's pad among the plugged-in ones: by instance id, else by GUID. */
const LauncherPadInfo *player_pad(const LauncherModel *m) {
  if (m->settings.player_source[0] != 2) return nullptr;
  int count = 0;
  const LauncherPadInfo *pads = launcher_capture_pads(&count);
  const int instance = m->pad_instance_id[0];
  const char *guid = m->settings.pad_guid[0];
  for (int i = 0; i < count; i++) {
    // A nonzero instance id decides alone, with no fallback to the GUID. Without one, the first
    // pad with the saved GUID is taken, and an empty saved GUID matches nothing.
    if (instance ? pads[i].instance_id == instance : guid[0] && std::strcmp(pads[i].guid, guid) == 0) return &pads[i];
  }
  return nullptr;
}

void draw_meter(const LauncherTheme &t, float output, bool has_gyro) {
  const float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26.0f;
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // The invisible button reserves the meter's area in the layout. The shapes below go straight to
  // the draw list, which does not move the layout cursor.
  ImGui::InvisibleButton("##gyro_meter", ImVec2(w, h));
  ui_item_mark("gyro_meter");
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 p1(p0.x + w, p0.y + h);
  dl->AddRectFilled(p0, p1, ImGui::GetColorU32(t.control), t.radius_s);
  dl->AddRect(p0, p1, ImGui::GetColorU32(t.border), t.radius_s);
  const float cx = p0.x + w * 0.5f;
  // Five marks a fifth of the width apart, the thicker one at zero. On a 360 pixel meter they are
  // 72 pixels apart, each step standing for 614.4 units of output.
  for (int k = -2; k <= 2; k++) {
    const float x = cx + k * w / 5.0f;
    dl->AddLine(ImVec2(x, p0.y + 7.0f), ImVec2(x, p1.y - 7.0f), ImGui::GetColorU32(k ? t.border : t.text_dim),
                k ? 1.0f : 2.0f);
  }
  // An output of 1536 reaches the right edge and -1536 the left. On a 360 pixel meter, 768 puts
  // the needle 180 * 0.5 = 90 pixels right of the centre.
  const float needle = cx + w * 0.5f * output / 1536.0f;
  if (output != 0.0f)
    dl->AddRectFilled(ImVec2(std::min(cx, needle), p0.y + 9.0f), ImVec2(std::max(cx, needle), p1.y - 9.0f),
                      ImGui::GetColorU32(t.accent), 3.0f);
  dl->AddLine(ImVec2(needle, p0.y + 3.0f), ImVec2(needle, p1.y - 3.0f), ImGui::GetColorU32(has_gyro ? t.ok : t.warn),
              3.0f);
}

/* What the game gets from the sensor's turn rate, within the meter's range. */
float gyro_meter_output(float sensor, float sensitivity) {
  // The sign is turned round: 1.5 rad/s at a sensitivity of 2 gives 1.5 * -128 * 2 = -384. At a
  // sensitivity of 1 the meter is full from 12 rad/s in either direction.
  return std::clamp(sensor * -128.0f * sensitivity, -1536.0f, 1536.0f);
}

}  // namespace

void draw_motion_region(LauncherModel *m, const LauncherTheme &t, int player) {
  if (!m->game.gyro_offered || player != 0) return;
  const bool visible = ImGuiCompat::BeginChildAutoHeight("cfg_motion", 0.0f, true);
  eyebrow_tracked("MOTION");
  row_label("Gyro sensitivity", t, 0.0f);
  ImGui::SetNextItemWidth(200.0f);
  // The slider edits a copy, and the model is told through its setter only in frames where the
  // value changed.
  float sensitivity = m->settings.gyro_sensitivity;
  if (ImGui::SliderFloat("##gyrosens", &sensitivity, 0.25f, 4.0f, "%.2fx"))
    launcher_model_set_gyro_sensitivity(m, sensitivity);
  ui_item_mark("gyro_sensitivity");
  const LauncherPadInfo *pad = player_pad(m);
  // Both stay zero without a usable sensor, so the meter and the readout are still drawn, with the
  // needle resting at the centre.
  float sensor = 0.0f, output = 0.0f;
  if (!pad) {
    ImGui::TextUnformatted("No gyro controller detected");
  } else if (!pad->has_gyro) {
    ImGui::TextUnformatted("Selected controller has no gyro sensor");
  } else {
    ImGui::TextUnformatted(pad->name);
    sensor = pad->gyro_rate;
    output = gyro_meter_output(sensor, m->settings.gyro_sensitivity);
  }
  ui_item_mark("gyro_source");
  draw_meter(t, output, pad && pad->has_gyro);
  ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, sensor);
  ImGui::PushStyleColor(ImGuiCol_Text, t.text_dim);
  ImGui::TextWrapped(
      "A compatible controller motion sensor is used automatically. Mouse drag remains available as "
      "a fallback.");
  ImGui::PopStyleColor();
  ImGuiCompat::EndChildAutoHeight("cfg_motion", visible);
}
