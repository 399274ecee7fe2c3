// --help against the settings table: it lists every option the table has,
// and nothing else.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "config/settings_table.h"
#include "frontend/command_line.h"

namespace {

TEST(CommandLineHelp, ListsEveryOptionOfTheSettingsTable) {
  const std::string help = command_line_help();
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_OPTION) continue;
    const std::regex word("(^|[ ,])" + std::string(e.key) + "([ ,\n]|$)");
    EXPECT_TRUE(std::regex_search(help, word)) << "--help leaves out " << e.key;
  }
}

TEST(CommandLineHelp, NamesNoOptionTheTableLacks) {
  const std::string help = command_line_help();
  const std::regex option("(^|[ ,])(--?[a-z][a-z0-9-]*)");
  int seen = 0;
  for (std::sregex_iterator o(help.begin(), help.end(), option), end; o != end; ++o, ++seen)
    EXPECT_NE(setting_find(SETTING_OPTION, (*o)[2].str()), nullptr) << "--help names " << (*o)[2];
  EXPECT_GE(seen, 20);
}

}  // namespace
