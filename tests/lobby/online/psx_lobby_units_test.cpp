// Lobby pieces checked alone: websocket helpers against RFC 6455 and FIPS
// 180-1 vectors, BIOS settlement, match capabilities, the chat filter and
// report, and server messages handed straight to the dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "net/netplay_bios_settle.h"
#include "net/netplay_exit_reason.h"
#include "lobby/online/psx_lobby.h"
#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_chat.h"
#include "net/vosk_rtt_probe.h"
#include "net/vosk_ws.h"

namespace {

// Checks the lobby's building blocks in-process, without a lobby server. The first tests hand
// fixed inputs to plain helpers and compare what they return or write. The LobbyDispatch tests
// pass server messages as JSON text to handle_server_json, the way received ones would go, and
// then read the outcome through the public getters. They share the client's process-wide state, so
// their fixture disconnects before and after each test and starts from a welcome that names the
// player "me".
TEST(VoskWs, AcceptKeyAndSha1MatchPublishedVectors) {
  // A 20-byte digest is 28 characters in base64, plus the terminator.
  char out[29];
  ASSERT_EQ(vosk_ws_accept_key("dGhlIHNhbXBsZSBub25jZQ==", out), 0);  // RFC 6455 section 1.3
  EXPECT_STREQ(out, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  uint8_t d[20];
  vosk_sha1("abc", 3, d);
  char hex[41];
  // Each call writes two digits and a terminator, and the next call overwrites that terminator: 40
  // digits and one final zero fill the 41 bytes.
  for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", d[i]);
  EXPECT_STREQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
  // A key that is too long is refused, not cut short.
  EXPECT_EQ(vosk_ws_accept_key(std::string(100, 'k').c_str(), out), -1);
}

TEST(VoskWs, FrameLengthsAndForbiddenHeaders) {
  static uint8_t buf[70000];
  std::string t(65535, 'a');
  size_t n = vosk_ws_build_frame(1, t.data(), t.size(), 0, buf, sizeof buf);
  // 65535 bytes of payload plus a 4-byte header: two fixed bytes and a 16-bit length.
  ASSERT_EQ(n, 65539u);
  // The value 126 announces that the length follows in the next two bytes, here 0xFFFF.
  EXPECT_EQ(buf[1], 126);
  EXPECT_EQ(buf[2], 0xFF);
  // One byte more no longer fits the 16-bit length. The buffer has room for it, so it is the frame
  // size that is refused, with 0.
  EXPECT_EQ(vosk_ws_build_frame(1, t.data(), 65536, 0, buf, sizeof buf), 0u);
  VoskWsFrame f;
  EXPECT_EQ(vosk_ws_parse_frame(buf, n, 0, VOSK_WS_MAX_PAYLOAD, &f), 1);
  EXPECT_EQ(f.payload_len, 65535u);
  // One byte short gives 0, meaning that more data is needed. That is distinct from -1, which
  // marks a frame that can never be accepted.
  EXPECT_EQ(vosk_ws_parse_frame(buf, n - 1, 0, VOSK_WS_MAX_PAYLOAD, &f), 0);
  n = vosk_ws_build_frame(1, "hi", 2, 1, buf, sizeof buf);
  EXPECT_EQ(vosk_ws_parse_frame(buf, n, 0, VOSK_WS_MAX_PAYLOAD, &f), -1);  // masked from a server
  ASSERT_EQ(vosk_ws_parse_frame(buf, n, 1, VOSK_WS_MAX_PAYLOAD, &f), 1);
  // The payload starts right after the header and is still masked after parsing, so the caller has
  // to apply the key.
  EXPECT_EQ((buf[f.header_len] ^ f.mask_key[0]), 'h');
  // The value 127 announces a 64-bit length. The frame is refused for that form alone, although
  // the length it states is just 1.
  const uint8_t big[10] = {0x81, 127, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(vosk_ws_parse_frame(big, sizeof big, 0, VOSK_WS_MAX_PAYLOAD, &f), -1);
}

TEST(NetplayBios, SettlementTable) {
  const uint32_t k1001 = 0x37157331u, k5552 = 0xD786F0B9u;
  // In a candidate the second number tells whether it has OpenBIOS, the third whether it has a
  // retail image, the fourth whether it prefers OpenBIOS, the fifth is the image's CRC and the
  // last marks the host. A decision of 1 means the retail image, 0 OpenBIOS and 2 a refusal.
  struct Case {
    const char *name;
    std::vector<NetplayBiosCandidate> c;
    int decision;
  } cases[] = {
      {"same retail, nobody prefers open", {{1, 1, 1, 0, k1001, 1}, {1, 1, 1, 0, k1001, 0}}, 1},
      {"guest prefers open, host not", {{1, 1, 1, 0, k1001, 1}, {1, 1, 1, 1, k1001, 0}}, 1},
      {"host prefers open", {{1, 1, 1, 1, k1001, 1}, {1, 1, 1, 0, k1001, 0}}, 0},
      {"one without retail, all open", {{1, 1, 1, 0, k1001, 1}, {1, 1, 0, 0, 0, 0}}, 0},
      {"one without retail, one no open", {{1, 0, 1, 0, k1001, 1}, {1, 1, 0, 0, 0, 0}}, 2},
      {"different retail, one no open", {{1, 0, 1, 0, k1001, 1}, {1, 1, 1, 0, k5552, 0}}, 2},
      {"none", {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NetplayBiosDecision d = netplay_bios_settle(c.c.data(), (int)c.c.size());
    EXPECT_EQ(d.decision, c.decision);
  }
  char text[192];
  // The refusal texts are taken from rows 5 and 4 of the table, so inserting or reordering rows
  // changes what is tested here.
  NetplayBiosDecision d = netplay_bios_settle(cases[5].c.data(), 2);
  netplay_bios_describe_refusal(d, cases[5].c.data(), 2, text, sizeof text);
  EXPECT_STREQ(text, "Players use different BIOS images (SCPH-1001 and SCPH-5552), and not everyone has OpenBIOS. "
                     "Use the same BIOS dump.");
  d = netplay_bios_settle(cases[4].c.data(), 2);
  netplay_bios_describe_refusal(d, cases[4].c.data(), 2, text, sizeof text);
  EXPECT_STREQ(text, "A player has no usable BIOS dump for this game (or an older build), and not everyone has OpenBIOS.");
  // An unknown image is named by its CRC, padded to eight digits.
  netplay_bios_describe_crc(0x12ab, text, sizeof text);
  EXPECT_STREQ(text, "BIOS 000012ab");
  // Whitespace around the number is allowed, but there must be exactly eight hex digits. Seven,
  // nine or a 0x prefix give 0, which stands for no CRC.
  EXPECT_EQ(netplay_bios_parse_crc(" 37157331\r\n"), k1001);
  EXPECT_EQ(netplay_bios_parse_crc("D786F0B9"), k5552);
  EXPECT_EQ(netplay_bios_parse_crc("3715733"), 0u);
  EXPECT_EQ(netplay_bios_parse_crc("0x37157331"), 0u);
  EXPECT_EQ(netplay_bios_parse_crc("371573311"), 0u);
  EXPECT_EQ(netplay_boot_mismatch_final(0, 100, 1), 0);
  EXPECT_EQ(netplay_boot_mismatch_final(10, 40, 30), 1);
  EXPECT_STREQ(netplay_exit_reason_text("netplay_peer_disconnect"),
               "The match ended: the other player left or stopped responding.");
  EXPECT_EQ(netplay_exit_reason_text("other"), nullptr);
}

TEST(MatchCaps, RoundTripClampsAndLanguage) {
  PsxLobbyMatchCaps c;
  psx_lobby_match_caps_defaults(&c);
  c.present = 1;
  // The exclamation mark does not belong in a language tag and must be dropped when writing.
  snprintf(c.language, sizeof c.language, "pt-BR!");
  snprintf(c.session_bios, sizeof c.session_bios, "scph1001");
  c.session_bios_crc = 0x37157331u;
  c.rollback = 1;
  char json[640];
  ASSERT_GT(append_match_caps_json(json, sizeof json, &c), 0u);
  EXPECT_NE(std::string(json).find("\"language\":\"pt-BR\""), std::string::npos);
  // The writer produces a fragment that begins with its own comma, so it can be put behind an
  // existing field.
  std::string msg = std::string("{\"op\":\"x\"") + json + "}";
  PsxLobbyMatchCaps r;
  psx_lobby_match_caps_defaults(&r);
  ASSERT_EQ(parse_match_caps_json(msg.c_str(), &r), 1);
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.rollback, 1);
  EXPECT_EQ(r.session_bios_crc, 0x37157331u);
  // r still holds the values of the first message. The delay 25 is cut to 20 and the prediction 1
  // raised to 2, and the BIOS name, which this message lacks, is cleared instead of kept.
  ASSERT_EQ(parse_match_caps_json("{\"match_caps\":{\"input_delay\":25,\"input_prediction\":1,\"language\":\"\"}}", &r), 1);
  EXPECT_EQ(r.input_delay, 20);
  EXPECT_EQ(r.input_prediction, 2);
  EXPECT_EQ(r.session_bios[0], 0);
  psx_lobby_match_caps_defaults(&c);
  ASSERT_GT(append_match_caps_json(json, sizeof json, &c), 0u);
  EXPECT_NE(std::string(json).find("\"language\":\"en\""), std::string::npos);
  // A cut-off object is rejected as a whole, even though its one field could be read.
  EXPECT_EQ(parse_match_caps_json("{\"match_caps\":{\"input_delay\":3", &r), 0);
}

TEST(ChatFilter, DisguisesAreMaskedAndWordsInsideOthersAreNot) {
  // One star replaces one character, not one byte, and separators inside a disguised word are
  // starred too: seven stars for four letters with three dots. The count is the number of words
  // masked, not of stars.
  struct Case {
    const char *in, *out;
    int count;
  } cases[] = {
      {"oh twat", "oh ****", 1},
      {"oh TWAT", "oh ****", 1},
      {"oh twwwwwat", "oh ********", 1},
      {"oh t.w.a.t", "oh *******", 1},
      {"oh tw4t", "oh ****", 1},
      {"oh ｔｗａｔ", "oh ****", 1},
      {"twatted", "twatted", 0},
      {"a d.i.c.k", "a *******", 1},
      {"ой хуй", "ой ***", 1},
      {"ой х.у.й", "ой х.у.й", 0},  // gaps only inside words of four or more
      {"no shitting", "no *****ing", 1},  // a substring entry, stretched final letter
      {"bad \x80 byte shit", "bad \x80 byte shit", 0},
      {"Scunthorpe", "Scunthorpe", 0},       // a whole-word entry inside a name
      {"sniggered", "sniggered", 0},
      {"ENCULÉ!", "******!", 1},             // accents fold; '!' still ends the word
      {"ρε ΓΑΜΩ", "ρε ****", 1},
      {"你是傻逼吧", "你是**吧", 1},         // substring entries need no word boundary
      {"이 병신아", "이 **아", 1},
      {"ไอ้เหี้ย", "ไอ้*****", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    char buf[256];
    // The filter changes the text in place, so each literal is copied into a writable buffer
    // first.
    snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(vosk_chat_filter_apply(buf, sizeof buf), c.count);
    EXPECT_STREQ(buf, c.out);
  }
  // Pins the size of the word list, so that an entry lost or added by accident is noticed.
  EXPECT_EQ(vosk_chat_filter_word_count(), 462);
}

// The switch is read once, at the first use: each value runs in a fresh
// process of this test.
TEST(ChatFilter, TheEnvironmentSwitchesItOffOnlyWithANegativeFirstLetter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // The sample text holds one listed word, so this number serves both as the expected count of
    // masked words and as the expected state of the switch. "off" leaves the filter on because its
    // first letter is not a negative one.
    const char *value;
    int masked;
  } const cases[] = {{"no", 0}, {"N", 0}, {"0", 0}, {"false", 0}, {"off", 1}, {"1", 1}, {"yes", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // The child process reports through its exit code. It is 0 if the count and the switch both
    // match, and if the word list is complete even with the filter off.
    EXPECT_EXIT(
        {
          setenv("VOSK_CHAT_FILTER", c.value, 1);
          char text[] = "oh twat";
          const int n = vosk_chat_filter_apply(text, sizeof text);
          std::exit(n == c.masked && vosk_chat_filter_enabled() == c.masked && vosk_chat_filter_word_count() == 462
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(ChatReport, FirstSixteenIdsAndEscapedContext) {
  const char *ids[20];
  std::vector<std::string> store;
  for (int i = 0; i < 20; i++) store.push_back("m" + std::to_string(i));
  // The pointers are taken in a second loop because a growing vector moves its strings, which
  // would leave earlier pointers dangling.
  for (int i = 0; i < 20; i++) ids[i] = store[(size_t)i].c_str();
  VoskChatReportContext ctx{"Cinder \"Hollow\"", "0.1.23", "psx", "lobby.host", "", "server"};
  char out[2048];
  // A null reason is written as "other", and the line break in the note is escaped.
  size_t n = vosk_chat_report_build(out, sizeof out, ids, 20, nullptr, "line\nfeed", &ctx);
  ASSERT_GT(n, 0u);
  std::string s(out);
  EXPECT_EQ(s.rfind("{\"op\":\"chat_report\",\"v\":1,\"reason\":\"other\",\"note\":\"line\\nfeed\",", 0), 0u);
  EXPECT_NE(s.find("\"game\":\"Cinder \\\"Hollow\\\"\""), std::string::npos);
  // Of the 20 ids the first sixteen are kept, m0 to m15, so m15 closes the list.
  EXPECT_NE(s.find("\"m15\"]}"), std::string::npos);
  EXPECT_EQ(s.find("m16"), std::string::npos);
  const char *empty[2] = {"", nullptr};
  // Empty and null ids are skipped; with none left, no report is built.
  EXPECT_EQ(vosk_chat_report_build(out, sizeof out, empty, 2, "x", "", &ctx), 0u);
}

class LobbyDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    psx_lobby_disconnect();
    // The id "me" lets the later messages mark which seat is the client's own.
    handle_server_json("{\"op\":\"welcome\",\"player_id\":\"me\"}");
  }
  void TearDown() override { psx_lobby_disconnect(); }
};

TEST_F(LobbyDispatch, ListsFilterGameAndVersionAndKeepThirtyTwoRows) {
  psx_lobby_set_game_identity("G", "1.0");
  std::string rows;
  for (int i = 0; i < 40; i++) rows += "{\"lobby_id\":\"r" + std::to_string(i) + "\",\"game_name\":\"G\",\"game_version\":\"1.0\"},";
  rows += "{\"lobby_id\":\"other\",\"game_name\":\"H\"}";
  handle_server_json(("{\"op\":\"lobby_list\",\"lobbies\":[" + rows + "],\"players\":[]}").c_str());
  EXPECT_EQ(psx_lobby_list_count(), 32);
  // A new list replaces the old one. Room "a" has another version and is dropped, while "b" states
  // none and is kept, shown as "dev".
  handle_server_json("{\"op\":\"lobby_list\",\"lobbies\":[{\"lobby_id\":\"a\",\"game_name\":\"G\",\"game_version\":\"2\"},"
                     "{\"lobby_id\":\"b\",\"game_name\":\"G\"}],\"players\":[]}");
  ASSERT_EQ(psx_lobby_list_count(), 1);
  PsxLobbyListEntry e;
  psx_lobby_list_get(0, &e);
  EXPECT_STREQ(e.lobby_id, "b");
  EXPECT_STREQ(e.game_version, "dev");
}

TEST_F(LobbyDispatch, RoundTripReportsKeepTheLargestInRange) {
  handle_server_json("{\"op\":\"joined\",\"lobby_id\":\"L\",\"slots\":[{\"slot\":0,\"player_id\":\"h\"},"
                     "{\"slot\":1,\"player_id\":\"me\"}]}");
  auto report = [](const char *v) {
    handle_server_json((std::string("{\"op\":\"signal\",\"type\":102,\"text\":\"") + v + "\",\"from_player_id\":\"h\"}").c_str());
  };
  // 120 replaces 80, 70000 is out of range and ignored, and 90 is below the 120 already held.
  report("80");
  report("120");
  report("70000");
  report("90");
  EXPECT_EQ(psx_lobby_member_latency_ms(0), 120);
  EXPECT_EQ(psx_lobby_member_latency_ms(1), -1);  // own seat
}

TEST_F(LobbyDispatch, LaunchRewritesAPublicRelayToThePrivateLobbyPeer) {
  handle_server_json("{\"op\":\"joined\",\"lobby_id\":\"L\",\"host_endpoint\":\"198.51.100.1:7777\","
                     "\"slots\":[{\"slot\":0,\"player_id\":\"h\"},{\"slot\":1,\"player_id\":\"me\"}]}");
  // There is no real connection here, so the address of the lobby server is put in by hand.
  // Because it is private, it replaces the host of the relay's public address, while the relay's
  // port 7000 is kept.
  copy_text(g_lc.peer_addr, sizeof g_lc.peer_addr, "192.168.1.2");
  handle_server_json("{\"op\":\"launch\",\"relay_endpoint\":\"203.0.113.7:7000\"}");
  EXPECT_EQ(psx_lobby_launch_pending(), 1);
  EXPECT_STREQ(psx_lobby_join_info()->host_endpoint, "192.168.1.2:7000");
  EXPECT_STREQ(psx_lobby_join_info()->session_peer, "192.168.1.2:7000");
  // Cleared so that the next check can show that the peer-to-peer launch sets nothing pending.
  psx_lobby_clear_launch_pending();
  handle_server_json("{\"op\":\"launch\",\"transport\":\"ice_p2p\",\"host_endpoint\":\"h:1\",\"guest_endpoint\":\"g:2\"}");
  EXPECT_EQ(psx_lobby_launch_pending(), 0);
  EXPECT_STREQ(psx_lobby_join_info()->last_error, "sfu_required");
}

TEST_F(LobbyDispatch, ChatRingOverwritesTheOldestAndNestedKeysReadFlat) {
  handle_server_json("{\"op\":\"joined\",\"lobby_id\":\"L\"}");
  // The ring holds 64 lines, so the 65th pushes out "n0". The oldest is then "n1", and its
  // sequence number is 2 because counting starts at 1.
  for (int i = 0; i < 65; i++)
    handle_server_json(("{\"op\":\"chat\",\"text\":\"n" + std::to_string(i) + "\",\"from_player_id\":\"x\"}").c_str());
  EXPECT_EQ(psx_lobby_chat_count(), 64);
  PsxLobbyChatLine l;
  psx_lobby_chat_get(0, &l);
  EXPECT_STREQ(l.text, "n1");
  EXPECT_EQ(l.seq, 2);
  // Keys are looked up without regard to nesting, and the first match wins: the inner 5 is read,
  // not the outer 3.
  handle_server_json("{\"op\":\"lobby_update\",\"x\":{\"player_count\":5},\"player_count\":3}");
  EXPECT_EQ(psx_lobby_join_info()->player_count, 5);
}

TEST_F(LobbyDispatch, ListedRoomsAreTimedOnceAndKeepTheirTimeWhileUnchanged) {
  // With no game name set, the rows below are kept although they name no game, and "dev" matches
  // their missing version.
  psx_lobby_set_game_identity(nullptr, "dev");
  VoskRttProbe *room = nullptr;
  // This second probe plays the listed room: it owns a real local port and answers when it is
  // pumped.
  ASSERT_EQ(vosk_rtt_probe_open(&room, nullptr), 0);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(room->fd, (sockaddr *)&a, &len);
  const std::string ep = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  const std::string list = "{\"op\":\"lobby_list\",\"lobbies\":[{\"lobby_id\":\"a\",\"host_endpoint\":\"" + ep +
                           "\"},{\"lobby_id\":\"b\",\"host_endpoint\":\"no.such.host:7\"}],\"players\":[]}";
  handle_server_json(list.c_str());
  ASSERT_TRUE(lobby_list_rtt_active());
  PsxLobbyListEntry e{};
  // Both ends run on this thread, so each pass lets the room answer and then the list collect. The
  // bound of 3000 passes makes a lost answer fail the test instead of hanging it.
  for (int i = 0; i < 3000 && lobby_list_rtt_active(); i++) {
    vosk_rtt_probe_pump(room, nullptr);
    lobby_list_rtt_pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(lobby_list_rtt_active());  // every pending room answered (names are never pinged)
  psx_lobby_list_get(0, &e);
  EXPECT_GE(e.rtt_ms, 0);
  psx_lobby_list_get(1, &e);
  EXPECT_EQ(e.rtt_ms, -1);
  const int first = (psx_lobby_list_get(0, &e), e.rtt_ms);
  // The room's probe is no longer pumped, so no new answer can come; the time has to be carried
  // over from the previous list.
  handle_server_json(list.c_str());  // same room again: the time is kept
  psx_lobby_list_get(0, &e);
  EXPECT_EQ(e.rtt_ms, first);
  vosk_rtt_probe_close(&room);
}

}  // namespace
