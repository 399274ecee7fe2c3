// The lobby client against our lobby server on loopback: every room
// operation, chat, signals between three members, a full room list, the
// launch through the server relay, relay credentials and automatch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/lobby/online/lobby_test_support.h"
#include "lobby/online/psx_lobby.h"
#include "lobby/online/psx_lobby_automatch.h"
#include "net/vosk_http.h"
#include "net/vosk_protocol.h"
#include "net/vosk_platform.h"

using namespace lobbytest;

namespace {

// Each test starts its own server process, connects the process-wide client to it as "Ash", and
// then plays the other people through RawMember connections that send hand-written JSON and wait
// for named replies. The client is read through its psx_lobby_ getters, whose results change as
// messages arrive, so tests wait with pump_until before checking them. Derived fixtures change the
// server's command line through server_args. A few tests go past the lobby: they send datagrams to
// the relay named in a launch, read the server's report file, or sign in over HTTP before
// queueing.
class LobbyServerTest : public ::testing::Test {
 protected:
  // The test framework builds a fresh fixture for each test, so no rooms or members carry over.
  // The server is destroyed after TearDown has disconnected the client.
  ServerProcess server;
  void SetUp() override {
    // server_args is virtual and is called from SetUp, not from a constructor, so a derived
    // fixture's override takes effect.
    ASSERT_TRUE(server.start(server_args()));
    // The client's state belongs to the process and outlives a fixture, so it is reset before the
    // identity for this test is set.
    psx_lobby_disconnect();
    psx_lobby_set_display_name("Ash");
    psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
    // join() sends the same 64 characters, so the client and the raw members present the same
    // disc.
    psx_lobby_set_disc_fp(std::string(64, 'a').c_str());
    ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
    // A connect that returns 0 has not yet been welcomed. The player id is filled by the server's
    // welcome, and the tests rely on having it.
    ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  }
  void TearDown() override { psx_lobby_disconnect(); }
  virtual std::vector<std::string> server_args() const {
    return {"--turn", "127.0.0.1:3478", "--turn-user", "u", "--turn-pass", "p"};
  }

  // A raw member that joined the client's room.
  void join(RawMember &m, const char *name) {
    // A failed ASSERT in this helper returns from the helper, not from the calling test: the
    // failure is recorded and the test runs on.
    ASSERT_TRUE(m.open(server.tcp_port));
    m.say(std::string("{\"op\":\"hello\",\"display_name\":\"") + name + "\",\"game_name\":\"Cinder Hollow\"}");
    // The room id is read from the client's own join info, so the client must already be in a
    // valid room when this is called. The empty password matches rooms created with a null one.
    m.say("{\"op\":\"join\",\"lobby_id\":\"" + std::string(psx_lobby_join_info()->lobby_id) +
          "\",\"password\":\"\",\"guest_bind\":\"0.0.0.0:7778\",\"display_name\":\"" + name +
          "\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\",\"disc_fp\":\"" + std::string(64, 'a') +
          "\"}");
    // Waiting here makes the order of calls the order of seats: the first to join gets seat 1, the
    // next seat 2. The client may hear of the member later, so callers still pump for the member
    // count.
    ASSERT_FALSE(m.wait_op("joined").empty());
  }

  void create_room() {
    // The create call takes no slot count, so it is set beforehand. Three slots fit the host and
    // two raw members.
    psx_lobby_set_max_slots(3);
    ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "127.0.0.1:7777", nullptr), 0);
    // Both conditions are needed because join() reads the room id from the join info.
    ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }));
    ASSERT_TRUE(psx_lobby_is_host());
  }
};

TEST_F(LobbyServerTest, WelcomeGivesCredentialsAndAList) {
  // SetUp waited for the player id alone, so the credentials get a wait of their own. Host, port
  // and user name must match the --turn flags from server_args.
  ASSERT_TRUE(pump_until([] { return psx_lobby_turn_credentials()->valid; }));
  const PsxLobbyTurnCredentials *t = psx_lobby_turn_credentials();
  EXPECT_STREQ(t->turn_host, "127.0.0.1");
  EXPECT_EQ(t->turn_port, 3478);
  EXPECT_STREQ(t->username, "u");
  // No flag sets this lifetime; it is the value the server reports by itself.
  EXPECT_EQ(t->ttl_secs, 3600u);
  EXPECT_EQ(psx_lobby_request_turn_credentials(), 0);  // cached: nothing sent
  EXPECT_EQ(psx_lobby_list_count(), 0);
}

