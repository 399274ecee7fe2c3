// "settings.toml": lenient reading, the fixed layout written back, round
// trips, and files that do not parse.
#include "config/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/config/temp_files.h"
#include "tests/unprivileged.h"

using namespace MorvathenV4;

namespace {

// Goes through a real file, so the loader is tested along with the parsing. The file name is the
// same each time, so calls sharing one TempDir work on one file, and each returned record is
// independent of later calls.
UserSettings read_text(const TempDir &t, const std::string &text) {
  return load_user_settings(t.write("settings.toml", text));
}

// Every member the writer emits, set to a value other than its default.
UserSettings everything_set() {
  UserSettings s;
  s.renderer.set(2);
  s.supersampling.set(4);
  s.internal_resolution.set(900);
  s.window_width.set(1920);
  s.antialiasing.set(false);
  s.texture_filtering.set(1);
  s.fmv_filter.set(2);
  s.geometry_correction.set(true);
  s.perspective_texturing.set(true);
  s.crt_filter.set(3);
  s.scanlines.set(true);
  // 0.25 is exact in binary, so writing it as decimal text and reading it back cannot shift it.
  s.scanline_strength.set(0.25);
  s.shader.set("assets/shaders/crt/soft scanlines.glslp");
  s.auto_skip_fmv.set(true);
  s.fast_boot.set(true);
  s.bios_hle.set(true);
  s.fullscreen.set(2);
  s.low_latency_input.set(false);
  s.vsync.set(-1);
  s.frame_interpolation.set(true);
  s.frame_interpolation_fps.set(120);
  s.aspect_num.set(16);
  s.aspect_den.set(9);
  s.adaptive_view.set(true);
  s.rewind.set(true);
  s.rewind_depth.set(150);
  s.rewind_interval.set(8);
  // This is 1000 + 1048576 = 1049576, well inside the accepted range, whose top SnapsAndRanges
  // puts at 2098151.
  s.rewind_pad.set(1000 + (1 << 20));
  s.save_state_menu_pad.set(5);
  s.fast_forward_pad.set(104);
  s.fast_forward_toggle_pad.set(0);
  s.frequency.set(48000);
  s.spu_hq.set(true);
  s.skip_launcher.set(true);
  // Holds what a TOML string must escape (quote, backslash, tab, a control byte) and a two-byte
  // UTF-8 character that has to pass through whole. The space after \x01 also ends that hex escape
  // in the C++ source.
  s.player_name.set("Pl\"ayer \\ \t\x01 \xC3\xA9");
  s.lobby_url.set("ws://lobby.example:8765");
  s.bios_path.set("/bios dir/scph-1001.bin");
  s.disc_path.set("/games/Cinder Hollow (USA).cue");
  s.selected_disc.set(2);
  s.memcard_dir.set("/cards");
  s.card1_path.set("/cards/a.mcd");
  s.card2_path.set("/cards/b.mcd");
  s.enable_card1.set(false);
  s.enable_card2.set(true);
  // Neighbouring players get different values, so a mixed-up index shows in the round trip: the
  // modes alternate 1, 2, 1, 2 and the deadzones count up from 1000.
  for (int p = 0; p < UserSettings::kPlayers; ++p) {
    s.device[p].set("pad" + std::to_string(p));
    s.pad_mode[p].set(p % 2 ? 2 : 1);
    s.deadzone[p].set(1000 + p);
  }
  s.multitap.set(false);
  s.multitap_analog.set(false);
  s.language.set("ja");
  s.timing_mode.set("custom");
  s.timing_extra_early.set(3);
  s.timing_extra_late.set(60);
  return s;
}

}  // namespace

TEST(UserSettings, MissingOrEmptyPathGivesNothing) {
  TempDir t;
  // An empty path, a file that does not exist and a folder in place of a file are all treated as
  // no settings. None of them counts as a syntax error, so none would lead to a file being moved
  // aside.
  for (const std::filesystem::path &p : {std::filesystem::path(), t / "none.toml", t.path()}) {
    const UserSettings s = load_user_settings(p);
    EXPECT_FALSE(s.syntax_error);
    EXPECT_FALSE(s.renderer.present);
    EXPECT_EQ(s.window_width.value, 1280);
    EXPECT_EQ(s.device[0].value, "keyboard");
    EXPECT_EQ(s.device[4].value, "none");
    EXPECT_EQ(s.deadzone[2].value, 3277);
  }
}

