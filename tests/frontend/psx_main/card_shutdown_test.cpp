// Memory cards the program is given that are not plain files, and saves that
// cannot be written: the program says what happened and, when a save is
// lost, ends with a failure status and leaves the loss for the launcher; a
// card in a folder its user cannot write is kept in the user's state folder.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/frontend/psx_main/program_fixture.h"

namespace {

class ProgramCards : public Program {};

// The demo's save record starts the card's first data block (frame 64); a
// formatted card holds 0xFF there.
bool holds_a_save(const std::string &image) {
  return image.size() == 131072 && image[64 * 128] != '\xFF';
}

TEST_F(ProgramCards, ASymlinkedCardIsSavedToItsTarget) {
  fs::create_directories(t / "elsewhere");
  fs::create_directories(t / "cards");
  ASSERT_EQ(run({"--memcard-dir", (t / "elsewhere").string()}).status, 0);  // a formatted card 2 to link to
  const std::string before = read_file(t / "elsewhere/card2.mcd");
  ASSERT_FALSE(holds_a_save(before));
  fs::create_symlink("../elsewhere/card2.mcd", t / "cards/card1.mcd");
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 1")) << r.output;
  EXPECT_TRUE(fs::is_symlink(t / "cards/card1.mcd"));
  EXPECT_TRUE(holds_a_save(read_file(t / "elsewhere/card2.mcd")));
  EXPECT_FALSE(fs::exists(t / "cards/card1.mcd.tmp"));
  EXPECT_FALSE(fs::exists(t / "elsewhere/card2.mcd.tmp"));
}

TEST_F(ProgramCards, ADanglingCardLinkIsNamedAndKept) {
  fs::create_directories(t / "cards");
  fs::create_symlink("gone.mcd", t / "cards/card1.mcd");
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: memory card 1: \"" + (t / "cards/card1.mcd").string() +
                     "\" is a symbolic link to \"gone.mcd\", which does not exist; slot left empty and the file "
                     "untouched\n"))
      << r.output;
  EXPECT_TRUE(r.says("demo: no memory card in port 1")) << r.output;
  EXPECT_TRUE(fs::is_symlink(t / "cards/card1.mcd"));
  EXPECT_FALSE(fs::exists(t / "cards/gone.mcd"));
}

TEST_F(ProgramCards, AFifoCardIsRefusedAtOnce) {
  fs::create_directories(t / "cards");
  ASSERT_EQ(mkfifo((t / "cards/card1.mcd").c_str(), 0600), 0);
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});  // would wait for a writer forever
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: memory card 1: \"" + (t / "cards/card1.mcd").string() + "\" is not a regular file"))
      << r.output;
  EXPECT_TRUE(r.says("demo: no memory card in port 1")) << r.output;
}

TEST_F(ProgramCards, ASaveThatCannotBeWrittenFailsTheRun) {
  ASSERT_EQ(run({"--memcard-dir", (t / "cards").string()}).status, 0);  // both cards exist
  const std::string before = read_file(t / "cards/card1.mcd");
  // Files may not grow past 50 KiB (dash counts 512-byte blocks; bash, 1 KiB:
  // either is below one card); an ignored SIGXFSZ makes the write fail with EFBIG.
  const Outcome r = run({"--memcard-dir", (t / "cards").string()}, {}, "trap '' XFSZ && ulimit -f 100");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 2")) << r.output;  // the game believes it
  EXPECT_TRUE(r.says("morvathen: memory card 1 was not saved to \"" + (t / "cards/card1.mcd").string() + "\" (" +
                     std::strerror(EFBIG) + "): "))
      << r.output;
  EXPECT_TRUE(r.says(" of its sectors written this run are lost\n")) << r.output;
  EXPECT_FALSE(r.says("memory card 2 was not saved")) << r.output;
  EXPECT_EQ(read_file(t / "cards/card1.mcd"), before);  // the old card is whole
  EXPECT_FALSE(fs::exists(t / "cards/card1.mcd.tmp"));
  // Kept beside settings.toml (the install's folder) for the next launcher.
  const std::string record = read_file(t / "card_losses.txt");
  EXPECT_EQ(record.rfind("Memory card 1 (card1.mcd) lost ", 0), 0u) << record;
  EXPECT_NE(record.find(" of the last game's saves: " + std::string(std::strerror(EFBIG)) + ".\n"), std::string::npos)
      << record;
}

TEST_F(ProgramCards, AReadOnlyProgramFolderKeepsItsCardsInTheStateFolder) {
  const struct passwd *nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody || system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "needs root, setpriv and the user nobody";
  ASSERT_EQ(run({}).status, 0);  // card1.mcd and card2.mcd beside the program, the demo's first save on card 1
  const std::string before = read_file(t / "card1.mcd");
  ASSERT_TRUE(holds_a_save(before));
  const fs::path state = t / "state";
  fs::create_directories(state);
  ASSERT_EQ(chown(state.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chmod(t.path().c_str(), 0555), 0);
  const std::string as_nobody = "XDG_STATE_HOME=" + quoted(state.string()) + " setpriv --reuid=" +
                                std::to_string(nobody->pw_uid) + " --regid=" + std::to_string(nobody->pw_gid) +
                                " --clear-groups";
  const Outcome r = run_in(t.path(), as_nobody, {"--headless"}, {});
  chmod(t.path().c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.output;
  const fs::path kept = state / "morvathen" / "card1.mcd";
  EXPECT_TRUE(r.says("morvathen: memory card 1 cannot be saved to " + (t / "card1.mcd").string() +
                     "; it is kept in " + kept.string() + "\n"))
      << r.output;
  EXPECT_TRUE(r.says("demo: memory card save found, run 1")) << "the old card's save came along\n" << r.output;
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 2")) << r.output;
  const std::string saved = read_file(kept);
  EXPECT_TRUE(holds_a_save(saved));
  EXPECT_NE(saved, before) << "the run's save reached the state folder's card";
  EXPECT_EQ(read_file(t / "card1.mcd"), before) << "the program's folder is left as it was";
  EXPECT_TRUE(fs::exists(state / "morvathen" / "card2.mcd"));
  EXPECT_FALSE(r.says("memory card 1 was not saved")) << r.output;
}

}  // namespace
