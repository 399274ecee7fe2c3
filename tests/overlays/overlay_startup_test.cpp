// The start-up overlay worker: where the capture store goes (environment,
// environment files and their ownership, the walk above the executable),
// the log lines of the blocklist and the compiler tiers, the environment
// switches, and the compile command's argument vector.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/psx_generated.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_startup.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Holds one environment variable at a value for the object's lifetime, then puts back what was
// there. A null value means unset, which differs from an empty string. Objects for the same
// variable can nest, since the inner one restores what the outer one had set.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    // The old text is copied before setenv runs, since setenv may invalidate the pointer that
    // getenv returned.
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // had_ tells a variable that was empty from one that was not set: the first comes back as "",
    // the second is removed.
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char *name_;
  bool had_;
  std::string old_;
};

class Startup : public ::testing::Test {
 protected:
  TempDir dir;
  OverlayStartupInputs in;
  // These members are built before SetUp, so settings in the shell that runs the tests cannot
  // change a result.
  ScopedEnv captures{"PSX_OVERLAY_CAPTURES", nullptr}, root{"PSX_OVERLAY_CAPTURE_ROOT", nullptr},
      cmd{"PSX_OVERLAY_AUTOCOMPILE_CMD", nullptr}, off{"PSX_OVERLAY_AUTOCOMPILE_OFF", nullptr},
      backend{"PSX_OVERLAY_BACKEND", nullptr};
  // Records the real HOME before SetUp overwrites it with a plain setenv; the destructor brings it
  // back after TearDown.
  ScopedEnv home{"HOME", nullptr};

  void SetUp() override {
    // proj and bin are siblings below home/u, so a file in home/u lies above both, while one in
    // home lies above HOME too.
    fs::create_directories(dir / "home/u/games/proj");
    fs::create_directories(dir / "home/u/games/bin");
    in.exe_dir = dir / "home/u/games/bin";
    in.project_root = dir / "home/u/games/proj";
    in.game_id = "SLUS_007.43";
    setenv("HOME", (dir / "home/u").c_str(), 1);
  }
  // The worker leaves state in the overlay modules that outlives the fixture; without these resets
  // one test's store path or compile command could reach the next.
  void TearDown() override {
    autocompile_reset();
    overlay_autocapture_reset();
    overlay_capture_reset();
    overlay_loader_reset();
  }
  // Joins stdout and then stderr, so a search finds a line on either stream, but the order between
  // the two streams is lost.
  std::string run_worker() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    overlay_startup_worker(in);
    std::string err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout() + err;
  }
};

TEST_F(Startup, CaptureStoreChoices) {
  EXPECT_EQ(overlay_startup_capture_store(in), in.exe_dir / "overlay_captures.json");
  // The blanks, the quotes and the trailing CR must all be stripped. The relative path is then
  // taken from the project root.
  dir.write("home/u/games/proj/.env", "# comment\n\n  PSX_OVERLAY_CAPTURES = \"rel/c.json\" \r\nOTHER=1\n");
  EXPECT_EQ(overlay_startup_capture_store(in), in.project_root / "rel/c.json");
  fs::remove(dir / "home/u/games/proj/.env");
  // A root, unlike a full path, gets the game id and the file name appended, so caps becomes
  // home/u/caps/SLUS_007.43/overlay_captures.json.
  dir.write("home/u/.morvathen.env", "PSX_OVERLAY_CAPTURE_ROOT='caps'\n");
  EXPECT_EQ(overlay_startup_capture_store(in), dir / "home/u/caps/SLUS_007.43/overlay_captures.json");
  {
    // The file in home/u still sets a root, so this shows that the process environment wins over
    // it.
    ScopedEnv e("PSX_OVERLAY_CAPTURES", "env/c.json");
    EXPECT_EQ(overlay_startup_capture_store(in), in.project_root / "env/c.json");
  }
}

TEST_F(Startup, EnvironmentFilesAboveHomeAreNotRead) {
  dir.write("home/.morvathen.env", "PSX_OVERLAY_CAPTURES=/elsewhere/c.json\n");
  dir.write(".morvathen.env", "PSX_OVERLAY_CAPTURES=/elsewhere/c.json\n");
  EXPECT_EQ(overlay_startup_capture_store(in), in.exe_dir / "overlay_captures.json");
}

TEST_F(Startup, EnvironmentFilesOfAnotherUserAreNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to give a file away";
  const fs::path f = dir.write("home/u/games/proj/.morvathen.env", "PSX_OVERLAY_CAPTURES=/elsewhere/c.json\n");
  // An ASSERT, because a file still owned by the test's own user would not exercise the ownership
  // rule.
  ASSERT_EQ(chown(f.c_str(), 12345, 12345), 0);
  EXPECT_EQ(overlay_startup_capture_store(in), in.exe_dir / "overlay_captures.json");
}

