#include "launcher/screens/panel_registry.h"

#include <cstring>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/launcher_widgets.h"

bool g_game_fill_h = false;
float g_game_column_h = 0.0f;

namespace {

void panel_game_draw(LauncherModel *m, const LauncherTheme *t) {
  draw_game_panel(m, *t, g_game_fill_h);
}

int controller_available(LauncherModel *m) {
  return !m->game.controller_panel_hidden;
}

void panel_controllers_draw(LauncherModel *m, const LauncherTheme *t) {
  eyebrow_tracked("CONTROLLERS");
  panel_controller_draw(m, *t);
}

int memory_cards_available(LauncherModel *m) {
  return m->profile && m->profile->save_kind == 2;
}

void panel_memory_cards_draw(LauncherModel *m, const LauncherTheme *t) {
  eyebrow_tracked("MEMORY CARDS");
  panel_save_draw(m, *t);
}

/* Some controller-pak port holds a pak with a card (the Transfer Pak). */
int tpak_available(LauncherModel *m) {
  for (int port = 0; port < launcher_model_pak_ports(m); port++)
    if (pak_kind_has_body(m, port)) return 1;
  return 0;
}

void panel_tpak(LauncherModel *m, const LauncherTheme *t) {
  panel_tpak_draw(m, *t);
}

const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, controller_available, panel_controllers_draw},
    {"save", 0, 1, memory_cards_available, panel_memory_cards_draw},
    {"tpak", 0, 1, tpak_available, panel_tpak},
    {nullptr, 0, 0, nullptr, nullptr},
};

}  // namespace

extern "C" {

const LauncherPanel *launcher_panels_all(void) {
  return kPanelRegistry;
}

const LauncherPanel *launcher_panel_find(const char *name) {
  if (!name) return nullptr;
  for (const LauncherPanel *p = kPanelRegistry; p->name; p++)
    if (std::strcmp(p->name, name) == 0) return p;
  return nullptr;
}

int launcher_panel_available(const LauncherPanel *row, LauncherModel *model) {
  if (!row) return 0;
  return !row->available || row->available(model) ? 1 : 0;
}

}  // extern "C"

const LauncherPanel *find_composed(const char *const *list, const char *name, LauncherModel *model) {
  if (!list || !name) return nullptr;
  for (const char *const *n = list; *n; n++)
    if (std::strcmp(*n, name) == 0) {
      const LauncherPanel *row = launcher_panel_find(name);
      return launcher_panel_available(row, model) ? row : nullptr;
    }
  return nullptr;
}
