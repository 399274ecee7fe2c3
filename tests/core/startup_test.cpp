// Start-up of an executable that carries no BIOS backend: the setup-host message, status 1, no run.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frontend/psx_main.h"

namespace {
int run(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  return psx_main((int)argv.size(), argv.data());
}

using Startup = CoreMachine;
}  // namespace

TEST_F(Startup, NoLinkedBackendStopsWithTheSetupHostMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {"morvathen", "--headless"},
      {"morvathen", "--headless", "--bios", "/nonexistent/OpenBIOS.BIN"},
  };
  for (const auto &args : cases)
    EXPECT_EXIT(exit(run(args)), ::testing::ExitedWithCode(1),
                "first-run setup host \\(no game/BIOS code linked\\)");
}
