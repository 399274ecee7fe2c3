/*
 * Holds the table that ties each panel name to its view, column, availability check and draw
 * function, and answers the lookups on it. find_composed first looks for the name in the caller's
 * list, then finds the row with launcher_panel_find and tests it with launcher_panel_available.
 * panel_draw then runs the row's draw function and marks the area. The layout variables defined
 * here carry sizing choices into the game and save panels, so they must be set before those panels
 * draw.
 */
#include "launcher/screens/panel_registry.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/screens/launcher_screens.h"
#include "launcher/screens/ui_marks.h"

// panel_save_draw clears g_save_fill_h once it has drawn the cards, so that flag must be set again
// before each draw that should fill.
bool g_game_fill_h = false, g_save_fill_h = false;
float g_game_column_h = 0.0f;

namespace {

// Adapts draw_game_panel, which takes a reference and a fill flag, to the signature the table
// needs.
void panel_game_draw(LauncherModel *m, const LauncherTheme *t) {
  draw_game_panel(m, *t, g_game_fill_h);
}

int avail_identity(LauncherModel *m) {
  return m && m->game.identity_offered;
}

/* Memory cards; the save RAM of cartridge profiles is the game panel's save row. */
int avail_save(LauncherModel *m) {
  // panel_save_draw tests the same save kind, so the two conditions must change together.
  return m && m->profile && m->profile->save_kind == 2;
}

/* Some controller-pak port holds a pak with a card (the Transfer Pak). */
int avail_tpak(LauncherModel *m) {
  for (int port = 0; port < launcher_model_pak_ports(m); port++)
    if (pak_kind_has_body(m, port)) return 1;
  return 0;
}

int avail_system(LauncherModel *m) {
  return launcher_model_bios_applies(m);
}

// These are the checks behind the input panel's switches; with none of them true the panel would
// be an empty frame.
int avail_input(LauncherModel *m) {
  return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
         launcher_model_virtual_stylus_available(m);
}

int avail_solar(LauncherModel *m) {
  return m && m->game.solar_offered;
}

// The null name in the last row ends the search in launcher_panel_find, so new rows go before it.
// Names must stay unique, as the search stops at the first match.
const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, panel_identity_draw},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, avail_tpak, panel_tpak_draw},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, avail_system, panel_system_draw},
    {"solar", 1, 1, avail_solar, panel_solar_draw},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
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
  // Other nonzero results of a check are turned into 1.
  return !row->available || row->available(model) ? 1 : 0;
}

}  // extern "C"

const LauncherPanel *find_composed(const char *const *list, const char *name, LauncherModel *model) {
  if (!list || !name) return nullptr;
  for (const char *const *n = list; *n; n++)
    if (std::strcmp(*n, name) == 0) {
      // A listed name that the registry doesn't know gives a null row, which
      // launcher_panel_available reports as 0, so the result is null here too.
      const LauncherPanel *row = launcher_panel_find(name);
      return launcher_panel_available(row, model) ? row : nullptr;
    }
  return nullptr;
}

void panel_draw(const LauncherPanel *row, LauncherModel *m, const LauncherTheme &t) {
  // The group turns the whole panel into one item, so the mark below covers all of it and not just
  // its last widget.
  ImGui::BeginGroup();
  row->draw(m, &t);
  ImGui::EndGroup();
  char mark[40];
  std::snprintf(mark, sizeof mark, "panel_%s", row->name);
  ui_item_mark(mark);
}
