// "game.toml": identity and executable layout, discs, recompiler settings,
// netplay requirements and load acceleration, and the loader's bad input.
#include "config/game_config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "tests/config/game_toml_fixture.h"

using namespace MorvathenV4;

namespace {

// Builds an executable image in memory: a 2048-byte header, zero except for the fields set here,
// then `size` zero bytes of text. The whole string is 2048 + size bytes long, so a size of 0x800
// gives 4096 bytes. Tests write it to disk as the file whose header supplies the layout keys a
// config leaves out.
std::string exe_bytes(uint32_t load, uint32_t size, uint32_t entry, uint32_t stack) {
  std::string b(2048 + size, '\0');
  std::memcpy(b.data(), "PS-X EXE", 8);
  // Stores a 32-bit value low byte first at header offset o, whatever the host's byte order:
  // 0x80010000 becomes the bytes 00 00 01 80.
  auto put = [&](size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + i] = char(v >> (8 * i));
  };
  put(0x10, entry);
  put(0x18, load);
  put(0x1C, size);
  put(0x30, stack);
  return b;
}

// [game] without layout keys, naming exe; `extra` adds [game] keys.
std::string game_without_layout(const std::string &exe, const std::string &extra = "") {
  // `extra` has to come before kRecompilerTable. A TOML key belongs to the last table header above
  // it, so placed after it the keys would land in [recompiler] instead of [game].
  return "[game]\nname = \"T\"\nexe = \"" + exe + "\"\n" + extra + kRecompilerTable;
}

}  // namespace

TEST(GameConfig, MinimalFileGetsEveryDefault) {
  GameToml g;
  const GameConfig c = g.load_with("");
  EXPECT_EQ(c.config_path, g.file());
  EXPECT_EQ(c.project_root, g.root());
  EXPECT_EQ(c.name, "T");
  EXPECT_EQ(c.players, 1);
  EXPECT_EQ(c.exe_path, g.root() / "GAME.EXE");
  EXPECT_EQ(c.load_address, 0x80010000u);
  EXPECT_EQ(c.text_size, 0x1000u);
  EXPECT_TRUE(c.discs.empty());
  EXPECT_FALSE(c.has_disc_crc);
  EXPECT_EQ(c.seeds, g.root() / "seeds.txt");
  EXPECT_EQ(c.out_dir, g.root() / "generated");
  EXPECT_TRUE(c.strict);
  EXPECT_EQ(c.discovery, "whole-image");
  EXPECT_EQ(c.out_stem, "GAME");
  EXPECT_EQ(c.screen_w_imms, (std::vector<uint32_t>{320, 321}));
  EXPECT_EQ(c.screen_h_imms, (std::vector<uint32_t>{224, 241}));
  EXPECT_TRUE(c.native_wide);
  EXPECT_TRUE(c.offer);
  // The five switches are joined with || so that a single one turned on fails the check; the
  // failure does not say which one it was.
  EXPECT_FALSE(c.offer_vulkan || c.adaptive_view || c.offer_ultrawide || c.full_2d || c.hud_sprt_squash);
  EXPECT_EQ(c.layer_base, 0x800971F8u);
  EXPECT_EQ(c.ring_base, 0x800A21B8u);
  EXPECT_EQ(c.map_size_addr, 0x800CD338u);
  EXPECT_EQ(c.layer_stride_addr, 0x8008EC10u);
  EXPECT_EQ(c.ring_cols, 64u);
  EXPECT_EQ(c.layer_count, 3u);
  EXPECT_EQ(c.layer_struct_stride, 84u);
  EXPECT_EQ(c.packet_cap, 1000u);
  EXPECT_EQ(c.runtime.language, "en");
  EXPECT_FALSE(c.runtime.has_renderer);  // the default renderer unless [video] asks for another
  EXPECT_EQ(c.runtime.renderer, 1);
}

// An absolute path is reported as given, and a relative one is first completed with the current
// directory.
TEST(GameConfig, FileNotFoundNamesTheAbsolutePath) {
  GameToml g;
  EXPECT_EQ(thrown_message([&] { load_game_config(g.dir / "none.toml"); }),
            "game config not found: " + (g.dir / "none.toml").string());
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back below for the tests that
  // follow. EXPECT_EQ does not leave the test on a mismatch, so the line that restores it is still
  // reached.
  std::filesystem::current_path(g.dir.path());
  EXPECT_EQ(thrown_message([] { load_game_config("rel/none.toml"); }),
            "game config not found: " + (g.dir / "rel/none.toml").string());
  std::filesystem::current_path(cwd);
}

