/* The few calls of newer Dear ImGui releases the screens use, built over the
   1.86 interface Debian ships. */
#ifndef MORV_LAUNCHER_SCREENS_IMGUI_COMPAT_H
#define MORV_LAUNCHER_SCREENS_IMGUI_COMPAT_H

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

namespace ImGuiCompat {

/* A tooltip for the last item when it is hovered, also while disabled. */
inline void SetItemTooltip(const char *text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

/* True when the last item has been hovered for the normal tooltip delay. */
inline bool IsItemHoveredDelayed() {
  return ImGui::IsItemHovered() && GImGui->HoveredIdTimer >= 0.40f;
}

/* A child region `width` wide (0: the rest of the row) as tall as its
   content was the last time it was drawn (one frame line the first time),
   at most `max_height`: a taller content scrolls. Each call pairs with
   EndChildAutoHeight of the same id. */
inline bool BeginChildAutoHeight(const char *id, float width, bool border, ImGuiWindowFlags flags = 0,
                                 float max_height = FLT_MAX) {
  const float h = ImGui::GetStateStorage()->GetFloat(ImGui::GetID(id), ImGui::GetFrameHeightWithSpacing());
  if (h > max_height) return ImGui::BeginChild(id, ImVec2(width, max_height), border, flags);
  return ImGui::BeginChild(id, ImVec2(width, h), border, flags | ImGuiWindowFlags_NoScrollbar);
}

/* Ends the child and keeps its content height (padding included) for the
   next frame; `visible` is what BeginChildAutoHeight returned. */
inline void EndChildAutoHeight(const char *id, bool visible) {
  const float pad = ImGui::GetCursorStartPos().y + ImGui::GetScrollY();
  const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pad;
  ImGui::EndChild();
  if (visible) ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), content);
}

}  // namespace ImGuiCompat

#endif
