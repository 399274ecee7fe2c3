/* The few calls of newer Dear ImGui releases the screens use, built over the
   1.86 interface Debian ships. */
#ifndef MORV_LAUNCHER_SCREENS_IMGUI_COMPAT_H
#define MORV_LAUNCHER_SCREENS_IMGUI_COMPAT_H

#include <imgui.h>

namespace ImGuiCompat {

/* A tooltip for the last item when it is hovered, also while disabled. */
inline void SetItemTooltip(const char *text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

}  // namespace ImGuiCompat

#endif