TEST(GameConfig, SyntaxErrorNamesFileAndLine) {
  GameToml g;
  // The third line has a key and no value. In the checks below, rfind(text, 0) == 0 asks whether
  // the message starts with that text.
  const std::string e = g.error("[game]\nname = \"T\"\nexe = \n");
  EXPECT_EQ(e.rfind("TOML syntax error in " + g.file().string() + ": ", 0), 0u) << e;
  EXPECT_NE(e.find(" 3 | exe ="), std::string::npos) << e;  // the offending line, numbered
}

TEST(GameConfig, BinaryGarbageIsASyntaxError) {
  GameToml g;
  // An executable passed as the config text: "PS-X EXE" followed mostly by NUL bytes, 2112 bytes
  // in all.
  std::string junk = exe_bytes(0x80010000, 64, 0x80010000, 0);
  const std::string e = g.error(junk);
  EXPECT_EQ(e.rfind("TOML syntax error in " + g.file().string() + ": ", 0), 0u) << e;
}

TEST(GameConfig, HostileNestingIsASyntaxError) {
  GameToml g;
  const std::string e = g.error_with("[video]\nx = " + std::string(50000, '{') + "\n");
  EXPECT_EQ(e, "TOML syntax error in " + g.file().string() +
                   ": arrays or inline tables nest deeper than 128 levels at line 11");
}

TEST(GameConfig, LibraryErrorsLeadWithTheFileAndNameTheKey) {
  GameToml g;
  // The required key `name` is absent, so the document is valid TOML and fails only when the value
  // is looked up.
  std::string e = g.error("[game]\nexe = \"x\"\n" + kRecompilerTable);
  EXPECT_EQ(e.rfind(g.prefix(), 0), 0u) << e;
  EXPECT_NE(e.find("\"name\""), std::string::npos) << e;

  e = g.error(kGameTable + "players = \"two\"\n" + kRecompilerTable);
  EXPECT_EQ(e.rfind(g.prefix(), 0), 0u) << e;
  EXPECT_NE(e.find("players = \"two\""), std::string::npos) << e;  // the line quoted, with its number
  EXPECT_NE(e.find(" 8 |"), std::string::npos) << e;
}

// std::stoul stops at the first character that is not a digit and throws only if it found none.
// "zz" therefore fails inside stoul, while "8001zzzz" would pass as 0x8001 unless the loader also
// checked that the whole text was used. The first case leaves out text_size too, so the bad hex is
// reported ahead of the missing key.
TEST(GameConfig, HexTextMustStartWithADigit) {
  GameToml g;
  EXPECT_EQ(g.error("[game]\nname = \"T\"\nexe = \"x\"\nload_address = \"zz\"\n" + kRecompilerTable),
            "config field 'game.load_address': expected hex string, got 'zz' (stoul)");
  EXPECT_EQ(g.error("[game]\nname = \"T\"\nexe = \"x\"\nload_address = \"8001zzzz\"\ntext_size = \"10\"\n" +
                    kRecompilerTable),
            "config field 'game.load_address': expected hex string, got '8001zzzz' (text after the digits)");
  EXPECT_EQ(g.error("[game]\nname = \"T\"\nexe = \"x\"\nload_address = 65536\ntext_size = \"10\"\n" + kRecompilerTable)
                .rfind(g.prefix(), 0),
            0u);  // an integer where hex text is read: the library's type error
}

TEST(GameConfig, ProgramTableStandsInForGame) {
  GameToml g;
  std::string program = kGameTable;
  // Swaps the table header in place; this relies on kGameTable starting with the six characters
  // "[game]".
  program.replace(0, 6, "[program]");
  EXPECT_EQ(g.load(program + kRecompilerTable).name, "T");
  // With both tables present [game] is the one read, and the name "P" is ignored.
  const GameConfig both = g.load(kGameTable + "[program]\nname = \"P\"\nexe = \"p\"\n" + kRecompilerTable);
  EXPECT_EQ(both.name, "T");
  EXPECT_EQ(g.error(kRecompilerTable), g.prefix() + "missing [game] (or [program]) block");
  EXPECT_EQ(g.error("[game]\nname = \"T\"\n" + kRecompilerTable), g.prefix() + "[game] missing 'exe' or 'rom' field");
  // `rom` serves as the executable's path when `exe` is absent. Load address and text size are
  // given, so the load succeeds although this test writes no bin/GAME.BIN. A load address of 0
  // counts as given.
  EXPECT_EQ(g.load("[game]\nname = \"T\"\nrom = \"bin/GAME.BIN\"\nload_address = \"0\"\ntext_size = \"4\"\n" +
                   kRecompilerTable)
                .exe_path,
            g.root() / "bin/GAME.BIN");
}

