// Which file gets mounted for the path a user picked, and what they are told.
#include "media/disc_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;
using MorvathenV4::DiscPathResolution;
using MorvathenV4::resolve_disc_path;

// Names GAME.bin, so a test that wants this sheet to be usable must write a file of that name next
// to it.
const char *kOneTrack = "FILE \"GAME.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n";
// One FILE holds all three tracks; tracks 02 and 03 start 10 and 20 frames into it. This is where
// the count of 3 in the redirect notice comes from.
const char *kThreeTracks =
    "FILE \"GAME.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
    " TRACK 02 AUDIO\n  INDEX 01 00:00:10\n TRACK 03 AUDIO\n  INDEX 01 00:00:20\n";

// Asserts the pass-through result: both paths equal the input, no flag is set and the user is told
// nothing. The notice is streamed so that a failure shows the unexpected text.
void expect_unchanged(const DiscPathResolution &r, const fs::path &p) {
  EXPECT_EQ(r.mount_path, p);
  EXPECT_EQ(r.data_track_path, p);
  EXPECT_FALSE(r.cue_mounted);
  EXPECT_FALSE(r.redirected_to_cue);
  EXPECT_FALSE(r.fell_back_to_bin);
  EXPECT_TRUE(r.notice.empty()) << r.notice;
}

TEST(DiscPath, UsableCueIsMountedAsChosen) {
  TempDir d;
  // One byte is far less than a 2352-byte sector, yet the cue counts as usable: the named file has
  // to be present, not to hold a whole sector.
  spit_text(d / "GAME.bin", "x");
  spit_text(d / "GAME.cue", kOneTrack);
  const DiscPathResolution r = resolve_disc_path(d / "GAME.cue");
  EXPECT_TRUE(r.cue_mounted);
  EXPECT_FALSE(r.redirected_to_cue);
  EXPECT_EQ(r.mount_path, d.path() / "GAME.cue");
  EXPECT_EQ(r.data_track_path, d.path() / "GAME.bin");
  EXPECT_TRUE(r.notice.empty());
}

TEST(DiscPath, ChosenBinIsRedirectedToItsCue) {
  TempDir d;
  spit_text(d / "GAME.bin", "x");
  spit_text(d / "GAME.cue", kThreeTracks);
  const DiscPathResolution r = resolve_disc_path(d / "GAME.bin");
  EXPECT_EQ(r.mount_path, d.path() / "GAME.cue");
  EXPECT_EQ(r.data_track_path, d.path() / "GAME.bin");
  EXPECT_TRUE(r.cue_mounted);
  EXPECT_TRUE(r.redirected_to_cue);
  EXPECT_EQ(r.notice,
            "Mounting \"GAME.cue\" instead of \"GAME.bin\" so the disc's 3 tracks (including CD audio) "
            "are available.");
  // Rewrites the sheet in place, so the second call has to read it afresh. With a single track the
  // redirect still happens, but silently.
  spit_text(d / "GAME.cue", kOneTrack);
  const DiscPathResolution one = resolve_disc_path(d / "GAME.bin");
  EXPECT_TRUE(one.redirected_to_cue);
  EXPECT_TRUE(one.notice.empty());
}

