// The drive's settings the machine hands over after the drive's power-on:
// the game's disc speed (in force once the game's executable starts), the
// instant budget, the warm routes and the disc roster, kept across a reset
// although the drive's power-on clears the routes; an image handed over open.
#include <gtest/gtest.h>

#include <string>

#include "core/psx_bios_backend.h"
#include "machine/machine.h"
#include "media/cdrom.h"
#include "media/cdrom_diag.h"
#include "media/disc_file_opens.h"
#include "media/iso_reader_c.h"
#include "tests/config/temp_files.h"

namespace {

std::string warm_stats() {
  char buf[512] = "";
  cdrom_warm_route_stats_json(buf, (s32)sizeof buf);
  return buf;
}

s32 drive_divisor() {
  CdromDebugSnapshot s;
  cdrom_debug_snapshot(&s);
  return s.disc_speed_divisor;
}

struct MachineDisc : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(psx_bios_activate(psx_bios_bundled())); }
  void TearDown() override { psx_machine_shutdown(); }

  PsxMachineConfig config{};
  PsxRunOptions options{};
  const char *roster[3] = {"/discs/Disc One.cue", "/discs/Disc Two.cue", "/discs/Disc Three.cue"};

  void init() {
    config.bios_path = MORV_TEST_BIOS;
    ASSERT_NE(psx_machine_init(&config, nullptr, &options), nullptr);
  }
};

TEST_F(MachineDisc, SpeedBudgetAndRoutesReachTheDriveAndSurviveAReset) {
  psx_run_options_defaults(&options);
  options.cd_game_divisor = 4;
  options.cd_instant_rate = 64;
  options.cd_warm_route_count = 2;
  options.cd_warm_routes[0] = PsxRunWarmRoute{100, {200, 300}, 2, 48};
  options.cd_warm_routes[1] = PsxRunWarmRoute{101, {200}, 1, 32};
  init();
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(cdrom_get_instant_rate(), 64) << pass;
    EXPECT_EQ(drive_divisor(), 1) << pass;  // the BIOS boots at native speed
    EXPECT_NE(warm_stats().find("\"configured\":1,\"enabled\":1,\"armed\":0,\"active\":0,\"routes\":2,"
                                "\"active_route\":-1,\"arm_lba\":100,\"route_entries\":2,\"next_entry\":0,\"rate\":48"),
              std::string::npos)
        << warm_stats();
    cdrom_notify_game_started();
    EXPECT_EQ(drive_divisor(), 4) << pass;
    psx_machine_reset();
  }
}

TEST_F(MachineDisc, DefaultsLeaveTheDriveAsItsPowerOnDoes) {
  psx_run_options_defaults(&options);
  init();
  EXPECT_EQ(cdrom_get_instant_rate(), 32);
  EXPECT_NE(warm_stats().find("\"configured\":0,\"enabled\":0,"), std::string::npos) << warm_stats();
  cdrom_notify_game_started();
  EXPECT_EQ(drive_divisor(), 1);
  EXPECT_EQ(cdrom_disc_roster_count(), 0);
}

TEST_F(MachineDisc, TheRosterSelectsTheEntryNamedLikeTheDiscElseTheGivenIndex) {
  struct Case {
    const char *disc;
    int count, index;
    s32 want_count, want_selected;
  };
  const Case cases[] = {
      {"/elsewhere/Disc Two.bin", 3, 1, 3, 2},  // same stem, other folder and extension
      {"/elsewhere/Other.cue", 3, 3, 3, 3},     // not in the roster: the given index
      {nullptr, 3, 2, 3, 2},                    // no disc
      {"/discs/Disc One.cue", 1, 1, 0, 0},      // one disc: no roster
  };
  for (const Case &k : cases) {
    psx_run_options_defaults(&options);
    config.disc_path = k.disc;
    config.disc_roster = roster;
    config.disc_roster_count = k.count;
    config.disc_roster_index = k.index;
    init();
    EXPECT_EQ(cdrom_disc_roster_count(), k.want_count) << (k.disc ? k.disc : "none");
    EXPECT_EQ(cdrom_disc_selected(), k.want_selected) << (k.disc ? k.disc : "none");
    if (k.want_count) {
      EXPECT_STREQ(cdrom_disc_roster_path(3), roster[2]);
    }
    psx_machine_shutdown();
  }
}

// Start-up opens the image once for its checks and hands it over: the drive
// mounts it as it is; a reset, which closes it, opens the path again.
TEST_F(MachineDisc, AnImageHandedOverOpenIsMountedWithoutOpeningItAgain) {
  TempDir t;
  const std::string image = t.write("blank.iso", std::string(2048 * 40, '\0')).string();
  IsoReaderHandle *open = iso_open(image.c_str());
  ASSERT_NE(open, nullptr);
  psx_run_options_defaults(&options);
  config.disc_path = image.c_str();
  config.disc_reader = open;
  const uint64_t before = disc_file_opens_count();
  init();
  EXPECT_EQ(disc_file_opens_count() - before, 0u);
  EXPECT_EQ(cdrom_has_disc(), 1);
  EXPECT_EQ(cdrom_mounted_sector_count(), 40);
  psx_machine_reset();
  EXPECT_EQ(disc_file_opens_count() - before, 1u);
  EXPECT_EQ(cdrom_has_disc(), 1);
  EXPECT_EQ(cdrom_mounted_sector_count(), 40);
}

}  // namespace
