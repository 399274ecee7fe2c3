// Disc resolution for a run on images made by genisoimage: per-disc serial
// and netplay expectations, the warnings the user gets, and the order in
// which the command line, the configuration and the sidecar are tried.
#include "media/disc_run.h"

#include <gtest/gtest.h>

#include "core/psx_mod_hooks.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;

// Fixture for tests that touch the process-wide expectation tables. Each test starts with both
// maps empty and a default netplay expectation, then fills in just what it checks; an entry left
// over from another test would change which serial a disc is expected to have.
class DiscRun : public ::testing::Test {
 protected:
  void SetUp() override {
    g_disc_serials.clear();
    g_disc_netplay_fps.clear();
    g_netplay_disc_expect = MorvathenV4::NetplayDiscExpect{};
  }
  LaunchSite site;  // headless, messages on standard error
  // Runs fn and returns what it wrote to standard error. The return value of fn is dropped, so
  // callers pass results out through variables captured by reference. GoogleTest allows one stderr
  // capture at a time, so fn must not start another.
  template <typename Fn>
  static std::string stderr_of(Fn fn) {
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
  }
  /* A 2,048-byte ISO image whose SYSTEM.CNF boots `exe`. */
  static std::string game_iso(const TempDir &d, const std::string &name, const std::string &exe) {
    // The tree is named after the image, so several images can share one TempDir without mixing
    // their files. A name with a folder, such as "a/up.iso", needs that folder to exist before
    // genisoimage runs.
    const fs::path tree = d.path() / (name + "_tree");
    spit_text((tree / "SYSTEM.CNF").string(), "BOOT = cdrom:\\" + exe + ";1\r\nTCB = 4\r\n");
    spit_text((tree / exe).string(), "x");
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // path is therefore returned even when genisoimage fails.
    EXPECT_EQ(run("genisoimage -quiet -o " + q(d / name) + " " + q(tree.string())), 0);
    return d / name;
  }
};

TEST_F(DiscRun, RosterIndexByStemKey) {
  const std::vector<std::string> roster = {"/games/Game (Disc 1).cue", "/games/Game (Disc 2).cue"};
  // Folder, extension and letter case are ignored: this path and the second roster entry both
  // reduce to the stem "GAME (DISC 2)", giving index 1. No match and an empty path both give -1.
  EXPECT_EQ(roster_index_for_disc(roster, "/elsewhere/game (disc 2).bin"), 1);
  EXPECT_EQ(roster_index_for_disc(roster, "GAME (DISC 1).chd"), 0);
  EXPECT_EQ(roster_index_for_disc(roster, "other.cue"), -1);
  EXPECT_EQ(roster_index_for_disc(roster, ""), -1);
  EXPECT_EQ(roster_index_for_disc({}, "Game (Disc 1).cue"), -1);
}

TEST_F(DiscRun, RegionLabels) {
  const std::pair<const char *, const char *> cases[] = {
      {"lsp", "(USA)"},
      {"SLUS_007.43", "(USA)"},
      {"scus-94163", "(USA)"},
      {"SLES-01234", "(Europe)"},
      {"SCES_012.34", "(Europe)"},
      {"SLPM-86000", "(Japan)"},
      {"SCPS-10001", "(Japan)"},
      {"SCED-01234", ""},
      {"SL", ""},
      {"", ""},
  };
  // Letter case and separators do not affect the label, and three letters are enough for one. An
  // unlisted prefix, a shorter string or an empty one yields an empty label rather than an error.
  for (const auto &[serial, label] : cases) EXPECT_EQ(region_label_from_serial(serial), label) << serial;
}

TEST_F(DiscRun, PerDiscExpectations) {
  EXPECT_EQ(expected_serial_for_disc("Game (Disc 1).cue", "SLUS-00743"), "SLUS-00743");
  g_disc_serials["GAME (DISC 2)"] = "SLUS-00744";
  EXPECT_EQ(expected_serial_for_disc("/x/game (disc 2).bin", "SLUS-00743"), "SLUS-00744");
  // Once the map holds an entry for some disc, the game-wide serial no longer applies to the
  // others. Disc 1 has no entry, so nothing is expected of it.
  EXPECT_EQ(expected_serial_for_disc("Game (Disc 1).cue", "SLUS-00743"), "");

  g_netplay_disc_expect.required_disc_fp = "configured";
  g_netplay_disc_expect.required_tracks = 2;
  EXPECT_EQ(netplay_expect_for_disc("Game (Disc 1).cue").required_disc_fp, "configured");
  g_disc_netplay_fps["GAME (DISC 1)"] = "per-disc";
  // The per-disc entry replaces only the fingerprint; the track count of 2 still comes from the
  // configured expectation. Unlike serials, a disc without an entry keeps the configured
  // fingerprint, as disc 2 shows below.
  EXPECT_EQ(netplay_expect_for_disc("game (disc 1).bin").required_disc_fp, "per-disc");
  EXPECT_EQ(netplay_expect_for_disc("game (disc 1).bin").required_tracks, 2);
  EXPECT_EQ(netplay_expect_for_disc("Game (Disc 2).cue").required_disc_fp, "configured");
}