TEST(DiscPath, CueWithAnotherStemIsFoundInTheFolder) {
  TempDir d;
  spit_text(d / "Track 01.bin", "x");
  spit_text(d / "Track 02.bin", "x");
  // Neither cue shares the stem "Track 01", so the match has to come from the FILE lines. This
  // sheet names another file and must be passed over.
  spit_text(d / "Other.cue", "FILE \"Unrelated.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  spit_text(d / "Disc.cue",
            "FILE \"Track 01.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            "FILE \"Track 02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
  const DiscPathResolution r = resolve_disc_path(d / "Track 01.bin");
  EXPECT_EQ(r.mount_path, d.path() / "Disc.cue");
  EXPECT_TRUE(r.redirected_to_cue);
  EXPECT_EQ(r.data_track_path, d.path() / "Track 01.bin");
}

TEST(DiscPath, UnusableCueFallsBackToItsData) {
  TempDir d;
  spit_text(d / "data.bin", "x");
  spit_text(d / "music.wav", "x");
  // Track 01 alone would be mountable; the WAVE entry makes the whole sheet unusable, and the
  // BINARY file of the data track is mounted in its place.
  spit_text(d / "g.cue",
            "FILE \"data.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            "FILE \"music.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
  const DiscPathResolution r = resolve_disc_path(d / "g.cue");
  EXPECT_TRUE(r.fell_back_to_bin);
  EXPECT_FALSE(r.cue_mounted);
  EXPECT_EQ(r.mount_path, d.path() / "data.bin");
  EXPECT_EQ(r.data_track_path, d.path() / "data.bin");
  EXPECT_EQ(r.notice,
            "The cue sheet \"g.cue\" does not resolve to a usable BINARY payload; falling back to "
            "\"data.bin\". CD audio tracks described by the cue will not be available.");
}

TEST(DiscPath, MissingFileFallsBackToASiblingImage) {
  TempDir d;
  // The cue does not name this file, and the gone.bin it does name is absent. The image is picked
  // because it shares the cue's stem, even with its extension in capitals.
  spit_text(d / "GAME.BIN", "x");
  spit_text(d / "GAME.cue", "FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  const DiscPathResolution r = resolve_disc_path(d / "GAME.cue");
  EXPECT_TRUE(r.fell_back_to_bin);
  EXPECT_EQ(r.mount_path, d.path() / "GAME.BIN");
}

TEST(DiscPath, NoticesWhenNothingCanBeMounted) {
  // No image lies in this folder, so none of these cues has anything to fall back to. mount_path
  // then stays the chosen cue with both flags false, and only the notice carries the reason.
  TempDir d;
  spit_text(d / "two.cue",
            "FILE a.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            "FILE b.bin BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
  spit_text(d / "wave.cue", "FILE a.wav WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
  spit_text(d / "empty.cue", "REM nothing here\n");
  // A directory exists under the chosen name but cannot be read as text, which is how the "could
  // not be read" message is reached.
  media_test::fs::create_directories(d.path() / "dir.cue");
  const std::pair<const char *, std::string> cases[] = {
      {"two.cue", "The cue sheet \"two.cue\" references files that are not next to it: \"a.bin\", \"b.bin\"."},
      {"wave.cue",
       "The cue sheet \"wave.cue\" references a non-BINARY track payload (WAVE/MP3), which has no fixed "
       "sector geometry and cannot be mounted."},
      {"empty.cue", "The cue sheet \"empty.cue\" names no FILE."},
      {"dir.cue", "The cue sheet \"dir.cue\" could not be read."},
  };
  for (const auto &[name, notice] : cases) {
    const DiscPathResolution r = resolve_disc_path(d / name);
    EXPECT_EQ(r.mount_path, d.path() / name);
    EXPECT_FALSE(r.fell_back_to_bin);
    EXPECT_FALSE(r.cue_mounted);
    EXPECT_EQ(r.notice, notice);
  }
}

TEST(DiscPath, MalformedCueSaysWhatIsWrong) {
  TempDir d;
  spit_text(d / "g.bin", "x");
  spit_text(d / "g.cue", "FILE \"g.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:61:00\n");
  const DiscPathResolution r = resolve_disc_path(d / "g.cue");
  EXPECT_TRUE(r.fell_back_to_bin);
  EXPECT_EQ(r.mount_path, d.path() / "g.bin");
  EXPECT_NE(r.notice.find("g.cue: line 3"), std::string::npos) << r.notice;
  EXPECT_NE(r.notice.find("falling back to \"g.bin\""), std::string::npos) << r.notice;
}

TEST(DiscPath, FilesOutsideTheFolderAreMentioned) {
  TempDir d;
  spit_text(d / "elsewhere/GAME.bin", "x");
  spit_text(d / "disc/GAME.cue", "FILE \"../elsewhere/GAME.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  const DiscPathResolution r = resolve_disc_path(d / "disc/GAME.cue");
  // A payload outside the folder does not stop the cue from being mounted; the notice only
  // informs.
  EXPECT_TRUE(r.cue_mounted);
  EXPECT_EQ(r.notice, "The cue sheet \"GAME.cue\" names files outside its folder: \"../elsewhere/GAME.bin\".");
}

TEST(DiscPath, OtherPathsAreUnchanged) {
  TempDir d;
  spit_text(d / "GAME.chd", "x");
  spit_text(d / "GAME.bin", "x");
  spit_text(d / "GAME.cue", kOneTrack);  // ignored for a chd or an unknown extension
  // An empty path stays empty and is not made absolute, unlike the relative path in the next test.
  expect_unchanged(resolve_disc_path(""), "");
  expect_unchanged(resolve_disc_path(d / "GAME.chd"), d.path() / "GAME.chd");
  // Neither this file nor lone.iso is created: a path that does not exist still comes back as
  // given, without a notice. GAME.cue names only GAME.bin, so it is not taken for lone.iso.
  expect_unchanged(resolve_disc_path(d / "GAME.ecm"), d.path() / "GAME.ecm");
  expect_unchanged(resolve_disc_path(d / "lone.iso"), d.path() / "lone.iso");
}

TEST(DiscPath, RelativePathsBecomeAbsolute) {
  TempDir d;
  spit_text(d / "GAME.bin", "x");
  spit_text(d / "GAME.cue", kOneTrack);
  // The current directory belongs to the whole process. It is put back straight after the call,
  // before the checks, so that later tests do not inherit it.
  const fs::path old = fs::current_path();
  fs::current_path(d.path());
  const DiscPathResolution r = resolve_disc_path("GAME.bin");
  fs::current_path(old);
  EXPECT_TRUE(r.requested_path.is_absolute());
  // After a redirect requested_path still holds the user's own choice, made absolute, while
  // mount_path moves on to the cue.
  EXPECT_EQ(r.requested_path, d.path() / "GAME.bin");
  EXPECT_EQ(r.mount_path, d.path() / "GAME.cue");
}

}  // namespace
