// The panel registry: rows found by name, availability checks, and a panel
// composed only when a profile's list names it and it applies.
#include "launcher/screens/panel_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/model/model_fixture.h"

namespace {

int never(LauncherModel *) {
  return 0;
}
int always(LauncherModel *) {
  return 7;
}

/* The twelve rows in their order: name, view (0 home, 1 settings, 2
   controller view), column, and whether the row has an availability check. */
TEST(PanelRegistry, TheTableHoldsEveryPanelInOrder) {
  const struct {
    const char *name;
    int view, column;
    bool checked;
  } rows[] = {
      {"game", 0, 0, false},  {"controller", 0, 1, false}, {"identity", 0, 1, true}, {"save", 0, 2, true},
      {"tpak", 0, 1, true},   {"video", 1, 0, false},      {"audio", 1, 1, false},   {"input", 1, 1, true},
      {"system", 1, 1, true}, {"solar", 1, 1, true},       {"hotkeys", 1, 2, false}, {"controller_config", 2, 2, false},
  };
  const LauncherPanel *p = launcher_panels_all();
  ASSERT_NE(p, nullptr);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(p->name, nullptr);
    EXPECT_STREQ(p->name, r.name);
    EXPECT_EQ(p->view, r.view);
    EXPECT_EQ(p->column, r.column);
    EXPECT_EQ(p->available != nullptr, r.checked);
    EXPECT_NE(p->draw, nullptr);
    EXPECT_EQ(launcher_panel_find(r.name), p);
    p++;
  }
  EXPECT_EQ(p->name, nullptr) << "the table ends after the twelve rows";
  EXPECT_EQ(launcher_panel_find("Game"), nullptr);
  EXPECT_EQ(launcher_panel_find("nonesuch"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
}

TEST(PanelRegistry, Availability) {
  const LauncherPanel unchecked = {"x", 0, 0, nullptr, nullptr}, off = {"x", 0, 0, never, nullptr},
                      on = {"x", 0, 0, always, nullptr};
  EXPECT_EQ(launcher_panel_available(nullptr, nullptr), 0);
  EXPECT_EQ(launcher_panel_available(&unchecked, nullptr), 1);
  EXPECT_EQ(launcher_panel_available(&off, nullptr), 0);
  EXPECT_EQ(launcher_panel_available(&on, nullptr), 1);
}

TEST(PanelRegistry, ComposedFromTheList) {
  const char *const home[] = {"game", "controller", "save", nullptr};
  const char *const other[] = {"controller", "save", nullptr};
  const char *const unknown[] = {"nonesuch", nullptr};
  const struct {
    const char *what;
    const char *const *list;
    const char *name;
    bool found;
  } cases[] = {
      {"listed and registered", home, "game", true},
      {"not listed", other, "game", false},
      {"listed, not registered", unknown, "nonesuch", false},
      {"no list", nullptr, "game", false},
      {"no name", home, nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const LauncherPanel *row = find_composed(c.list, c.name, nullptr);
    EXPECT_EQ(row, c.found ? launcher_panel_find(c.name) : nullptr);
  }
}

/* Which checked rows apply to a model of each host, from the checks' rules:
   identity and solar when the host offers them, memory cards on the
   PlayStation only, the transfer pak when a pak port holds one, the system
   panel when a BIOS applies (disc profiles), input with the multitap (a
   PlayStation game of more than two players) or the virtual stylus. */
class PanelAvailability : public ModelTest {};

TEST_F(PanelAvailability, EachCheckFollowsItsHost) {
  const struct {
    const char *what, *system;
    int players, identity, solar, stylus, tpak_port0;
    const char *shown; /* the checked rows that apply, in table order */
  } cases[] = {
      {"the PlayStation as the program fills it", "PLAYSTATION", 2, 0, 0, 0, 0, "save system"},
      {"a four-player PlayStation game", "PLAYSTATION", 4, 0, 0, 0, 0, "save input system"},
      {"a host offering a player name", "PLAYSTATION", 2, 1, 0, 0, 0, "identity save system"},
      {"a host offering the solar sensor", "PLAYSTATION", 2, 0, 1, 0, 0, "save system solar"},
      {"a cartridge host", "SUPER NINTENDO", 2, 0, 0, 0, 0, ""},
      {"a cartridge host with a virtual stylus", "SUPER NINTENDO", 2, 0, 0, 1, 0, "input"},
      {"a pak-port host without a transfer pak", "NINTENDO 64", 4, 0, 0, 0, 0, ""},
      {"a pak-port host with a transfer pak in port 1", "NINTENDO 64", 4, 0, 0, 0, 1, "tpak"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PelmoraLauncherCGameInfo gi{};
    gi.system_name = c.system;
    gi.max_players = c.players;
    gi.identity_offered = c.identity;
    gi.solar_offered = c.solar;
    gi.virtual_stylus_offered = c.stylus;
    PelmoraLauncherCSettings s{};
    s.tpak_enabled[0] = c.tpak_port0;
    init(&s, &gi);
    std::string shown;
    for (const LauncherPanel *p = launcher_panels_all(); p->name; p++)
      if (p->available && launcher_panel_available(p, m.get()))
        shown += (shown.empty() ? "" : " ") + std::string(p->name);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
