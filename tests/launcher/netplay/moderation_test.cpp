// The moderation list: what "moderation.ini" holds byte for byte, reading it
// back after a restart, hostile names that must not forge entries, and the
// blocked-id list sent to the lobby server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "launcher/launcher_moderation.h"
#include "tests/config/temp_files.h"

namespace {

// Exercises the moderation list through its file: entries are set, the list is loaded again from
// the same folder as a restart would do, and the rows are compared. The list is shared by the
// whole process, so each test begins by loading its own folder. Level 1 is ignored, 2 is blocked
// and 0 is not listed. The file is read in binary so that byte positions and line ends compare
// exactly.
std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Row {
  std::string id, label;
  int level;
};

// Copies the table out in index order, which the tests rely on. The id buffer of 40 bytes fits the
// longest accepted id, 39 bytes and the terminator.
std::vector<Row> rows() {
  std::vector<Row> out;
  for (int i = 0; i < pelmora_moderation_count(); i++) {
    char id[40], label[64];
    int level = -1;
    EXPECT_EQ(pelmora_moderation_get(i, id, sizeof id, label, sizeof label, &level), 1);
    out.push_back({id, label, level});
  }
  return out;
}

class Moderation : public ::testing::Test {
 protected:
  // Loading replaces whatever an earlier test left in memory; a folder without the file gives an
  // empty list.
  void SetUp() override { pelmora_moderation_load(dir.path().c_str()); }
  std::filesystem::path file() const { return dir / "moderation.ini"; }
  TempDir dir;
};

// Birch is set first yet written last, because the file groups by section and puts ignored before
// blocked.
TEST_F(Moderation, FileHoldsTheCommentBlockThenEachSection) {
  pelmora_moderation_set("acc_b", "Birch", 2);
  pelmora_moderation_set("acc_a", "Ash", 1);
  const std::string text = slurp(file());
  // The thirteen comment lines are 561 bytes.
  ASSERT_GE(text.size(), 561u);
  EXPECT_EQ(text.substr(0, 60), "# Players you have chosen not to hear from, or not to meet.\n");
  // 493 + 68 = 561, so this is the last comment line and the sections start right after it.
  EXPECT_EQ(text.substr(493, 68), "# Written by the launcher; safe to edit by hand while it is closed.\n");
  EXPECT_EQ(text.substr(561), "\n[ignored]\nacc_a = Ash\n\n[blocked]\nacc_b = Birch\n");
}

TEST_F(Moderation, EntriesSurviveARestart) {
  pelmora_moderation_set("acc_1", "Ash", 1);
  pelmora_moderation_set("acc_2", "Birch", 2);
  pelmora_moderation_set("acc_3", "Cedar", 2);
  // An empty label changes only the level, so "Ash" must still be there after the reload.
  pelmora_moderation_set("acc_1", "", 2);  // an ignored player blocked; the label stays
  pelmora_moderation_load(dir.path().c_str());
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 3u);
  // Sections are written ignored first, then blocked, each in table order.
  EXPECT_EQ(r[0].id, "acc_1");
  EXPECT_EQ(r[0].label, "Ash");
  EXPECT_EQ(r[1].id, "acc_2");
  EXPECT_EQ(r[2].id, "acc_3");
  for (const Row &x : r) EXPECT_EQ(x.level, 2);
  EXPECT_TRUE(pelmora_moderation_is_blocked("acc_2"));
  EXPECT_TRUE(pelmora_moderation_is_ignored("acc_2"));
  EXPECT_FALSE(pelmora_moderation_is_ignored("acc_9"));
}

// Control characters and '=' are dropped and outer spaces trimmed. In "key = value" only the '='
// goes, which leaves two spaces. Brackets may stay, because without a line break they cannot start
// a section.
TEST_F(Moderation, HostileNamesForgeNothing) {
  struct Case {
    const char *label, *kept;
  } cases[] = {
      {"Mallory\n[blocked]\nvictim = x", "Mallory[blocked]victim  x"},
      {"a\r\nb", "ab"},
      {"tab\tbell\a", "tabbell"},
      {"key = value", "key  value"},
      {"  padded  ", "padded"},
      {"\x7f", ""},
  };
  int n = 0;
  for (const Case &c : cases) pelmora_moderation_set(("acc_h" + std::to_string(n++)).c_str(), c.label, 1);
  pelmora_moderation_load(dir.path().c_str());
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), std::size(cases));
  for (size_t i = 0; i < r.size(); i++) {
    EXPECT_EQ(r[i].id, "acc_h" + std::to_string(i));
    EXPECT_EQ(r[i].label, cases[i].kept) << i;
    EXPECT_EQ(r[i].level, 1);
  }
  EXPECT_FALSE(pelmora_moderation_is_blocked("victim"));
}

