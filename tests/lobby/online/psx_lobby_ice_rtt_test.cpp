// The waiting room's ICE round trip through our lobby server and a TURN
// server (coturn) on this machine: the client joins a raw member's room whose
// match asks for relayed paths; the member runs its own probe over the
// room's signals, and both sides measure each other through the relay. A
// TURN server that never answers ends the probe as failed and the room
// launches its match over the server's input relay.
#include <gtest/gtest.h>
#include <poll.h>


#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "lobby/online/psx_lobby.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_address.h"
#include "net/vosk_ice_rtt.h"
#include "net/vosk_ws.h"
#include "tests/net/ice_pair.h"
#include "tests/lobby/online/lobby_test_support.h"
#include "tests/net/turn_server.h"

using namespace lobbytest;

namespace {

struct Outbox {
  std::deque<VoskIceSignal> signals;
};

void collect(const VoskIceSignal *s, void *user) { static_cast<Outbox *>(user)->signals.push_back(*s); }

// The member's side of the room: its probe's signals go out through the
// server, the client's come back to it; the client's reported round trip
// (signal 102) is kept.
struct MemberProbe {
  RawMember &member;
  VoskIceRtt *probe = nullptr;
  Outbox out;
  int reported = -1;

  void send_signals() {
    while (!out.signals.empty()) {
      const VoskIceSignal s = out.signals.front();
      out.signals.pop_front();
      static char text[VOSK_ICE_SIGNAL_TEXT * 6];
      json_escape(s.text, text, sizeof text);
      member.say("{\"op\":\"signal\",\"lobby_id\":\"\",\"to_player_id\":\"\",\"type\":" + std::to_string(s.kind) +
                 ",\"flag\":" + std::to_string(s.flag) + ",\"text\":\"" + text + "\"}");
    }
  }

  void read_signals() {
    static char buf[70000];
    for (pollfd p{member.fd, POLLIN, 0}; poll(&p, 1, 0) > 0; p.revents = 0) {
      int closed = 0;
      const int n = vosk_ws_read_text(member.fd, buf, sizeof buf, &closed);
      if (n <= 0) {
        if (closed) return;
        continue;
      }
      if (lobbytest::field(buf, "op") != "signal") continue;
      VoskIceSignal s{};
      const int type = (int)json_get_int(buf, "type", 0);
      json_get_str(buf, "text", s.text, sizeof s.text);
      if (type == 102) {
        reported = atoi(s.text);
        continue;
      }
      s.kind = type == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION ? VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION
               : type == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE ? VOSK_ICE_SIGNAL_REMOTE_CANDIDATE
                                                          : type;
      s.flag = (uint8_t)json_get_int(buf, "flag", 0);
      vosk_ice_rtt_push_signal(&probe, &s);
    }
  }
};

// The machine's first address, where the client's probe binds.
std::string first_address() {
  VoskIpv4Candidate first[1];
  return vosk_ipv4_enumerate(first, 1) > 0 ? first[0].address : "127.0.0.1";
}

TEST(LobbyIceRtt, AGuestMeasuresTheHostThroughTheRelayAndReportsIt) {
  // The client's probe binds the machine's first address, which cannot talk
  // to a loopback-only server: TURN server and member probe use it too.
  const std::string ip = first_address();
  TurnServer turn(false, ip);
  ASSERT_TRUE(turn.ready()) << turn.log();
  const std::string turn_at = ip + ":" + std::to_string(turn.port());
  ServerProcess server;
  ASSERT_TRUE(server.start({"--turn", turn_at, "--turn-user", "u", "--turn-pass", "p", "--stun", turn_at}));

  RawMember host;
  ASSERT_TRUE(host.open(server.tcp_port));
  host.say(
      "{\"op\":\"create\",\"name\":\"Relay room\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\","
      "\"password\":\"\",\"max_slots\":2,\"allow_spectators\":false,\"host_bind\":\"127.0.0.1:7000\","
      "\"display_name\":\"Ash\",\"disc_fp\":\"\",\"match_caps\":{\"force_turn\":true}}");
  const std::string created = host.wait_op("created");
  ASSERT_FALSE(created.empty());

  psx_lobby_disconnect();
  psx_lobby_set_display_name("Birch");
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  ASSERT_EQ(psx_lobby_join(field(created, "lobby_id").c_str(), nullptr, nullptr), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }));
  ASSERT_FALSE(psx_lobby_is_host());
  EXPECT_TRUE(psx_lobby_match_caps()->present && psx_lobby_match_caps()->force_turn);

  VoskIceConfig c = loopback_ice_config();
  c.local_bind = ip.c_str();
  c.controlling = 1;  // the room's host controls
  c.turn_host = ip.c_str();
  c.turn_port = turn.port();
  c.turn_user = "u";
  c.turn_password = "p";
  c.force_relay = 1;
  MemberProbe m{host, nullptr, {}, -1};
  ASSERT_EQ(vosk_ice_rtt_open(&m.probe, &c, collect, &m.out), 0);
  // A hang guard only: the relay on loopback connects within seconds.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while ((vosk_ice_rtt_ms(m.probe) < 0 || psx_lobby_member_latency_ms(0) < 0 || m.reported < 0) &&
         std::chrono::steady_clock::now() < guard) {
    psx_lobby_pump();
    vosk_ice_rtt_pump(m.probe);
    m.send_signals();
    m.read_signals();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(vosk_ice_rtt_ms(m.probe), 0) << turn.log();
  EXPECT_GE(psx_lobby_member_latency_ms(0), 0);
  EXPECT_GE(m.reported, 0);
  char path[16];
  vosk_ice_rtt_selected_path(m.probe, path, sizeof path);
  EXPECT_STREQ(path, "relay");
  vosk_ice_rtt_close(&m.probe);
  psx_lobby_disconnect();
}

