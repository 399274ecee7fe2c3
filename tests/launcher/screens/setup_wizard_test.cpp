// The setup wizard's platform test: a case-blind substring search over ASCII
// letters that finds the system's kind in the host's system name.
#include "launcher/screens/setup_wizard.h"

#include <gtest/gtest.h>

namespace {

TEST(SetupWizard, PlatformNamesAreFoundWithoutCase) {
  const struct {
    const char *text, *needle;
    bool found;
  } cases[] = {
      {"PLAYSTATION", "PLAYSTATION", true},
      {"Sony PlayStation", "PLAYSTATION", true},
      {"psx", "PSX", true},
      {"my ps1 build", "PS1", true},
      {"Game Boy Advance", "GAME BOY ADVANCE", true},
      {"SUPER NINTENDO", "SNES", false},
      {"", "PSX", false},
      {nullptr, "PSX", false},
      {"PS", "PSX", false},
      {"P\xc3\xa9X", "PEX", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(setup_plat_contains_ci(c.text, c.needle), c.found) << (c.text ? c.text : "(null)") << " / " << c.needle;
}

}  // namespace