TEST(GameConfig, LayoutComesFromTheExeHeaderWhenLeftOut) {
  GameToml g;
  // The entry differs from the load address, so mixing up the two header fields would show. The
  // size is not a page multiple: 0x1004 + 0xFFF = 0x2003, and clearing the low 12 bits leaves
  // 0x2000.
  g.dir.write("proj/GAME.EXE", exe_bytes(0x80020000, 0x1004, 0x80020010, 0x801FFF00));
  GameConfig c = g.load(game_without_layout("GAME.EXE"));
  EXPECT_EQ(c.load_address, 0x80020000u);
  EXPECT_EQ(c.entry_pc, 0x80020010u);
  EXPECT_EQ(c.text_size, 0x2000u);  // raised to the next 4 KiB page
  EXPECT_EQ(c.stack_base, 0x801FFF00u);

  g.dir.write("proj/GAME.EXE", exe_bytes(0x80020000, 0x2000, 0x80020000, 0));
  c = g.load(game_without_layout("GAME.EXE", "entry_pc = \"0x80020100\"\n"));
  EXPECT_EQ(c.text_size, 0x2000u);       // already a page multiple
  EXPECT_EQ(c.entry_pc, 0x80020100u);    // the key wins over the header
  EXPECT_EQ(c.stack_base, 0x801FFFF0u);  // a zero header stack gives the usual base
}

TEST(GameConfig, LayoutFromARealGuestExecutable) {
  GameToml g;
  const std::string exe = std::string(MORV_BINARY_DIR) + "/guest/smoke.exe";
  const std::string bytes = read_file(exe);
  // Stops the test here if the file has no text after its header: the subtraction below is
  // unsigned and would wrap to a huge size for a shorter file.
  ASSERT_GT(bytes.size(), 2048u);
  const GameConfig c = g.load(game_without_layout(exe));
  EXPECT_EQ(c.load_address, 0x80010000u);
  // The file size less the 2048-byte header, raised to a 4 KiB multiple in the same way the loader
  // raises the header's size.
  EXPECT_EQ(c.text_size, (bytes.size() - 2048 + 0xFFF) & ~size_t(0xFFF));
  EXPECT_EQ(c.stack_base, 0x801FFFF0u);
}

TEST(GameConfig, UndetectableLayout) {
  GameToml g;
  g.dir.write("proj/BAD.EXE", "not an executable");
  EXPECT_EQ(g.error(game_without_layout("BAD.EXE")),
            "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");
  // Once load_address is supplied the complaint moves on to text_size, so the two are checked in
  // that order and the first one missing is named.
  EXPECT_EQ(g.error(game_without_layout("BAD.EXE", "load_address = \"80010000\"\n")),
            "game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");
  // These two keys are enough without a readable header: the entry falls back to the load address
  // and the stack to its usual base.
  const GameConfig c = g.load(game_without_layout("BAD.EXE", "load_address = \"80010000\"\ntext_size = \"800\"\n"));
  EXPECT_EQ(c.entry_pc, 0x80010000u);
  EXPECT_EQ(c.stack_base, 0x801FFFF0u);
  // With all four keys the executable is never opened, even when missing.
  EXPECT_EQ(g.load(kGameTable + kRecompilerTable).exe_path, g.root() / "GAME.EXE");
}

