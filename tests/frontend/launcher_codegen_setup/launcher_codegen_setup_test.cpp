// The generate-and-rebuild host's part of the launcher's game information,
// over a scratch project: its callbacks, texts and disc roster, and a job
// callback's failure text reaching the launcher's message buffer.
#include "frontend/launcher_codegen_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

TEST(LauncherCodegenSetup, AProjectOffersGenerateWithItsTexts) {
  TempDir d;
  d.write("project/game.toml", "[game]\nid = \"SLUS_007.43\"\ndiscs = [\"d/one.cue\", \"d/two.cue\"]\n");
  d.write("project/morvathen/morvathen_cli.py", "import sys\nsys.exit(0)\n");
  fs::permissions(d / "project/morvathen/morvathen_cli.py", fs::perms(0755));
  setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", (d / "project").c_str(), 1);
  PelmoraLauncherCGameInfo gi{};
  std::vector<PelmoraLauncherCDisc> discs;
  std::vector<std::string> paths;
  psx_game_codegen_setup_apply(&gi, discs, paths);
  unsetenv("CINDER_HOLLOW_PORT_PROJECT_ROOT");
  ASSERT_EQ(gi.setup_host, 1);
  EXPECT_EQ(gi.generate_offered, 1);
  EXPECT_STREQ(gi.generate_label, "Generate BIOS + game C & rebuild");
  EXPECT_STREQ(gi.generate_progress_text, "Generating BIOS + game sources…");
  EXPECT_EQ(gi.sources_required, 1);  // nothing generated yet
  EXPECT_EQ(gi.setup_wizard_required, 1);
  EXPECT_NE(gi.persist_setup, nullptr);
  ASSERT_EQ(gi.disc_count, 2);
  EXPECT_NE(gi.persist_setup_discs, nullptr);
  EXPECT_EQ(gi.discs[1].number, 2);
  EXPECT_EQ(fs::path(gi.discs[1].path), d / "project/d/two.cue");
  ASSERT_NE(gi.prepare_generate, nullptr);
  char result[256] = "x", message[256] = "";
  EXPECT_EQ(gi.prepare_generate("", result, sizeof result, message, sizeof message, nullptr, nullptr), 0);
  EXPECT_STREQ(message, "No disc selected.");
}

}  // namespace