TEST_F(LobbyServerTest, CreateJoinChatReadyStartLaunchThroughTheRelay) {
  PsxLobbyMatchCaps caps;
  psx_lobby_match_caps_defaults(&caps);
  caps.present = 1;
  // A value to recognise later: it must come back in the room's capabilities once the room exists.
  caps.input_delay = 4;
  ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "127.0.0.1:7777", &caps), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() != 0; }));
  EXPECT_EQ(psx_lobby_match_caps()->input_delay, 4);
  EXPECT_EQ(psx_lobby_member_count(), 1);

  RawMember b;
  join(b, "Birch");
  ASSERT_TRUE(pump_until([] { return psx_lobby_member_count() == 2; }));
  PsxLobbyMember m;
  // Members are fetched by index. Here the index and the seat agree, with the host at 0.
  ASSERT_TRUE(psx_lobby_member_get(1, &m));
  EXPECT_STREQ(m.display_name, "Birch");
  EXPECT_EQ(m.seat, 1);
  ASSERT_TRUE(psx_lobby_member_get(0, &m));
  EXPECT_TRUE(psx_lobby_member_is_host(&m));

  // Chat both ways; the listed word is masked on arrival.
  ASSERT_EQ(psx_lobby_send_chat("hello \"room\""), 0);
  // The raw member sees the JSON as sent, so the quotes are still escaped. Waiting for this line
  // before Birch answers also fixes the order of the two lines in the client's history.
  EXPECT_NE(b.wait_op("chat").find("hello \\\"room\\\""), std::string::npos);
  b.say("{\"op\":\"chat\",\"text\":\"well shit\"}");
  ASSERT_TRUE(pump_until([] { return psx_lobby_chat_count() == 2; }));
  PsxLobbyChatLine line;
  ASSERT_TRUE(psx_lobby_chat_get(0, &line));
  EXPECT_TRUE(line.own);
  ASSERT_TRUE(psx_lobby_chat_get(1, &line));
  // Just the four letters of the word are starred; the rest of the line stays as typed.
  EXPECT_STREQ(line.text, "well ****");
  EXPECT_STREQ(line.from_name, "Birch");

  // Start is refused by the server until everyone is ready.
  PsxLobbyBiosOffer offer{1, 1, 0, 1, 0};
  // The offer is stored before readiness is announced, so it is in place when the ready message
  // goes out. Birch's raw message below carries both at once.
  psx_lobby_set_bios_offer(&offer);
  ASSERT_EQ(psx_lobby_set_ready(1), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_local_ready() == 1; }));
  b.say("{\"op\":\"set_ready\",\"ready\":true,\"bios_offer\":{\"v\":1,\"prefer\":\"openbios\",\"can_openbios\":true,"
        "\"can_scph1001\":false,\"retail_crc\":\"\"}}");
  // This needs both members: the client's own readiness was confirmed above, and Birch's arrives
  // through the server.
  ASSERT_TRUE(pump_until([] { return psx_lobby_all_ready() == 1; }));
  ASSERT_TRUE(psx_lobby_member_get(1, &m));
  EXPECT_TRUE(m.has_bios_offer);
  EXPECT_TRUE(m.prefers_openbios);

  ASSERT_EQ(psx_lobby_request_start(&caps), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_launch_pending() == 1; }));
  // Birch offered OpenBIOS and no scph1001, so OpenBIOS is the one image both can run, and the
  // launch settles on it.
  EXPECT_STREQ(psx_lobby_match_caps()->session_bios, "openbios");
  EXPECT_TRUE(psx_lobby_match_caps()->force_input_relay);
  std::string launch = b.wait_op("launch");
  ASSERT_FALSE(launch.empty());
  const PsxLobbyJoinInfo *j = psx_lobby_join_info();
  // Both players are sent to the same relay address, not to each other.
  EXPECT_EQ(std::string(j->session_peer), field(launch, "relay_endpoint"));
  // Port 0 leaves the choice of a local port to the operating system.
  EXPECT_STREQ(j->session_bind, "0.0.0.0:0");

  // The relay passes a seat's datagrams of this session to the other seat,
  // and drops another session's.
  int s0 = vosk_os_socket_create_dgram(), s1 = vosk_os_socket_create_dgram();
  VoskSockAddr relay, any{};
  char host[64];
  uint16_t port = 0;
  ASSERT_EQ(vosk_os_parse_hostport(j->session_peer, host, sizeof host, &port), 0);
  ASSERT_EQ(vosk_os_resolve_sockaddr(host, port, &relay), 0);
  // The rest of the address stays zero, meaning any interface and a port chosen by the system, so
  // each socket gets its own port.
  any.sin_family = AF_INET;
  ASSERT_EQ(vosk_os_bind(s0, &any), 0);
  ASSERT_EQ(vosk_os_bind(s1, &any), 0);
  uint8_t d[64];
  // Seat 0 speaks first, so that the relay has an address for it when seat 1's datagram comes.
  int n0 = vosk_proto_encode_hello(d, sizeof d, VOSK_PROTO_MAGIC, (uint32_t)j->session_id, 0, 2, 6);
  ASSERT_GT(n0, 0);
  ASSERT_EQ(vosk_os_sendto(s0, d, (size_t)n0, &relay), n0);
  int n1 = vosk_proto_encode_hello(d, sizeof d, VOSK_PROTO_MAGIC, (uint32_t)j->session_id + 1, 1, 2, 6);
  ASSERT_EQ(vosk_os_sendto(s1, d, (size_t)n1, &relay), n1);  // wrong session: dropped
  // Encoded afresh: this HELLO differs from the previous one in its session id alone.
  n1 = vosk_proto_encode_hello(d, sizeof d, VOSK_PROTO_MAGIC, (uint32_t)j->session_id, 1, 2, 6);
  ASSERT_EQ(vosk_os_sendto(s1, d, (size_t)n1, &relay), n1);
  // A timeout here means that nothing was relayed at all, not even the datagram with the right
  // session.
  ASSERT_EQ(vosk_os_poll_recv(s0, 5000), 1);
  uint8_t r[64];
  VoskSockAddr from;
  int wb = 0;
  int got = vosk_os_recvfrom(s0, r, sizeof r, &from, &wb);
  ASSERT_EQ(got, n1);
  VoskMessage msg;
  ASSERT_EQ(vosk_proto_decode(r, (size_t)got, VOSK_PROTO_MAGIC, &msg), 0);
  EXPECT_EQ(msg.seat, 1);
  // Both datagrams sent from s1 carry seat 1, so the seat cannot tell them apart. The session id
  // proves that the one which arrived is not the one from the other session.
  EXPECT_EQ(msg.session_id, (uint32_t)j->session_id);
  vosk_os_socket_destroy(&s0);
  vosk_os_socket_destroy(&s1);

  psx_lobby_clear_launch_pending();
  EXPECT_EQ(psx_lobby_leave(), 0);
  EXPECT_FALSE(psx_lobby_in_lobby());
  // When the host leaves, the room does not pass to Birch: it closes, and Birch is told.
  EXPECT_FALSE(b.wait_op("lobby_closed").empty());
}

