// The machine's run-time options from "game.toml" with the environment over
// it, the texts kept as given, and the record in force.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/game_config.h"
#include "config/run_options_env.h"
#include "config/run_options_game.h"

namespace {

class RunOptionsEnv : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char *v : {"PSX_XPROBE_WATCH", "PSX_HLE_SCHEDULER", "PSX_IDLE_SKIP", "PSX_OVERLAY_REGION_FLOOR"})
      unsetenv(v);
  }
  static PsxRunOptions from_env() {
    PsxRunOptions o;
    psx_run_options_defaults(&o);
    psx_run_options_from_env(&o);
    return o;
  }
};

TEST_F(RunOptionsEnv, TheProbeWatchListIsKeptAsItsText) {
  EXPECT_STREQ(from_env().xprobe_watch, "");
  setenv("PSX_XPROBE_WATCH", "0x8001A954, 0x80046264", 1);
  EXPECT_STREQ(from_env().xprobe_watch, "0x8001A954, 0x80046264");
  const std::string longer(600, '7');
  setenv("PSX_XPROBE_WATCH", longer.c_str(), 1);
  EXPECT_EQ(std::string(from_env().xprobe_watch), longer.substr(0, 511));
  unsetenv("PSX_XPROBE_WATCH");
}

TEST_F(RunOptionsEnv, VariablesOverrideGameTomlOnlyWhenSet) {
  MorvathenV4::GameConfig game;
  game.runtime.hle_scheduler = false;
  game.runtime.idle_skip = true;
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 0);
  EXPECT_EQ(o.idle_skip, 1);
  setenv("PSX_HLE_SCHEDULER", "", 1);  // empty: not given
  setenv("PSX_IDLE_SKIP", "2", 1);     // set: off whatever the game says
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 0);
  EXPECT_EQ(o.idle_skip, 0);
  setenv("PSX_HLE_SCHEDULER", "1", 1);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 1);
}

TEST_F(RunOptionsEnv, GameTomlDiscSpeedNamesTheDivisor) {
  struct Case {
    bool present;
    const char *text;
    int divisor;
  };
  const Case cases[] = {{false, "", 1},  {true, "instant", 0}, {true, "4x", 4}, {true, "2x", 2},
                        {true, "3x", 1}, {true, "4X", 1},      {true, "", 1}};
  for (const Case &k : cases) {
    MorvathenV4::GameConfig game;
    game.runtime.has_disc_speed = k.present;
    game.runtime.disc_speed = k.text;
    PsxRunOptions o;
    psx_run_options_defaults(&o);
    apply_game_run_options(game, o);
    EXPECT_EQ(o.cd_game_divisor, k.divisor) << k.text;
  }
}

TEST_F(RunOptionsEnv, GameTomlCarriesTheBudgetRoutesAndFloor) {
  MorvathenV4::GameConfig game;
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  apply_game_run_options(game, o);
  EXPECT_EQ(o.cd_instant_rate, 32);  // absent: the drive's own budget
  EXPECT_EQ(o.cd_warm_route_count, 0);
  EXPECT_EQ(o.game_overlay_region_floor, 0u);

  game.runtime.has_instant_max_per_frame = true;
  game.runtime.instant_max_per_frame = 96;
  game.runtime.has_overlay_region_floor = true;
  game.runtime.overlay_region_floor = 0x80100000u;  // kept unmasked, as the file says
  MorvathenV4::RuntimeConfig::WarmCdRoute a;
  a.arm_lba = 100;
  a.lbas = {200, 300, 400};
  MorvathenV4::RuntimeConfig::WarmCdRoute b;
  b.arm_lba = 7;
  b.lbas = {8};
  b.instant_max_per_frame = 4096;
  game.runtime.warm_cd_routes = {a, b};
  setenv("PSX_OVERLAY_REGION_FLOOR", "0x120000", 1);  // its own member: both stay known
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.cd_instant_rate, 96);
  EXPECT_EQ(o.game_overlay_region_floor, 0x80100000u);
  EXPECT_EQ(o.overlay_region_floor, 0x120000u);
  ASSERT_EQ(o.cd_warm_route_count, 2);
  EXPECT_EQ(o.cd_warm_routes[0].arm_lba, 100);
  EXPECT_EQ(o.cd_warm_routes[0].count, 3);
  EXPECT_EQ(o.cd_warm_routes[0].lbas[0], 200);
  EXPECT_EQ(o.cd_warm_routes[0].lbas[2], 400);
  EXPECT_EQ(o.cd_warm_routes[0].rate, 32);
  EXPECT_EQ(o.cd_warm_routes[1].arm_lba, 7);
  EXPECT_EQ(o.cd_warm_routes[1].count, 1);
  EXPECT_EQ(o.cd_warm_routes[1].rate, 4096);
}

TEST_F(RunOptionsEnv, TheRecordInForceIsTheLastOneSet) {
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  o.idle_skip = 1;
  o.poll_proof = 7;
  psx_run_options_set(&o);
  EXPECT_EQ(psx_run_options()->idle_skip, 1);
  EXPECT_EQ(psx_run_options()->poll_proof, 7u);
  o.idle_skip = 0;  // the machine keeps its own copy
  EXPECT_EQ(psx_run_options()->idle_skip, 1);
  psx_run_options_set(nullptr);
  EXPECT_EQ(psx_run_options()->idle_skip, 0);
  EXPECT_EQ(psx_run_options()->poll_proof, 0u);
}

}  // namespace
