// Disc and BIOS verdicts of the PlayStation host over images made by our
// disc writer, genisoimage and chdman, and BIOS files of every kind; the
// memory-card summary, the internal-resolution list and the dump conversion.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "devices/memcard.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "frontend/psx_launcher_adapter.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;

// Builds the shared disc images on first use and hands out the same folder afterwards. The steps
// are chained with && because chdman converts the good.cue that the disc writer has just made, and
// the fixture reports success only when all three tools exit with 0. Tests may read these files
// but must not change them, since other tests use the same copies.
const fs::path &images() {
  static const fs::path dir = shared_fixture("launcher_verdicts", [](const fs::path &d) {
    make_tree(d / "tree");
    const std::string s = d.string() + "/";
    bool ok = run(kPsxdisc + " --out " + q(s + "good.cue") + " --tree " + q(s + "tree")) == 0 &&
              run("chdman createcd -f -i " + q(s + "good.cue") + " -o " + q(s + "good.chd")) == 0 &&
              run("genisoimage -quiet -o " + q(s + "good.iso") + " " + q(s + "tree")) == 0;
    // A CUE whose BIN is gone, and an image cut short before its volume descriptor.
    fs::create_directories(d / "nobin");
    // The sheet itself is well formed and sits in a folder of its own, so the absent BIN is the
    // one thing wrong with it.
    spit_text(s + "nobin/lost.cue", "FILE \"lost.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    const std::vector<uint8_t> bin = slurp(s + "good.bin");
    fs::create_directories(d / "short");
    // Ten raw sectors are 10 * 2352 = 23520 bytes. An ISO 9660 volume descriptor sits at sector
    // 16, so the sheet and its BIN both open but no file system can be found.
    spit(s + "short/short.bin", std::vector<uint8_t>(bin.begin(), bin.begin() + 2352 * 10));
    spit_text(s + "short/short.cue", "FILE \"short.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    return ok;
  });
  return dir;
}

// The adapter reads its settings from globals, and the tests below change them. SetUp puts each
// one back before every test, so a CRC check or regeneration flag left on by one test can't alter
// the verdicts of the next.
struct AdapterVerdicts : ::testing::Test {
  void SetUp() override {
    g_lnch.argv0 = (t.path() / "morvathen").string();
    g_lnch.expected_serial = "SLUS-00743";
    g_lnch.has_crc = 0;
    g_lnch.netplay_available = 0;
    g_lnch.can_regen = 0;
    s_openbios_allowed = 1;
  }
  TempDir t;
};

TEST_F(AdapterVerdicts, DiscTable) {
  struct Case {
    std::string path, expected;
    int verdict, header_ok;
  } cases[] = {
      {images() / "good.cue", "SLUS-00743", 1, 1},
      {images() / "good.bin", "SLUS-00743", 1, 1},  // the sheet beside it is used
      {images() / "good.chd", "SLUS-00743", 1, 1},
      {images() / "good.iso", "SLUS-00743", 1, 1},
      {images() / "good.cue", "SCUS-94455", 3, 1},  // another game's disc
      {DEMO_DISC, "", 1, 1},                        // no serial expected
      {images() / "missing.cue", "SLUS-00743", 3, 0},
      {images() / "nobin/lost.cue", "SLUS-00743", 3, 0},
      {images() / "short/short.cue", "SLUS-00743", 3, 0},
  };
  // Verdict 3 covers two situations that header_ok tells apart: another game's disc is readable (3
  // with header_ok 1), while a missing or cut image is not (3 with header_ok 0).
  for (const Case &c : cases) {
    g_lnch.expected_serial = c.expected;
    PelmoraLauncherCDiscVerify v;
    // The 0x55 fill makes a field the call forgets to set show up as 0x55555555 instead of passing
    // as a lucky zero.
    std::memset(&v, 0x55, sizeof v);
    // The return value only says that a verdict was given. Even the missing image returns 1, with
    // the bad news in v.
    ASSERT_EQ(ae_disc_verify(c.path.c_str(), &v), 1) << c.path;
    EXPECT_EQ(v.verdict, c.verdict) << c.path;
    EXPECT_EQ(v.header_ok, c.header_ok) << c.path;
    EXPECT_EQ(v.netplay_ok, 1) << c.path;  // netplay is off
    if (!c.expected.empty() && c.verdict == 1) {
      EXPECT_STREQ(v.serial, c.expected.c_str()) << c.path;
      EXPECT_STREQ(v.region, "NTSC-U") << c.path;
    }
  }
  PelmoraLauncherCDiscVerify v;
  // An empty path, a null path and a null result are the cases with no verdict at all, hence 0.
  EXPECT_EQ(ae_disc_verify("", &v), 0);
  EXPECT_EQ(ae_disc_verify(nullptr, &v), 0);
  EXPECT_EQ(ae_disc_verify("x", nullptr), 0);
}

TEST_F(AdapterVerdicts, WholeImageCrcAndNetplayFingerprint) {
  const std::vector<uint8_t> bin = slurp((images() / "good.bin").string());
  g_lnch.has_crc = 1;
  // Flipping the lowest bit guarantees a CRC that differs from the real one, whatever the disc
  // writer produced. It is taken over the BIN although the call is given the CUE, and the serial
  // still matches, so the result is 2 and not 3.
  g_lnch.expected_crc = crc32(0, bin.data(), uInt(bin.size())) ^ 1;  // a different dump
  PelmoraLauncherCDiscVerify v{};
  ae_disc_verify((images() / "good.cue").c_str(), &v);
  EXPECT_EQ(v.verdict, 2);
  // The wrong CRC stays in expected_crc. With has_crc at 0 it must be ignored, which is why the
  // same disc now gets verdict 1.
  g_lnch.has_crc = 0;
  g_lnch.netplay_available = 1;
  ae_disc_verify((images() / "good.cue").c_str(), &v);
  EXPECT_EQ(v.verdict, 1);
  EXPECT_EQ(std::strlen(v.toc_fingerprint), 64u);
  // With netplay on, the call has a side effect: the fingerprint it returns and the disc's netplay
  // approval are also stored in the session's globals.
  EXPECT_EQ(g_session_disc_fp, v.toc_fingerprint);
  EXPECT_EQ(g_session_netplay_disc_ok, 1);
  EXPECT_EQ(v.track_count, 1);
}

TEST_F(AdapterVerdicts, BiosTable) {
  std::vector<uint8_t> other(524288);
  // The file has exactly the size of a BIOS image, so it gets past the size check and can only be
  // turned down for its contents.
  for (size_t i = 0; i < other.size(); i++) other[i] = uint8_t(i * 7 + 3);
  spit(t / "mystery.bin", other);
  spit(t / "half.bin", std::vector<uint8_t>(262144, 1));
  struct Case {
    std::string path;
    int usable, warning;
    const char *message;
  } cases[] = {
      {"", 1, 0, "Using bundled OpenBIOS."},
      {SHIPPED_BIOS, 0, 0, "This build runs its bundled OpenBIOS only"},
  };
  // can_regen is still 0 here. The empty path stands for the bundled BIOS and is accepted, while a
  // file named by path is refused.
  for (const Case &c : cases) {
    PelmoraLauncherCBiosVerify v;
    std::memset(&v, 0x55, sizeof v);
    ASSERT_EQ(ae_bios_verify(c.path.c_str(), &v), 1);
    EXPECT_EQ(v.usable, c.usable) << c.path;
    EXPECT_EQ(v.warning, c.warning) << c.path;
    // rfind with position 0 matches only at the start, so this is a prefix test and the message
    // may go on after the expected text.
    EXPECT_EQ(std::string(v.message).rfind(c.message, 0), 0u) << c.path << ": " << v.message;
    EXPECT_EQ(v.not_required, 0);
  }
  // With regeneration possible a retail choice is checked: size, CRC, and whether this build has it.
  g_lnch.can_regen = 1;
  struct Retail {
    std::string path;
    int usable, warning, needs_regen;
    std::string message;
  } retail[] = {
      {t / "half.bin", 0, 0, 0, "BIOS must be exactly 524288 bytes (got 262144). Use "},
      {t / "nothere.bin", 0, 0, 0, "BIOS file not found."},
      {t / "mystery.bin", 0, 1, 1, "This BIOS is not compiled into the current build. Generate & rebuild to switch"},
  };
  // The size is judged before the contents: half.bin isn't compiled into the build either, yet it
  // gets the size message and needs_regen 0. Only a file of the right size is offered
  // regeneration.
  for (const Retail &c : retail) {
    PelmoraLauncherCBiosVerify v;
    ASSERT_EQ(ae_bios_verify(c.path.c_str(), &v), 1);
    EXPECT_EQ(v.usable, c.usable) << c.path;
    EXPECT_EQ(v.warning, c.warning) << c.path;
    EXPECT_EQ(v.needs_regen, c.needs_regen) << c.path;
    EXPECT_EQ(std::string(v.message).rfind(c.message, 0), 0u) << c.path << ": " << v.message;
  }
  g_lnch.can_regen = 0;
  // Once OpenBIOS is not allowed, the empty path that was usable in the first table has nothing to
  // stand for and asks for a BIOS.
  s_openbios_allowed = 0;
  PelmoraLauncherCBiosVerify v;
  ae_bios_verify("", &v);
  EXPECT_EQ(v.usable, 0);
  EXPECT_EQ(std::string(v.message).rfind("PlayStation BIOS required (", 0), 0u) << v.message;
  EXPECT_EQ(ae_bios_verify("", nullptr), 0);
}

TEST_F(AdapterVerdicts, MemoryCardSummary) {
  std::vector<uint8_t> card(131072);
  memcard_format_image(card.data());
  spit(t / "card.mcd", card);
  PelmoraLauncherCMemcard s;
  std::memset(&s, 0x55, sizeof s);
  ASSERT_EQ(ae_memcard_inspect((t / "card.mcd").c_str(), &s), 1);
  EXPECT_EQ(s.formatted, 1);
  EXPECT_EQ(s.blocks_used, 0);
  // A missing card file is still a summary, returned as 1 with formatted 0. Since s holds 1 from
  // the call before, the 0 also proves that the field is written again. Only the empty path
  // returns 0.
  ASSERT_EQ(ae_memcard_inspect((t / "none.mcd").c_str(), &s), 1);
  EXPECT_EQ(s.formatted, 0);
  EXPECT_EQ(ae_memcard_inspect("", &s), 0);
}

TEST(AdapterResolution, ListAndAdoption) {
  // The list is kept between calls: the fill function takes no list argument, so psx_ir_build_list
  // has to run before it.
  psx_ir_build_list(0, 5, 224);  // 5 = ceil(1080 / 224): a preset, no ninth entry
  PelmoraLauncherCGameInfo gi{};
  ae_fill_psx_launcher_game_info(&gi, "T", "NTSC-U", 2, 0, 0, 0, 1, nullptr, 0, 0);
  EXPECT_EQ(gi.ir_count, 8);
  // Scale 5 at 224 lines would be 1120 lines, but the launcher is given the preset 1080 that leads
  // to this scale.
  EXPECT_EQ(internal_resolution_for_launcher(0, 5, 224), 1080);
  // 960 lines are no preset, so they become a ninth entry at index 8, labelled 4x because 960 /
  // 240 = 4. "Match display" keeps index 7.
  psx_ir_build_list(960, 1, 240);
  ae_fill_psx_launcher_game_info(&gi, "T", "NTSC-U", 2, 0, 0, 0, 1, nullptr, 0, 0);
  ASSERT_EQ(gi.ir_count, 9);
  EXPECT_EQ(gi.ir_values[8], 960);
  EXPECT_STREQ(gi.ir_labels[8], "4x (960 lines)");
  EXPECT_STREQ(gi.ir_labels[7], "Match display");
  struct Case {
    int cur_lines, cur_scale, choice, ref, display, max;
    PsxIrAdopt want;
  } cases[] = {{0, 1, 1, 240, 1080, 32, {1, 1, 1, 1}},        {0, 1, 1080, 240, 0, 32, {1080, 5, 4, 1080}},
               {0, 1, -1, 240, 1440, 4, {-1, 4, 4, -1}},      {0, 3, 0, 0, 0, 32, {720, 3, 3, 720}},
               {-1, 1, 0, 240, 2160, 32, {-1, 9, 4, -1}},     {0, 1, 4320, 240, 0, 32, {4320, 18, 4, 4320}}};
  // The factor is the line count over ref, rounded up: 1080 / 240 = 4.5 gives 5. Choice -1 takes
  // the display's lines, so 1440 / 240 = 6, held to 4 by max. Choice 0 keeps the current setting:
  // scale 3 becomes 720 lines, and a current -1 on a 2160-line display gives 9. factor_capped
  // never exceeds 4, so 18 becomes 4 while 3 stays 3.
  for (const Case &c : cases) {
    const PsxIrAdopt a = psx_ir_adopt_launcher(c.cur_lines, c.cur_scale, c.choice, c.ref, c.display, c.max);
    EXPECT_EQ(a.lines, c.want.lines) << c.choice;
    EXPECT_EQ(a.factor, c.want.factor) << c.choice;
    EXPECT_EQ(a.factor_capped, c.want.factor_capped) << c.choice;
  }
}

TEST(AdapterGameInfo, FilledForThePlayStation) {
  for (int players : {1, 2, 3, 4}) {
    PelmoraLauncherCGameInfo gi{};
    ae_fill_psx_launcher_game_info(&gi, "Cinder Hollow", "NTSC-U", players, 1, 1, 0, 2, nullptr, 0, 0);
    EXPECT_EQ(gi.netplay_available, players == 2 || players == 3) << players;
    // The operation table comes with netplay.
    EXPECT_EQ(gi.netplay != nullptr, players == 2 || players == 3) << players;
    EXPECT_STREQ(gi.system_name, "PLAYSTATION");
    EXPECT_STREQ(gi.media_noun, "Disc");
    EXPECT_EQ(gi.renderer_count, 3);
    EXPECT_EQ(gi.per_player_pad_modes, 0);
    EXPECT_EQ(gi.default_pad_mode, 2);
    EXPECT_EQ(gi.shortcut_count, 4);
    EXPECT_EQ(gi.languages, nullptr);
    EXPECT_NE(gi.mods, nullptr);
    EXPECT_EQ(gi.disc_verify, ae_disc_verify);
  }
}

TEST(AdapterPrepareDisc, OnlyTheInstallsScriptAndFallbackOnlyWhenPythonCannotStart) {
  TempDir t;
  spit_text(t / "dump.bin", "x");
  // A script in a parent folder of the install is never run.
  fs::create_directories(t.path() / "tools");
  // This decoy would exit with 0, so running it could not lead to the "not found" message expected
  // below.
  spit_text(t / "tools/prepare_disc.py", "raise SystemExit(0)\n");
  fs::create_directories(t.path() / "install");
  g_lnch.argv0 = (t.path() / "install" / "morvathen").string();
  char result[512], message[256];
  EXPECT_EQ(ae_prepare_disc((t / "dump.bin").c_str(), result, sizeof result, message, sizeof message), 0);
  EXPECT_STREQ(message, "tools/prepare_disc.py not found near the executable.");
  // The install's own script that fails: no second interpreter tries it.
  fs::create_directories(t.path() / "install" / "tools");
  // Each run appends one x to a file beside the script, so a retry with another interpreter would
  // leave "xx".
  spit_text(t / "install/tools/prepare_disc.py",
            "import sys, os\nopen(os.path.join(os.path.dirname(__file__), 'runs'), 'a').write('x')\nsys.exit(3)\n");
  EXPECT_EQ(ae_prepare_disc((t / "dump.bin").c_str(), result, sizeof result, message, sizeof message), 0);
  EXPECT_STREQ(message, "prepare_disc.py failed (exit 3). Check the dump is 2448 bytes/sector.");
  std::ifstream runs(t / "install/tools/runs");
  std::string text;
  runs >> text;
  EXPECT_EQ(text, "x");  // ran once
  // A script that writes its image: the path to mount comes back.
  spit_text(t / "install/tools/prepare_disc.py",
            "import sys\nout = sys.argv[3]\nopen(out + '/dump.bin', 'w').write('b')\n"
            "open(out + '/dump.cue', 'w').write('FILE \"dump.bin\" BINARY\\n')\n");
  // The script gets the output folder as its third argument. Of the two files it writes, the CUE
  // is the one returned.
  ASSERT_EQ(ae_prepare_disc((t / "dump.bin").c_str(), result, sizeof result, message, sizeof message), 1) << message;
  EXPECT_EQ(fs::path(result).filename(), "dump.cue");
  // The script in place would succeed, so this failure comes from the check of the source dump.
  EXPECT_EQ(ae_prepare_disc((t / "none.bin").c_str(), result, sizeof result, message, sizeof message), 0);
  EXPECT_STREQ(message, "Source dump not found.");
  // Neither interpreter can start: the exit code of the last attempt is 127.
  const std::string path = std::getenv("PATH");
  fs::create_directories(t.path() / "empty");
  // An empty folder as the whole PATH hides every interpreter, and a shell reports a command it
  // can't find as 127.
  setenv("PATH", (t.path() / "empty").c_str(), 1);
  EXPECT_EQ(ae_prepare_disc((t / "dump.bin").c_str(), result, sizeof result, message, sizeof message), 0);
  // PATH belongs to the whole process and later tests start tools through it, so it is restored
  // before the message is checked. The check above is an EXPECT, which lets the test reach this
  // line even when it fails.
  setenv("PATH", path.c_str(), 1);
  EXPECT_STREQ(message, "prepare_disc.py failed (exit 127). Check the dump is 2448 bytes/sector.");
}

}  // namespace
