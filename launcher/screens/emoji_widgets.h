/* Emoji in the screens' widgets: text fields kept in display form while the
   user types, and country flags. */
#ifndef MORV_LAUNCHER_SCREENS_EMOJI_WIDGETS_H
#define MORV_LAUNCHER_SCREENS_EMOJI_WIDGETS_H

#include <imgui.h>

#include "launcher/screens/launcher_theme.h"

/* The callback of a field with ImGuiInputTextFlags_CallbackEdit: a typed or
   pasted emoji turns into its sprite and the cursor stays after it. */
int emoji_input_callback(ImGuiInputTextCallbackData *data);
/* A flag for a two-letter code (either case), or "[XX]" in text_dim when
   there is no picture for it; nothing for another code. Stays on the line. */
void np_draw_country_flag(const LauncherTheme &theme, const char *code);
/* Plain text drawn in display form in `colour` (null: the style's text
   colour), its sprites in their own colours. */
void emoji_text(const char *text, const ImVec4 *colour = nullptr);

#endif
