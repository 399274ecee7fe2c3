// The demo disc end to end through the overlay machinery of an install with
// a bundled overlay toolchain (the compile tool, the recompiler and the
// system C compiler): a first run interprets the code overlay and records it
// in the capture store; the autocompile tier then builds its module with the
// command the start-up worker made; the next run calls the overlay natively
// and ends in the same machine digest as a run without native overlays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_output.h"

namespace fs = std::filesystem;
using namespace overlaytest;

namespace {

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OverlayAutocompileDemo, CapturedOverlayIsCompiledAndRunsNativelyNextTime) {
  std::string tmpl = (fs::temp_directory_path() / "ovl_auto.XXXXXX").string();
  const fs::path work = mkdtemp(tmpl.data());
  const fs::path exe = work / "install", tc = exe / "overlay_toolchain";
  fs::create_directories(tc / "python" / "bin");
  fs::create_symlink("/usr/bin/python3", tc / "python" / "bin" / "python3");
  fs::create_symlink(MORV_SOURCE_DIR "/tools/overlay_toolchain/compile_overlays.py", tc / "compile_overlays.py");
  fs::create_symlink(OVL_RECOMP, tc / "morvathen-game");
  fs::create_symlink(MORV_SOURCE_DIR, tc / "include");
  std::ofstream(tc / "compiler.txt") << OVL_CC << "\n";
  std::ofstream(exe / "game.toml") << "[game]\nid = \"SLUS_007.43\"\n";

  /* The kernel's interpreted windows are captured too; compiling the code
     overlay alone keeps the test quick. */
  setenv("COMPILE_OVERLAYS_MIN_LOAD", "0x80100000", 1);
  const std::string base = std::string(OVL_DEMO_RUN) + " --bios " + OVL_BIOS + " --disc " + OVL_DISC;
  const std::string install = base + " --hash 5eed0001 --startup " + exe.string() + " --game-toml " +
                              (exe / "game.toml").string();
  const std::string first = run(install);
  EXPECT_NE(first.find("morvathen: gcc tier using bundled toolchain (" + tc.string() + ") with " OVL_CC "\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("morvathen: overlay autocompile enabled (gcc)"), std::string::npos) << first;
  EXPECT_NE(first.find("demo: code overlay CRC-32 CBF43926\n"), std::string::npos) << first;
  EXPECT_EQ(native_count(first), 0u) << first;
  /* The overlay is in the store: the latest file or its history. */
  std::string captures = read_file(exe / "overlay_captures.json");
  for (const auto &e : fs::directory_iterator(exe / "overlay_captures.json.d")) captures += read_file(e.path());
  EXPECT_NE(captures.find("\"load_addr\": \"0x80180000\""), std::string::npos) << captures.substr(0, 2000);

  const std::string second = run(install + " --compile-now 1");
  /* Built by this run's compile or already by the first run's. */
  bool module = false;
  for (const auto &e : fs::recursive_directory_iterator(exe / "cache"))
    module = module || (e.path().filename().string().rfind("00180000_", 0) == 0 && e.path().extension() == ".so");
  EXPECT_TRUE(module) << second;
  EXPECT_NE(second.find("\"last_exit\":0,\"consecutive_fails\":0"), std::string::npos) << second;
  EXPECT_NE(second.find("\"rescans\":1"), std::string::npos) << second;
  EXPECT_GT(native_count(second), 0u) << second;

  const std::string third = run(install);
  const std::string plain = run(base);
  EXPECT_GT(native_count(third), 0u) << third;
  ASSERT_FALSE(digest(plain).empty()) << plain;
  EXPECT_EQ(digest(third), digest(plain)) << third;
  EXPECT_NE(third.find("demo: done\n"), std::string::npos) << third;
  fs::remove_all(work);
}

}  // namespace
