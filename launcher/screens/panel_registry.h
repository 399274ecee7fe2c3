/* The launcher's panels by name: which view each belongs to, its column and
   when it applies. The screens place the panels a profile lists for a view. */
#ifndef MORV_LAUNCHER_SCREENS_PANEL_REGISTRY_H
#define MORV_LAUNCHER_SCREENS_PANEL_REGISTRY_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

extern "C" {

typedef struct LauncherPanel {
  const char *name;
  int view;                               /* 0 home, 1 settings, 2 controller configuration */
  int column;                             /* 0 to 2 */
  int (*available)(LauncherModel *model); /* null: always */
  void (*draw)(LauncherModel *model, const LauncherTheme *theme);
} LauncherPanel;

/* The first row of the registry; the last row's name is null. */
const LauncherPanel *launcher_panels_all(void);
/* The row named `name`, or null. */
const LauncherPanel *launcher_panel_find(const char *name);
/* 1 when the row applies to the model (a row without a check always does). */
int launcher_panel_available(const LauncherPanel *row, LauncherModel *model);

}  // extern "C"

/* The row named `name` when the null-terminated `list` holds the name and
   the row applies; null otherwise. */
const LauncherPanel *find_composed(const char *const *list, const char *name, LauncherModel *model);

/* Draws `row`'s panel and marks where it was drawn ("panel_" + its name). */
void panel_draw(const LauncherPanel *row, LauncherModel *model, const LauncherTheme &theme);

/* Set by the dashboard: the game panel fills its column's height. */
extern bool g_game_fill_h;
/* Set by the dashboard: the memory cards fill the rest of their column. */
extern bool g_save_fill_h;
/* Set by the dashboard: the height its column offers a game panel sized to
   its content (an auto-height column has no height of its own to offer). */
extern float g_game_column_h;

#endif