// The client hosts a room of a lobby server whose relay credentials name
// `turn_at`; a raw member joins it.
void host_a_room_with_a_guest(ServerProcess &server, const std::string &turn_at, RawMember &guest) {
  ASSERT_TRUE(server.start({"--turn", turn_at, "--turn-user", "u", "--turn-pass", "p", "--stun", turn_at}));
  psx_lobby_disconnect();
  psx_lobby_set_display_name("Ash");
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  ASSERT_EQ(psx_lobby_create("Room", "Cinder Hollow", "0.1.23", nullptr, "127.0.0.1:7777", nullptr), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_is_host(); }));
  ASSERT_TRUE(guest.open(server.tcp_port));
  guest.say("{\"op\":\"list\"}");
  const std::string list = guest.wait_op("lobby_list");
  guest.say("{\"op\":\"join\",\"lobby_id\":\"" + field(list, "lobby_id") +
            "\",\"password\":\"\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\","
            "\"display_name\":\"Birch\"}");
  ASSERT_FALSE(guest.wait_op("joined").empty());
}

// The client hosts: its probe gathers at once, and a guest whose probe waits
// for the host's description (as the client's own guest probe does) answers
// it; both measure each other, here over the direct path.
TEST(LobbyIceRtt, AHostsProbeGathersAtOnceSoAGuestThatWaitsIsMeasured) {
  const std::string ip = first_address();
  TurnServer turn(false, ip);
  ASSERT_TRUE(turn.ready()) << turn.log();
  const std::string turn_at = ip + ":" + std::to_string(turn.port());
  ServerProcess server;
  RawMember guest;
  ASSERT_NO_FATAL_FAILURE(host_a_room_with_a_guest(server, turn_at, guest));

  VoskIceConfig c{};
  c.local_bind = ip.c_str();
  c.stun_host = ip.c_str();
  c.stun_port = turn.port();
  MemberProbe m{guest, nullptr, {}, -1};
  ASSERT_EQ(vosk_ice_rtt_open(&m.probe, &c, collect, &m.out), 0);
  // A hang guard only: the direct path on this machine connects within seconds.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while ((vosk_ice_rtt_ms(m.probe) < 0 || psx_lobby_member_latency_ms(1) < 0) &&
         std::chrono::steady_clock::now() < guard) {
    psx_lobby_pump();
    vosk_ice_rtt_pump(m.probe);
    m.send_signals();
    m.read_signals();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(vosk_ice_rtt_ms(m.probe), 0);
  EXPECT_GE(psx_lobby_member_latency_ms(1), 0);
  vosk_ice_rtt_close(&m.probe);
  psx_lobby_disconnect();
}

// The room's relay credentials name a TURN server that never answers and the
// guest never signals: the host's probe gives up, reports the failed path,
// and the room still launches its match over the server's input relay.
TEST(LobbyIceRtt, AProbeWhoseTurnNeverAnswersFailsAndTheMatchTakesTheRelay) {
  const std::string ip = first_address();
  SilentTurn turn(ip);
  ASSERT_NE(turn.port(), 0);
  const std::string turn_at = ip + ":" + std::to_string(turn.port());
  ServerProcess server;
  RawMember guest;
  ASSERT_NO_FATAL_FAILURE(host_a_room_with_a_guest(server, turn_at, guest));

  testing::internal::CaptureStderr();
  std::string err;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);  // hang guard only
  while (std::chrono::steady_clock::now() < guard) {
    psx_lobby_pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    err = testing::internal::GetCapturedStderr();
    if (err.find("psx_lobby: path_report fail") != std::string::npos) break;
    testing::internal::CaptureStderr();
  }
  EXPECT_NE(err.find("vosk_ice_rtt: probe failed"), std::string::npos) << err;
  EXPECT_NE(err.find("psx_lobby: path_report fail"), std::string::npos) << err;
  // (The member's latency says nothing of the probe: the lobby's other
  // round-trip measurements fill it too, sooner or later on a busy machine.)

  ASSERT_EQ(psx_lobby_set_ready(1), 0);
  guest.say("{\"op\":\"set_ready\",\"ready\":true}");
  ASSERT_TRUE(pump_until([] { return psx_lobby_all_ready() == 1; }));
  PsxLobbyMatchCaps caps;
  psx_lobby_match_caps_defaults(&caps);
  caps.present = 1;
  ASSERT_EQ(psx_lobby_request_start(&caps), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_launch_pending() == 1; }));
  EXPECT_TRUE(psx_lobby_match_caps()->force_input_relay);
  EXPECT_NE(psx_lobby_join_info()->session_peer[0], 0);
  psx_lobby_disconnect();
}

}  // namespace