TEST_F(LobbyServerTest, SeatsKickMoveAndSwap) {
  create_room();
  RawMember b, c;
  join(b, "Birch");
  join(c, "Cedar");
  ASSERT_TRUE(pump_until([] { return psx_lobby_member_count() == 3; }));
  // Birch already sits in seat 1, so a move onto the same seat is refused at once.
  EXPECT_EQ(psx_lobby_move_member(1, 1), -1);
  // Seat 1 is taken, so this exchanges the two: Cedar goes from 2 to 1 and Birch from 1 to 2.
  ASSERT_EQ(psx_lobby_move_member(2, 1), 0);
  ASSERT_TRUE(pump_until([] {
    PsxLobbyMember m;
    return psx_lobby_member_get(1, &m) && strcmp(m.display_name, "Cedar") == 0 && m.seat == 1;
  }));
  // Birch (now seat 2) asks for the host's seat; the host accepts.
  b.say("{\"op\":\"seat_swap_request\",\"target_slot\":0}");
  // No seat has this number, so a later match shows that the call wrote the value.
  int from = -5;
  char name[64];
  // The request is collected inside the wait itself, which is why the name and seat buffers are
  // captured by reference.
  ASSERT_TRUE(pump_until([&] { return psx_lobby_seat_swap_incoming(name, sizeof name, &from) == 1; }));
  EXPECT_STREQ(name, "Birch");
  EXPECT_EQ(from, 2);
  ASSERT_EQ(psx_lobby_seat_swap_respond(1), 0);
  EXPECT_EQ(psx_lobby_seat_swap_respond(1), -1);  // consumed
  EXPECT_NE(b.wait_op("seat_swap_result").find("true"), std::string::npos);
  // After the swap Birch is in seat 0, Cedar in 1 and the client in 2. The client can still kick
  // from there, so being host goes with the player and not with seat 0.
  ASSERT_TRUE(pump_until([] { return psx_lobby_join_info()->local_slot == 2; }));
  // Kick Cedar.
  ASSERT_EQ(psx_lobby_kick(1), 0);
  EXPECT_FALSE(c.wait_op("kicked").empty());
  ASSERT_TRUE(pump_until([] { return psx_lobby_member_count() == 2; }));
  // Nobody sits in seat 9, so the call fails without a kick.
  EXPECT_EQ(psx_lobby_kick(9), -1);
}

