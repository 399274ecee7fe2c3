// The panel registry: rows found by name, availability checks, and a panel
// composed only when a profile's list names it and it applies.
#include "launcher/screens/panel_registry.h"

#include <gtest/gtest.h>

namespace {

int never(LauncherModel *) {
  return 0;
}
int always(LauncherModel *) {
  return 7;
}

TEST(PanelRegistry, RowsByName) {
  const LauncherPanel *first = launcher_panels_all();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "game");
  EXPECT_EQ(first->view, 0);
  EXPECT_EQ(first->column, 0);
  EXPECT_EQ(first->available, nullptr);
  EXPECT_NE(first->draw, nullptr);
  EXPECT_EQ(launcher_panel_find("game"), first);
  EXPECT_EQ(launcher_panel_find("Game"), nullptr);
  EXPECT_EQ(launcher_panel_find("nonesuch"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  int rows = 0;
  for (const LauncherPanel *p = first; p->name; p++) {
    SCOPED_TRACE(p->name);
    EXPECT_EQ(launcher_panel_find(p->name), p);
    EXPECT_NE(p->draw, nullptr);
    rows++;
  }
  EXPECT_GE(rows, 1);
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

}  // namespace
