// Start-up plans: arguments and the files of a scratch install in, the plan
// out (settings, BIOS, netplay seat, mods and the one disc).
#include <cstring>

#include "lobby/lan/launcher_handoff_session.h"
#include "machine/host.h"
#include "media/disc_file_opens.h"
#include "tests/frontend/launch_plan/plan_fixture.h"

namespace {

struct PlanCase {
  const char *name;
  std::vector<std::string> args;  // after the program; "{dir}" is the install, "{demo}" the demo disc
  std::vector<std::pair<std::string, std::string>> files;  // beside the program
  LauncherOutcome answer;                                  // the launcher's ("{dir}/x" paths allowed)
  std::string settings_on_play;                            // settings.toml the launcher's Play writes
  int exit_status;                                         // -1: the plan runs
  std::string image;                                       // expected disc image ("{demo}", "" none)
  std::string bios;                                        // expected BIOS, relative to the install
  int netplay_enabled;
  int netplay_slot;
  std::string serial;     // the identity's boot serial
  int disc_opens;         // opens of the disc's files: each file of the chosen image once
  std::string says = {};  // a line start-up writes
};

std::string expand(std::string s) {
  for (const auto &[key, value] :
       {std::pair<std::string, std::string>{"{dir}", g_install.string()}, {"{demo}", std::string(DEMO_DISC)}})
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

LaunchPlan plan_for(const PlanCase &c, const TempDir &t) {
  g_install = t.path();
  t.write("bios/OpenBIOS.BIN", kOpen);
  for (const auto &[rel, content] : c.files) t.write(rel, expand(content));
  g_answer = c.answer;
  g_answer.disc = expand(c.answer.disc.string());
  g_answer.bios = expand(c.answer.bios.string());
  g_settings_written = c.settings_on_play;
  std::vector<std::string> words = {(t / "morvathen").string(), "--headless"};
  for (const std::string &a : c.args) words.push_back(expand(a));
  return plan_of(words);
}

PelmoraLauncherCNetplayLaunch lan_seat(int slot) {
  PelmoraLauncherCNetplayLaunch l{};
  l.valid = 1;
  l.local_slot = slot;
  l.input_player = -1;
  std::strcpy(l.bind, "127.0.0.1:7101");
  std::strcpy(l.peer, "127.0.0.1:7100");
  l.session_id = 4242;
  l.slots = 2;
  l.seat_count = 2;
  l.lan = 1;
  return l;
}

LauncherOutcome played(const char *disc, const char *bios, PelmoraLauncherCNetplayLaunch seat = {}) {
  LauncherOutcome o;
  o.disc = disc;
  o.bios = bios;
  o.netplay = seat;
  return o;
}

LauncherOutcome closed() {
  LauncherOutcome o;
  o.quit = true;
  return o;
}

void register_stand_in_bioses() {
  static const bool registered = psx_bios_register(&g_open) && psx_bios_register(&g_retail);
  ASSERT_TRUE(registered);
}

class LaunchPlanTable : public ::testing::TestWithParam<PlanCase> {
 protected:
  static void SetUpTestSuite() { register_stand_in_bioses(); }
};

TEST_P(LaunchPlanTable, ArgumentsAndFilesGiveThePlan) {
  const PlanCase &c = GetParam();
  TempDir t;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  g_launcher_calls = 0;
  const uint64_t opens_before = disc_file_opens_count();
  const LaunchPlan plan = plan_for(c, t);
  const uint64_t opens = disc_file_opens_count() - opens_before;
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_launcher_calls, 1) << "the hand-off is asked once";
  ASSERT_EQ(plan.exit_status, c.exit_status) << out;
  EXPECT_EQ(opens, uint64_t(c.disc_opens)) << out;
  EXPECT_NE(out.find(expand(c.says)), std::string::npos) << out;
  if (c.exit_status >= 0) return;
  EXPECT_EQ(plan.disc.image, fs::path(expand(c.image))) << out;
  EXPECT_EQ(plan.disc.mounted, plan.disc.image) << out;
  EXPECT_TRUE(plan.disc.bootable);
  EXPECT_EQ(plan.disc.identity.serial, c.serial);
  EXPECT_EQ(plan.disc.identity.opened, !c.image.empty());
  // The image stays open for the drive, which mounts it without opening it again.
  ASSERT_EQ(plan.disc.reader != nullptr, !c.image.empty());
  if (plan.disc.reader) {
    EXPECT_TRUE(iso_handle_reader(plan.disc.reader.get()).IsOpen());
    EXPECT_EQ(iso_handle_reader(plan.disc.reader.get()).DataTrackPath(),
              fs::path(expand(c.image)).replace_extension(".bin").string());
  }
  EXPECT_EQ(plan.bios, t / c.bios) << out;
  EXPECT_EQ(plan.netplay.enabled, c.netplay_enabled) << out;
  if (c.netplay_enabled) {
    EXPECT_EQ(plan.netplay.slot, c.netplay_slot) << out;
  }
  if (!c.settings_on_play.empty()) {
    EXPECT_TRUE(plan.settings.skip_launcher.present && plan.settings.skip_launcher.value);
  }
  EXPECT_EQ(plan.renderer, PSX_RENDERER_SOFTWARE) << "nothing asked for, without a window";
}

// The settings PLAY rewrote are resolved from the files again but applied
// once, as are those of a run whose launcher saved nothing.
TEST(LaunchPlan, SettingsAreAppliedOnceWhetherOrNotTheLauncherSaved) {
  register_stand_in_bioses();
  const std::string scanlines = "[video]\nscanlines = true\n", line = "morvathen: scanlines on, strength 50%\n";
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved" : "not saved");
    TempDir t;
    t.write("settings.toml", scanlines);
    PlanCase c{"", {}, {}, played("", ""), saved ? scanlines : "", -1, "", "bios/OpenBIOS.BIN", 0, 0, "", 0};
    testing::internal::CaptureStdout();
    const LaunchPlan plan = plan_for(c, t);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(plan.exit_status, -1) << out;
    size_t count = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << out;
  }
}