// A room of two that allows spectators: once its seats are taken the next
// four watch from wire seats 64 to 67, the fifth finds it full; the host
// kicks a spectator by its wire seat.
TEST_F(LobbyServerTest, APlayersRoomFullOfPlayersTakesFourSpectators) {
  psx_lobby_set_max_slots(2);
  // This is a client setting that applies to the next room created, so it must be set before the
  // create call.
  psx_lobby_set_allow_spectators(1);
  ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "127.0.0.1:7777", nullptr), 0);
  // The setting is cleared right after creating, which shows that create has already taken it: the
  // check below still finds 1, the value of the room the client is in.
  psx_lobby_set_allow_spectators(0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }));
  EXPECT_EQ(psx_lobby_allow_spectators(), 1);
  RawMember b, watchers[4], late;
  join(b, "Birch");
  const char *names[] = {"Cedar", "Dusk", "Elm", "Fern"};
  // Each join waits for its answer, so the seats follow the order of the names: Cedar 64, Dusk 65,
  // Elm 66, Fern 67.
  for (int i = 0; i < 4; i++) join(watchers[i], names[i]);
  ASSERT_TRUE(pump_until([] { return psx_lobby_member_count() == 6; }));
  EXPECT_EQ(psx_lobby_spectator_count(), 4);
  for (int i = 0; i < 6; i++) {
    PsxLobbyMember m;
    ASSERT_TRUE(psx_lobby_member_get(i, &m));
    // Indexes 0 and 1 are players in seats 0 and 1. From index 2 on the seat is 62 + i, so 2 gives
    // 64 and 5 gives 67.
    EXPECT_EQ(m.seat, i < 2 ? i : 62 + i) << i;
    EXPECT_EQ(m.spectator, i < 2 ? 0 : 1) << i;
  }
  // join() would fail the test on a refusal, so this member sends its join by hand and waits for
  // the error.
  ASSERT_TRUE(late.open(server.tcp_port));
  late.say("{\"op\":\"join\",\"lobby_id\":\"" + std::string(psx_lobby_join_info()->lobby_id) +
           "\",\"password\":\"\",\"guest_bind\":\"0.0.0.0:7778\",\"display_name\":\"Gale\",\"game_name\":\"Cinder "
           "Hollow\",\"game_version\":\"0.1.23\",\"disc_fp\":\"" +
           std::string(64, 'a') + "\"}");
  EXPECT_NE(late.wait_op("error").find("\"full\""), std::string::npos);
  // Seat 65 is the second spectator, which is watchers[1].
  ASSERT_EQ(psx_lobby_kick(65), 0);
  EXPECT_FALSE(watchers[1].wait_op("kicked").empty());
  ASSERT_TRUE(pump_until([] { return psx_lobby_spectator_count() == 3; }));
}

