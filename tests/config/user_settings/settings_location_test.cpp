// Where settings.toml and the memory cards are kept, as a user without
// privileges (permissions bind): where configured when that can be written,
// else in the state folder, seeded once from the old file; neither writable
// is said.
#include "config/settings_location.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

using namespace MorvathenV4;

namespace {

// Binary mode keeps every byte as stored, so the comparisons see the exact text. A file that
// cannot be opened yields an empty string and no error, so an empty result does not tell a missing
// file from an empty one; where that matters the tests check existence as well.
std::string read_file(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsLocation, AWritableProgramFolderKeepsItsOwn) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    // Points the state folder into the temporary tree and replaces any value already set. The
    // folder is deliberately not created: the last check can then tell whether the lookup made it.
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\n");
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_EQ(where.file, t / "bin" / "settings.toml");
    EXPECT_FALSE(where.in_state_dir);
    EXPECT_TRUE(where.writable);
    EXPECT_FALSE(std::filesystem::exists(t / "state")) << "nothing is written elsewhere";
  }));
}

TEST(SettingsLocation, AReadOnlyProgramFolderUsesTheStateFolderSeededOnce) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\nrenderer = \"opengl\"\n");
    // 0555 takes away writing but still allows reading and entering, so the old file can be copied
    // as the seed. It has to come after the file is written, as nothing could be created in the
    // folder afterwards.
    chmod((t / "bin").c_str(), 0555);
    SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_EQ(where.file, t / "state" / "morvathen" / "settings.toml");
    EXPECT_TRUE(where.in_state_dir);
    EXPECT_TRUE(where.writable);
    EXPECT_EQ(read_file(where.file), "[video]\nrenderer = \"opengl\"\n") << "the program's choices carry over";
    // The text differs from the one in bin on purpose: if the next lookup seeded again, "[video]"
    // would replace "[audio]" and the check below would fail.
    t.write("state/morvathen/settings.toml", "[audio]\n");  // saved by a later PLAY
    where = locate_user_settings(t / "bin");
    EXPECT_EQ(read_file(where.file), "[audio]\n") << "the state folder's copy is not seeded again";
    // Entries can only be deleted from a folder that is writable, so the permission is given back
    // before the temporary tree goes.
    chmod((t / "bin").c_str(), 0755);
  }));
}

TEST(SettingsLocation, AReadOnlyFileInAWritableFolderCountsAsReadOnly) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    t.write("bin/settings.toml", "[video]\n");
    // The folder still accepts new files; only this file refuses writing. The choice must
    // therefore look at the file's own permission as well as the folder's.
    chmod((t / "bin" / "settings.toml").c_str(), 0444);
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_TRUE(where.in_state_dir);
    EXPECT_EQ(where.file, t / "state" / "morvathen" / "settings.toml");
  }));
}

TEST(SettingsLocation, NeitherFolderWritableIsSaid) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    std::filesystem::create_directories(t / "bin");
    std::filesystem::create_directories(t / "locked");
    // The state folder would have to be created below "locked", which is closed further down, so
    // the fallback fails too. The answer is then the configured path with both flags false, not an
    // empty path.
    setenv("XDG_STATE_HOME", (t / "locked" / "state").c_str(), 1);
    chmod((t / "bin").c_str(), 0555);
    chmod((t / "locked").c_str(), 0555);
    const SettingsLocation where = locate_user_settings(t / "bin");
    EXPECT_FALSE(where.writable);
    EXPECT_FALSE(where.in_state_dir);
    EXPECT_EQ(where.file, t / "bin" / "settings.toml");
    chmod((t / "bin").c_str(), 0755);
    chmod((t / "locked").c_str(), 0755);
  }));
}

