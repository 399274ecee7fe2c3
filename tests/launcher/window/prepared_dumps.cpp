/*
 * Sets up an install directory as if a retail BIOS dump had already been prepared there, edits its
 * game.toml, and checks a seat's output by counting exact log fragments.
 */
#include "tests/launcher/window/prepared_dumps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/core/bios_module/crc_forge.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

void choose_prepared_dump(const TempDir &dir, const RetailDump &d) {
  dir.write("overlay_toolchain/bios_module_build.py", "");
  dir.write("overlay_toolchain/morvathen-bios", "");
  dir.write("overlay_toolchain/python/bin/python3", "");
  dir.write("overlay_toolchain/compiler.txt", find_on_path("gcc") + "\n");
  std::vector<uint8_t> rom(524288, 0);
  crc_forge_tail(rom, d.crc);
  const fs::path dump = dir.write("dumps/" + std::string(d.stem) + ".BIN", std::string(rom.begin(), rom.end()));
  dir.write("bios.cfg", dump.string() + "\n");
  dir.write("settings.toml", "[bios]\npath = \"" + dump.string() + "\"\n");
  char cached[256];
  // The CRC is written as eight upper-case hex digits, zero-padded, so kScph1001 gives a name
  // ending in SCPH1001_37157331.so.
  snprintf(cached, sizeof cached, "%s/%s_%08X.so", BIOS_MODULE_CACHE_DIR, d.stem, d.crc);
  fs::create_directories((dir / cached).parent_path());
  // copy_file throws when the target exists, so one directory can take a given dump only once.
  fs::copy_file(d.module, dir / cached);
}

void edit_game_toml(const TempDir &dir, const std::string &from, const std::string &to) {
  std::string toml = read_file(dir / "game.toml");
  const size_t at = toml.find(from);
  // A missing text ends only this helper; the caller runs on unless it checks for fatal failures
  // itself.
  ASSERT_NE(at, std::string::npos) << from;
  dir.write("game.toml", toml.replace(at, from.size(), to));
}

void expect_one_match_on_the_shipped_bios(const Child &seat, int slot, const std::string &port_map) {
  const std::string log = seat.output();
  EXPECT_EQ(output_count(seat, "morvathen: netplay slot->port map:" + port_map + "\n"), 1u) << log;
  // The space after the number keeps slot 1 from also matching slot 10.
  EXPECT_EQ(output_count(seat, "psx_netplay: started transport=lan slot=" + std::to_string(slot) + " "), 1u) << log;
  EXPECT_GT(output_count(seat, "psx_bios_module: loaded "), 0u) << log;
  EXPECT_EQ(output_count(seat, " (OPENBIOS)\n"), 1u) << log;
  EXPECT_EQ(output_count(seat, " (FIXTURE)\n"), 0u) << log;
}