TEST(UserSettings, SnapsAndRanges) {
  TempDir t;
  // Depths go to the nearest multiple of 50 and are held within 50 to 200. A tie goes down: 75 is
  // as far from 50 as from 100 and gives 50, while 76 gives 100.
  const std::pair<int, int> depths[] = {{75, 50}, {76, 100}, {175, 150}, {500, 200}, {-5, 50}, {125, 100}};
  for (const auto &[in, out] : depths)
    EXPECT_EQ(read_text(t, "[video]\nrewind_depth = " + std::to_string(in) + "\n").rewind_depth.value, out) << in;
  // The steps are uneven here, but the nearest still wins and a tie still goes down: 6 lies midway
  // between 4 and 8 and gives 4, 13 is nearer to 12 than to 15, and 14 is nearer to 15. 0 and 99
  // end at the limits 1 and 15.
  const std::pair<int, int> intervals[] = {{6, 4}, {10, 8}, {14, 15}, {0, 1}, {13, 12}, {99, 15}};
  for (const auto &[in, out] : intervals)
    EXPECT_EQ(read_text(t, "[video]\nrewind_interval = " + std::to_string(in) + "\n").rewind_interval.value, out) << in;
  // Both booleans and numbers are read. An unknown number such as 3 or -1 becomes 0 and still
  // counts as present, unlike the keys below that are skipped when out of range.
  const std::pair<const char *, int> fullscreen[] = {{"true", 1}, {"false", 0}, {"3", 0}, {"-1", 0}, {"2", 2}};
  for (const auto &[in, out] : fullscreen) {
    const UserSettings s = read_text(t, std::string("[video]\nfullscreen = ") + in + "\n");
    EXPECT_TRUE(s.fullscreen.present) << in;
    EXPECT_EQ(s.fullscreen.value, out) << in;
  }
  // From here the two outcomes must be told apart: a skipped key stays absent, while a corrected
  // one is present with another value, as when disc 0 becomes 1 or strength 1.7 becomes 1.0.
  EXPECT_FALSE(read_text(t, "[audio]\nfrequency = 22050\n").frequency.present);
  EXPECT_EQ(read_text(t, "[audio]\nfrequency = 32040\n").frequency.value, 32040);
  EXPECT_FALSE(read_text(t, "[video]\nframe_interpolation_fps = 60\n").frame_interpolation_fps.present);
  EXPECT_TRUE(read_text(t, "[video]\nframe_interpolation_fps = 0\n").frame_interpolation_fps.present);
  EXPECT_EQ(read_text(t, "[disc]\nselected = 0\n").selected_disc.value, 1);
  // The resolution may be a word or a number in quotes: "4K" gives 2160 and "900" gives 900. A
  // number that is too small, such as 1, is skipped and not raised.
  EXPECT_EQ(read_text(t, "[video]\ninternal_resolution = \"4K\"\n").internal_resolution.value, 2160);
  EXPECT_EQ(read_text(t, "[video]\ninternal_resolution = \"900\"\n").internal_resolution.value, 900);
  EXPECT_FALSE(read_text(t, "[video]\ninternal_resolution = 1\n").internal_resolution.present);
  EXPECT_DOUBLE_EQ(read_text(t, "[video]\nscanline_strength = 1.7\n").scanline_strength.value, 1.0);
  EXPECT_FALSE(read_text(t, "[video]\nshader = \"\"\n").shader.present);
  EXPECT_FALSE(read_text(t, "[video]\nshader = 3\n").shader.present);
  // The limit is tested on both sides: 2098151 is 1000 + 2097151 and is the last value taken; one
  // more is skipped.
  EXPECT_FALSE(read_text(t, "[hotkeys]\nrewind_pad = 2098152\n").rewind_pad.present);
  EXPECT_EQ(read_text(t, "[hotkeys]\nrewind_pad = 2098151\n").rewind_pad.value, 2098151);
  EXPECT_FALSE(read_text(t, "[hotkeys]\nrewind_pad = -1\n").rewind_pad.present);
}

