/*
 * Keeps the last mark of each popup name in a static map and emits a new one only when the text
 * differs.
 */
#include "launcher/screens/popup_marks.h"

#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>

#include "launcher/window/launcher_boot_timing.h"

void popup_mark(const char *name) {
  static std::map<std::string, std::string> last;
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  char mark[160];
  std::snprintf(mark, sizeof mark, "zel:popup %s %d %d %d %d", name, (int)(pos.x - origin.x), (int)(pos.y - origin.y),
                (int)size.x, (int)size.y);
  // An unknown name gets an empty entry, so the first call for it is always marked.
  std::string &seen = last[name];
  if (seen == mark) return;
  seen = mark;
  launcher_boot_timing_mark(mark);
}