// The layout the header cannot give says why on standard error; the failure
// keeps its own text.
TEST(GameConfig, AnExeThatGivesNoLayoutSaysWhy) {
  GameToml g;
  // At 3000 bytes the file is longer than the 2048-byte header, and what it fails on is the magic,
  // whose first eight bytes the warning quotes.
  g.dir.write("proj/BAD.EXE", std::string(3000, 'x'));
  const std::string exe = (g.root() / "BAD.EXE").string();
  // Capturing starts before the load and ends with GetCapturedStderr. The whole captured text is
  // compared, so a second warning or any other output would fail the test.
  testing::internal::CaptureStderr();
  EXPECT_EQ(g.error(game_without_layout("BAD.EXE")),
            "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "morvathen: warning: game.toml: [game] exe " + exe +
                " gives no layout: Invalid magic identifier. Expected 'PS-X EXE', got 'xxxxxxxx'\n");
}

// Here the header has the right magic but asks for a load address inside the first 64 KiB of RAM.
// Unlike a file with a bad magic, which gives a warning and then a missing-key error, this one is
// refused with an error of its own that names the field.
TEST(GameConfig, AnExeTheConsoleCannotStartIsRefusedNamingItsHeaderField) {
  GameToml g;
  g.dir.write("proj/KERNEL.EXE", exe_bytes(0x80000000, 0x800, 0x80000000, 0));
  EXPECT_EQ(g.error(game_without_layout("KERNEL.EXE")),
            "game.toml: [game] exe " + (g.root() / "KERNEL.EXE").string() +
                ": PS-X EXE header field load_address 0x80000000: the text would overwrite the kernel's RAM "
                "0x80000000-0x8000FFFF");
}

TEST(GameConfig, RelativeExeResolvesAgainstTheProjectRoot) {
  GameToml g;
  g.dir.write("proj/GAME.EXE", exe_bytes(0x80010000, 0x800, 0x80010000, 0));
  // A decoy with the same name. Junk yields no layout, so the load below can succeed with a text
  // size of 0x1000, which is 0x800 raised to a page, only if the copy in the project root was
  // opened.
  g.dir.write("proj/cfg/GAME.EXE", "junk next to the file");
  const GameConfig c = g.load(game_without_layout("GAME.EXE"));
  EXPECT_EQ(c.exe_path, g.root() / "GAME.EXE");
  EXPECT_EQ(c.text_size, 0x1000u);
}

TEST(GameConfig, DiscsSerialsAndChecksums) {
  GameToml g;
  // `discs` takes precedence over `disc`. A relative disc path is joined to the project root and
  // an absolute one is kept. An empty serial keeps its place in the list, so later entries do not
  // shift, and the SHA-1 is stored in lower case.
  GameConfig c = g.load(kGameTable +
                        "discs = [\"d/One.cue\", \"/abs/Two.chd\"]\ndisc = \"ignored.cue\"\n"
                        "disc_serials = [\"SLUS_007.43\", \"\"]\ndisc_crc = \"0xDEADBEEF\"\n"
                        "disc_sha1 = \"ABCDEF0123\"\nplayers = 3\nid = \"CH\"\nregion = \"NTSC-U\"\n" +
                        kRecompilerTable);
  EXPECT_EQ(c.discs, (std::vector<std::filesystem::path>{g.root() / "d/One.cue", "/abs/Two.chd"}));
  EXPECT_EQ(c.disc_serials, (std::vector<std::string>{"SLUS_007.43", ""}));
  EXPECT_TRUE(c.has_disc_crc);
  EXPECT_EQ(c.disc_crc, 0xDEADBEEFu);
  EXPECT_EQ(c.disc_sha1, "abcdef0123");
  EXPECT_EQ(c.players, 3);
  EXPECT_EQ(c.id, "CH");
  EXPECT_EQ(c.region, "NTSC-U");
  // The presence of `discs` decides, not its content: an empty list still overrides `disc`.
  c = g.load(kGameTable + "discs = []\ndisc = \"one.cue\"\n" + kRecompilerTable);
  EXPECT_TRUE(c.discs.empty());
  c = g.load(kGameTable + "disc = \"one.cue\"\n" + kRecompilerTable);
  EXPECT_EQ(c.discs, (std::vector<std::filesystem::path>{g.root() / "one.cue"}));
}