TEST(UserSettings, BadKeysAreSkippedTheRestCounts) {
  TempDir t;
  // Good and bad keys are mixed in one text, so each bad one must be dropped by itself without
  // costing its neighbours or its section. The width 200 is below the allowed 640, and "4" is text
  // where supersampling wants a number.
  const UserSettings s = read_text(t,
                                   "[video]\nrenderer = \"Vulkan\"\nsupersampling = \"4\"\nwindow_width = 200\n"
                                   "aspect_ratio = \"5:4\"\nvsync = \"vsync\"\nantialiasing = false\n"
                                   "[netplay]\nplayer_name = \"\"\n[bios]\npath = 5\n"
                                   "[quillet_timing]\nmode = \"Medium\"\nextra_early = 61\n"
                                   "[memcard]\nenable1 = \"no\"\ncard2 = \"/c/2.mcd\"\n");
  EXPECT_FALSE(s.syntax_error);
  EXPECT_FALSE(s.renderer.present);  // exact words only
  EXPECT_FALSE(s.supersampling.present);
  EXPECT_FALSE(s.window_width.present);
  EXPECT_FALSE(s.aspect_num.present);
  EXPECT_EQ(s.vsync.value, 1);
  EXPECT_TRUE(s.antialiasing.present);
  EXPECT_FALSE(s.player_name.present);
  EXPECT_FALSE(s.bios_path.present);
  // Unlike the renderer's, this word is matched without regard to case and stored in lower case.
  EXPECT_EQ(s.timing_mode.value, "medium");
  EXPECT_FALSE(s.timing_extra_early.present);
  EXPECT_FALSE(s.enable_card1.present);
  EXPECT_EQ(s.card2_path.value, "/c/2.mcd");
  // A table name holding a plain value is ignored, not a rejected file.
  const UserSettings odd = read_text(t, "video = 5\n[audio]\nspu_hq = true\n");
  // The line "video = 5" is valid TOML, so the file parses, and the [audio] section after it still
  // has to be read.
  EXPECT_FALSE(odd.syntax_error);
  EXPECT_TRUE(odd.spu_hq.value);
}

TEST(UserSettings, ControllerModesAndSharedDeadzone) {
  TempDir t;
  const UserSettings s = read_text(t,
                                   "[controller]\np1_analog = false\np1_mode = \"ANALOG\"\np2_mode = \"Hybrid\"\n"
                                   "p3_analog = false\np4_mode = \"banana\"\np5_device = \"pad9\"\n"
                                   "deadzone = 5000\np3_deadzone = 100\n");
  // p1_analog = false alone would give 2, as it does for player 3 below; p1_mode = "ANALOG"
  // overrides it with 1, whatever its case.
  EXPECT_EQ(s.pad_mode[0].value, 1);  // the mode key wins over the analog key
  EXPECT_EQ(s.pad_mode[1].value, 1);
  EXPECT_EQ(s.pad_mode[2].value, 2);
  EXPECT_EQ(s.pad_mode[3].value, 1);
  EXPECT_EQ(s.device[4].value, "pad9");
  // A player's own key beats the shared one, so player 3 keeps 100 where the others get 5000.
  EXPECT_EQ(s.deadzone[2].value, 100);
  // The shared key marks each of these players as present, not just as having a different default,
  // so a later save writes the value out.
  for (int p : {0, 1, 3, 4}) {
    EXPECT_TRUE(s.deadzone[p].present) << p;
    EXPECT_EQ(s.deadzone[p].value, 5000) << p;
  }
  const std::string written = format_user_settings(s);
  EXPECT_NE(written.find("p3_deadzone = 100\n"), std::string::npos);
  // The leading newline ties the match to the start of a line, so the end of a "p1_deadzone" line
  // cannot satisfy it.
  EXPECT_NE(written.find("\ndeadzone  = 5000\n"), std::string::npos);  // player 1's value
  EXPECT_EQ(written.find("p3_analog"), std::string::npos);             // read, never written
}