// The relay of a room launched with a spectator holds the host's START until
// the spectator's seat is pinned too, so that it hears START and every input
// from tick 0: the guest, which keeps asking, gets the next one.
TEST_F(LobbyServerTest, TheRelayHoldsStartUntilTheSpectatorIsThere) {
  psx_lobby_set_max_slots(2);
  psx_lobby_set_allow_spectators(1);
  PsxLobbyMatchCaps caps;
  psx_lobby_match_caps_defaults(&caps);
  caps.present = 1;
  ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "127.0.0.1:7777", &caps), 0);
  psx_lobby_set_allow_spectators(0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }));
  RawMember b, c;
  join(b, "Birch");
  // Both player seats are taken by now, so Cedar becomes a spectator.
  join(c, "Cedar");
  b.say("{\"op\":\"set_ready\",\"ready\":true}");
  ASSERT_EQ(psx_lobby_set_ready(1), 0);
  // Cedar never sends set_ready, yet the room counts as ready: a spectator does not hold up the
  // start.
  ASSERT_TRUE(pump_until([] { return psx_lobby_all_ready() == 1; }));
  ASSERT_EQ(psx_lobby_request_start(&caps), 0);
  const std::string launch = c.wait_op("launch");
  // The relay numbers spectators straight after the player seats, so in this room of two Cedar is
  // relay seat 2, although its lobby seat lies in the range from 64.
  EXPECT_NE(launch.find("\"spectator_relay_base\":2,"), std::string::npos) << launch;
  ASSERT_TRUE(pump_until([] { return psx_lobby_launch_pending() == 1; }));
  // Read after the launch has reached the client, so that it is the id of the launched session.
  const uint32_t session = (uint32_t)psx_lobby_join_info()->session_id;

  VoskSockAddr relay, any{};
  char host[64];
  uint16_t port = 0;
  ASSERT_EQ(vosk_os_parse_hostport(field(launch, "relay_endpoint").c_str(), host, sizeof host, &port), 0);
  ASSERT_EQ(vosk_os_resolve_sockaddr(host, port, &relay), 0);
  any.sin_family = AF_INET;
  int sock[3];
  // The sockets are indexed by relay seat: 0 for the host, 1 for Birch, 2 for Cedar. The test
  // plays all three itself, and the client's own session is not involved.
  for (int &k : sock) {
    k = vosk_os_socket_create_dgram();
    ASSERT_EQ(vosk_os_bind(k, &any), 0);
  }
  // One buffer serves both senders below; a datagram has been handed to the system before the next
  // is encoded over it.
  uint8_t d[64];
  auto hello = [&](int seat) {
    const int n = vosk_proto_encode_hello(d, sizeof d, VOSK_PROTO_MAGIC, session, (uint8_t)seat, 2, 6);
    ASSERT_EQ(vosk_os_sendto(sock[seat], d, (size_t)n, &relay), n);
  };
  auto start = [&] {
    const int n = vosk_proto_encode_start(d, sizeof d, VOSK_PROTO_MAGIC, session, 0);
    ASSERT_EQ(vosk_os_sendto(sock[0], d, (size_t)n, &relay), n);
  };
  // The next datagram seat `i` hears: its type and seat.
  auto heard = [&](int i, int *seat) {
    uint8_t r[256];
    VoskSockAddr from;
    int wb = 0;
    VoskMessage msg;
    // Silence for five seconds, a failed receive and an undecodable datagram all give -1, which
    // matches no message type the test expects.
    if (vosk_os_poll_recv(sock[i], 5000) != 1) return -1;
    const int got = vosk_os_recvfrom(sock[i], r, sizeof r, &from, &wb);
    if (got <= 0 || vosk_proto_decode(r, (size_t)got, VOSK_PROTO_MAGIC, &msg) != 0) return -1;
    *seat = msg.seat;
    return (int)msg.type;
  };
  int seat = -1;
  hello(0);
  hello(1);
  // Seat 0 can hear a HELLO only after the relay has taken seat 1's. Without this wait the first
  // START might reach the relay before the guest is known, and would then prove nothing about the
  // spectator.
  ASSERT_EQ(heard(0, &seat), VOSK_MSG_HELLO);  // both seats pinned
  start();                                     // the spectator is missing: held
  hello(2);
  start();
  // Had the first START been passed on, it would have arrived before this HELLO from seat 2.
  EXPECT_EQ(heard(1, &seat), VOSK_MSG_HELLO);
  EXPECT_EQ(seat, 2);
  EXPECT_EQ(heard(1, &seat), VOSK_MSG_START);
  // START is the first datagram the spectator hears: the earlier HELLOs of the players are not
  // replayed to it.
  EXPECT_EQ(heard(2, &seat), VOSK_MSG_START);
  // The held START was dropped, not queued. If it had been released along with the second, another
  // would turn up within these 200 ms.
  EXPECT_EQ(vosk_os_poll_recv(sock[1], 200), 0);  // one START only
  for (int &k : sock) vosk_os_socket_destroy(&k);
}

