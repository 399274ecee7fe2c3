/* The in-game menu drawn as Dear ImGui windows in a host that runs Dear
   ImGui (between its new-frame and render calls): the pointer hovers and
   clicks rows, steps ranges with "-" and "+" and edits text items through
   the menu's own operations. The toast is drawn whether the menu is open or
   not; each call while open counts the status line down by one frame. */
#ifndef MORV_LAUNCHER_SCREENS_RUNTIME_UI_IMGUI_H
#define MORV_LAUNCHER_SCREENS_RUNTIME_UI_IMGUI_H

#include "launcher/runtime_ui.h"

extern "C" void pelmora_runtime_ui_render_imgui(PelmoraRuntimeUi *ui);

#endif
