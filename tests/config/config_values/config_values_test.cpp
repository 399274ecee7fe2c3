// Value readers shared by the configuration files: hex text, paths, the
// project root, unit stems, internal resolution, aspect ratios, pad modes.
#include "config/config_values.h"

#include <gtest/gtest.h>

#include "tests/config/temp_files.h"

using namespace MorvathenV4;

// The 0x prefix is optional in either case, and leading spaces and a plus sign are skipped.
// Reading stops at the first character that is no hex digit, so "12zz" gives 0x12 and no error.
// Sixteen digits fill the 64 bits.
TEST(ParseHex, AcceptsWhatTheStandardConversionReads) {
  const struct {
    const char *text;
    uint64_t value;
  } cases[] = {
      {"0x80010000", 0x80010000u},
      {"80010000", 0x80010000u},
      {"0X1f", 0x1F},
      {"  0x10", 0x10},
      {"12zz", 0x12},
      {"ffffffffffffffff", ~uint64_t(0)},
      {"+7", 7},
      {"0x1234567890", 0x1234567890ull},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_hex(c.text, "f"), c.value) << c.text;
}

// Text without a leading digit, empty text and overflow end in the same message, which must name
// the field so that a user can find it.
TEST(ParseHex, NamesTheFieldAndTextWhenNothingIsRead) {
  EXPECT_EQ(thrown_message([] { parse_hex("zz", "game.load_address"); }),
            "config field 'game.load_address': expected hex string, got 'zz' (stoul)");
  EXPECT_EQ(thrown_message([] { parse_hex("", "x.y"); }), "config field 'x.y': expected hex string, got '' (stoul)");
  // Seventeen digits do not fit 64 bits.
  EXPECT_EQ(thrown_message([] { parse_hex("0x10000000000000000", "f"); }),
            "config field 'f': expected hex string, got '0x10000000000000000' (stoul)");
}

TEST(HostResolve, JoinsRelativePathsWithoutNormalising) {
  EXPECT_EQ(host_resolve("/proj", "/abs/file.bin"), "/abs/file.bin");
  // The ".." stays in the path; a caller that compares paths must not expect it to be folded.
  EXPECT_EQ(host_resolve("/proj", "bin/../GAME.BIN"), "/proj/bin/../GAME.BIN");
  // A relative root is taken from the working directory.
  EXPECT_EQ(host_resolve("rel", "x"), std::filesystem::current_path() / "rel/x");
}

TEST(FindProjectRoot, NearestMarkerWithinEightDirectories) {
  TempDir t;
  t.write("root/.git/HEAD", "");
  t.write("root/sub/CMakeLists.txt", "");
  EXPECT_EQ(find_project_root(t / "root/sub/game.toml"), t / "root/sub");  // wins over the .git above it
  // "root/other" was never created: the search climbs the path and does not need the starting
  // directory to exist.
  EXPECT_EQ(find_project_root(t / "root/other/game.toml"), t / "root");
  // The file's directory and seven ancestors are searched, no further.
  EXPECT_EQ(find_project_root(t / "root/1/2/3/4/5/6/7/game.toml"), t / "root");
  // One level deeper, directories 8 down to 1 use up the eight steps and "root" is not reached;
  // the result falls back to the file's own directory.
  EXPECT_EQ(find_project_root(t / "root/1/2/3/4/5/6/7/8/game.toml"), t / "root/1/2/3/4/5/6/7/8");
  t.write("plain/.gitignore", "");
  EXPECT_EQ(find_project_root(t / "plain/game.toml"), t / "plain");
}

