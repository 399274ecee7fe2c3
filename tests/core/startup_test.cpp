// Start-up with a bad BIOS file: a clear message naming the file, status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frontend/psx_main.h"

namespace {
std::string write_file(const char *name, size_t size) {
  const std::string path = std::filesystem::current_path() / name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  for (size_t i = 0; i < size; i++) std::fputc(0x5A, f);
  std::fclose(f);
  return path;
}

int run(const std::string &bios) {
  std::vector<std::string> args = {"morvathen", "--headless", "--bios", bios};
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  return psx_main((int)argv.size(), argv.data());
}

using Startup = CoreMachine;
}  // namespace

TEST_F(Startup, ShortRomIsRefusedWithItsSize) {
  const std::string rom = write_file("short.rom", 1000);
  EXPECT_EXIT(run(rom), ::testing::ExitedWithCode(1),
              "FATAL: BIOS file .*short.rom is 1000 bytes \\(expected 524288\\)");
}

TEST_F(Startup, MissingRomIsNamed) {
  EXPECT_EXIT(run("/nonexistent/OpenBIOS.BIN"), ::testing::ExitedWithCode(1),
              "FATAL: cannot open BIOS file: /nonexistent/OpenBIOS.BIN");
}

TEST_F(Startup, RomOfNoKnownBackendIsRefused) {
  const std::string rom = write_file("unknown.rom", 524288);
  EXPECT_EXIT(exit(run(rom)), ::testing::ExitedWithCode(1),
              "unknown.rom \\(CRC-32 0x[0-9A-F]{8}\\) matches no compiled-in BIOS backend");
}
