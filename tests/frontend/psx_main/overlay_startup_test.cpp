// The program with game.toml's overlay_cache on: the start-up overlay worker
// prepares the capture store beside the executable and the loader over the
// install's cache, and the shut-down writes the interpreted code overlay of
// the demo into the store; once the bundled compile tool has built its
// module, the next run calls it natively.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramOverlays : public Program {};

TEST_F(ProgramOverlays, OverlayCacheStartsTheOverlayWorkerAndKeepsTheCaptures) {
  write_game_toml("[runtime]\noverlay_cache = true\n");
  const Outcome r = run({}, {"PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_CAPTURE_ROOT=", "PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  /* The loader was started over the install's cache. */
  EXPECT_TRUE(r.says("overlay cache scan: 0 shared library file(s) indexed")) << r.output;
  const fs::path store = t / "overlay_captures.json";
  EXPECT_TRUE(r.says("morvathen: additive overlay capture store = " + store.string() + " (+ .d history)\n")) << r.output;
  EXPECT_TRUE(r.says("demo: done")) << r.output;
  const std::string captures = read_file(store);
  EXPECT_NE(captures.find("\"load_addr\": \"0x80180000\""), std::string::npos) << captures.substr(0, 1000);
  EXPECT_TRUE(fs::is_directory(t / "overlay_captures.json.d"));
}

unsigned long long report_count(const std::string &report, const std::string &name) {
  const size_t at = report.find("\"" + name + "\": ");
  return at == std::string::npos ? ~0ull : std::stoull(report.substr(at + name.size() + 4));
}

TEST_F(ProgramOverlays, CapturedOverlayCompiledByTheShippedToolRunsNativelyNextRun) {
  write_game_toml("[runtime]\noverlay_cache = true\n");
  /* The toolchain pack the build stages beside the executable. */
  fs::create_directory_symlink(OVERLAY_TOOLCHAIN, t / "overlay_toolchain");
  const Outcome first = run({}, {"PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_CAPTURE_ROOT="});
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(first.says("morvathen: overlay autocompile enabled (gcc)")) << first.output;
  EXPECT_EQ(report_count(read_file(t / "psx_last_run_report.json"), "disp_native"), 0u);

  /* The compile tool over the store, as the autocompile tier runs it; the
     kernel's windows are left out to keep it quick. */
  int status = -1;
  const std::string out = command_output(
      "cd " + quoted(t.path().string()) +
          " && COMPILE_OVERLAYS_MIN_LOAD=0x80100000 overlay_toolchain/python/bin/python3 "
          "overlay_toolchain/compile_overlays.py --captures overlay_captures.json --game-toml game.toml "
          "--recompiler overlay_toolchain/morvathen-game --runtime-include overlay_toolchain/include "
          "--project-root . --out-dir cache --compiler gcc --gcc \"$(cat overlay_toolchain/compiler.txt)\" 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("PSX_SHARD_RESULT ok=1 failed=0"), std::string::npos) << out;

  const Outcome second = run({}, {"PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_CAPTURE_ROOT=", "PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(second.says("overlay cache scan: 1 shared library file(s) indexed")) << second.output;
  EXPECT_TRUE(second.says("demo: code overlay CRC-32 CBF43926\n")) << second.output;
  EXPECT_TRUE(second.says("demo: done")) << second.output;
  const std::string report = read_file(t / "psx_last_run_report.json");
  EXPECT_GT(report_count(report, "registered"), 0u) << report.substr(0, 2000);
  EXPECT_GT(report_count(report, "disp_native"), 0u) << report.substr(0, 2000);
}

// The pack goes to other machines: its interpreter is a program that runs
// with an empty environment, not a launcher script of the builder's account.
TEST_F(ProgramOverlays, TheShippedInterpreterRunsWithoutTheBuildersEnvironment) {
  const fs::path python = fs::path(OVERLAY_TOOLCHAIN) / "python" / "bin" / "python3";
  std::error_code ec;
  const fs::path real = fs::canonical(python, ec);
  ASSERT_FALSE(ec) << python << ": " << ec.message();
  EXPECT_EQ(read_file(real).substr(0, 4), "\x7f" "ELF") << real;
  int status = -1;
  const std::string out = command_output("env -i " + quoted(python.string()) + " -c 'print(6 * 7)' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "42\n");
}

TEST_F(ProgramOverlays, WithoutOverlayCacheNothingIsCaptured) {
  write_game_toml("");
  const Outcome r = run({}, {"PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("overlay capture store")) << r.output;
  EXPECT_FALSE(r.says("overlay cache scan")) << r.output;
  EXPECT_FALSE(fs::exists(t / "overlay_captures.json"));
}

}  // namespace
