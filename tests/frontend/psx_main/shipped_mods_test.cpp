// The demo's packages as the build installs them beside the executable: the
// install runs as it ships until the user turns a package on in
// "mods/state.toml", as the README tells.
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramShippedMods : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    fs::copy(fs::path(MORV_OUTPUT_DIR) / "mods", t / "mods", fs::copy_options::recursive);
    fs::copy_file(fs::path(MORV_OUTPUT_DIR) / "game.toml", t / "game.toml");
  }
};

TEST_F(ProgramShippedMods, EveryBundledPackageIsInstalledAndOffUntilTheStateFileTurnsItOn) {
  for (const char *id : {"title-text", "spin-boost", "spin-classic", "demo-tweaks", "demo-widescreen", "demo-bank-card"}) {
    bool found = false;
    for (const auto &e : fs::directory_iterator(t / "mods" / "bundled" / id))
      found = found || fs::is_regular_file(e.path() / "manifest.toml");
    EXPECT_TRUE(found) << id;
  }
  const Outcome shipped = run({});
  ASSERT_EQ(shipped.status, 0) << shipped.output;
  EXPECT_FALSE(shipped.says("morvathen: applied mod plan")) << shipped.output;
  EXPECT_FALSE(shipped.says("display aspect")) << shipped.output;
  EXPECT_TRUE(shipped.says("demo: markers on screen 0\n")) << shipped.output;

  /* The README's way: the widescreen feature's line set to true, and a
     package listed as enabled. */
  std::string state = read_file(t / "mods" / "state.toml");
  const std::string off = "id = \"widescreen\"\nenabled = false";
  const size_t at = state.find(off);
  ASSERT_NE(at, std::string::npos) << state;
  state.replace(at, off.size(), "id = \"widescreen\"\nenabled = true");
  t.write("mods/state.toml", state + "\n[[package]]\nid = \"spin-boost\"\nenabled = true\n");
  const Outcome modded = run({});
  ASSERT_EQ(modded.status, 0) << modded.output;
  EXPECT_TRUE(modded.says("morvathen: applied mod plan ")) << modded.output;
  EXPECT_TRUE(modded.says("morvathen: mod selected fixed display aspect 16:9\n")) << modded.output;
  EXPECT_TRUE(modded.says("demo: markers on screen 2\n")) << modded.output;
  EXPECT_TRUE(modded.says("demo: done")) << modded.output;
}

}  // namespace