// The server keeps chat reports in a file: only lines it relayed, each with
// the reporter, the reason, the note and the line's sender and text.
class LobbyServerReportsTest : public LobbyServerTest {
 protected:
  // The process id keeps test processes that run at the same time from sharing a file. The member
  // is set before SetUp runs, so server_args can use it.
  std::string path = "/tmp/morv_lobby_reports_" + std::to_string(getpid()) + ".txt";
  std::vector<std::string> server_args() const override { return {"--reports", path}; }
  // The base class disconnects the client first; the file goes last.
  void TearDown() override {
    LobbyServerTest::TearDown();
    std::remove(path.c_str());
  }
  // The file is opened anew on each call to see what the server has added. A missing file reads as
  // an empty string, so "no reports yet" needs no special case.
  std::string stored() const {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(LobbyServerReportsTest, AReportKeepsTheRelayedLineItNames) {
  create_room();
  RawMember b;
  join(b, "Birch");
  b.say("{\"op\":\"chat\",\"text\":\"you are bad\"}");
  ASSERT_TRUE(pump_until([] { return psx_lobby_chat_count() == 1; }));
  PsxLobbyChatLine line;
  ASSERT_TRUE(psx_lobby_chat_get(0, &line));
  // A report names a chat line by this id, so an empty one would leave nothing to report.
  ASSERT_NE(line.mid[0], 0);
  struct Case {
    const char *mid;
    const char *reason;
    size_t lines;  // stored after the report
  };
  // This copy must outlive the loop, because the second case points into it.
  const std::string relayed = line.mid;
  // The file grows from one case to the next, so the order matters: the unknown id leaves 0 lines,
  // then the real one brings the total to 1.
  for (const Case &c : {Case{"f00dfeedbeef", "spam", 0}, Case{relayed.c_str(), "harassment", 1}}) {
    const char *ids[1] = {c.mid};
    // The client accepts the unknown id as well. It is the server that decides whether the report
    // is kept.
    ASSERT_EQ(psx_lobby_report_chat(ids, 1, c.reason, "rude"), 0);
    // A chat of one's own after the report: once it is back the report was read.
    ASSERT_EQ(psx_lobby_send_chat("ok"), 0);
    // Taken before the next pump, so that it is the line coming back from the server that raises
    // the count.
    const int seen = psx_lobby_chat_count();
    ASSERT_TRUE(pump_until([seen] { return psx_lobby_chat_count() > seen; }));
    const std::string text = stored();
    // A stored report takes one line, so counting newlines counts reports.
    EXPECT_EQ((size_t)std::count(text.begin(), text.end(), '\n'), c.lines) << text;
  }
  const std::string text = stored();
  for (const char *part : {"\"reporter\":\"Ash\"", "\"reason\":\"harassment\"", "\"note\":\"rude\"",
                           "\"from\":\"Birch\"", "\"text\":\"you are bad\""})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_NE(text.find("\"mid\":\"" + relayed + "\""), std::string::npos) << text;
}

// Without relay credentials no waiting-room ICE probe takes the room's
// signals: they wait in the ring for the session.
class LobbyServerNoTurnTest : public LobbyServerTest {
 protected:
  // With no --turn flags the welcome brings no relay credentials.
  std::vector<std::string> server_args() const override { return {}; }
};

TEST_F(LobbyServerNoTurnTest, OnlyThePeersSignalsReachTheSession) {
  create_room();
  RawMember b, c;
  join(b, "Birch");
  join(c, "Cedar");
  ASSERT_TRUE(pump_until([] { return psx_lobby_member_count() == 3; }));
  psx_lobby_set_ice_signal_accept(1);
  // From here on Birch is the peer, and what Cedar sends must not come out of poll_signal.
  psx_lobby_set_signal_peer(b.player_id.c_str());
  // An empty recipient addresses the whole room, so the client receives these as well. Cedar's
  // signals are mixed with Birch's and use the same types, so the sender alone sets them apart.
  c.say("{\"op\":\"signal\",\"lobby_id\":\"\",\"to_player_id\":\"\",\"type\":1,\"flag\":0,\"text\":\"v=0 third\"}");
  b.say("{\"op\":\"signal\",\"lobby_id\":\"\",\"to_player_id\":\"\",\"type\":1,\"flag\":0,\"text\":\"v=0 peer\"}");
  c.say("{\"op\":\"signal\",\"lobby_id\":\"\",\"to_player_id\":\"\",\"type\":3,\"flag\":0,\"text\":\"cand third\"}");
  b.say("{\"op\":\"signal\",\"lobby_id\":\"\",\"to_player_id\":\"\",\"type\":3,\"flag\":1,\"text\":\"cand peer\"}");
  std::vector<std::string> got;
  ASSERT_TRUE(pump_until([&] {
    int type, flag;
    char text[256];
    while (psx_lobby_poll_signal(&type, &flag, text, sizeof text)) got.push_back(std::to_string(type) + ":" + text);
    // One pass can drain more than two signals, so the wait accepts any larger number and the
    // exact count is checked afterwards.
    return got.size() >= 2;
  }));
  // Cedar's signals come over another connection and may arrive after Birch's. This extra time
  // lets a late one show up before the queue is checked for being empty.
  pump_for(100);
  int type, flag;
  char text[64];
  EXPECT_EQ(psx_lobby_poll_signal(&type, &flag, text, sizeof text), 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "1:v=0 peer");
  EXPECT_EQ(got[1], "3:cand peer");
  // Our own signal reaches both other members with our id as sender.
  ASSERT_EQ(psx_lobby_send_signal(2, 0, "answer \"x\""), 0);
  // Birch and Cedar have also been sent each other's signals, so other senders are skipped until
  // one carries the client's id. An empty reply from the wait ends the search.
  auto from_us = [](RawMember &m) {
    for (std::string s = m.wait_op("signal"); !s.empty(); s = m.wait_op("signal"))
      if (field(s, "from_player_id") == psx_lobby_player_id()) return s;
    return std::string();
  };
  std::string sb = from_us(b), sc = from_us(c);
  EXPECT_NE(sb.find("answer \\\"x\\\""), std::string::npos);
  EXPECT_NE(sc.find("answer \\\"x\\\""), std::string::npos);
}

TEST_F(LobbyServerTest, AFullRoomListOfFortyRoomsShowsThirtyTwo) {
  // The hosts stay connected until the test ends, because a room closes when its host leaves.
  std::vector<std::unique_ptr<RawMember>> hosts;
  for (int i = 0; i < 40; i++) {
    auto h = std::make_unique<RawMember>();
    ASSERT_TRUE(h->open(server.tcp_port));
    h->say("{\"op\":\"hello\",\"display_name\":\"Host number " + std::to_string(i) +
           "\",\"game_name\":\"Cinder Hollow\"}");
    h->say("{\"op\":\"create\",\"name\":\"A room with a rather long name to fill the list " + std::to_string(i) +
           "\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\",\"password\":\"\",\"max_slots\":2,"
           "\"allow_spectators\":false,\"host_bind\":\"127.0.0.1:" + std::to_string(8000 + i) +
           "\",\"display_name\":\"Host\",\"disc_fp\":\"\"}");
    // The room is confirmed before the next is made, so all 40 exist when the list is requested.
    ASSERT_FALSE(h->wait_op("created").empty());
    hosts.push_back(std::move(h));
  }
  ASSERT_EQ(psx_lobby_request_list(), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_list_count() == 32; }));
  // The long list must not have cost the client its connection.
  EXPECT_TRUE(psx_lobby_connected());
  // The 40 hosts are the least that must be online; the check leaves open whether the client
  // itself is counted.
  EXPECT_GE(psx_lobby_online_count(), 40);
  PsxLobbyListEntry e;
  ASSERT_TRUE(psx_lobby_list_get(31, &e));
  EXPECT_STREQ(e.game_version, "0.1.23");
  EXPECT_EQ(e.max_slots, 2);
}

