// Local pad staging, the wire payload and the pads the admitted inputs reach,
// and the session start's clamps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "core/psx_netplay_hooks.h"
#include "devices/sio.h"
#include "netplay/psx_netplay_state.h"

namespace {

PsxNetPad pad_with_sticks(uint8_t v, uint8_t analog) {
  return PsxNetPad{0xFFFF, v, v, v, v, analog, 0};
}

class NetplayPorts : public ::testing::Test {
 protected:
  void TearDown() override {
    g_np_port_map_valid = g_np_host_spectates = 0;
    for (int32_t &p : g_np_port_of_slot) p = -1;
  }
};

}  // namespace

TEST(NetplayPad, StickDeadZoneAndDigitalCentre) {
  struct Case {
    uint8_t in, analog, out;
  } const cases[] = {{104, 1, 104}, {105, 1, 0x80}, {151, 1, 0x80}, {152, 1, 152}, {0, 1, 0}, {0, 0, 0x80}, {255, 0, 0x80}};
  for (const Case &c : cases) {
    PsxNetPad p = pad_with_sticks(c.in, c.analog);
    psx_netplay_normalize_pad(&p);
    EXPECT_EQ(p.lx, c.out) << int(c.in);
    EXPECT_EQ(p.ry, c.out) << int(c.in);
    EXPECT_EQ(p.present, 1);
  }
  psx_netplay_normalize_pad(nullptr);
}

TEST(NetplayPad, TheWirePayloadDecodesToTheStagedPad) {
  const PsxNetPad staged{0xBFF7, 0x10, 0xF0, 0x30, 0xE0, 1, 1};
  psx_netplay_stage_local(&staged);  // no session: staged at once
  VoskInputSlot slot;
  host_sample_local(9, &slot, nullptr);
  EXPECT_EQ(slot.tick, 9u);
  EXPECT_EQ(slot.length, 8);
  EXPECT_EQ(slot.valid, 1);
  const uint8_t want[8] = {0xF7, 0xBF, 0x10, 0xF0, 0x30, 0xE0, 1, 1};
  EXPECT_EQ(std::memcmp(slot.payload, want, 8), 0);
  PsxNetPad back;
  decode_pad(&slot, &back);
  EXPECT_EQ(std::memcmp(&back, &staged, sizeof back), 0);
  slot.length = 7;  // too short: a released pad
  decode_pad(&slot, &back);
  const PsxNetPad released = PSX_NET_PAD_NEUTRAL;
  EXPECT_EQ(std::memcmp(&back, &released, sizeof back), 0);
  uint16_t live = 0;
  EXPECT_EQ(psx_netplay_live_pad_buttons(&live), 1);
  EXPECT_EQ(live, 0xBFF7);
  psx_netplay_stage_local(nullptr);
  EXPECT_EQ(psx_netplay_live_pad_buttons(&live), 0);
  EXPECT_EQ(live, 0xFFFF);
  host_sample_local(3, &slot, nullptr);  // nothing staged: released, analog
  const uint8_t neutral[8] = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 1, 1};
  EXPECT_EQ(std::memcmp(slot.payload, neutral, 8), 0);
}

TEST_F(NetplayPorts, SeatsReachTheirPorts) {
  struct Case {
    int map_valid, spectates, map[4], seat, port;  // -1: no port
  } const cases[] = {
      {0, 0, {0, 0, 0, 0}, 0, 0},    {0, 0, {0, 0, 0, 0}, 1, 1},  {0, 1, {0, 0, 0, 0}, 1, 0},
      {0, 1, {0, 0, 0, 0}, 0, -1},   {1, 0, {1, 0, -1, 3}, 0, 1}, {1, 0, {1, 0, -1, 3}, 1, 0},
      {1, 0, {1, 0, -1, 3}, 2, -1},  {1, 0, {1, 0, -1, 3}, 3, -1},
  };
  for (const Case &c : cases) {
    g_np_port_map_valid = c.map_valid;
    g_np_host_spectates = c.spectates;
    std::memcpy(g_np_port_of_slot, c.map, sizeof g_np_port_of_slot);
    for (int port = 0; port < 3; ++port) sio_set_pad_state_slot(port, 0xFFFF);
    const PsxNetPad pad{0x1234, 0x80, 0x80, 0x80, 0x80, 0, 1};
    apply_pad_slot(c.seat, &pad);
    for (int port = 0; port < 3; ++port)
      EXPECT_EQ(sio_get_pad_buttons_slot(port), port == c.port ? 0x1234 : 0xFFFF)
          << "seat " << c.seat << " port " << port << " map " << c.map_valid << " spectates " << c.spectates;
  }
}