TEST_F(DiscRun, ValidationWarnsButAcceptsAWrongSerial) {
  TempDir d;
  const std::string iso = game_iso(d, "game.iso", "SLUS_007.43");
  // The image spells its ID SLUS_007.43 and the caller SLUS-00743; the differing punctuation must
  // not count as a mismatch.
  DiscImageCheck c = validate_disc_image(iso, "SLUS-00743");
  EXPECT_TRUE(c.opened);
  EXPECT_TRUE(c.iso9660);
  EXPECT_TRUE(c.serial_ok);
  c = validate_disc_image(iso, "sces-01234");
  EXPECT_FALSE(c.serial_ok);
  EXPECT_EQ(c.message,
            "The disc header is readable, but it does not contain the expected game ID SCES-01234 in the early disc "
            "metadata.");
  // Starts false so that the true checked below can only come from the call: a wrong serial warns
  // but does not refuse the disc.
  bool ok = false;
  const std::string err = stderr_of([&] { ok = validate_disc_for_launch(iso, "sces-01234", site); });
  EXPECT_TRUE(ok);
  EXPECT_NE(err.find("Disc Image Warning: The disc header is readable"), std::string::npos) << err;
  EXPECT_NE(err.find("The runtime will try to run it anyway."), std::string::npos) << err;
  // No serial expected of this disc: clean, silent.
  g_disc_serials["OTHER"] = "SCES-01234";
  // The entry for another disc leaves game.iso with no expected serial, so the same wrong argument
  // that warned above is now ignored.
  EXPECT_TRUE(stderr_of([&] { ok = validate_disc_for_launch(iso, "sces-01234", site); }).empty());
  EXPECT_TRUE(ok);
}

TEST_F(DiscRun, ImageThatDoesNotOpenIsReportedWithItsPath) {
  TempDir d;
  bool ok = true;
  const std::string missing = d / "missing.cue";
  const std::string err = stderr_of([&] { ok = validate_disc_for_launch(missing, "", site); });
  EXPECT_FALSE(ok);
  EXPECT_NE(err.find("Disc Image Not Found: "), std::string::npos) << err;
  EXPECT_NE(err.find("Selected path:\n" + missing), std::string::npos) << err;
}

TEST_F(DiscRun, SourcesInOrder) {
  TempDir d;
  // Three levels deep, so that the upward search from the executable has parents to climb. It also
  // creates "a", where up.iso is written later.
  const fs::path exe_dir = d.path() / "a" / "b" / "install";
  fs::create_directories(exe_dir);
  site.exe_dir = exe_dir;
  const std::string good = game_iso(d, "good.iso", "SLUS_007.43");

  // A command-line disc that does not open ends the search, even with a good cached one.
  fs::path got = "x";
  std::string err = stderr_of([&] { got = resolve_disc_for_runtime({}, (d / "nope.cue").c_str(), "", good, site); });
  EXPECT_EQ(got, fs::path());
  EXPECT_NE(err.find("Disc Image Not Found"), std::string::npos) << err;

  EXPECT_EQ(resolve_disc_for_runtime({}, good.c_str(), "", {}, site), fs::path(good));
  // A configured relative path found upward from the executable (two levels above).
  const std::string up = game_iso(d, "a/up.iso", "SLUS_007.43");
  // The good disc is passed as the cached one too, so this also shows that a configured path wins
  // over the cache.
  EXPECT_EQ(resolve_disc_for_runtime("up.iso", nullptr, "", good, site), fs::path(up));
  // A configured path that does not exist is passed over silently; the cached disc follows.
  err = stderr_of([&] { got = resolve_disc_for_runtime("gone.cue", nullptr, "", good, site); });
  EXPECT_EQ(got, fs::path(good));
  EXPECT_TRUE(err.empty()) << err;
  // A cached disc that is gone is passed over too; nothing left: the headless prompt line.
  err = stderr_of([&] { got = resolve_disc_for_runtime({}, nullptr, "", d / "gone.iso", site); });
  // With every source used up, a headless site gets an empty path and a line on standard error
  // instead of waiting for a choice.
  EXPECT_EQ(got, fs::path());
  EXPECT_NE(err.find("cannot prompt for 'Select Morvathen disc image (.cue / .bin / .img / .iso / .car / .chd)'"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("--disc <path>"), std::string::npos) << err;
}

TEST_F(DiscRun, SessionDiscWithoutModsIsTheGivenOne) {
  EXPECT_EQ(session_disc_path("/games/game.cue"), fs::path("/games/game.cue"));
  PsxModHooks no_disc{};
  // An empty string from the hook means that the plan has no image of its own, so the given disc
  // is used just as with no hooks set.
  no_disc.effective_disc_path = [] { return ""; };
  psx_mod_set_hooks(&no_disc);
  EXPECT_EQ(session_disc_path("/games/game.cue"), fs::path("/games/game.cue"));
  // The hooks outlive the test unless they are cleared. The checks above are EXPECTs, so this line
  // is reached even when one of them fails.
  psx_mod_set_hooks(nullptr);
}

TEST_F(DiscRun, SessionDiscOfAModPlanIsItsDerivedImage) {
  PsxModHooks plan{};
  plan.effective_disc_path = [] { return "/cache/mods/game_mod.bin"; };
  psx_mod_set_hooks(&plan);
  testing::internal::CaptureStdout();
  EXPECT_EQ(session_disc_path("/games/game.cue"), fs::path("/cache/mods/game_mod.bin"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: stock disc remains /games/game.cue; mounting private mod cache /cache/mods/game_mod.bin\n");
  psx_mod_set_hooks(nullptr);
}

}  // namespace