TEST_F(LobbyServerTest, ServerErrorsInvalidateAJoin) {
  RawMember h;
  ASSERT_TRUE(h.open(server.tcp_port));
  h.say("{\"op\":\"create\",\"name\":\"Locked\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\","
        "\"password\":\"pw\",\"max_slots\":2,\"allow_spectators\":false,\"host_bind\":\"127.0.0.1:7000\","
        "\"display_name\":\"H\",\"disc_fp\":\"\"}");
  std::string created = h.wait_op("created");
  // A return of 0 means that the request was sent. The refusal comes later as a server error and
  // shows in last_error.
  ASSERT_EQ(psx_lobby_join(field(created, "lobby_id").c_str(), "wrong", nullptr), 0);
  ASSERT_TRUE(pump_until([] { return strcmp(psx_lobby_join_info()->last_error, "bad_password") == 0; }));
  EXPECT_FALSE(psx_lobby_join_info()->valid);
  // The failed attempt leaves the connection usable, so the same room can be tried again with the
  // right password.
  ASSERT_EQ(psx_lobby_join(field(created, "lobby_id").c_str(), "pw", nullptr), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }));
  EXPECT_FALSE(psx_lobby_is_host());
  // The room's creator holds seat 0, so the first guest gets seat 1.
  EXPECT_EQ(psx_lobby_join_info()->local_slot, 1);
  EXPECT_STREQ(psx_lobby_host_player_id(), h.player_id.c_str());
}

TEST_F(LobbyServerTest, AutomatchMeasuresTheProbeAndAsksForAnAccount) {
  // The server asks for an account before queueing.
  ASSERT_EQ(psx_lobby_automatch_request_rulesets(), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_automatch_available() == 1; }));
  // The time stays negative until a probe has been answered.
  ASSERT_TRUE(pump_until([] { return psx_lobby_automatch_rtt() >= 0; }));
  // The request is accepted locally even though the player is not signed in. The server's refusal
  // appears as state 4 together with its message.
  ASSERT_EQ(psx_lobby_automatch_queue(nullptr, 0, "a;b\nc"), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_automatch_state() == 4; }));
  EXPECT_STREQ(psx_lobby_automatch_error(), "Sign in to use automatch");
}

// A signed-in session token from the server's device sign-in.
std::string session_token(int port) {
  char reply[4096];
  // Three steps that must run in this order: start yields a code, approve marks that code as
  // signed in, and poll trades it for the session. An answer other than 200 at any step gives an
  // empty string.
  if (vosk_http_post("127.0.0.1", port, 0, "/auth/discord/start", "{}", reply, sizeof reply) != 200) return "";
  std::string code = field(reply, "code");
  if (vosk_http_post("127.0.0.1", port, 0, "/auth/test/approve", ("{\"code\":\"" + code + "\"}").c_str(), reply,
                     sizeof reply) != 200)
    return "";
  if (vosk_http_post("127.0.0.1", port, 0, "/auth/discord/poll", ("{\"code\":\"" + code + "\"}").c_str(), reply,
                     sizeof reply) != 200)
    return "";
  return field(reply, "session");
}

