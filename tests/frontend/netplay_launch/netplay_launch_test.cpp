// The seat plan, the online room's launch record (against our lobby server)
// and the record's copy into the netplay configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/lobby_launch.h"
#include "frontend/netplay_entry.h"
#include "frontend/player_input.h"
#include "netplay/netplay_launch.h"
#include "tests/lobby/online/lobby_test_support.h"

namespace {

struct PlanCase {
  std::vector<int> seats;
  int host_seat, local_seat;
  bool is_host;
  int local_slot, seat_count;
  uint32_t mask;
  std::vector<int> map;  // the first entries of seat_map, the rest -1
};

TEST(SeatPlan, GuestsTakeDenseSlotsInSeatOrder) {
  const PlanCase cases[] = {
      {{0, 0, 3}, 0, 3, false, 1, 2, 0x3, {0, 3}},        // repeats and the host seat skipped
      {{}, 0, 0, true, 0, 2, 0x3, {0}},                   // a room of one plans two slots
      {{5, 2, 0}, 0, 5, false, 2, 3, 0x7, {0, 2, 5}},     // sorted by lobby seat, not by order
      {{1, 4}, 4, 1, false, 1, 2, 0x3, {4, 1}},           // the host is slot 0 whatever its seat
      {{0, 2}, 0, 6, false, -1, 2, 0x3, {0, 2}},          // a guest not planned
      {{0, -1, 1, 2, 3, 4, 5, 6, 7}, 0, 7, false, 7, 8, 0xff, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const PlanCase &c : cases) {
    AeSlotPlan p;
    ae_np_plan_session_slots(c.seats.data(), (int)c.seats.size(), c.host_seat, c.local_seat, c.is_host, &p);
    EXPECT_EQ(p.local_slot, c.local_slot);
    EXPECT_EQ(p.seat_count, c.seat_count);
    EXPECT_EQ(p.occupied_mask, c.mask);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(p.seat_map[i], i < c.map.size() ? c.map[i] : -1) << i;
  }
}

PelmoraLauncherCNetplayLaunch base_launch() {
  PelmoraLauncherCNetplayLaunch l{};
  l.valid = 1;
  l.local_slot = 1;
  l.input_player = -1;
  std::strcpy(l.bind, "0.0.0.0:0");
  std::memset(l.peer, 'p', sizeof l.peer);  // not terminated: 63 characters are taken
  l.session_id = 4242;
  l.input_delay = 5;
  l.prediction = 9;
  l.slots = 2;
  l.seat_count = 2;
  l.occupied_mask = 3;
  l.force_input_relay = 7;
  l.rollback = 1;
  l.seat_map_valid = 1;
  for (int i = 0; i < 9; ++i) l.seat_map[i] = i < 2 ? i : -1;
  return l;
}

TEST(LaunchCopy, TakesTheRecordButNotTheTransport) {
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  c.transport = 2;
  const PelmoraLauncherCNetplayLaunch l = base_launch();
  netplay_config_from_launch(&c, &l, 2);
  EXPECT_EQ(c.enabled, 1);
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.input_player, -1);
  EXPECT_STREQ(c.bind, "0.0.0.0:0");
  EXPECT_EQ(std::string(c.peer), std::string(63, 'p'));
  EXPECT_EQ(c.session_id, 4242u);
  EXPECT_EQ(c.delay, 5);
  EXPECT_EQ(c.prediction, 9);
  EXPECT_EQ(c.force_input_relay, 1);  // reduced to 0/1
  EXPECT_EQ(c.rollback, 1);
  EXPECT_EQ(c.transport, 2);
  EXPECT_EQ(c.slots, 2);
  EXPECT_EQ(c.player_count, 2);
  EXPECT_EQ(c.port_map_valid, 1);
  EXPECT_EQ(c.port_of_slot[0], 0);
  EXPECT_EQ(c.port_of_slot[1], 1);
  EXPECT_EQ(c.port_of_slot[2], -1);
}

TEST(LaunchCopy, SeatCountsFollowTheSessionThenTheSlots) {
  struct Case {
    int slots, seat_count, local_slot, host_spectates, seat_map_valid;
    int want_slots, want_players;
    int spectator = 0;
  } const cases[] = {
      {4, 4, 0, 1, 1, 4, 4},  // host spectating: up to four seats
      {8, 8, 2, 0, 1, 3, 8},  // capped at three, the players as announced
      {0, 0, 0, 0, 0, 2, 2},  // no counts: the game's seats, at least 2
      {2, 0, 4, 0, 0, 3, 3},  // a local slot beyond the slots widens them
      {3, 1, 0, 0, 1, 3, 1},  // a session of one: the slot count, its players
      {2, 2, 64, 0, 1, 2, 2, 1},  // a spectator at lobby seat 64 runs the players' two
  };
  for (const Case &k : cases) {
    PsxNetplayConfig c;
    psx_netplay_config_defaults(&c);
    PelmoraLauncherCNetplayLaunch l = base_launch();
    l.slots = k.slots;
    l.seat_count = k.seat_count;
    l.local_slot = k.local_slot;
    l.host_spectates = k.host_spectates;
    l.seat_map_valid = k.seat_map_valid;
    l.spectator = k.spectator;
    netplay_config_from_launch(&c, &l, 2);
    EXPECT_EQ(c.slots, k.want_slots) << k.slots << "/" << k.seat_count;
    EXPECT_EQ(c.player_count, k.want_players) << k.slots << "/" << k.seat_count;
    if (!k.seat_map_valid) {
      for (int p : c.port_of_slot) EXPECT_EQ(p, -1);
    }
  }
}

TEST(LaunchCopy, FourSeatsOfAHostSpectatorSurviveTheEntrysClamp) {
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  PelmoraLauncherCNetplayLaunch l = base_launch();
  l.slots = l.seat_count = 4;
  l.host_spectates = 1;
  netplay_config_from_launch(&c, &l, kNetplayGameMaxSeats);
  EXPECT_EQ(psx_netplay_final_slots(c.slots, c.host_spectates, kNetplayGameMaxSeats), 4);
}

// The seat the entry starts: a named local player is kept, else the choice
// rule over the players with a device; the seats settled; the configuration
// given is left as it was (a rematch starts from it again).
TEST(NetplayEntrySeat, ThePlayerAndSeatsAreChosenOnACopyOfTheConfiguration) {
  struct Case {
    const char *name;
    bool device[3];
    int input_player, slot, slots, host_spectates;
    int want_player, want_slots;
  } const cases[] = {
      {"a named player is kept", {true, false, false}, 2, 0, 2, 0, 2, 2},
      {"player 1 with a device drives any seat", {true, true, false}, -1, 1, 2, 0, 0, 2},
      {"else the player numbered like the seat", {false, true, true}, -1, 2, 3, 0, 2, 3},
      {"else the only player with a device", {false, false, true}, -1, 1, 2, 0, 2, 2},
      {"else player 1", {false, true, true}, -1, 0, 2, 0, 0, 2},
      {"no slot count is the game's seats", {true, false, false}, -1, 0, 0, 0, 0, 2},
      {"a host spectator keeps four seats", {true, false, false}, -1, 0, 8, 1, 0, 4},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    for (int p = 0; p < 3; ++p) g_players[p].source = k.device[p] ? INPUT_SOURCE_GAMEPAD : INPUT_SOURCE_NONE;
    PsxNetplayConfig c;
    psx_netplay_config_defaults(&c);
    c.input_player = k.input_player;
    c.slot = k.slot;
    c.slots = k.slots;
    c.host_spectates = k.host_spectates;
    const PsxNetplayConfig seat = netplay_entry_seat(c);
    EXPECT_EQ(seat.input_player, k.want_player);
    EXPECT_EQ(seat.slots, k.want_slots);
    EXPECT_EQ(seat.slot, k.slot);
    EXPECT_EQ(c.input_player, k.input_player);
    EXPECT_EQ(c.slots, k.slots);
  }
  for (PlayerInput &p : g_players) p.source = INPUT_SOURCE_NONE;
}

// The host of a room of three on our server: its record after the start.
TEST(OnlineLaunch, TheHostsRecordComesFromTheRoom) {
  lobbytest::ServerProcess server;
  ASSERT_TRUE(server.start());
  PelmoraLauncherCNetplayLaunch l;
  EXPECT_EQ(ae_np_fill_online_launch(&l, 2), 0);  // no room yet
  psx_lobby_set_display_name("Ash");
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_player_id()[0] != 0; }, 60000));
  PsxLobbyMatchCaps caps;
  psx_lobby_match_caps_defaults(&caps);
  caps.present = 1;
  caps.input_delay = 3;
  caps.input_prediction = 40;
  caps.rollback = 1;
  psx_lobby_set_max_slots(3);
  ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "0.0.0.0:7777", &caps), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }, 60000));
  lobbytest::RawMember b, c;
  for (lobbytest::RawMember *m : {&b, &c}) {
    ASSERT_TRUE(m->open(server.tcp_port));
    m->say("{\"op\":\"hello\",\"display_name\":\"Birch\",\"game_name\":\"Cinder Hollow\"}");
    m->say("{\"op\":\"join\",\"lobby_id\":\"" + std::string(psx_lobby_join_info()->lobby_id) +
           "\",\"password\":\"\",\"guest_bind\":\"0.0.0.0:7778\",\"display_name\":\"Birch\",\"game_name\":\"Cinder "
           "Hollow\",\"game_version\":\"0.1.23\",\"disc_fp\":\"\"}");
    ASSERT_FALSE(m->wait_op("joined").empty());
    m->say("{\"op\":\"set_ready\",\"ready\":true,\"bios_offer\":{\"v\":1,\"prefer\":\"openbios\",\"can_openbios\":true,"
           "\"can_scph1001\":false,\"retail_crc\":\"\"}}");
  }
  const PsxLobbyBiosOffer offer{1, 1, 0, 1, 0};
  psx_lobby_set_bios_offer(&offer);
  ASSERT_EQ(psx_lobby_set_ready(1), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_member_count() == 3 && psx_lobby_all_ready(); }, 60000));
  ASSERT_EQ(psx_lobby_request_start(&caps), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_launch_pending() != 0; }, 60000));
  ASSERT_EQ(ae_np_fill_online_launch(&l, 2), 1);
  psx_lobby_clear_launch_pending();
  EXPECT_EQ(l.valid, 1);
  EXPECT_EQ(l.local_slot, 0);
  EXPECT_EQ(l.input_player, -1);
  EXPECT_STREQ(l.bind, psx_lobby_join_info()->session_bind);
  EXPECT_STREQ(l.peer, psx_lobby_join_info()->session_peer);
  EXPECT_EQ(l.session_id, (uint32_t)psx_lobby_join_info()->session_id);
  EXPECT_EQ(l.input_delay, 3);
  EXPECT_EQ(l.prediction, 16);
  EXPECT_EQ(l.slots, 3);
  EXPECT_EQ(l.seat_count, 3);
  EXPECT_EQ(l.occupied_mask, 0x7u);
  EXPECT_EQ(l.seat_map_valid, 1);
  EXPECT_EQ(l.seat_map[0], 0);
  EXPECT_EQ(l.seat_map[1], 1);
  EXPECT_EQ(l.seat_map[2], 2);
  EXPECT_EQ(l.force_input_relay, 1);  // the server's launch goes through its relay
  EXPECT_EQ(l.rollback, 1);
  EXPECT_EQ(l.spectator, 0);
  psx_lobby_disconnect();
}