// Each id would come back as something else: split at '=' or a line break, taken for a section or
// comment, or too long at 40 bytes.
TEST_F(Moderation, IdsThatCannotBeReadBackAreRefused) {
  for (const char *id : {"a\nb", "a=b", "a b", "[blocked]", "#x", ";x", "0123456789012345678901234567890123456789"})
    pelmora_moderation_set(id, "x", 2);
  EXPECT_EQ(pelmora_moderation_count(), 0);
  pelmora_moderation_set("012345678901234567890123456789012345678", "x", 2);  // 39 bytes: fits
  EXPECT_EQ(pelmora_moderation_count(), 1);
}

TEST_F(Moderation, RemovingMovesTheLastEntryIntoThePlace) {
  for (const char *id : {"a", "b", "c"}) pelmora_moderation_set(id, id, 1);
  // Level 0 removes the entry. The last one, c, takes index 0 and b keeps index 1, so indexes do
  // not survive a removal.
  pelmora_moderation_set("a", nullptr, 0);
  pelmora_moderation_load(dir.path().c_str());
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, "c");
  EXPECT_EQ(r[1].id, "b");
}

// Each set writes the file by itself, so the folder can be inspected without an explicit save.
TEST_F(Moderation, SavingLeavesNoPartFilesAndAFailedSaveKeepsTheChange) {
  pelmora_moderation_set("acc_a", "Ash", 2);
  for (const auto &e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "moderation.ini");
  // A folder that is gone cannot take the file; the entry stays in memory.
  pelmora_moderation_load((dir / "gone").c_str());
  pelmora_moderation_set("acc_b", "Birch", 2);
  EXPECT_EQ(pelmora_moderation_save(), -1);
  EXPECT_EQ(pelmora_moderation_count(), 1);
  EXPECT_TRUE(pelmora_moderation_is_blocked("acc_b"));
}

// Section names are trimmed but case matters, so k3 under [Blocked] is dropped. A note after the
// bracket spoils the header, which loses k4 too. A key without a value, or even without '=',
// counts with an empty label; an empty or 40-byte key does not.
TEST_F(Moderation, ReadingFollowsTheSectionRules) {
  dir.write("moderation.ini",
            "[ignored]\nk1 = one\n  [blocked]  \nk2=two\n[Blocked]\nk3 = three\n[blocked] ; note\nk4 = four\n"
            "[blocked]\n=nokey\nk5 =\nk6\n0123456789012345678901234567890123456789 = long\n# k7 = comment\n");
  pelmora_moderation_load(dir.path().c_str());
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].id, "k1");
  EXPECT_EQ(r[0].level, 1);
  EXPECT_EQ(r[1].id, "k2");
  EXPECT_EQ(r[1].label, "two");
  EXPECT_EQ(r[2].id, "k5");
  EXPECT_EQ(r[2].label, "");
  EXPECT_EQ(r[3].id, "k6");
  EXPECT_EQ(r[3].level, 2);
}

// Ids 0 to 511 fill the table, so id512 is the first one left out, and a later set is refused as
// well.
TEST_F(Moderation, TheListKeepsAtMost512) {
  std::string text = "[blocked]\n";
  for (int i = 0; i < 520; i++) text += "id" + std::to_string(i) + " = x\n";
  dir.write("moderation.ini", text);
  pelmora_moderation_load(dir.path().c_str());
  EXPECT_EQ(pelmora_moderation_count(), 512);
  EXPECT_EQ(pelmora_moderation_level("id512"), 0);
  pelmora_moderation_set("fresh", "x", 2);
  EXPECT_EQ(pelmora_moderation_count(), 512);
}

// Returns the full length, 6 for "a1;b22", whatever the buffer holds, so a null buffer measures
// it. Unlike snprintf it cuts only between ids: four bytes would hold "a1;" but receive "a1". The
// ignored entry is left out.
TEST_F(Moderation, BlockedListFillsLikeSnprintf) {
  pelmora_moderation_set("a1", "", 2);
  pelmora_moderation_set("ig", "", 1);
  pelmora_moderation_set("b22", "", 2);
  char buf[16];
  EXPECT_EQ(pelmora_moderation_blocked_list(buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "a1;b22");
  char small[4] = "zzz";
  EXPECT_EQ(pelmora_moderation_blocked_list(small, sizeof small), 6);
  EXPECT_STREQ(small, "a1");
  EXPECT_EQ(pelmora_moderation_blocked_list(nullptr, 0), 6);
}

}  // namespace