// The audio and lobby sections of the plan are those of the settings the run
// starts from: the file's, or what PLAY wrote over it; the lobby address is
// the launcher's at once.
TEST(LaunchPlan, TheAudioAndLobbySectionsAreThoseOfTheSettingsTheRunStartsFrom) {
  register_stand_in_bioses();
  const std::string before = "[audio]\nfrequency = 32000\n[netplay]\nlobby_url = \"ws://127.0.0.1:9/a\"\n",
                    on_play = "[audio]\nfrequency = 48000\n[netplay]\nlobby_url = \"ws://127.0.0.1:9/b\"\n";
  const struct {
    bool saved;
    int frequency;
    const char *url;
  } cases[] = {{false, 32000, "ws://127.0.0.1:9/a"}, {true, 48000, "ws://127.0.0.1:9/b"}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.saved ? "saved" : "not saved");
    TempDir t;
    t.write("settings.toml", before);
    PlanCase c{"", {}, {}, played("", ""), k.saved ? on_play : "", -1, "", "bios/OpenBIOS.BIN", 0, 0, "", 0};
    testing::internal::CaptureStdout();
    const LaunchPlan plan = plan_for(c, t);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(plan.exit_status, -1) << out;
    EXPECT_EQ(plan.audio.frequency, k.frequency);
    EXPECT_EQ(plan.audio.target_ms, AUDIO_OUTPUT_DEFAULT_TARGET_MS);
    EXPECT_EQ(plan.identity.lobby_url, k.url);
    EXPECT_EQ(g_lnch.lobby_url, k.url);
  }
}

