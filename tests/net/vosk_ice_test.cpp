/*
 * Exercises the ICE agent from its text helpers up to working connections between two agents in
 * one process. The text tests are plain calls on strings, while the single-agent tests push
 * hand-made signals and inspect the records that the emit callback gathered in an IceSide. The
 * pair tests let IcePair run both ends to completion, then check the selected path or pass
 * numbered datagrams through exchange. Relay tests need a TurnServer that is ready before the
 * agents are configured with its port. The waiting loops written here poll against steady-clock
 * deadlines, so an event that never comes ends in a failed check, not a hang.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/vosk_ice_agent.h"
#include "net/vosk_ice_sdp.h"
#include "tests/net/ice_pair.h"
#include "tests/net/turn_server.h"

namespace {

// Text longer than the signal limit is cut to VOSK_ICE_SIGNAL_TEXT_MAX characters.
VoskIceSignal make_signal(int kind, const std::string &text, uint8_t flag = 0) {
  VoskIceSignal s;
  // The zero fill also supplies the terminator: strncpy writes none when the text reaches the
  // limit.
  memset(&s, 0, sizeof s);
  s.kind = kind;
  s.flag = flag;
  strncpy(s.text, text.c_str(), VOSK_ICE_SIGNAL_TEXT_MAX);
  return s;
}

// Counts over everything the side has emitted since it was created, so tests that call it
// repeatedly compare running totals (1, then 2, then 3 descriptions), not what the latest step
// added.
int count_kind(const IceSide &side, int kind) {
  int n = 0;
  for (const VoskIceSignal &s : side.emitted) n += s.kind == kind;
  return n;
}

// Sends numbered datagrams from one agent and collects what the other got.
bool exchange(VoskIceAgent *from, VoskIceAgent *to, int count, std::vector<int> &got) {
  // All sends happen before the first receive, so count has to stay within the 64 datagrams the
  // receiver's queue holds, or the oldest would be lost and the wait would run out.
  for (int i = 0; i < count; i++) {
    char msg[32];
    const int n = snprintf(msg, sizeof msg, "datagram %d", i);
    if (vosk_ice_agent_send(from, msg, (size_t)n) != n) return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Counts what is already in got, so a caller that reuses the vector must clear it first. Only
  // the number of well-formed datagrams decides the result; their values are left in got for the
  // caller.
  while ((int)got.size() < count && std::chrono::steady_clock::now() < end) {
    char buf[64];
    size_t len = 0;
    // One byte is held back from the receive size so that the terminator below always fits.
    if (vosk_ice_agent_recv(to, buf, sizeof buf - 1, &len) == 0) {
      buf[len] = 0;
      int v = -1;
      if (sscanf(buf, "datagram %d", &v) == 1) got.push_back(v);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return (int)got.size() == count;
}

void expect_path(VoskIceAgent *a, const char *want) {
  char path[16], local[64], remote[64];
  vosk_ice_agent_selected_info(a, path, sizeof path, local, sizeof local, remote, sizeof remote);
  EXPECT_STREQ(path, want);
  EXPECT_NE(std::string(local).find("127.0.0.1:"), std::string::npos) << local;
  EXPECT_NE(std::string(remote).find("127.0.0.1:"), std::string::npos) << remote;
}

// Every record the agent emitted fits the signal text, and the description
// carries the credentials but no candidate: candidates are trickled.
void expect_trickled(const IceSide &side) {
  // A fatal assertion here returns from this helper only, and the calling test goes on. Exactly
  // one description is required, so the helper suits agents that have neither restarted nor had to
  // send their description again.
  ASSERT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
  for (const VoskIceSignal &s : side.emitted) {
    EXPECT_LE(strlen(s.text), (size_t)VOSK_ICE_SIGNAL_TEXT_MAX);
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) {
      EXPECT_NE(strstr(s.text, "a=ice-ufrag:"), nullptr);
      EXPECT_NE(strstr(s.text, "a=ice-pwd:"), nullptr);
      EXPECT_EQ(strstr(s.text, "candidate:"), nullptr);
    }
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) {
      EXPECT_EQ(strncmp(s.text, "a=candidate:", 12), 0) << s.text;
    }
  }
  // At least one candidate but exactly one end-of-gathering record: the number of candidates
  // depends on the machine's interfaces, the end mark does not.
  EXPECT_GE(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_CANDIDATE), 1);
  EXPECT_EQ(count_kind(side, VOSK_ICE_SIGNAL_GATHERING_DONE), 1);
}

TEST(IceText, StateNames) {
  // The position in this list is the numeric state, so reordering the states changes the expected
  // names. The values just outside the range, 6 and -1, must give a name too, not a null pointer.
  const char *want[] = {"idle", "gathering", "connecting", "connected", "completed", "failed"};
  for (int i = 0; i < 6; i++) EXPECT_STREQ(vosk_ice_state_name(i), want[i]);
  EXPECT_STREQ(vosk_ice_state_name(6), "unknown");
  EXPECT_STREQ(vosk_ice_state_name(-1), "unknown");
}

TEST(IceText, RelayOnlyFilterKeepsRelayCandidateLinesAndEverythingElse) {
  // The input mixes what the filter has to cope with: CRLF and LF endings, an indented candidate
  // without the "a=" prefix, a blank line and a last line without an ending. The host and srflx
  // lines go, the blank line stays, and each kept line ends in a single LF, including the last.
  const char *in =
      "v=0\r\n"
      "a=ice-ufrag:abcd\r\n"
      "a=candidate:1 1 UDP 2015363327 192.168.1.2 5000 typ host\r\n"
      "  candidate:2 1 UDP 1679 203.0.113.7 6000 typ srflx raddr 192.168.1.2 rport 5000\n"
      "\n"
      "a=candidate:3 1 UDP 16777215 198.51.100.9 7000 typ relay raddr 203.0.113.7 rport 6000\n"
      "a=end-of-candidates";
  char out[VOSK_ICE_DESCRIPTION_MAX + 1];
  ASSERT_EQ(vosk_ice_relay_only_filter(in, out, sizeof out), 0);
  EXPECT_STREQ(out,
               "v=0\na=ice-ufrag:abcd\n\n"
               "a=candidate:3 1 UDP 16777215 198.51.100.9 7000 typ relay raddr 203.0.113.7 rport 6000\n"
               "a=end-of-candidates\n");
  // The text has VOSK_ICE_DESCRIPTION_MAX characters; with the added LF and the terminator it
  // needs two bytes more than that, and out has only one more. The filter must report this rather
  // than cut the text.
  std::string big(VOSK_ICE_DESCRIPTION_MAX, 'x');
  EXPECT_EQ(vosk_ice_relay_only_filter(big.c_str(), out, sizeof out), -1);  // needs one more for the LF
}

TEST(IceText, CandidateAddressAndPublicIpv4) {
  struct Case {
    const char *line, *address;
    int is_public;
  } cases[] = {
      {"a=candidate:1 1 UDP 2015363327 192.168.1.4 5000 typ host", "192.168.1.4", 0},
      {"candidate:1 1 UDP 2015363327 203.0.113.7 5000 typ srflx", "203.0.113.7", 1},
      {"a=candidate:1 1 UDP 1 peer.example.net 5000 typ host", "peer.example.net", 0},
      {"a=candidate:1 1 UDP 1 10.1.2.3 1 typ host", "10.1.2.3", 0},
      {"a=candidate:1 1 UDP 1 127.0.0.1 1 typ host", "127.0.0.1", 0},
      {"a=candidate:1 1 UDP 1 169.254.3.4 1 typ host", "169.254.3.4", 0},
      {"a=candidate:1 1 UDP 1 172.16.0.1 1 typ host", "172.16.0.1", 0},
      {"a=candidate:1 1 UDP 1 172.31.255.255 1 typ host", "172.31.255.255", 0},
      {"a=candidate:1 1 UDP 1 172.32.0.1 1 typ host", "172.32.0.1", 1},
      {"a=candidate:1 1 UDP 1 8.8.8.8 1 typ host", "8.8.8.8", 1},
  };
  for (const Case &c : cases) {
    char addr[128];
    ASSERT_EQ(vosk_ice_candidate_address(c.line, addr, sizeof addr), 0) << c.line;
    EXPECT_STREQ(addr, c.address);
    EXPECT_EQ(vosk_ice_ipv4_is_public(addr), c.is_public) << c.address;
  }
  char addr[128];
  // The line stops before the priority and address fields, so there is nothing to extract.
  EXPECT_EQ(vosk_ice_candidate_address("a=candidate:1 1 UDP", addr, sizeof addr), -1);
}

TEST(IceText, DescriptionCarriesCredentials) {
  char text[VOSK_ICE_DESCRIPTION_MAX + 1];
  // The user fragment includes "+" and "/", which ICE allows, to show that they survive the round
  // trip unescaped.
  ASSERT_GT(vosk_ice_description_write(text, sizeof text, "uf+/", "pw0123456789abcdefghij"), 0);
  char ufrag[64], pwd[64];
  ASSERT_EQ(vosk_ice_description_read(text, ufrag, sizeof ufrag, pwd, sizeof pwd), 0);
  EXPECT_STREQ(ufrag, "uf+/");
  EXPECT_STREQ(pwd, "pw0123456789abcdefghij");
  // The reader accepts CRLF endings and leading blanks, and neither may end up in the value: the
  // password is "y", without the carriage return.
  EXPECT_EQ(vosk_ice_description_read("a=ice-ufrag:x\r\n a=ice-pwd:y\r\n", ufrag, 64, pwd, 64), 0);
  EXPECT_STREQ(pwd, "y");
  // Both credentials are needed: a missing password line fails the read, and so does one with no
  // value after the colon.
  EXPECT_EQ(vosk_ice_description_read("a=ice-ufrag:x\n", ufrag, 64, pwd, 64), -1);
  EXPECT_EQ(vosk_ice_description_read("a=ice-ufrag:x\na=ice-pwd:\n", ufrag, 64, pwd, 64), -1);
}

TEST(IceAgent, CreationKeepsTurnOnlyWithFullCredentials) {
  VoskIceConfig c = loopback_ice_config();
  c.turn_host = "127.0.0.1";
  c.turn_user = "u";
  c.turn_password = "";
  VoskIceAgent *a = vosk_ice_agent_create(&c, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  // Creation succeeds even when the TURN settings are not kept, so has_turn is the way to learn
  // whether a relay is available.
  EXPECT_EQ(vosk_ice_agent_has_turn(a), 0);
  EXPECT_EQ(vosk_ice_agent_state(a), VOSK_ICE_IDLE);
  vosk_ice_agent_destroy(a);
  c.turn_password = "p";
  a = vosk_ice_agent_create(&c, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vosk_ice_agent_has_turn(a), 1);
  vosk_ice_agent_destroy(a);
  EXPECT_EQ(vosk_ice_agent_create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(vosk_ice_agent_state(nullptr), 0);
}

TEST(IceAgent, SendBeforeConnectedFailsAndEmptyQueueReceivesNothing) {
  VoskIceConfig c = loopback_ice_config();
  VoskIceAgent *a = vosk_ice_agent_create(&c, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vosk_ice_agent_send(a, "x", 1), -1);
  char buf[8];
  // The starting 99 shows that a receive from an empty queue writes 0 to the length instead of
  // leaving it alone.
  size_t len = 99;
  EXPECT_EQ(vosk_ice_agent_recv(a, buf, sizeof buf, &len), -1);
  EXPECT_EQ(len, 0u);
  vosk_ice_agent_destroy(a);
}

TEST(IceAgent, RemoteCandidatesAreCountedPublicOrPrivate) {
  VoskIceConfig c = loopback_ice_config();
  VoskIceAgent *a = vosk_ice_agent_create(&c, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vosk_ice_agent_remote_only_private(a), 0);
  VoskIceSignal s = make_signal(VOSK_ICE_SIGNAL_REMOTE_CANDIDATE, "a=candidate:1 1 UDP 2015363327 192.168.1.4 5000 typ host");
  vosk_ice_agent_push_signal(a, &s);
  EXPECT_EQ(vosk_ice_agent_remote_only_private(a), 1);
  s = make_signal(VOSK_ICE_SIGNAL_REMOTE_CANDIDATE, "a=candidate:2 1 UDP 2015363327 peer.example.net 5000 typ host");
  vosk_ice_agent_push_signal(a, &s);
  EXPECT_EQ(vosk_ice_agent_remote_only_private(a), 1);
  s = make_signal(VOSK_ICE_SIGNAL_REMOTE_CANDIDATE, "candidate:3 1 UDP 1679 203.0.113.7 6000 typ srflx raddr 0.0.0.0 rport 0");
  vosk_ice_agent_push_signal(a, &s);
  EXPECT_EQ(vosk_ice_agent_remote_only_private(a), 0);
  vosk_ice_agent_destroy(a);
}

TEST(IceAgent, DeferredGatheringWaitsForPermission) {
  VoskIceConfig c = loopback_ice_config();
  c.gather_immediately = 0;
  IceSide side;
  side.agent = vosk_ice_agent_create(&c, ice_side_emit, &side);
  ASSERT_NE(side.agent, nullptr);
  // Starting reports success although gathering is put off; the empty record list after the poll
  // shows that nothing has been sent.
  ASSERT_EQ(vosk_ice_agent_start_gathering(side.agent), 0);
  vosk_ice_agent_poll(side.agent);
  EXPECT_TRUE(side.emitted.empty());
  VoskIceSignal grant = make_signal(VOSK_ICE_SIGNAL_GATHER_PERMISSION, "", 1);
  // The description is emitted from within this push, with no poll in between, so the emit
  // callback and its IceSide have to be ready before any signal is pushed.
  vosk_ice_agent_push_signal(side.agent, &grant);
  ASSERT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
  vosk_ice_agent_destroy(side.agent);
}

TEST(IceAgent, DeferredGatheringStartsOnRemoteDescription) {
  VoskIceConfig c = loopback_ice_config();
  c.gather_immediately = 0;
  IceSide side;
  side.agent = vosk_ice_agent_create(&c, ice_side_emit, &side);
  ASSERT_NE(side.agent, nullptr);
  ASSERT_EQ(vosk_ice_agent_start_gathering(side.agent), 0);
  EXPECT_TRUE(side.emitted.empty());
  // The peer's description alone serves as permission here; no grant signal is pushed.
  VoskIceSignal d = make_signal(VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION, "a=ice-ufrag:abcd\na=ice-pwd:0123456789abcdefghijkl\n");
  vosk_ice_agent_push_signal(side.agent, &d);
  EXPECT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
  vosk_ice_agent_destroy(side.agent);
}

TEST(IceAgent, SecondRemoteDescriptionAdoptsForceRelay) {
  VoskIceConfig c = loopback_ice_config();
  // Full TURN credentials give the agent a relay, which the switch to relay-only further down
  // relies on.
  c.turn_host = "127.0.0.1";
  c.turn_port = 9;
  c.turn_user = "u";
  c.turn_password = "p";
  IceSide side;
  side.agent = vosk_ice_agent_create(&c, ice_side_emit, &side);
  ASSERT_NE(side.agent, nullptr);
  ASSERT_EQ(vosk_ice_agent_start_gathering(side.agent), 0);
  VoskIceSignal d = make_signal(VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION, "a=ice-ufrag:abcd\na=ice-pwd:0123456789abcdefghijkl\n");
  vosk_ice_agent_push_signal(side.agent, &d);
  ASSERT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
  // Kept as a copy to compare with the descriptions emitted later; the credentials in them must
  // not change.
  const std::string first = side.emitted.front().text;
  // The same credentials again are no restart: a peer that sends again has
  // not heard this side, which sends its own again.
  vosk_ice_agent_push_signal(side.agent, &d);
  EXPECT_EQ(vosk_ice_agent_is_force_relay(side.agent), 0);
  ASSERT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 2);
  EXPECT_EQ(side.emitted.back().kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION ? side.emitted.back().text : first,
            first);
  testing::internal::CaptureStderr();
  VoskIceSignal restarted =
      make_signal(VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION, "a=ice-ufrag:efgh\na=ice-pwd:abcdefghijkl0123456789\n");
  vosk_ice_agent_push_signal(side.agent, &restarted);
  const std::string err = testing::internal::GetCapturedStderr();
  // The log line is matched exactly, dash and newline included, so rewording it in the agent
  // breaks this test.
  EXPECT_NE(err.find("vosk_ice: peer ICE restart — adopting force_relay\n"), std::string::npos);
  EXPECT_EQ(vosk_ice_agent_is_force_relay(side.agent), 1);
  EXPECT_EQ(vosk_ice_agent_relay_fallback_done(side.agent), 1);
  // Adopting the peer's restart uses up the relay fallback, so this side can no longer start a
  // restart of its own.
  EXPECT_EQ(vosk_ice_agent_restart_force_relay(side.agent), -1);
  // The answer to the restart keeps this side's credentials.
  ASSERT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 3);
  std::string again;
  // Candidates may follow the description in the list, so the loop keeps the last description it
  // meets instead of taking the last record.
  for (const VoskIceSignal &s : side.emitted)
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) again = s.text;
  EXPECT_EQ(again, first);
  vosk_ice_agent_destroy(side.agent);
}

TEST(IceAgent, TwoAgentsCompleteDirectlyOnLoopback) {
  IcePair pair(loopback_ice_config(), loopback_ice_config());
  ASSERT_TRUE(pair.created());
  pair.start();
  ASSERT_TRUE(pair.run_until_completed());
  for (int i = 0; i < 2; i++) {
    pair.step();
    expect_trickled(pair.side(i));
    expect_path(pair.agent(i), "host");
  }
  std::vector<int> got;
  ASSERT_TRUE(exchange(pair.agent(0), pair.agent(1), 10, got));
  // Without this the 10 numbers from the first direction would satisfy the second exchange at
  // once, even if nothing arrived.
  got.clear();
  ASSERT_TRUE(exchange(pair.agent(1), pair.agent(0), 10, got));
}

// Callers that leave the role unset on both sides still connect: the ICE
// tie-breakers settle who controls.
TEST(IceAgent, EqualRolesSettleByTieBreaker) {
  // Both sides share one configuration, so the two rounds cover 0 against 0 and 1 against 1.
  for (uint8_t role : {0, 1}) {
    VoskIceConfig c = loopback_ice_config();
    c.controlling = role;
    IcePair pair(c, c, true);
    ASSERT_TRUE(pair.created());
    pair.start();
    ASSERT_TRUE(pair.run_until_completed()) << "controlling=" << int(role);
    std::vector<int> got;
    ASSERT_TRUE(exchange(pair.agent(1), pair.agent(0), 5, got));
  }
}

TEST(IceAgent, DatagramQueueKeepsTheNewest64AndTakesAFull2048Bytes) {
  IcePair pair(loopback_ice_config(), loopback_ice_config());
  ASSERT_TRUE(pair.created());
  pair.start();
  ASSERT_TRUE(pair.run_until_completed());
  // 65 datagrams before the owner drains: the oldest is dropped.
  for (int i = 0; i < 65; i++) {
    char msg[32];
    const int n = snprintf(msg, sizeof msg, "datagram %d", i);
    ASSERT_EQ(vosk_ice_agent_send(pair.agent(0), msg, (size_t)n), n);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits on the drop counter without receiving: taking even one datagram out early would free a
  // slot, and the 65th would then push nothing out. With 65 sent and 64 kept, number 0 is dropped
  // and number 1 is the first read.
  while (vosk_ice_agent_dropped(pair.agent(1)) < 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(vosk_ice_agent_dropped(pair.agent(1)), 1u);
  char buf[VOSK_ICE_DATAGRAM_MAX];
  size_t len = 0;
  int first = -1, count = 0;
  while (vosk_ice_agent_recv(pair.agent(1), buf, sizeof buf - 1, &len) == 0) {
    buf[len] = 0;
    if (count++ == 0) sscanf(buf, "datagram %d", &first);
  }
  EXPECT_EQ(count, 64);
  EXPECT_EQ(first, 1);
  // The largest datagram arrives whole; one byte more is refused.
  std::string big(VOSK_ICE_DATAGRAM_MAX, 'z');
  // The extra byte of this length is the string's own terminator, so the call stays within valid
  // memory even if the size were not refused.
  EXPECT_EQ(vosk_ice_agent_send(pair.agent(0), big.data(), big.size() + 1), -1);
  ASSERT_EQ(vosk_ice_agent_send(pair.agent(0), big.data(), big.size()), (int)big.size());
  // Shares the deadline set for the drop wait above. If it passes, the last failed receive has
  // left len at 0 and the size check fails.
  while (vosk_ice_agent_recv(pair.agent(1), buf, sizeof buf, &len) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(len, big.size());
}

// Destroying an agent while its peer keeps sending to it, and right after
// gathering started: no callback may reach the freed record (the sanitizer
// build catches any that does).
TEST(IceAgent, TeardownLeavesNoCallbackBehind) {
  for (int round = 0; round < 3; round++) {
    IcePair pair(loopback_ice_config(), loopback_ice_config());
    ASSERT_TRUE(pair.created());
    pair.start();
    ASSERT_TRUE(pair.run_until_completed());
    // Only one side is destroyed; the other still believes it is connected, so its datagrams go on
    // heading for the freed agent's address.
    pair.drop(1);
    for (int i = 0; i < 200; i++) {
      // The result is ignored, as the peer is gone and sends may fail. The short pause on every
      // 20th send gives late callbacks time to run.
      vosk_ice_agent_send(pair.agent(0), "after free", 10);
      if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Here the pair leaves scope after a single step, so the agents are torn down without waiting
  // for gathering or connection checks to finish.
  for (int round = 0; round < 10; round++) {
    IcePair pair(loopback_ice_config(), loopback_ice_config());
    ASSERT_TRUE(pair.created());
    pair.start();
    pair.step();
  }
}

TEST(IceTurn, TwoAgentsCompleteThroughTheRelay) {
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  VoskIceConfig c = loopback_turn_ice_config(turn.port());
  // Relay-only applies to what is signalled as well as to the path chosen: each emitted candidate
  // is checked for the relay type below.
  c.force_relay = 1;
  IcePair pair(c, c);
  ASSERT_TRUE(pair.created());
  pair.start();
  ASSERT_TRUE(pair.run_until_completed()) << turn.log();
  for (int i = 0; i < 2; i++) {
    pair.step();
    expect_trickled(pair.side(i));
    for (const VoskIceSignal &s : pair.side(i).emitted) {
      if (s.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) {
        EXPECT_NE(strstr(s.text, " typ relay"), nullptr) << s.text;
      }
    }
    expect_path(pair.agent(i), "relay");
  }
  std::vector<int> got;
  ASSERT_TRUE(exchange(pair.agent(0), pair.agent(1), 10, got));
}

// The controlling side restarts onto the relay while the other side's first
// answer is still on its way: the late answer and the one to the restart
// carry the same credentials, so neither side takes the other's answer for a
// restart of its own, and both settle on the relay.
TEST(IceTurn, ARestartBeforeThePeersFirstAnswerSettlesOnTheRelay) {
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  VoskIceConfig host = loopback_turn_ice_config(turn.port());
  VoskIceConfig guest = host;
  // The guest holds back until the host's description reaches it, which lets the test decide when
  // its first answer is produced.
  guest.gather_immediately = 0;
  IcePair pair(host, guest);
  ASSERT_TRUE(pair.created());
  pair.start();
  vosk_ice_agent_poll(pair.agent(0));
  pair.deliver(0);
  vosk_ice_agent_poll(pair.agent(1));
  ASSERT_EQ(count_kind(pair.side(1), VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
  // At this point the guest's answer has been emitted but not delivered, so the host restarts
  // before hearing it. Delivering side 1 earlier would lose the overlap this test is about.
  ASSERT_EQ(vosk_ice_agent_restart_force_relay(pair.agent(0)), 0);
  ASSERT_TRUE(pair.run_until_completed(60)) << turn.log();
  for (int i = 0; i < 2; i++) {
    // The host sends its first description and the one for the restart; the guest answers each. A
    // third on either side would mean that an answer had been mistaken for another restart.
    EXPECT_EQ(count_kind(pair.side(i), VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 2) << i;
    EXPECT_EQ(vosk_ice_agent_is_force_relay(pair.agent(i)), 1) << i;
    expect_path(pair.agent(i), "relay");
  }
  std::vector<int> got;
  ASSERT_TRUE(exchange(pair.agent(0), pair.agent(1), 10, got));
}

TEST(IceTurn, TwoAgentsCompleteThroughTheRelayOverTls) {
  TurnServer turn(true);
  ASSERT_TRUE(turn.ready()) << turn.log();
  // The TLS port and the turn_tls flag belong together: the server has a separate port for plain
  // TURN.
  VoskIceConfig c = loopback_turn_ice_config(turn.tls_port());
  c.turn_tls = 1;
  c.force_relay = 1;
  IcePair pair(c, c);
  ASSERT_TRUE(pair.created());
  pair.start();
  ASSERT_TRUE(pair.run_until_completed()) << turn.log();
  expect_path(pair.agent(0), "relay");
  std::vector<int> got;
  ASSERT_TRUE(exchange(pair.agent(1), pair.agent(0), 10, got));
}

TEST(IceTurn, WrongPasswordGathersNoRelay) {
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  VoskIceConfig c = loopback_turn_ice_config(turn.port());
  c.turn_password = "wrong";
  // Relay-only keeps host candidates out of the count, so zero candidates below means that the
  // relay allocation gave nothing.
  c.force_relay = 1;
  IceSide side;
  side.agent = vosk_ice_agent_create(&c, ice_side_emit, &side);
  ASSERT_NE(side.agent, nullptr);
  ASSERT_EQ(vosk_ice_agent_start_gathering(side.agent), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (count_kind(side, VOSK_ICE_SIGNAL_GATHERING_DONE) == 0 && std::chrono::steady_clock::now() < end) {
    vosk_ice_agent_poll(side.agent);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Gathering must still end, exactly once, when it finds no candidate; otherwise the owner could
  // not tell a refused login from a slow server.
  EXPECT_EQ(count_kind(side, VOSK_ICE_SIGNAL_GATHERING_DONE), 1);
  EXPECT_EQ(count_kind(side, VOSK_ICE_SIGNAL_LOCAL_CANDIDATE), 0);
  vosk_ice_agent_destroy(side.agent);
}

}  // namespace