TEST(UserSettings, OnePlayerDeadzoneIsAlsoTheSharedLine) {
  TempDir t;
  UserSettings s;
  // Only the first player is set, yet after a save and a load every player has 100: the shared
  // line written from player 1 fills those without a line of their own. A round trip can therefore
  // turn absent deadzones into present ones.
  s.deadzone[0].set(100);
  const std::string text = format_user_settings(s);
  EXPECT_NE(text.find("[controller]\np1_deadzone = 100\ndeadzone  = 100\n"), std::string::npos) << text;
  const UserSettings back = read_text(t, text);
  for (int p = 0; p < UserSettings::kPlayers; ++p) EXPECT_EQ(back.deadzone[p].value, 100) << p;
}

TEST(UserSettings, FixedLayout) {
  UserSettings s;
  s.renderer.set(1);
  s.internal_resolution.set(1080);
  s.scanline_strength.set(1.0);
  s.vsync.set(0);
  s.bios_path.set("/b/x.bin");
  s.device[0].set("keyboard");
  s.pad_mode[0].set(2);
  // The whole text is compared, so order, blank lines and spacing all count. In [video] the equals
  // sign is lined up after 18 characters, and a longer name such as internal_resolution just gets
  // one space. [audio] appears even when empty, while other sections without values, such as
  // [disc], are left out. Numbers with a word are written as that word: renderer 1 is "opengl",
  // vsync 0 is "immediate".
  EXPECT_EQ(format_user_settings(s),
            "# morvathen user settings - written by the launcher. Safe to hand-edit.\n"
            "# Overrides the bundled game.toml; the command line overrides this file.\n"
            "\n"
            "[video]\n"
            "renderer          = \"opengl\"\n"
            "internal_resolution = \"1080p\"\n"
            "scanline_strength = 1.0\n"
            "vsync             = \"immediate\"\n"
            "\n"
            "[audio]\n"
            "\n"
            "[bios]\n"
            "path = \"/b/x.bin\"\n"
            "\n"
            "[controller]\n"
            "p1_device = \"keyboard\"\n"
            "p1_mode   = \"digital\"\n");
  UserSettings none;
  // Zero is set and so present, but the writer still leaves the line out.
  none.internal_resolution.set(0);
  EXPECT_EQ(format_user_settings(none).find("internal_resolution"), std::string::npos);
  // 900 has no word of its own, so it is written as a bare number, where 1080 above became
  // "1080p".
  none.internal_resolution.set(900);
  EXPECT_NE(format_user_settings(none).find("internal_resolution = 900\n"), std::string::npos);
}

// A row the launcher carries that the fixed layout leaves out is written at
// the end of its section, "key = value", and read back.
TEST(UserSettings, ACarriedRowTheLayoutLeavesOutEndsItsSection) {
  UserSettings s;
  s.renderer.set(0);
  s.pgxp_cpu_mode.set(true);
  s.frequency.set(48000);
  const std::string text = format_user_settings(s);
  // One search string spanning both sections fixes the position as well as the text: the extra row
  // comes after the last laid-out [video] line and before the blank line. It has a single space
  // before the equals sign, not the column alignment.
  EXPECT_NE(text.find("[video]\n"
                      "renderer          = \"software\"\n"
                      "pgxp_cpu_mode = true\n"
                      "\n"
                      "[audio]\n"
                      "frequency = 48000\n"),
            std::string::npos)
      << text;
  TempDir t;
  const UserSettings back = read_text(t, text);
  EXPECT_TRUE(back.pgxp_cpu_mode.present);
  EXPECT_TRUE(back.pgxp_cpu_mode.value);
  // Writing what was read gives the same text, so repeated saves neither move the row nor
  // duplicate it.
  EXPECT_EQ(format_user_settings(back), text);
  UserSettings absent;
  EXPECT_EQ(format_user_settings(absent).find("pgxp_cpu_mode"), std::string::npos);
}