TEST(GameConfig, RecompilerSettings) {
  GameToml g;
  // load_charge_batch is a switch and names no functions itself; it takes its list from hot_funcs.
  // The second load below has hot_funcs without the switch, and the batch list stays empty.
  GameConfig c = g.load_with(
      "bios_thunks = \"t.toml\"\nbios_config = \"/b.toml\"\nout_dir = \"out\"\nstrict = false\n"
      "discovery = \"reachable\"\nhot_funcs = [\"80010000\"]\nload_charge_batch = true\n"
      "mod_function_entry_funcs = [\"0x80020000\", \"0x80020000\"]\n");
  EXPECT_EQ(c.bios_thunks, g.root() / "t.toml");
  EXPECT_EQ(c.bios_config, "/b.toml");
  EXPECT_EQ(c.out_dir, g.root() / "out");
  EXPECT_FALSE(c.strict);
  EXPECT_EQ(c.discovery, "reachable");
  EXPECT_EQ(c.load_charge_batch_funcs, (std::vector<uint32_t>{0x80010000}));               // copied from hot_funcs
  EXPECT_EQ(c.mod_function_entry_funcs, (std::vector<uint32_t>{0x80020000, 0x80020000}));  // file order, repeats kept
  c = g.load_with("hot_funcs = [\"80010000\"]\n");
  EXPECT_TRUE(c.load_charge_batch_funcs.empty());

  // The value is matched with its letter case, so a capital R is enough to be refused.
  EXPECT_EQ(g.error_with("discovery = \"Reachable\"\n"),
            g.prefix() + "[recompiler].discovery must be 'whole-image' or 'reachable'");
  EXPECT_EQ(g.error(kGameTable), g.prefix() + "missing [recompiler] block");
  // seeds is checked before any later table is read, however wrong they are.
  EXPECT_EQ(g.error(kGameTable + "[recompiler]\nout_dir = \"x\"\n[widescreen]\nnw_textured_edge_scale = 5\n"
                                 "[video]\nsupersampling = 99\n"),
            g.prefix() + "[recompiler] missing 'seeds' field");
}

// One trailing exe or bin extension is dropped, in either letter case, along with the folders.
// "x.exe.bin" loses only ".bin", and the ".43" of "SLUS_007.43" stays because it is part of the
// name. An explicit out_stem replaces the derived one.
TEST(GameConfig, OutStemFromTheExeTextAsWritten) {
  GameToml g;
  const std::pair<const char *, const char *> cases[] = {
      {"bin/GAME.BIN", "GAME"}, {"SLUS_007.43", "SLUS_007.43"}, {"x.exe.bin", "x.exe"}, {"/abs/dir/P.Exe", "P"}};
  for (const auto &[exe, stem] : cases) {
    std::string text = kGameTable;
    // 8 is the length of "GAME.EXE". The layout keys of kGameTable stay in place, so none of these
    // executables has to exist.
    text.replace(text.find("GAME.EXE"), 8, exe);
    EXPECT_EQ(g.load(text + kRecompilerTable).out_stem, stem) << exe;
  }
  EXPECT_EQ(g.load_with("out_stem = \"custom\"\n").out_stem, "custom");
}

TEST(GameConfig, InstructionPatches) {
  GameToml g;
  const auto patch = [](const char *id, const char *addr) {
    return std::string("[[recompiler.patch]]\nid = \"") + id + "\"\naddress = \"" + addr +
           "\"\nexpected = \"0x24020001\"\nreplacement = \"0x24020000\"\n";
  };
  // The note line follows the first patch's keys directly and so belongs to patch "a"; the next
  // [[recompiler.patch]] header starts a new entry.
  const GameConfig c = g.load_with(patch("a", "0x80012340") + "note = \"skip\"\n" + patch("b", "0x80012344"));
  ASSERT_EQ(c.patches.size(), 2u);
  EXPECT_EQ(c.patches[0].id, "a");
  EXPECT_EQ(c.patches[0].note, "skip");
  EXPECT_EQ(c.patches[1].address, 0x80012344u);
  EXPECT_EQ(c.patches[0].expected, 0x24020001u);
  EXPECT_EQ(c.patches[0].replacement, 0x24020000u);

  // Several tails are wrong in two ways or nearly so, which pins the order of the checks.
  // 0x80012340 and 0x00012340 differ only in their segment bits and so are one physical address.
  // 0xA0012342 repeats the id "a" as well, yet is reported for alignment, since it leaves 2 when
  // divided by 4. An empty id with the address "nothex" is reported for the address, so the hex is
  // parsed before the id is checked.
  const struct {
    std::string tail;
    std::string message;
  } bad[] = {
      {patch("a", "0x80012340") + patch("b", "0x00012340"),
       g.prefix() + "duplicate [[recompiler.patch]] physical address 0x00012340 (KUSEG/KSEG aliases are one site)"},
      {patch("a", "0x80012340") + patch("a", "0xA0012342"),
       g.prefix() + "recompiler patch 'a' address 0xA0012342 is not instruction-aligned"},
      {patch("a", "0x80012340") + patch("a", "0x80012344"), g.prefix() + "duplicate [[recompiler.patch]] id 'a'"},
      {patch("", "0x80012340"), "recompiler.patch.id must not be empty"},
      {patch("", "nothex"), "config field 'recompiler.patch.address': expected hex string, got 'nothex' (stoul)"},
  };
  for (const auto &b : bad) EXPECT_EQ(g.error_with(b.tail), b.message);
  const std::string missing = g.error_with("[[recompiler.patch]]\nid = \"a\"\naddress = \"0\"\nexpected = \"0\"\n");
  EXPECT_EQ(missing.rfind(g.prefix(), 0), 0u);
  EXPECT_NE(missing.find("replacement"), std::string::npos) << missing;
}

