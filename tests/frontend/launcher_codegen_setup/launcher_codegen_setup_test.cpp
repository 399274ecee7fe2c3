// The generate-and-rebuild host's part of the launcher's game information,
// over a scratch project: its callbacks, texts and disc roster, the setup
// note (the loop breaker after a recent generate), the generate stamp and a
// job callback's failure text reaching the launcher's message buffer.
#include "frontend/launcher_codegen_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

class LauncherCodegenSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    d.write("project/game.toml", "[game]\nid = \"SLUS_007.43\"\ndiscs = [\"d/one.cue\", \"d/two.cue\"]\n");
    d.write("project/morvathen/morvathen_cli.py", "import sys\nsys.exit(0)\n");
    fs::permissions(d / "project/morvathen/morvathen_cli.py", fs::perms(0755));
    setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", (d / "project").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CINDER_HOLLOW_PORT_PROJECT_ROOT");
    unsetenv("CINDER_HOLLOW_PORT_FORCE_SETUP");
  }
  void generated() const {
    d.write("project/generated/SLUS_007.43_dispatch.c", "");
    d.write("project/morvathen/generated/OpenBIOS_full.c", "");
    d.write("project/morvathen/generated/OpenBIOS_dispatch.c", "OpenBIOS_psx_bios_backend\n");
  }
  void stamp(long long age) const {
    d.write("project/.morvathen_last_generate", std::to_string((long long)std::time(nullptr) - age) + "\n");
  }
  TempDir d;
};

TEST_F(LauncherCodegenSetup, AProjectOffersGenerateWithItsTexts) {
  PelmoraLauncherCGameInfo gi{};
  psx_game_codegen_setup_apply(&gi);
  ASSERT_EQ(gi.setup_host, 1);
  EXPECT_EQ(gi.generate_offered, 1);
  EXPECT_STREQ(gi.generate_label, "Generate BIOS + game C & rebuild");
  EXPECT_STREQ(gi.generate_progress_text, "Generating BIOS + game sources…");
  EXPECT_STREQ(gi.generate_done_text, "Sources ready — building…");
  EXPECT_STREQ(gi.setup_action_label, "Generate & rebuild…");
  EXPECT_STREQ(gi.setup_action_note, kCodegenConfig.note_inline_rebuild);
  EXPECT_EQ(gi.sources_required, 1);  // nothing generated yet
  EXPECT_EQ(gi.setup_wizard_required, 1);
  EXPECT_NE(gi.persist_setup, nullptr);
  EXPECT_EQ(gi.rebuild_offered, 1);
  EXPECT_EQ(gi.rebuild_after_generate, 1);
  EXPECT_STREQ(gi.rebuild_done_text, "Build complete — restarting…");
  EXPECT_STREQ(gi.pgo_done_text, "FMV optimize complete — restarting…");
  ASSERT_EQ(gi.disc_count, 2);
  EXPECT_NE(gi.persist_setup_discs, nullptr);
  EXPECT_EQ(gi.discs[1].number, 2);
  EXPECT_EQ(gi.discs[1].label, nullptr);
  EXPECT_EQ(fs::path(gi.discs[1].path), d / "project/d/two.cue");
  ASSERT_NE(gi.prepare_generate, nullptr);
  char result[256] = "x", message[256] = "";
  EXPECT_EQ(gi.prepare_generate("", result, sizeof result, message, sizeof message, nullptr, nullptr), 0);
  EXPECT_STREQ(message, "No disc selected.");
}

TEST_F(LauncherCodegenSetup, ASingleDiscIsNoRoster) {
  d.write("project/game.toml", "[game]\nid = \"SLUS_007.43\"\ndiscs = [\"d/one.cue\"]\n");
  PelmoraLauncherCGameInfo gi{};
  psx_game_codegen_setup_apply(&gi);
  ASSERT_EQ(gi.setup_host, 1);
  EXPECT_EQ(gi.disc_count, 0);
  EXPECT_EQ(gi.discs, nullptr);
  EXPECT_EQ(gi.persist_setup_discs, nullptr);
}

/* The stamp of a generate and the state of the sources decide the wizard,
   the note and whether the stamp stays. */
TEST_F(LauncherCodegenSetup, TheGenerateStampAndTheSources) {
  const std::string loop_game =
      "A Generate completed here recently, yet the launcher still cannot find generated/SLUS_007.43_dispatch.c and "
      "the BIOS backends under morvathen/generated/. generated/ contains: no *_dispatch.c at all. Running Generate "
      "again will very likely loop — please report this to the port maintainer: the project's boot-EXE names "
      "disagree.";
  struct Case {
    const char *name;
    bool sources;
    long long age;  // of the stamp; -1: none
    bool force;
    int required;
    std::string note;
    bool stamp_kept;
  } cases[] = {
      {"a recent generate left nothing", false, 60, false, 1, loop_game, true},
      {"an old generate", false, 21601, false, 1, kCodegenConfig.note_inline_rebuild, true},
      {"a stamp from the future", false, -3600, false, 1, kCodegenConfig.note_inline_rebuild, true},
      {"forced: no loop note", false, 60, true, 1, kCodegenConfig.note_inline_rebuild, true},
      {"complete sources drop the stamp", true, 60, false, 0, kCodegenConfig.note_inline_rebuild, false},
      {"forced with complete sources", true, 60, true, 1, kCodegenConfig.note_inline_rebuild, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(d / "project/generated");
    fs::remove_all(d / "project/morvathen/generated");
    if (c.sources) generated();
    stamp(c.age);
    setenv("CINDER_HOLLOW_PORT_FORCE_SETUP", c.force ? "1" : "0", 1);
    PelmoraLauncherCGameInfo gi{};
    psx_game_codegen_setup_apply(&gi);
    EXPECT_EQ(gi.setup_wizard_required, c.required);
    EXPECT_EQ(gi.sources_required, c.required);
    EXPECT_EQ(gi.setup_action_note, c.note);
    EXPECT_EQ(fs::exists(d / "project/.morvathen_last_generate"), c.stamp_kept);
  }
}

/* An executable outside any project (this test's is inside the build folder,
   which is one): an AppImage's folder stands for the executable's. */
TEST_F(LauncherCodegenSetup, NoProjectNoHost) {
  setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", (d / "nowhere").c_str(), 1);
  setenv("APPIMAGE", d.write("apps/Morvathen.AppImage", "").c_str(), 1);
  const fs::path old = fs::current_path();
  fs::current_path(d.path());
  PelmoraLauncherCGameInfo gi{};
  psx_game_codegen_setup_apply(&gi);
  fs::current_path(old);
  unsetenv("APPIMAGE");
  EXPECT_EQ(gi.setup_host, 0);
  EXPECT_EQ(gi.prepare_generate, nullptr);
}

}  // namespace