TEST_F(LobbyServerTest, AutomatchPairsTwoSignedInPlayersIntoARoom) {
  const std::string mine = session_token(server.tcp_port);
  ASSERT_FALSE(mine.empty());
  // SetUp connected without a token, so the client has to drop that connection and connect again
  // to be known as signed in.
  psx_lobby_set_session_token(mine.c_str());
  psx_lobby_disconnect();
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  ASSERT_EQ(psx_lobby_automatch_request_rulesets(), 0);
  ASSERT_TRUE(pump_until([] { return psx_lobby_automatch_available() == 1; }));

  RawMember other;
  ASSERT_TRUE(other.open(server.tcp_port));
  other.say("{\"op\":\"hello\",\"display_name\":\"Birch\",\"game_name\":\"Cinder Hollow\",\"session\":\"" +
            session_token(server.tcp_port) + "\"}");
  other.say("{\"op\":\"automatch_queue\",\"titles\":[{\"game_name\":\"Cinder Hollow\",\"ruleset_id\":\"casual\"}]}");
  // Birch is confirmed in the queue first, so the client finds an opponent waiting when it queues.
  ASSERT_FALSE(other.wait_op("automatch_queued").empty());

  ASSERT_EQ(psx_lobby_automatch_queue("casual", 0, nullptr), 0);
  EXPECT_EQ(psx_lobby_automatch_queue("casual", 0, nullptr), -1);  // one request at a time
  ASSERT_TRUE(pump_until([] { return psx_lobby_automatch_state() == 2; }));
  PsxLobbyAutomatchMatch found;
  ASSERT_EQ(psx_lobby_automatch_found_get(&found), 1);
  EXPECT_STREQ(found.opponent_handle, "Birch");
  EXPECT_GE(found.accept_secs, 14);
  std::string offer = other.wait_op("automatch_found");
  ASSERT_EQ(psx_lobby_automatch_accept(1), 0);
  // The state changes inside the accept call, before anything is pumped: the client has answered
  // and now waits for the other player.
  EXPECT_EQ(psx_lobby_automatch_state(), 3);
  // The room is made once both have accepted; the match id comes from Birch's own copy of the
  // offer.
  other.say("{\"op\":\"automatch_accept\",\"match_id\":\"" + field(offer, "match_id") + "\",\"accept\":true}");
  ASSERT_TRUE(pump_until([] { return psx_lobby_in_lobby() != 0; }));
  // The client is told that this room came from automatch, while the queue state is back to 0.
  EXPECT_EQ(psx_lobby_automatch_room(), 1);
  EXPECT_EQ(psx_lobby_automatch_state(), 0);
  EXPECT_EQ(psx_lobby_member_count(), 2);
  // The token is a process-wide setting that a disconnect does not remove, as the reconnect above
  // relies on. Left in place, it would sign in the tests that follow.
  psx_lobby_set_session_token(nullptr);
}

}  // namespace

TEST_F(LobbyServerTest, DeeplyNestedJsonIsRefusedAndTheServerServesOn) {
  std::string objects;
  for (int i = 0; i < 13000; ++i) objects += "{\"\":";  // 65,001 bytes: within the largest message
  objects += "1" + std::string(13000, '}');
  // The last text has 33 arrays inside the outer object, 34 levels in all. The accepted message
  // below has 31 inside the object, 32 levels, so the limit lies between them.
  const std::string hostile[] = {std::string(65000, '['), objects,
                                 "{\"op\":\"list\",\"x\":" + std::string(33, '[') + std::string(33, ']') + "}"};
  RawMember m;
  ASSERT_TRUE(m.open(server.tcp_port));
  // All three go over one connection, so each refusal must leave it open for the next.
  for (const std::string &text : hostile) {
    m.say(text);
    EXPECT_NE(m.wait_op("error").find("\"code\":\"bad_json\""), std::string::npos) << text.substr(0, 40);
  }
  // Nesting the server can take is still read, and the connection still served.
  m.say("{\"op\":\"list\",\"x\":" + std::string(31, '[') + std::string(31, ']') + "}");
  EXPECT_FALSE(m.wait_op("lobby_list").empty());
  // A new connection shows that the server process itself has survived.
  RawMember late;
  EXPECT_TRUE(late.open(server.tcp_port));
}