TEST(GameConfig, NetplayDiscRequirements) {
  GameToml g;
  // A lead-out of 0 is a real requirement, so a separate flag records that the key was present.
  // Fingerprints and both viewport settings are lowered in case, and an empty fingerprint stays in
  // the list.
  GameConfig c = g.load_with(
      "[netplay]\nrequire_cue = true\nrequired_tracks = 2\nrequired_leadout_lba = 0\n"
      "required_disc_fp = \"AB12\"\nrequired_disc_fps = [\"CD34\", \"\"]\nlocal_viewport = \"Vertical_Split\"\n"
      "local_viewport_aspect = \"ADAPTIVE\"\n");
  EXPECT_TRUE(c.require_cue);
  EXPECT_EQ(c.required_tracks, 2);
  EXPECT_TRUE(c.has_required_leadout_lba);
  EXPECT_EQ(c.required_leadout_lba, 0u);
  EXPECT_EQ(c.required_disc_fp, "ab12");
  EXPECT_EQ(c.required_disc_fps, (std::vector<std::string>{"cd34", ""}));
  EXPECT_EQ(c.local_viewport, "vertical_split");
  EXPECT_EQ(c.local_viewport_aspect, "adaptive");
  // An empty viewport is accepted and stays empty, although it is not the one name the error below
  // allows.
  c = g.load_with("[netplay]\nlocal_viewport = \"\"\n");
  EXPECT_EQ(c.local_viewport, "");
  EXPECT_FALSE(c.has_required_leadout_lba);

  // None of the aspect cases sets local_viewport. "4:3" is still reported as a bad value, so the
  // value is checked first, and "16:9" passes that check and then fails for want of a viewport.
  // The message for "Side" quotes the lowered text.
  const std::pair<const char *, const char *> bad[] = {
      {"local_viewport = \"Side\"", "[netplay] local_viewport must be \"vertical_split\", got 'side'"},
      {"local_viewport_aspect = \"16:9\"", "[netplay] local_viewport_aspect requires local_viewport"},
      {"local_viewport_aspect = \"4:3\"",
       "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", or \"adaptive\", got '4:3'"},
  };
  for (const auto &[line, message] : bad) EXPECT_EQ(g.error_with(std::string("[netplay]\n") + line + "\n"), message);
}

