// Start-up choices of "game.toml", "settings.toml" and the environment seen
// in the lines of the real program, and the code guard's reference image of
// the game's text: the executable file game.toml names, else the disc's file
// of that name, else the file SYSTEM.CNF boots, else a warning.
#include <cstdio>

#include "tests/frontend/psx_main/program_fixture.h"

namespace {

// Adds nothing to the fixture but a suite name of its own for these tests.
class ProgramStartup : public Program {};

TEST_F(ProgramStartup, PictureCorrectionsAndTheAudioSinkFollowTheGameTheSettingsAndTheEnvironment) {
  struct Case {
    const char *name, *game, *settings;
    // Assignments for this run's environment, the strongest of the three layers: in the third row
    // it turns off the texturing that the game's file turns on.
    std::vector<std::string> env;
    // Texts in lines must appear, those in absent must not. The latter are mostly bare words, so
    // that any line with them fails: "composite" in the second row would mean that the game's
    // filter survived the settings.
    std::vector<std::string> lines, absent;
  } cases[] = {
      {"the game's choices",
       "[video]\nperspective_texturing = true\ncrt_filter = \"composite\"\n[runtime]\nturbo_audio_sink = true\n",
       "",
       {},
       {"morvathen: geometry correction off, perspective texturing on\n", "morvathen: screen-colour model composite\n",
        "morvathen: turbo_audio_sink enabled (opt-in)\n"},
       {}},
      {"the settings over them",
       "[video]\nperspective_texturing = true\ncrt_filter = \"composite\"\n",
       "[video]\nperspective_texturing = false\ngeometry_correction = true\ncrt_filter = \"trinitron\"\n",
       {},
       {"morvathen: geometry correction on, perspective texturing off (needs [video] supersampling >= 2 to be "
        "visible)\n",
        "morvathen: screen-colour model trinitron\n"},
       {"composite", "turbo_audio_sink"}},
      {"the environment over both",
       "[video]\nperspective_texturing = true\nsupersampling = 2\n",
       "[video]\ncrt_filter = \"raw\"\n",
       {"PSX_PERSPECTIVE_TEXTURING=0", "PSX_GEOMETRY_CORRECTION=yes"},
       {"morvathen: geometry correction on, perspective texturing off\n"},
       {"screen-colour model", "needs [video] supersampling"}},
      {"nothing asked", "", "", {}, {}, {"perspective texturing", "screen-colour model", "turbo_audio_sink"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Written for each row even when there is nothing to choose, so that a file of the row before
    // can't decide this one.
    write_game_toml(c.game);
    t.write("settings.toml", c.settings);
    const Outcome r = run({}, c.env);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const std::string &line : c.lines) EXPECT_TRUE(r.says(line)) << line << r.output;
    for (const std::string &text : c.absent) EXPECT_FALSE(r.says(text)) << text << r.output;
    EXPECT_TRUE(r.says("demo: done")) << r.output;
  }
}

// Automatic movie skipping belongs to mods: either file asking for it gets
// the note, settings.toml's word over game.toml's.
TEST_F(ProgramStartup, AMovieSkipAskedByEitherFileIsLeftToMods) {
  const std::string note = "morvathen: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n";
  const struct {
    const char *game, *settings;
    // Follows the value left once settings.toml has been laid over game.toml: true under false
    // gives no note, false under true does.
    bool noted;
  } cases[] = {
      {"[video]\nauto_skip_fmv = true\n", "", true},
      {"[video]\nauto_skip_fmv = true\n", "[video]\nauto_skip_fmv = false\n", false},
      {"[video]\nauto_skip_fmv = false\n", "[video]\nauto_skip_fmv = true\n", true},
      {"", "", false},
  };
  for (const auto &c : cases) {
    // The rows have no names, so the two file texts themselves tell which one failed.
    SCOPED_TRACE(std::string(c.game) + c.settings);
    write_game_toml(c.game);
    t.write("settings.toml", c.settings);
    const Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.output;
    // Comparing with the flag covers both directions: the note is missing where expected or
    // present where it is not.
    EXPECT_EQ(r.says(note), c.noted) << r.output;
    EXPECT_TRUE(r.says("demo: done")) << r.output;
  }
}

// The demo's executable is loaded at 0x80010000; its text is the file after
// the 2,048-byte header.
std::string guard_range() {
  char text[64];
  const uintmax_t size = fs::file_size(fs::path(DEMO_DISC_TREE) / "SLUS_007.43");
  // The end address is the load address plus the text size: a file of 10,240 bytes has 8,192 bytes
  // of text and gives "(0x80010000..0x80012000, ". The cast brings the wide file size down to what
  // %X takes, and the open end lets the caller add where the image came from.
  std::snprintf(text, sizeof text, "(0x80010000..0x%08X, ", unsigned(0x80010000u + size - 2048));
  return text;
}

TEST_F(ProgramStartup, TheTextGuardTakesTheLocalExecutableThenTheDiscsFileThenItsBootFile) {
  // The range is measured on SLUS_007.43 but is also expected for the PAL disc's SLES_007.43, so
  // the two executables must have text of the same size.
  const std::string armed = "morvathen: text image guard armed " + guard_range();
  // The three escaped bytes are a long dash in UTF-8; the output is compared byte by byte.
  const std::string none =
      "morvathen: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \xE2\x80\x94 native text "
      "dispatch will be conservative\n";
  // The copy gets a name that differs from the disc's file, so the source named at the end of the
  // line is unambiguous.
  fs::copy_file(fs::path(DEMO_DISC_TREE) / "SLUS_007.43", t / "LOCAL.EXE");
  t.write("SHORT.EXE", std::string(2048, 'x'));  // the header alone: no text
  struct Case {
    const char *name, *exe, *disc;
    std::string line;
  } cases[] = {
      {"the local file", "LOCAL.EXE", DEMO_DISC, armed + "local EXE)\n"},
      {"the disc's file of that name", "SLUS_007.43", DEMO_DISC, armed + "disc SLUS_007.43)\n"},
      {"a short local file, the disc's boot file", "SHORT.EXE", PAL_DEMO_DISC, armed + "disc SLES_007.43)\n"},
      {"a name the disc lacks, its boot file", "sub/SLUS_007.43", PAL_DEMO_DISC, armed + "disc SLES_007.43)\n"},
      {"no disc", "NOTHERE.EXE", nullptr, none},
  };
  fs::create_symlink(MORVATHEN_EXE, t / "chosen-disc");  // a name the fixture gives no disc
  program = "chosen-disc";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the fixture's own text first, since the replacement below looks for the original
    // name, which the row before has overwritten.
    write_game_toml("");
    std::string text = read_file(t / "game.toml");
    // 19 is the length of exe = "SLUS_007.43" with its quotes: 7 characters before the name, 11 in
    // it and 1 after. If the fixture's line changes, find gives npos and replace throws.
    text.replace(text.find("exe = \"SLUS_007.43\""), 19, std::string("exe = \"") + c.exe + "\"");
    t.write("game.toml", text);
    // A null disc leaves the option out altogether. Both branches spell out the vector type
    // because the conditional operator needs a common one.
    const Outcome r = run(c.disc ? std::vector<std::string>{"--disc", c.disc} : std::vector<std::string>{});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.says(c.line)) << r.output;
    // The first and the last match being the same means a single match; that there is one at all
    // is shown by the check before.
    EXPECT_EQ(r.output.find("text image guard"), r.output.rfind("text image guard")) << r.output;  // once
    EXPECT_TRUE(r.says("demo: done")) << r.output;
  }
}

}  // namespace
