// The command table: its 310 names each have a handler and are named once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "debug/debug_commands.h"

TEST(DebugCommands, EveryCommandIsBuiltAndNamedOnce) {
  std::set<std::string> names, without_handler;
  for (const DebugCommand *c = debug_command_table(); c->name; c++) {
    EXPECT_TRUE(names.insert(c->name).second) << c->name;
    if (!c->handler) without_handler.insert(c->name);
  }
  EXPECT_EQ(without_handler, std::set<std::string>{});
  EXPECT_EQ(names.size(), 310u);
}