TEST(GameConfig, VsyncQueryAndDataShards) {
  GameToml g;
  const std::string all_five =
      "func = \"80011000\"\ncounter_addr = \"80090000\"\ngpustat_ptr_addr = \"80090004\"\n"
      "timer1_ptr_addr = \"80090008\"\ntimer1_cache_addr = \"8009000C\"\n";
  // With all five addresses present the event horizon settings are taken over, and a site listed
  // twice is kept twice.
  GameConfig c = g.load_with("[load_accel.vsync_query]\n" + all_five +
                             "event_horizon_sites = [\"80011010\", \"80011010\"]\nevent_horizon_extra_sites = "
                             "[\"80011020\"]\nevent_horizon_any = true\n[data_shards]\nfuncs = [\"80030000\"]\n");
  EXPECT_EQ(c.vsync_query_func, 0x80011000u);
  EXPECT_EQ(c.vsync_query_timer1_cache_addr, 0x8009000Cu);
  EXPECT_EQ(c.event_horizon_sites, (std::vector<uint32_t>{0x80011010, 0x80011010}));
  EXPECT_EQ(c.event_horizon_extra_sites, (std::vector<uint32_t>{0x80011020}));
  EXPECT_TRUE(c.event_horizon_any);
  EXPECT_EQ(c.data_shard_funcs, (std::vector<uint32_t>{0x80030000}));

  // Two of the five addresses are set, which is refused: the group is accepted whole or left out
  // altogether.
  EXPECT_EQ(g.error_with("[load_accel.vsync_query]\nfunc = \"1\"\ncounter_addr = \"2\"\n"),
            g.prefix() +
                "[load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and "
                "timer1_cache_addr must be set together");
  // With none of the five set there is no error, but the event horizon settings in the same table
  // are dropped.
  c = g.load_with("[load_accel.vsync_query]\nevent_horizon_sites = [\"80011010\"]\nevent_horizon_any = true\n");
  EXPECT_TRUE(c.event_horizon_sites.empty());
  EXPECT_FALSE(c.event_horizon_any);
  // A [load_accel] table without vsync_query does not stop the tables after it from being read.
  // offer_vulkan is checked in both places that hold it, the config and its runtime part.
  c = g.load_with("[load_accel]\nother = 1\n[video]\noffer_vulkan = true\n");
  EXPECT_EQ(c.vsync_query_func, 0u);
  EXPECT_TRUE(c.offer_vulkan);
  EXPECT_TRUE(c.runtime.offer_vulkan);
}

namespace {

// The text with every demo code address (0x8001XXXX) and every {symbol} as "ADDR".
std::string addresses_named(const std::string &text) {
  // Upper-case digits only: an address written with lower-case letters is not matched and stays as
  // text.
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  const auto name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    // Needs exactly four more digits after the prefix. "0x8001ABCD" becomes ADDR, while "0x8001AB"
    // resets `end` to i and is copied one character at a time.
    if (text.compare(i, 6, "0x8001") == 0) {
      end = i + 6;
      while (end < text.size() && end < i + 10 && hex(text[end])) ++end;
      if (end != i + 10) end = i;
    } else if (text[i] == '{') {
      end = i + 1;
      while (end < text.size() && name(text[end])) ++end;
      // Accepts a brace pair only when it encloses at least one name character and nothing else.
      // An inline table such as { a = 1 } has a space after the brace, so it is copied unchanged.
      end = end > i + 1 && end < text.size() && text[end] == '}' ? end + 1 : i;
    }
    // `end` is past i only after a match. Either branch moves i forward, so the loop finishes.
    if (end > i) {
      out += "ADDR";
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

TEST(GameConfig, ShippedDemoFileLoads) {
  const GameConfig c = load_game_config(std::string(MORV_OUTPUT_DIR) + "/game.toml");
  EXPECT_EQ(c.id, "SLUS_007.43");
  EXPECT_EQ(c.out_stem, "SLUS_007.43");
  EXPECT_EQ(c.load_address, 0x80010000u);
  EXPECT_EQ(c.entry_pc, 0x80010000u);
  EXPECT_EQ(c.runtime.controller_kind, "dualshock");
  EXPECT_EQ(c.runtime.languages.size(), 1u);
  // The build ships the template beside the executable with every {symbol}
  // replaced by an address of the demo's code.
  const std::string shipped = read_file(std::string(MORV_OUTPUT_DIR) + "/game.toml");
  const std::string tmpl = read_file(std::string(MORV_SOURCE_DIR) + "/guest/demo/game.toml.in");
  // Makes sure the template still holds a symbol to replace; without one the comparison below
  // would say nothing about the substitution.
  EXPECT_NE(tmpl.find("{wide_cull_right}"), std::string::npos);
  // An address in the shipped file and the {symbol} it came from both turn into ADDR, so the two
  // texts are equal only if everything else in them is the same.
  EXPECT_EQ(addresses_named(shipped), addresses_named(tmpl));
  // An ASSERT, because the next line indexes the first element and must not run on an empty list.
  ASSERT_EQ(c.slti_sites.size(), 1u);
  // Masks off the low 16 bits, since the exact address depends on how the demo was built;
  // 0x80011234 would pass and 0x80021234 would not.
  EXPECT_EQ(c.slti_sites[0] & 0xFFFF0000u, 0x80010000u);
}