TEST_F(Startup, NoToolchainAndNoCommand) {
  in.native_block = {0x80012345u};
  const std::string out = run_worker();
  EXPECT_NE(out.find("morvathen: additive overlay capture store = " + (in.exe_dir / "overlay_captures.json").string() +
                     " (+ .d history)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("morvathen: overlay native blocklist seeded with 1 entry\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("tier using"), std::string::npos) << out;
  EXPECT_EQ(autocompile_configured(), 0);
  // The worker also hands the chosen path to the capture module, not just to the log.
  EXPECT_STREQ(overlay_capture_path(), (in.exe_dir / "overlay_captures.json").c_str());
}

TEST_F(Startup, TccTierWithoutToolchainSaysSo) {
  in.backend = "tcc";
  const std::string out = run_worker();
  EXPECT_NE(out.find("morvathen: tcc tier active but no bundled toolchain at " +
                     (in.exe_dir / "overlay_toolchain").string() + " (overlay gaps -> interpreter)\n"),
            std::string::npos)
      << out;
}

TEST_F(Startup, ConfiguredCommandAndTheEnvironmentSwitches) {
  in.has_autocompile_cmd = true;
  in.autocompile_cmd = "echo compile";
  struct Case {
    const char *off;
    bool enabled;
  } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"00", true}, {"1", false}, {"yes", false}, {"off", false}};
  // Unset, empty and all-zero values leave the compiler on. Other text switches it off, even the
  // word "off", because the variable itself asks for that.
  for (const Case &c : cases) {
    ScopedEnv e("PSX_OVERLAY_AUTOCOMPILE_OFF", c.off);
    // Drops the previous case's configuration, so that autocompile_configured() answers for this
    // run alone.
    autocompile_reset();
    const std::string out = run_worker();
    EXPECT_EQ(autocompile_configured(), c.enabled ? 1 : 0) << (c.off ? c.off : "(unset)");
    EXPECT_EQ(out.find("morvathen: overlay autocompile disabled by environment\n") != std::string::npos, !c.enabled);
    if (c.enabled) {
      EXPECT_NE(out.find("morvathen: overlay autocompile enabled (gcc); cache=" + (in.exe_dir / "cache").string()),
                std::string::npos)
          << out;
    }
  }
  ScopedEnv e("PSX_OVERLAY_AUTOCOMPILE_CMD", "echo other");
  autocompile_reset();
  const std::string out = run_worker();
  EXPECT_NE(out.find("morvathen: overlay autocompile command overridden by environment\n"), std::string::npos);
}

TEST_F(Startup, BundledToolchainGivesTheCompileVector) {
  const fs::path tc = in.exe_dir / "overlay_toolchain";
  const fs::path py = dir.write("home/u/games/bin/overlay_toolchain/python/bin/python3", "#!/bin/sh\n");
  fs::permissions(py, fs::perms(0755));
  const fs::path gcc = dir.write("home/u/games/bin/my-gcc", "");
  // The trailing blank and CR must be trimmed, or the path in the log line and after --gcc would
  // not match.
  dir.write("home/u/games/bin/overlay_toolchain/compiler.txt", gcc.string() + " \r\n");
  const std::string out = run_worker();
  EXPECT_NE(out.find("morvathen: gcc tier using bundled toolchain (" + tc.string() + ") with " + gcc.string() + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(autocompile_configured(), 1);
  OverlayCompileInputs ci;
  ci.interpreter = py.string();
  ci.toolchain_root = tc;
  ci.captures = "/c.json";
  ci.exe_dir = in.exe_dir;
  ci.gcc = gcc.string();
  // cps_mode is global and is read while the command is built, so it is saved here and put back
  // once both vectors exist.
  const int cps = g_psx_dispatch.cps_mode;
  g_psx_dispatch.cps_mode = 1;
  const std::vector<std::string> v = build_overlay_compile_command(ci, "gcc");
  g_psx_dispatch.cps_mode = 0;
  const std::vector<std::string> t = build_overlay_compile_command(ci, "tcc");
  g_psx_dispatch.cps_mode = cps;
  const std::vector<std::string> expect = {py.string(),       (tc / "compile_overlays.py").string(),
                                           "--captures",      "/c.json",
                                           "--game-toml",     "game.toml",
                                           "--recompiler",    (tc / "morvathen-game").string(),
                                           "--runtime-include", (tc / "include").string(),
                                           "--project-root",  tc.string(),
                                           "--out-dir",       (in.exe_dir / "cache").string(),
                                           "--cps",           "--compiler",
                                           "gcc",             "--gcc",
                                           gcc.string()};
  EXPECT_EQ(v, expect);
  // The gcc vector has 19 entries; with cps_mode 0 the --cps flag drops out and leaves 18. The
  // ASSERT also guards the indexing below.
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(t[15], "tcc");
  EXPECT_EQ(t[17], (tc / "tcc" / "tcc").string());
}

}  // namespace
