// CUE sheet parsing: FILE/TRACK/INDEX/PREGAP/POSTGAP records, name
// resolution beside the sheet, and the malformed input it must refuse.
#include "media/cue_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/media/common/media_fixtures.h"

namespace {

using namespace MorvathenV4;
using media_test::spit_text;
using media_test::TempDir;

// Writes the text into the scratch folder and parses it from there, so FILE names meet whatever
// files the test has already put beside the sheet. `name` may include a subfolder, because
// spit_text creates missing parents. A second call with the same name overwrites the first sheet,
// which lets one TempDir serve several parses.
CueSheet parse_text(const TempDir &dir, const std::string &text, const std::string &name = "game.cue") {
  spit_text(dir / name, text);
  return parse_cue_sheet(dir / name);
}

TEST(CueSheet, MinimalSheet) {
  TempDir d;
  // One byte is enough: the parser reports the file as existing and the sheet as usable although
  // the BIN holds less than a single sector.
  spit_text(d / "GAME.BIN", "x");
  const CueSheet s = parse_text(d, "FILE \"GAME.BIN\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].name, "GAME.BIN");
  EXPECT_TRUE(s.files[0].binary);
  EXPECT_TRUE(s.files[0].exists);
  ASSERT_EQ(s.tracks.size(), 1u);
  const CueTrackRef &t = s.tracks[0];
  EXPECT_EQ(t.number, 1);
  EXPECT_FALSE(t.audio);
  EXPECT_EQ(t.file_index, 0u);
  EXPECT_EQ(t.index01, 0u);
  EXPECT_EQ(t.index00, 0u);
  // index00 is 0 here just as it would be for a real INDEX 00 at 00:00:00, so this flag is what
  // tells the two apart.
  EXPECT_FALSE(t.has_index00);
  EXPECT_EQ(t.pregap, 0u);
  EXPECT_EQ(t.postgap, 0u);
  EXPECT_TRUE(s.usable());
  EXPECT_TRUE(s.error.empty());
}

TEST(CueSheet, UnreadableSheetIsNotOk) {
  TempDir d;
  // A sheet that cannot be read comes back as a result with `ok` false, so callers must test that
  // before using the lists.
  const CueSheet s = parse_cue_sheet(d / "missing.cue");
  EXPECT_FALSE(s.ok);
  EXPECT_FALSE(s.usable());
}

TEST(CueSheet, LowerCaseKeywordsQuotedAndUnquotedNames) {
  TempDir d;
  const CueSheet s = parse_text(d,
                                "file \"My Game (Track 1).bin\" binary\n track 1 mode1/2352\n index 1 00:00:00\n"
                                "FILE Track2.bin BINARY\nTRACK 2 AUDIO\nINDEX 01 00:00:00\n");
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_EQ(s.files[0].name, "My Game (Track 1).bin");
  EXPECT_EQ(s.files[1].name, "Track2.bin");
  ASSERT_EQ(s.tracks.size(), 2u);
  EXPECT_EQ(s.tracks[1].file_index, 1u);
  EXPECT_TRUE(s.tracks[1].audio);
  // Neither BIN was written to the folder. The records are still parsed in full, and only `exists`
  // and usable() show that the files are absent.
  EXPECT_FALSE(s.files[0].exists);
  EXPECT_FALSE(s.usable());
}

TEST(CueSheet, NonBinaryFileMakesTheSheetUnusable) {
  TempDir d;
  // Both files are created so that the WAVE type is the one thing left that can make the sheet
  // unusable.
  spit_text(d / "a.bin", "x");
  spit_text(d / "b.wav", "x");
  const CueSheet s = parse_text(d,
                                "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                "FILE b.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
  EXPECT_TRUE(s.has_non_binary_file());
  EXPECT_FALSE(s.usable());
}

TEST(CueSheet, IndexRules) {
  TempDir d;
  // A second INDEX 01 is ignored; INDEX lines before any FILE or TRACK make nothing.
  const CueSheet s = parse_text(d,
                                "INDEX 01 00:00:00\nFILE a.bin BINARY\nINDEX 01 00:00:00\nTRACK 01 MODE1/2352\n"
                                "INDEX 01 00:00:00\nINDEX 01 00:01:00\n");
  ASSERT_EQ(s.tracks.size(), 1u);
  // 00:01:00 is 1 * 75 = 75 sectors, so a parser that let the last INDEX 01 win would give 75 here
  // instead of 0.
  EXPECT_EQ(s.tracks[0].index01, 0u);
  // a.bin was never created, yet `error` stays empty: it speaks of faults in the sheet's lines,
  // while missing files show in `exists`.
  EXPECT_TRUE(s.error.empty()) << s.error;
}

TEST(CueSheet, PregapIndex00AndPostgap) {
  TempDir d;
  const CueSheet s = parse_text(d,
                                "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                "TRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:10:00\n"
                                "TRACK 03 AUDIO\nINDEX 00 00:20:00\nINDEX 01 00:22:00\nPOSTGAP 00:02:00\n"
                                "TRACK 04 AUDIO\nPOSTGAP 00:02:00\nINDEX 01 00:30:00\n");
  ASSERT_EQ(s.tracks.size(), 4u);
  // Times become sectors at 75 per second: 00:02:00 is 150 and 00:10:00 is 750. The PREGAP is kept
  // in its own field and is not added to index01.
  EXPECT_EQ(s.tracks[1].pregap, 150u);
  EXPECT_EQ(s.tracks[1].index01, 750u);
  EXPECT_TRUE(s.tracks[2].has_index00);
  // This track's gap lies inside the file, from INDEX 00 at 20 * 75 = 1500 to INDEX 01 at 22 * 75
  // = 1650.
  EXPECT_EQ(s.tracks[2].index00, 1500u);
  EXPECT_EQ(s.tracks[2].index01, 1650u);
  EXPECT_EQ(s.tracks[2].postgap, 150u);
  EXPECT_EQ(s.tracks[3].postgap, 0u);  // POSTGAP before INDEX 01 counts for nothing
}

TEST(CueSheet, DataFileIndex) {
  TempDir d;
  // The answer is an index into `files`, not a track number: the data track is in the second FILE,
  // hence 1.
  EXPECT_EQ(parse_text(d,
                       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                       "FILE b.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n")
                .data_file_index(),
            1u);
  // With audio tracks only, the answer falls back to 0, so a 0 does not prove that the first file
  // holds data.
  EXPECT_EQ(parse_text(d,
                       "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                       "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n")
                .data_file_index(),
            0u);
}

TEST(CueSheet, FileIsOnlyAKeywordAtTheStartOfALine) {
  TempDir d;
  spit_text(d / "a.bin", "x");
  // The word FILE appears here inside a REM line, inside two titles and once as a real record.
  // Searching for it anywhere in a line would add bogus entries to `files`.
  const CueSheet s = parse_text(d,
                                "REM CDTEXTFILE \"a.cdt\"\nTITLE \"PROFILE OF A FILE\"\nFILE a.bin BINARY\n"
                                "TRACK 01 MODE2/2352\nTITLE \"FILES\"\nINDEX 01 00:00:00\n");
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].name, "a.bin");
  ASSERT_EQ(s.tracks.size(), 1u);
  EXPECT_TRUE(s.usable());
}

TEST(CueSheet, MalformedTimesAreErrorsNamingSheetAndLine) {
  TempDir d;
  spit_text(d / "a.bin", "x");
  // The first three go one past each limit (minutes 99, seconds 59, frames 74). The rest try a
  // sign, a missing field, a letter, a PREGAP time, and a minute count that does not fit in 32
  // bits.
  const char *bad[] = {"INDEX 01 100:00:00", "INDEX 01 00:60:00", "INDEX 01 00:00:75", "INDEX 01 -1:00:00",
                       "INDEX 01 00:00",     "INDEX 01 0a:00:00", "PREGAP 00:99:00",   "INDEX 01 99999999999:00:00"};
  for (const char *line : bad) {
    const CueSheet s = parse_text(d, std::string("FILE a.bin BINARY\nTRACK 01 MODE2/2352\n") + line + "\n");
    EXPECT_FALSE(s.usable()) << line;
    // The bad line follows FILE and TRACK, so it is the third of the sheet.
    EXPECT_NE(s.error.find("game.cue: line 3"), std::string::npos) << line << ": " << s.error;
  }
  const CueSheet ok = parse_text(d, "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 99:59:74\n");
  EXPECT_TRUE(ok.error.empty()) << ok.error;
  ASSERT_EQ(ok.tracks.size(), 1u);
  // The largest time accepted: 445500 + 4425 + 74 = 449999 sectors.
  EXPECT_EQ(ok.tracks[0].index01, 99u * 4500 + 59 * 75 + 74);
}

TEST(CueSheet, IndexGoingBackwardsWithinAFileIsAnError) {
  TempDir d;
  spit_text(d / "a.bin", "x");
  spit_text(d / "b.bin", "x");
  // Track 2 would start at sector 375, before track 1's 750 in the same file. The error must point
  // at the fifth line, where the position goes back.
  const CueSheet back = parse_text(d,
                                   "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:10:00\n"
                                   "TRACK 02 AUDIO\nINDEX 01 00:05:00\n");
  EXPECT_FALSE(back.usable());
  EXPECT_NE(back.error.find("line 5"), std::string::npos) << back.error;
  // The order also holds inside one track: INDEX 00 at sector 300 may not come after INDEX 01 at
  // 150.
  const CueSheet idx = parse_text(d, "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:04:00\nINDEX 01 00:02:00\n");
  EXPECT_FALSE(idx.usable());
  // Each FILE starts its own positions at zero.
  const CueSheet files = parse_text(d,
                                    "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:10:00\n"
                                    "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
  EXPECT_TRUE(files.usable()) << files.error;
}

TEST(CueSheet, BackslashesAndCaseOfTheFileName) {
  TempDir d;
  spit_text(d / "sub/track.bin", "x");
  spit_text(d / "TRACK01.BIN", "x");
  const CueSheet s = parse_text(d, "FILE \"sub\\track.bin\" BINARY\nFILE \"track01.bin\" BINARY\n");
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_EQ(s.files[0].path, d.path() / "sub/track.bin");
  EXPECT_TRUE(s.files[0].exists);
  // The sheet says track01.bin, so the path must carry the spelling found on disk for a later open
  // to work on a case-sensitive file system.
  EXPECT_EQ(s.files[1].path.filename(), "TRACK01.BIN");
  EXPECT_TRUE(s.files[1].exists);
}

TEST(CueSheet, OnlyRegularFilesExist) {
  TempDir d;
  media_test::fs::create_directories(d.path() / "dir.bin");
  // Opening a FIFO for reading blocks until a writer appears, so a parser that probed files by
  // opening them in the usual way would hang here.
  ASSERT_EQ(::mkfifo((d / "pipe.bin").c_str(), 0600), 0);
  const CueSheet s = parse_text(d, "FILE dir.bin BINARY\nFILE pipe.bin BINARY\nFILE /dev/zero BINARY\n");
  ASSERT_EQ(s.files.size(), 3u);
  for (const CueFileRef &f : s.files) EXPECT_FALSE(f.exists) << f.name;
  EXPECT_FALSE(s.usable());
}

TEST(CueSheet, FilesOutsideTheSheetFolderAreNoted) {
  TempDir d;
  spit_text(d / "outside.bin", "x");
  spit_text(d / "disc/inside.bin", "x");
  const CueSheet s = parse_text(d, "FILE inside.bin BINARY\nFILE \"../outside.bin\" BINARY\n", "disc/game.cue");
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_FALSE(s.files[0].outside_folder);
  EXPECT_TRUE(s.files[1].outside_folder);
  // Being outside the folder gives a notice, not an error. The sheet has no TRACK lines either, so
  // usable() alone does not promise that there are tracks.
  EXPECT_TRUE(s.usable());
  EXPECT_EQ(s.notice, "The cue sheet \"game.cue\" names files outside its folder: \"../outside.bin\".");
}

TEST(CueSheet, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  TempDir d;
  spit_text(d / "GAME.BIN", "x");
  // The mark is a literal of its own because a hex escape takes every hex digit after it: joined
  // up, the F of FILE would become part of the last escape.
  const CueSheet s = parse_text(d,
                                "\xEF\xBB\xBF"
                                "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].name, "GAME.BIN");
  EXPECT_EQ(s.tracks.size(), 1u);
  EXPECT_TRUE(s.usable());
  // Only at the very start: later, the same bytes are part of the line.
  const CueSheet later = parse_text(d,
                                    "REM x\n\xEF\xBB\xBF"
                                    "FILE \"GAME.BIN\" BINARY\n");
  // The bytes stick to the keyword, so the line no longer starts with FILE and no file is
  // recorded.
  EXPECT_TRUE(later.files.empty());
}

TEST(CueSheet, ExtensionTest) {
  EXPECT_TRUE(path_has_extension_ci("dir/game.CUE", ".cue"));
  EXPECT_TRUE(path_has_extension_ci("game.Chd", ".CHD"));
  // A name that is nothing but the extension does not count, as there is no stem before the dot.
  EXPECT_FALSE(path_has_extension_ci(".cue", ".cue"));
  EXPECT_FALSE(path_has_extension_ci("game", ".cue"));
  EXPECT_FALSE(path_has_extension_ci("game.cuesheet", ".cue"));
}

}  // namespace