TEST(NetplayStart, RefusalsAndClamps) {
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  EXPECT_EQ(psx_netplay_start(&c), -1);  // not enabled
  EXPECT_EQ(psx_netplay_start(nullptr), -1);
  c.enabled = 1;
  c.slots = 3;
  c.spectator = 1;
  c.relay_slot = 2;  // below the seat count
  EXPECT_EQ(psx_netplay_start(&c), -1);
  c.spectator = 0;
  c.transport = 1;  // ICE without relay credentials, and no fallback to LAN
  EXPECT_EQ(psx_netplay_start(&c), -4);
  c.transport = 0;
  c.force_input_relay = 1;  // a relay needs its endpoint
  EXPECT_EQ(psx_netplay_start(&c), -4);
  EXPECT_EQ(psx_netplay_active(), 0);
}

// The ICE transport takes its relay from the environment when no lobby gives
// one; relay-only needs TURN, STUN only needs the explicit override.
TEST(NetplayStart, IceTakesItsRelaySettingsOrRefuses) {
  struct Case {
    const char *turn_host, *allow_stun_only, *force_turn;
    int want;
  } const cases[] = {
      {nullptr, nullptr, nullptr, -4},  // neither TURN nor the override
      {nullptr, "1", nullptr, 0},       // STUN only, allowed
      {nullptr, "0", nullptr, -4},      // the override switched off
      {nullptr, "1", "1", -4},          // relay-only without TURN
      {"127.0.0.1", nullptr, "1", 0},   // relay-only through TURN
  };
  for (const Case &k : cases) {
    setenv("PSX_NET_STUN_HOST", "127.0.0.1", 1);
    if (k.turn_host) {
      setenv("PSX_NET_TURN_HOST", k.turn_host, 1);
      setenv("PSX_NET_TURN_USER", "u", 1);
      setenv("PSX_NET_TURN_PASS", "p", 1);
    }
    if (k.allow_stun_only) setenv("PSX_NET_ALLOW_STUN_ONLY", k.allow_stun_only, 1);
    if (k.force_turn) setenv("PSX_NET_FORCE_TURN", k.force_turn, 1);
    psx_host_options_set(nullptr);
    PsxNetplayConfig c;
    psx_netplay_config_defaults(&c);
    c.enabled = 1;
    c.transport = 1;
    EXPECT_EQ(psx_netplay_start(&c), k.want) << (k.turn_host ? "turn" : "no turn");
    EXPECT_STREQ(psx_netplay_transport_name(), k.want == 0 ? "ice" : "none");
    psx_netplay_shutdown();
    for (const char *v : {"PSX_NET_STUN_HOST", "PSX_NET_TURN_HOST", "PSX_NET_TURN_USER", "PSX_NET_TURN_PASS",
                          "PSX_NET_ALLOW_STUN_ONLY", "PSX_NET_FORCE_TURN"})
      unsetenv(v);
    psx_host_options_set(nullptr);
  }
}

TEST(NetplayStart, ASessionOnLoopbackStartsAndStopsTwice) {
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  c.enabled = 1;
  c.slots = 8;
  c.slot = 5;
  c.delay = 40;
  psx_netplay_set_endpoint(c.bind, "127.0.0.1:0");
  psx_netplay_set_endpoint(c.peer, "127.0.0.1:9");
  CPUState cpu{};
  psx_netplay_bind_cpu(&cpu);
  ASSERT_EQ(psx_netplay_start(&c), 0);
  EXPECT_EQ(psx_netplay_active(), 1);
  EXPECT_EQ(g_np.slot_count, 3);   // at most three seats without a spectating host
  EXPECT_EQ(psx_netplay_local_slot(), 2);
  EXPECT_EQ(g_np.delay, 20);
  EXPECT_STREQ(psx_netplay_transport_name(), "lan");
  EXPECT_EQ(psx_netplay_is_running(), 0);
  EXPECT_EQ(psx_netplay_request_save(0), 0);  // not running: the caller handles it
  psx_netplay_shutdown();
  psx_netplay_shutdown();
  EXPECT_EQ(psx_netplay_active(), 0);
  EXPECT_EQ(psx_netplay_local_slot(), -1);
  EXPECT_EQ(g_np.cpu, &cpu);  // the bound record stays for the next session
  psx_netplay_bind_cpu(nullptr);
}
