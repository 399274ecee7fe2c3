// The LAN launch record of a started lobby: a player outside the seat plan,
// or a plan with more seats than the match, is refused with the online
// path's message instead of launching as slot 1; a seated player gets the
// plan's slot, the host its bind on the lobby's port, the guest the host's
// endpoint as its peer.
#include "frontend/lan/lan_start.h"

#include <gtest/gtest.h>

#include <string>

#include "lobby/lan/lan_state.h"

namespace {

constexpr const char *kRefused = "netplay: this peer (seat %d) is not in the start's seat table - refusing to launch\n";

AeLanLobbyState lobby(int slots, std::initializer_list<int> seated) {
  AeLanLobbyState s;
  s.endpoint = "192.168.1.5:7790";
  s.started = true;
  s.slots = slots;
  s.session_id = 9;
  for (int seat : seated) {
    s.seat_names[seat] = "P" + std::to_string(seat + 1);
    s.seat_ids[seat] = "id" + std::to_string(seat);
  }
  return s;
}

std::string refusal(int seat) {
  char text[128];
  snprintf(text, sizeof text, kRefused, seat);
  return text;
}

TEST(LanLaunch, APlayerOutsideThePlanOrAPlanLargerThanTheMatchIsRefused) {
  const struct {
    const char *name;
    AeLanLobbyState state;
    bool is_host;
    int local_seat;
  } cases[] = {
      {"a guest whose seat was freed", lobby(2, {0, 1}), false, 2},
      {"a guest without a seat", lobby(2, {0, 1}), false, -1},
      // Four named seats of a lobby of four: a match of at most three.
      {"four seats for three slots (guest)", lobby(4, {0, 1, 2, 3}), false, 1},
      {"four seats for three slots (host)", lobby(4, {0, 1, 2, 3}), true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PelmoraLauncherCNetplayLaunch l{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ae_np_lan_fill_launch(c.state, c.is_host, c.local_seat, &l), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal(c.local_seat));
    EXPECT_EQ(l.valid, 0);
  }
}

TEST(LanLaunch, SeatedPlayersTakeThePlansSlots) {
  // Host in seat 0, guests in seats 2 and 1 of a three-seat lobby: slots
  // follow the seat order, the host is slot 0.
  AeLanLobbyState s = lobby(3, {0, 1, 2});
  PelmoraLauncherCNetplayLaunch guest{}, host{};
  ASSERT_EQ(ae_np_lan_fill_launch(s, false, 2, &guest), 1);
  EXPECT_EQ(guest.local_slot, 2);
  EXPECT_EQ(guest.seat_count, 3);
  EXPECT_EQ(guest.occupied_mask, 7u);
  EXPECT_EQ(guest.slots, 3);
  EXPECT_STREQ(guest.bind, "0.0.0.0:0");
  EXPECT_STREQ(guest.peer, "192.168.1.5:7790");
  EXPECT_EQ(guest.session_id, 9u);
  EXPECT_EQ(guest.input_player, -1);
  EXPECT_EQ(guest.seat_map_valid, 1);
  EXPECT_EQ(guest.seat_map[0], 0);
  EXPECT_EQ(guest.seat_map[1], 1);
  EXPECT_EQ(guest.seat_map[2], 2);
  EXPECT_EQ(guest.seat_map[3], -1);
  EXPECT_EQ(guest.lan, 1);
  ASSERT_EQ(ae_np_lan_fill_launch(s, true, 0, &host), 1);
  EXPECT_EQ(host.local_slot, 0);
  EXPECT_STREQ(host.bind, "0.0.0.0:7790");
  EXPECT_STREQ(host.peer, "");
  // An endpoint without a port binds the lobby's default port.
  s.endpoint = "192.168.1.5";
  s.session_id = 0;
  ASSERT_EQ(ae_np_lan_fill_launch(s, true, 0, &host), 1);
  EXPECT_STREQ(host.bind, "0.0.0.0:7777");
  EXPECT_EQ(host.session_id, 1u);
}

}  // namespace