// A room of two that allows spectators on our server: the third to join
// watches from lobby seat 64, and the start gives it the relay's seat after
// the players' as its wire seat, in a session of the players' two seats that
// keeps the room's rollback.
TEST(OnlineLaunch, ASpectatorsRecordWatchesTheTwoPlayersThroughTheRelay) {
  lobbytest::ServerProcess server;
  ASSERT_TRUE(server.start());
  lobbytest::RawMember host, guest;
  ASSERT_TRUE(host.open(server.tcp_port));
  host.say("{\"op\":\"hello\",\"display_name\":\"Ash\",\"game_name\":\"Cinder Hollow\"}");
  host.say("{\"op\":\"create\",\"name\":\"Room\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\","
           "\"password\":\"\",\"max_slots\":2,\"allow_spectators\":true,\"host_bind\":\"0.0.0.0:7777\","
           "\"display_name\":\"Ash\",\"disc_fp\":\"\",\"match_caps\":{\"v\":1,\"input_delay\":3,\"rollback\":true}}");
  const std::string created = host.wait_op("created");
  const size_t at = created.find("\"lobby_id\":\"");
  ASSERT_NE(at, std::string::npos) << created;
  const std::string id = created.substr(at + 12, created.find('"', at + 12) - at - 12);
  const std::string join = "{\"op\":\"join\",\"lobby_id\":\"" + id +
                           "\",\"password\":\"\",\"guest_bind\":\"0.0.0.0:7778\",\"game_name\":\"Cinder Hollow\","
                           "\"game_version\":\"0.1.23\",\"disc_fp\":\"\"";
  ASSERT_TRUE(guest.open(server.tcp_port));
  guest.say("{\"op\":\"hello\",\"display_name\":\"Birch\",\"game_name\":\"Cinder Hollow\"}");
  guest.say(join + ",\"display_name\":\"Birch\"}");
  ASSERT_FALSE(guest.wait_op("joined").empty());

  psx_lobby_set_display_name("Cedar");
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_player_id()[0] != 0; }, 60000));
  ASSERT_EQ(psx_lobby_join(id.c_str(), nullptr, "0.0.0.0:7779"), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_in_lobby() && psx_lobby_member_count() == 3; }, 60000));
  EXPECT_EQ(psx_lobby_local_is_spectator(), 1);
  EXPECT_EQ(psx_lobby_join_info()->local_slot, 64);
  EXPECT_EQ(psx_lobby_spectator_count(), 1);
  EXPECT_EQ(psx_lobby_allow_spectators(), 1);
  EXPECT_EQ(psx_lobby_max_spectators(), 4);
  // Each says ready in turn and waits for the server to show it (nobody was
  // ready before), so the host's start finds both ready.
  for (auto [m, shown] : {std::pair{&guest, "\"ready\":true"}, std::pair{&host, "\"all_ready\":true"}}) {
    m->say("{\"op\":\"set_ready\",\"ready\":true,\"bios_offer\":{\"v\":1,\"prefer\":\"openbios\","
           "\"can_openbios\":true,\"can_scph1001\":false,\"retail_crc\":\"\"}}");
    std::string update;
    while ((update = m->wait_op("lobby_update")).find(shown) == std::string::npos) ASSERT_FALSE(update.empty());
  }
  host.say("{\"op\":\"start\",\"match_caps\":{\"v\":1,\"input_delay\":3,\"rollback\":true,"
           "\"session_bios\":\"openbios\"}}");
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_launch_pending() != 0; }, 60000));
  PelmoraLauncherCNetplayLaunch l;
  ASSERT_EQ(ae_np_fill_online_launch(&l, 2), 1);
  psx_lobby_clear_launch_pending();
  EXPECT_EQ(l.spectator, 1);
  EXPECT_EQ(l.relay_seat, 2);  // the relay's seats 0 and 1 are the players'
  EXPECT_EQ(l.slots, 2);
  EXPECT_EQ(l.seat_count, 2);
  EXPECT_EQ(l.occupied_mask, 0x3u);
  EXPECT_EQ(l.force_input_relay, 1);
  EXPECT_EQ(l.rollback, 1);  // the room's mode: the players keep it, a spectator follows confirmed inputs
  PsxNetplayConfig c;
  psx_netplay_config_defaults(&c);
  netplay_config_from_launch(&c, &l, kNetplayGameMaxSeats);
  EXPECT_EQ(c.spectator, 1);
  EXPECT_EQ(c.relay_slot, 2);
  EXPECT_EQ(c.slots, 2);
  psx_lobby_disconnect();
}

}  // namespace