// Only a final .bin or .exe goes, in any letter case and once: "x.exe.bin" keeps its ".exe". "bin"
// has no dot and stays, and ".exe" leaves an empty stem.
TEST(DeriveOutStem, DropsOneExecutableSuffix) {
  const std::pair<const char *, const char *> cases[] = {
      {"GAME.BIN", "GAME"}, {"game.exe", "game"}, {"SLUS_007.43", "SLUS_007.43"}, {"x.exe.bin", "x.exe"},
      {".exe", ""},         {"bin", "bin"},       {"GAME.Exe", "GAME"},           {"a.binx", "a.binx"},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(derive_out_stem(in), out) << in;
}

TEST(InternalResolution, PresetsAnyCaseAndLineCounts) {
  // Preset names turn into line counts, except "native" (1) and "display" (-1). Plain numbers are
  // taken from 2 to 8640.
  const std::pair<const char *, int> accepted[] = {
      {"native", 1}, {"720p", 720}, {"1080P", 1080}, {"1440p", 1440}, {"4K", 2160},   {"4k", 2160},
      {"5k", 2880},  {"8K", 4320},  {"Display", -1}, {"2", 2},        {"8640", 8640}, {"900", 900},
  };
  for (const auto &[text, value] : accepted) {
    int v = 0;
    EXPECT_TRUE(psx_ir_parse(text, v)) << text;
    EXPECT_EQ(v, value) << text;
  }
  // 1 and 8641 lie just outside the range, and the twenty digits would overflow an int. Spaces,
  // signs and trailing letters are refused too. The output must keep its 77, so a caller can
  // preset a default.
  for (const char *text : {"", "1", "0", "8641", "99999999999999999999", "720x", "-5", " 720", "full"}) {
    int v = 77;
    EXPECT_FALSE(psx_ir_parse(text, v)) << text;
    EXPECT_EQ(v, 77) << text;
  }
  int v = 5;
  EXPECT_FALSE(psx_ir_parse(nullptr, v));
}

TEST(AspectRatio, FromFourThirdsToThirtyTwoNinths) {
  const struct {
    const char *text;
    // Both limits are included and the pair is stored unreduced. 99:74 is barely wide enough: 99 *
    // 3 = 297 against 74 * 4 = 296.
    int num, den;
  } accepted[] = {{"16:9", 16, 9}, {"4:3", 4, 3}, {"32:9", 32, 9}, {"21:9", 21, 9}, {"99:74", 99, 74}};
  for (const auto &c : accepted) {
    int n = 0, d = 0;
    EXPECT_TRUE(parse_aspect_ratio(c.text, n, d)) << c.text;
    EXPECT_EQ(n, c.num) << c.text;
    EXPECT_EQ(d, c.den) << c.text;
  }
  // 5:4 is too narrow and 33:9 too wide; the others are malformed, zero or negative. Neither
  // output may change, even when the first number could be read.
  for (const char *text : {"5:4", "33:9", "100:9", "16:", ":9", "16", "16:9x", "16x:9", "0:0", "-16:9", "16/9", ""}) {
    int n = 1, d = 1;
    EXPECT_FALSE(parse_aspect_ratio(text, n, d)) << text;
    EXPECT_EQ(n, 1) << text;
    EXPECT_EQ(d, 1) << text;
  }
}

// The second argument is what unknown text returns. For the valid names it is set to a different
// mode, so a pass cannot come from the fallback.
TEST(PadModes, GameFileRejectsHybridSettingsFileTakesIt) {
  EXPECT_EQ(pad_mode_from_string("Digital", 1), 2);
  EXPECT_EQ(pad_mode_from_string("ANALOG", 2), 1);
  EXPECT_EQ(pad_mode_from_string("banana", 7), 7);
  EXPECT_EQ(thrown_message([] { pad_mode_from_string("Hybrid", 1); }),
            "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml "
            "value. Use \"analog\" or \"digital\" here.");
  // The settings reader turns hybrid into 1, the analog code, where the game file reader throws.
  EXPECT_EQ(pad_mode_from_settings_string("HYBRID", 2), 1);
  EXPECT_EQ(pad_mode_from_settings_string("digital", 1), 2);
  EXPECT_EQ(pad_mode_from_settings_string("banana", 1), 1);
  EXPECT_STREQ(pad_mode_to_string(2), "digital");
  EXPECT_STREQ(pad_mode_to_string(1), "analog");
  EXPECT_STREQ(pad_mode_to_string(0), "analog");
}
