// The command table: every name answers through a handler of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "debug/debug_commands.h"

TEST(DebugCommands, EveryCommandIsBuiltAndNamedOnce) {
  std::set<std::string> names, unbuilt;
  for (const DebugCommand *c = debug_command_table(); c->name; c++) {
    EXPECT_TRUE(names.insert(c->name).second) << c->name;
    if (!c->handler) unbuilt.insert(c->name);
  }
  EXPECT_EQ(unbuilt, std::set<std::string>{});
}
