#include "launcher/screens/ui_marks.h"

#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>

#include "launcher/window/launcher_boot_timing.h"

namespace {

std::map<std::string, std::string> g_last;
/* A press a control took: its mouse button and where the control was. */
struct Press {
  int button;
  ImVec2 min, max;
};
std::map<std::string, Press> g_pressed;

/* Marks "zel:click NAME" when a mouse button a control took the press of
   (a disabled or covered one takes none) is released over where the
   control was pressed (a combo is open by then): the click the control
   acts on. */
void click_mark(const char *name) {
  for (int button : {ImGuiMouseButton_Left, ImGuiMouseButton_Right})
    if (ImGui::IsItemClicked(button)) g_pressed[name] = {button, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  const auto pressed = g_pressed.find(name);
  if (pressed == g_pressed.end() || !ImGui::IsMouseReleased(pressed->second.button)) return;
  const bool over = ImGui::IsMouseHoveringRect(pressed->second.min, pressed->second.max, false);
  g_pressed.erase(pressed);
  if (!over) return;
  char mark[160];
  std::snprintf(mark, sizeof mark, "zel:click %s", name);
  launcher_boot_timing_mark(mark);
}

}  // namespace

void ui_item_marks_reset() {
  g_last.clear();
  g_pressed.clear();
}

bool marked_button(const char *label, const ImVec2 &size, const char *mark, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(label, size);
  ui_item_mark(mark);
  ImGui::EndDisabled();
  return pressed && enabled;
}

void ui_item_mark(const char *name) {
  click_mark(name);
  // A window's first frames still fit its panels to their contents: a
  // place marked then may not be where the control settles.
  if (ImGui::GetFrameCount() <= kUiMarkSettlingFrames) return;
  std::map<std::string, std::string> &last = g_last;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  char mark[160];
  std::snprintf(mark, sizeof mark, "zel:item %s %d %d", name, (int)((a.x + b.x) / 2.0f - origin.x),
                (int)((a.y + b.y) / 2.0f - origin.y));
  std::string &seen = last[name];
  if (seen == mark) return;
  seen = mark;
  launcher_boot_timing_mark(mark);
}
