/* Boot-timing marks of the launcher's controls: with boot timing on, the
   centre of a named control (window coordinates) is marked each time it
   moves, so a driver of the window can find it, and each click it takes
   (pressed and released over it), so the driver knows the click arrived. */
#ifndef MORV_LAUNCHER_SCREENS_UI_MARKS_H
#define MORV_LAUNCHER_SCREENS_UI_MARKS_H

/* After a control: marks "zel:item NAME X Y" when its centre changed (from
   the window's third frame on, once its panels are fitted) and "zel:click
   NAME" when a press it took was released over it this frame. */
void ui_item_mark(const char *name);
/* The window's frames drawn before controls are marked. */
constexpr int kUiMarkSettlingFrames = 2;
/* A new window: every control is marked again where it is first drawn. */
void ui_item_marks_reset();

struct ImVec2;
/* A button marked as `mark`, greyed out unless `enabled`; true when pressed
   while enabled. */
bool marked_button(const char *label, const ImVec2 &size, const char *mark, bool enabled = true);

#endif
