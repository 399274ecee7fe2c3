// The netplay configuration record: defaults and environment overrides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "netplay/netplay_env.h"
#include "netplay/psx_netplay.h"

namespace {

// Every variable the tests here set must be in this list, because the fixture clears only these;
// one left out would carry over into the next test of the process.
const char *const kVars[] = {
    "PSX_NETPLAY",        "PSX_NET_SLOT",       "PSX_NET_SLOTS",         "PSX_NET_INPUT_PLAYER",  "PSX_NET_DELAY",
    "PSX_NET_PREDICTION", "PSX_NET_SESSION_ID", "PSX_NET_BIND",          "PSX_NET_PEER",          "PSX_NET_TRANSPORT",
    "PSX_NET_FORCE_TURN", "PSX_NET_MODE",       "PSX_NET_GUEST_MEMCARD", "PSX_NET_HOST_SPECTATES"};

class NetplayConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing before the test as well keeps values exported by the calling shell from changing
    // the results.
    for (const char *v : kVars) unsetenv(v);
    psx_netplay_config_defaults(&c);
  }
  void TearDown() override {
    for (const char *v : kVars) unsetenv(v);
  }
  PsxNetplayConfig c;
};

}  // namespace

TEST_F(NetplayConfig, Defaults) {
  // With none of the listed variables set, this pass must leave the defaults as they were.
  psx_netplay_config_from_env(&c);
  EXPECT_EQ(c.enabled, 0);
  EXPECT_EQ(c.slots, 2);
  EXPECT_EQ(c.input_player, -1);
  EXPECT_EQ(c.delay, 2);
  EXPECT_EQ(c.prediction, 4);
  EXPECT_EQ(c.session_id, 1u);
  EXPECT_STREQ(c.bind, "0.0.0.0:7777");
  EXPECT_STREQ(c.peer, "");
  EXPECT_EQ(c.transport, 0);
  // Both calls must accept a null record; returning without a crash is the whole check.
  psx_netplay_config_defaults(nullptr);
  psx_netplay_config_from_env(nullptr);
}

TEST_F(NetplayConfig, Environment) {
  setenv("PSX_NETPLAY", "0", 1);
  psx_netplay_config_from_env(&c);
  EXPECT_EQ(c.enabled, 0);
  setenv("PSX_NETPLAY", "yes", 1);
  setenv("PSX_NET_SLOT", "1", 1);
  // The number is read up to the first character that is no digit, so "3x" gives 3.
  setenv("PSX_NET_SLOTS", "3x", 1);
  // 3000000000 is above 2147483647, so reading it as a signed 32-bit number would not give this
  // value.
  setenv("PSX_NET_SESSION_ID", "3000000000", 1);
  // The peer text is cut, not refused: of 100 characters the first 63 stay, followed by the
  // terminator.
  setenv("PSX_NET_PEER", std::string(100, 'h').c_str(), 1);
  setenv("PSX_NET_MODE", "rb", 1);
  setenv("PSX_NET_TRANSPORT", "Ice", 1);
  setenv("PSX_NET_GUEST_MEMCARD", "1", 1);
  setenv("PSX_NET_DELAY", "", 1);
  psx_netplay_config_from_env(&c);
  EXPECT_EQ(c.enabled, 1);
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.slots, 3);
  EXPECT_EQ(c.session_id, 3000000000u);
  EXPECT_EQ(std::string(c.peer), std::string(63, 'h'));
  EXPECT_EQ(c.rollback, 1);
  EXPECT_EQ(c.transport, 0);  // only the exact spellings count
  EXPECT_EQ(c.guest_memcard, 1);
  EXPECT_EQ(c.delay, 2);  // empty changes nothing

  // The record is not reset between passes, so values from the pass above stay unless a variable
  // changes them. "lockstep" leaves rollback at 1; "delay-sync" below is what clears it.
  setenv("PSX_NET_MODE", "lockstep", 1);
  setenv("PSX_NET_TRANSPORT", "LAN", 1);
  setenv("PSX_NET_GUEST_MEMCARD", "0", 1);
  setenv("PSX_NETPLAY", "0", 1);
  psx_netplay_config_from_env(&c);
  EXPECT_EQ(c.rollback, 1);
  EXPECT_EQ(c.transport, 2);
  EXPECT_EQ(c.guest_memcard, 0);
  EXPECT_EQ(c.enabled, 1);  // never cleared by the variable
  setenv("PSX_NET_MODE", "delay-sync", 1);
  setenv("PSX_NET_TRANSPORT", "ice", 1);
  psx_netplay_config_from_env(&c);
  EXPECT_EQ(c.rollback, 0);
  EXPECT_EQ(c.transport, 1);
}

// The entry's last clamp of the seat count before the start.
TEST(NetplayFinalSlots, ClampsToWhatTheStartAccepts) {
  // Below two seats the result is game_max, so {1, 0, 3} gives 3. From two up game_max does not
  // cap: {3, 0, 2} stays 3. The upper limit is 3, or 4 with a spectating host.
  struct Case {
    int32_t slots, host_spectates, game_max, want;
  } const cases[] = {
      {0, 0, 2, 2}, {1, 0, 3, 3}, {2, 0, 2, 2}, {3, 0, 2, 3}, {4, 0, 2, 3},
      // With the host spectating, four seats are three players and a muted host.
      {4, 1, 2, 4}, {5, 1, 2, 4}, {3, 1, 2, 3},
  };
  for (const Case &c : cases)
    EXPECT_EQ(psx_netplay_final_slots(c.slots, c.host_spectates, c.game_max), c.want)
        << c.slots << " seats, host spectates " << c.host_spectates;
}
