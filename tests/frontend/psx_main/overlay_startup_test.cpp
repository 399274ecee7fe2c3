// The program with game.toml's overlay_cache on: the start-up overlay worker
// prepares the capture store beside the executable, and the shut-down writes
// the interpreted code overlay of the demo into it.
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

TEST_F(ProgramOverlays, WithoutOverlayCacheNothingIsCaptured) {
  write_game_toml("");
  const Outcome r = run({}, {"PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("overlay capture store")) << r.output;
  EXPECT_FALSE(r.says("overlay cache scan")) << r.output;
  EXPECT_FALSE(fs::exists(t / "overlay_captures.json"));
}

}  // namespace