// A match back in its lobby boots the BIOS the lobby's next match settles,
// whatever the first one booted; a launcher that plays alone keeps it.
TEST(LaunchPlan, TheLobbysNextMatchBootsTheBiosItSettles) {
  register_stand_in_bioses();
  TempDir t;
  PlanCase c{"", {}, {}, played("", "", lan_seat(1)), "", -1, "", "bios/OpenBIOS.BIN", 1, 1, "", 0};
  testing::internal::CaptureStdout();
  const LaunchPlan plan = plan_for(c, t);
  LaunchBoot boot = launch_boot_of(plan);
  ASSERT_EQ(plan.exit_status, -1);
  EXPECT_EQ(boot.bios, t / "bios/OpenBIOS.BIN");
  t.write("bios/SCPH1001.BIN", kRetail);
  std::strcpy(g_lnch.session_bios, "scph1001");
  g_lnch.session_bios_crc = zcrc(kRetail);
  const bool retail = launch_boot_take_match(plan, lan_seat(0), boot);
  const LaunchBoot after_retail = boot;
  PelmoraLauncherCNetplayLaunch alone{};
  const bool solo = launch_boot_take_match(plan, alone, boot);
  g_lnch.session_bios[0] = 0;
  g_lnch.session_bios_crc = 0;
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(retail) << out;
  EXPECT_EQ(after_retail.bios, t / "bios/SCPH1001.BIN") << out;
  EXPECT_EQ(after_retail.netplay.slot, 0);
  EXPECT_NE(out.find("morvathen: BIOS " + (t / "bios/SCPH1001.BIN").string() + " for the lobby's next match\n"),
            std::string::npos)
      << out;
  ASSERT_TRUE(solo);
  EXPECT_EQ(boot.netplay.enabled, 0);
  EXPECT_EQ(boot.bios, t / "bios/SCPH1001.BIN");
}

const PlanCase kCases[] = {
    {"NoDiscRunsTheEmbeddedProgram", {}, {}, {}, "", -1, "", "bios/OpenBIOS.BIN", 0, 0, "", 0},
    // The sheet and its track file are each read once for the resolution,
    // the identity, the boot check and the drive.
    {"TheCommandLinesDisc", {"--disc", "{demo}"}, {}, {}, "", -1, "{demo}", "bios/OpenBIOS.BIN", 0, 0, "SLUS-00743", 2},
    // The launcher's Play: its disc and BIOS over the start-up choices, and
    // the settings it wrote are those the run starts from.
    {"TheLauncherPlaysItsDiscAndBios",
     {},
     {{"dumps/retail.bin", kRetail}},
     played("{demo}", "{dir}/dumps/retail.bin"),
     "[launcher]\nskip_launcher = true\n",
     -1,
     "{demo}",
     "dumps/retail.bin",
     0,
     0,
     "SLUS-00743",
     2,
     "morvathen: BIOS {dir}/dumps/retail.bin ("},
    {"TheLauncherClosed",
     {"--disc", "{demo}"},
     {},
     closed(),
     "",
     0,
     "",
     "",
     0,
     0,
     "",
     0,
     "morvathen: launcher closed; exiting.\n"},
    // A seat on the command line, and one a LAN lobby's match hands over.
    {"ANetplaySeatOnTheCommandLine",
     {"--disc", "{demo}", "--net-slot", "1", "--net-peer", "127.0.0.1:7100"},
     {},
     {},
     "",
     -1,
     "{demo}",
     "bios/OpenBIOS.BIN",
     1,
     1,
     "SLUS-00743",
     2},
    {"TheLobbysSeat",
     {"--disc", "{demo}"},
     {},
     played("", "", lan_seat(1)),
     "",
     -1,
     "{demo}",
     "bios/OpenBIOS.BIN",
     1,
     1,
     "SLUS-00743",
     2},
    // Bad discs end start-up: a missing one, and an image that opens but
    // holds no file system to boot from.
    {"AMissingDisc",
     {"--disc", "{dir}/no/such.cue"},
     {},
     {},
     "",
     1,
     "",
     "",
     0,
     0,
     "",
     0,
     "morvathen: no disc image selected; exiting.\n"},
    {"ADiscThatCannotBoot",
     {"--disc", "{dir}/blank.iso"},
     {{"blank.iso", std::string(2048 * 32, '\0')}},
     {},
     "",
     1,
     "",
     "",
     0,
     0,
     "",
     1,
     "Disc Image Not Bootable: {dir}/blank.iso cannot boot: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, LaunchPlanTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlanCase> &i) { return std::string(i.param.name); });

}  // namespace
