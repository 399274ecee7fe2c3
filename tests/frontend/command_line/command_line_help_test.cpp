// --help against the settings table: it lists every option the table has,
// and nothing else, and every switch of the run-time options records.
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
    // The key has to stand as a whole word, with a separator or the text's edge on both sides, so
    // "--netplay" in the help would not pass for a key "--net".
    const std::regex word("(^|[ ,])" + std::string(e.key) + "([ ,\n]|$)");
    EXPECT_TRUE(std::regex_search(help, word)) << "--help leaves out " << e.key;
  }
}

TEST(CommandLineHelp, ListsEverySwitchOfTheRunOptionsWithItsDefault) {
  const std::string help = command_line_help();
  int switches = 0;
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_ENVIRONMENT || !e.field) continue;
    ++switches;
    const size_t at = help.find(std::string("\n  ") + e.key + " ");
    ASSERT_NE(at, std::string::npos) << "--help leaves out " << e.key;
    // The + 1 steps over the newline that the search began with. If the row is the last line and
    // has no newline, find gives npos and substr cuts the length at the end of the text.
    const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(std::string("default ") + e.fallback), std::string::npos) << line;
  }
  // A floor, since the loop would also pass if it matched no rows at all.
  EXPECT_GE(switches, 40);
  EXPECT_EQ(help.find("\n  HOME "), std::string::npos);  // the system's variables are no switches
}

TEST(CommandLineHelp, NamesNoOptionTheTableLacks) {
  const std::string help = command_line_help();
  // A letter has to follow the dashes, so a value such as -1 is not taken for an option. Group 2
  // is the name without its separator.
  const std::regex option("(^|[ ,])(--?[a-z][a-z0-9-]*)");
  int seen = 0;
  for (std::sregex_iterator o(help.begin(), help.end(), option), end; o != end; ++o, ++seen)
    EXPECT_NE(setting_find(SETTING_OPTION, (*o)[2].str()), nullptr) << "--help names " << (*o)[2];
  EXPECT_GE(seen, 20);
}

}  // namespace