TEST(UserSettings, WriteReadRoundTrip) {
  TempDir t;
  const UserSettings s = everything_set();
  // Neither nested nor dir exists yet, so the save has to create the folders on the way.
  ASSERT_TRUE(save_user_settings(t / "nested/dir/settings.toml", s));
  const std::string first = read_file(t / "nested/dir/settings.toml");
  const UserSettings back = load_user_settings(t / "nested/dir/settings.toml");
  EXPECT_FALSE(back.syntax_error);
  // Comparing the texts covers all written lines at once, but a member the writer dropped would be
  // missing from both and go unnoticed. The direct checks below compare chosen members with what
  // was set.
  EXPECT_EQ(format_user_settings(back), first);  // every emitted member reads back unchanged
  EXPECT_EQ(back.player_name.value, s.player_name.value);
  EXPECT_EQ(back.disc_path.value, s.disc_path.value);
  EXPECT_EQ(back.internal_resolution.value, 900);
  EXPECT_DOUBLE_EQ(back.scanline_strength.value, 0.25);
  EXPECT_EQ(back.shader.value, s.shader.value);
  EXPECT_EQ(back.rewind_pad.value, 1000 + (1 << 20));
  // Index 3 is odd, so everything_set gave it 2.
  EXPECT_EQ(back.pad_mode[3].value, 2);
  // Nothing is left behind but the file itself.
  const auto entries = std::distance(std::filesystem::directory_iterator(t / "nested/dir"), {});
  EXPECT_EQ(entries, 1);
}

TEST(UserSettings, UnknownKeysAndCommentsDoNotSurviveASave) {
  TempDir t;
  const auto path = t.write("settings.toml", "# mine\n[video]\nrenderer = \"software\"\nmystery = 1\n[extra]\nk = 2\n");
  UserSettings s = load_user_settings(path);
  // The save writes the record out afresh and does not edit the old text. Whatever the record has
  // no member for is lost, while the renderer survives because it was loaded first.
  s.skip_launcher.set(true);
  ASSERT_TRUE(save_user_settings(path, s));
  const std::string text = read_file(path);
  EXPECT_EQ(text.find("mystery"), std::string::npos);
  EXPECT_EQ(text.find("[extra]"), std::string::npos);
  EXPECT_EQ(text.find("# mine"), std::string::npos);
  EXPECT_NE(text.find("renderer          = \"software\"\n"), std::string::npos);
  EXPECT_NE(text.find("[launcher]\nskip_launcher = true\n"), std::string::npos);
}

TEST(UserSettings, UnparsableFileIsFlaggedAndMovedAside) {
  TempDir t;
  // Three ways to be unreadable are tried: a table header without its closing bracket, binary
  // data, and a string cut off in the middle. The binary text is built with an explicit length
  // because the zero bytes in it would otherwise end it early.
  const std::string broken = "[video\nrenderer = \"vulkan\"\n";
  for (const std::string &text :
       {broken, std::string("\x89PNG\r\n\x1a\n\0\0\0binary", 16), std::string("[video]\nrenderer = \"vul")}) {
    const auto path = t.write("settings.toml", text);
    // Put back in every round, so that the move always meets an existing copy and has to replace
    // it.
    t.write("settings.toml.bad", "older broken copy");
    const UserSettings s = load_user_settings(path);
    EXPECT_TRUE(s.syntax_error);
    EXPECT_FALSE(s.renderer.present);
    EXPECT_EQ(read_file(path), text);  // reading never writes
    // Loading only flags the file; moving it is this separate call. The second argument changes
    // just the closing advice of the message, here for a run without a launcher.
    const std::string message = set_aside_broken_settings(path, false);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(read_file(t / "settings.toml.bad"), text);  // replaces the older copy
    EXPECT_EQ(message,
              "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run (renderer, BIOS/disc "
              "paths, everything).\n\nThe broken file was preserved as:\n" +
                  (t / "settings.toml.bad").string() +
                  "\n\nFix the syntax error and rename the file back to settings.toml; until then every "
                  "setting has its default.");
    // With a launcher, whose PLAY writes a fresh file.
    t.write("settings.toml", text);
    EXPECT_EQ(set_aside_broken_settings(path, true),
              "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run (renderer, BIOS/disc "
              "paths, everything).\n\nThe broken file was preserved as:\n" +
                  (t / "settings.toml.bad").string() +
                  "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a "
                  "fresh settings.toml will be written).");
  }
}