TEST(CardLocation, ACardThatCannotBeSavedWhereItIsMovesToTheStateFolderWithItsSaves) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    const std::filesystem::path state = t / "state" / "morvathen";
    t.write("bin/card1.mcd", "saves of card 1");
    t.write("bin/card2.mcd", "saves of card 2");
    t.write("cards/mine.mcd", "own card");
    t.write("cards/locked.mcd", "locked card");
    chmod((t / "cards" / "locked.mcd").c_str(), 0444);
    // The link lies in a writable folder but its target lies in bin, which is closed next. The
    // card's place is judged by the target, while the name kept in the state folder is the link's:
    // link.mcd, not card2.mcd.
    std::filesystem::create_symlink(t / "bin" / "card2.mcd", t / "cards" / "link.mcd");
    chmod((t / "bin").c_str(), 0555);
    struct Case {
      std::filesystem::path card, kept;
      // An empty string means that no file may exist at `kept` after the lookup, not that an empty
      // one should.
      const char *contents;  // of `kept` afterwards
      const char *why;
    } cases[] = {
        {t / "cards" / "mine.mcd", t / "cards" / "mine.mcd", "own card", "a writable card stays"},
        {t / "cards" / "new" / "deep.mcd", t / "cards" / "new" / "deep.mcd", "", "a card made in a new folder stays"},
        {t / "bin" / "card1.mcd", state / "card1.mcd", "saves of card 1", "a read-only folder's card moves, copied"},
        {t / "cards" / "locked.mcd", state / "locked.mcd", "locked card", "a read-only file moves"},
        {t / "cards" / "link.mcd", state / "link.mcd", "saves of card 2", "a link into a read-only folder moves"},
        {t / "bin" / "none.mcd", state / "none.mcd", "", "a missing card there moves, nothing copied"},
    };
    // The cases share one tree and run in order, so the state folder made for card1.mcd is already
    // there for the later ones.
    for (const Case &c : cases) {
      EXPECT_EQ(locate_memory_card(c.card), c.kept) << c.why;
      std::error_code ec;
      // The overload with an error code reports failure as false instead of throwing. For deep.mcd
      // the contents are "", so both sides must be false: choosing the place does not create the
      // card.
      EXPECT_EQ(std::filesystem::exists(c.kept, ec), *c.contents != 0) << c.why;
      if (*c.contents) {
        EXPECT_EQ(read_file(c.kept), c.contents) << c.why;
      }
    }
    // Stands for a save made after the move. The second lookup has to find this card and leave it,
    // or newer saves would be overwritten by the old ones.
    t.write("state/morvathen/card1.mcd", "saved since");
    EXPECT_EQ(locate_memory_card(t / "bin" / "card1.mcd"), state / "card1.mcd");
    EXPECT_EQ(read_file(state / "card1.mcd"), "saved since") << "the state folder's card is not copied over again";
    EXPECT_EQ(read_file(t / "bin" / "card1.mcd"), "saves of card 1") << "the old card is left as it was";
    chmod((t / "bin").c_str(), 0755);
  }));
}

TEST(CardLocation, ACardStaysWhenTheStateFolderCannotBeMadeEither) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    t.write("bin/card1.mcd", "saves");
    std::filesystem::create_directories(t / "locked");
    setenv("XDG_STATE_HOME", (t / "locked" / "state").c_str(), 1);
    chmod((t / "bin").c_str(), 0555);
    chmod((t / "locked").c_str(), 0555);
    // With no place to move to, the original path comes back even though it cannot be written. The
    // result is a bare path, so nothing in it tells the caller that saving will fail.
    EXPECT_EQ(locate_memory_card(t / "bin" / "card1.mcd"), t / "bin" / "card1.mcd");
    chmod((t / "bin").c_str(), 0755);
    chmod((t / "locked").c_str(), 0755);
  }));
}

TEST(RunReports, AReadOnlyProgramFolderSendsThemToTheStateFolder) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    setenv("XDG_STATE_HOME", (t / "state").c_str(), 1);
    std::filesystem::create_directories(t / "bin");
    // The same folder is asked about twice, before and after it is closed, so the permission alone
    // accounts for the different answers.
    EXPECT_EQ(locate_run_reports(t / "bin"), t / "bin");
    chmod((t / "bin").c_str(), 0555);
    EXPECT_EQ(locate_run_reports(t / "bin"), t / "state" / "morvathen");
    // Nothing else in this test makes the folder, so the lookup itself must create it before
    // returning it.
    EXPECT_TRUE(std::filesystem::is_directory(t / "state" / "morvathen"));
    chmod((t / "bin").c_str(), 0755);
  }));
}

}  // namespace
