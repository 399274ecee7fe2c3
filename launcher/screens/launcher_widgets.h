/* Drawing helpers shared by the launcher screens: settings-row labels, check
   and cross marks, the letter-spaced section heading, the glowing
   call-to-action button, fitted pictures and left elision of long paths. */
#ifndef MORV_LAUNCHER_SCREENS_LAUNCHER_WIDGETS_H
#define MORV_LAUNCHER_SCREENS_LAUNCHER_WIDGETS_H

#include <imgui.h>

#include <cstddef>

#include "launcher/screens/launcher_theme.h"
#include "launcher/window/launcher_texture.h"

/* The theme of the running frame loop, for widgets that take none. */
extern const LauncherTheme *g_th;

/* A dim label, then the next item on the same line after space_m. */
void row_label(const char *label, const LauncherTheme &theme, float width);
/* A dim label, then the cursor moved so a control `control_width` wide ends
   at the region's right edge (at least space_m after the label). */
void row_label_right(const char *label, const LauncherTheme &theme, float control_width);
/* A check mark (on) or a cross, one line high. */
void state_mark(bool on, const LauncherTheme &theme);
/* A section heading: an accent bar and letter-spaced text. */
void eyebrow_tracked(const char *text);
/* The accent button with its glow; true when clicked while enabled. */
bool neon_cta(const char *id, const char *label, const ImVec2 &size, bool enabled, bool arrow);
/* `texture` scaled to fit `max_width` x `max_height` (its aspect kept), or
   an empty space that size when the picture is absent. */
void image_fit(const LauncherTexture &texture, float max_width, float max_height);
/* `text` into `out`, its start cut and replaced by "…" until it fits `max_width`. */
void elide_left(const char *text, float max_width, char *out, size_t out_size);

#endif