TEST(UserSettings, HostileNestingIsRejectedNotACrash) {
  TempDir t;
  // Parsing 100000 nested arrays by recursion could use up the stack, so the text has to be
  // refused as a syntax error before it gets that deep.
  const std::string deep = "a = " + std::string(100000, '[') + std::string(100000, ']') + "\n";
  EXPECT_TRUE(read_text(t, deep).syntax_error);
  // Brackets inside strings and comments are text, not nesting.
  const std::string many = std::string(300, '[');
  // The triple-quoted string runs over two lines, so the bracket check has to keep track of being
  // inside a string across a line break.
  const UserSettings s = read_text(
      t, "# " + many + "\n[netplay]\nplayer_name = \"" + many + "\"\nlobby_url = '''" + many + "\n" + many + "'''\n");
  EXPECT_FALSE(s.syntax_error);
  EXPECT_EQ(s.player_name.value, many);
  EXPECT_EQ(s.lobby_url.value, many + "\n" + many);
  // Nesting of 128 levels is still accepted, so the limit must not be set lower than that.
  EXPECT_FALSE(read_text(t, "a = " + std::string(128, '[') + std::string(128, ']') + "\n").syntax_error);
}

TEST(UserSettings, FailedMoveLeavesTheFileWhereItWas) {
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    TempDir t;
    const auto path = t.write("ro/settings.toml", "[x");
    // Renaming a file needs write permission on its folder, not on the file, so closing the folder
    // is what makes the move fail.
    chmod((t / "ro").c_str(), 0555);
    const std::string message = set_aside_broken_settings(path, true);
    // Opened again before the checks, so the folder is writable whatever they find.
    chmod((t / "ro").c_str(), 0755);
    // The message must give the file's real place, since no .bad copy exists to point to.
    EXPECT_NE(message.find("The broken file was left at:\n" + path.string() + "\n\n"), std::string::npos);
    EXPECT_EQ(read_file(path), "[x");
  }));
}

TEST(UserSettings, FailedSaveKeepsTheOldFile) {
  TempDir t;
  const auto path = t.write("settings.toml", "old");
  // A directory where the temporary file would go cannot be replaced.
  UserSettings s;
  s.fast_boot.set(true);
  // settings.toml is a plain file here, so nothing can be created below it. The save has to report
  // this by returning false and leave that file's contents alone.
  EXPECT_FALSE(save_user_settings(t / "settings.toml/inside.toml", s));
  EXPECT_EQ(read_file(path), "old");
}

TEST(UserSettings, TheDebugPortIsOffUnlessSet) {
  TempDir t;
  // A reader of this setting can rely on either sign of "off": the key is absent and the value is
  // 0.
  EXPECT_FALSE(read_text(t, "").debug_port.present);
  EXPECT_EQ(read_text(t, "").debug_port.value, 0);
  EXPECT_EQ(read_text(t, "[debug]\nport = 4370\n").debug_port.value, 4370);
  // Port numbers end at 65535. The value is dropped, not cut down to the limit, so a mistyped port
  // opens no other one.
  EXPECT_FALSE(read_text(t, "[debug]\nport = 70000\n").debug_port.present);  // out of range: skipped
  UserSettings s;
  s.debug_port.set(4371);
  const auto path = t / "settings.toml";
  ASSERT_TRUE(save_user_settings(path, s));
  EXPECT_NE(read_file(path).find("[debug]\nport = 4371\n"), std::string::npos);
  EXPECT_EQ(load_user_settings(path).debug_port.value, 4371);
}
