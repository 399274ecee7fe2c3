#include "launcher/screens/ui_marks.h"

#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>

#include "launcher/window/launcher_boot_timing.h"

namespace {

std::map<std::string, std::string> g_last;
std::map<std::string, int> g_clicked; /* frame of each control's last click mark */

/* Marks "zel:click NAME" once a frame when a mouse button goes down on the
   control, which then takes the click (a disabled or covered one does not). */
void click_mark(const char *name) {
  if (!ImGui::IsItemClicked(ImGuiMouseButton_Left) && !ImGui::IsItemClicked(ImGuiMouseButton_Right)) return;
  int &frame = g_clicked.emplace(name, -1).first->second;
  if (frame == ImGui::GetFrameCount()) return;
  frame = ImGui::GetFrameCount();
  char mark[160];
  std::snprintf(mark, sizeof mark, "zel:click %s", name);
  launcher_boot_timing_mark(mark);
}

}  // namespace

void ui_item_marks_reset() {
  g_last.clear();
  g_clicked.clear();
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
