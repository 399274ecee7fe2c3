// A hosted LAN room in this process, with guests that are real sockets on
// loopback addresses: admission, the seat-to-address tie, kicks that stick,
// expiry of silent seats, capped fields, keep-alive JOINs that leave the
// file alone, moves that carry the players' offers, and a start announced
// until every seat acknowledges it or given up naming who did not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_reply_budget.h"
#include "lobby/lan/lan_seats.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_socket.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/lan/netplay_settings_ops.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"
#include "tests/lobby/lan/lan_peer.h"
#include "lobby/lan/lan_start_wait.h"

namespace {

namespace fs = std::filesystem;

// A guest machine whose datagrams are read by their first lines.
struct Guest : LanPeer {
  using LanPeer::LanPeer;
  // Every datagram waiting, their first lines (`whole`: their whole texts).
  std::vector<std::string> drain(bool whole = false) const {
    std::vector<std::string> out;
    for (auto &[text, from] : receive()) out.push_back(whole ? text : text.substr(0, text.find('\n')));
    return out;
  }
};

class LanHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lan_host_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    argv0_ = (dir_ / "prog").string();
    g_lnch.argv0 = argv0_.c_str();
    ae_np_lan_set_bios_offer_refresh(ae_np_refresh_bios_offer);
    g_lnch.game_players = 3;
    g_lnch.lan_chat_head = g_lnch.lan_chat_count = 0;
    port_ = vosk_udp_find_free_port(41000 + getpid() % 9000, 64);
    ASSERT_GT(port_, 0);
    char bind[96];
    snprintf(bind, sizeof bind, "127.0.0.1:%d", port_);
    ASSERT_EQ(ae_np_create(nullptr, "Room", bind, "", nullptr, 1, 3), 0);
    // No beacon broadcasts onto the machine's networks while a test runs.
    g_lnch.lan_beacon_announce_ms = ae_np_lan_now_ms() + 600000;
  }
  void TearDown() override {
    ae_np_leave(nullptr);
    g_lnch.argv0.clear();
    fs::remove_all(dir_);
  }
  // Enough pump steps for datagrams on loopback to arrive and be answered.
  void pump() {
    for (int i = 0; i < 20; i++) {
      ae_np_lan_udp_pump();
      vosk_os_sleep_micros(2000);
    }
  }
  AeLanLobbyState room() {
    AeLanLobbyState s;
    EXPECT_TRUE(ae_np_read_lan_state(&s));
    return s;
  }
  static std::string join(const std::string &id, const std::string &name, const std::string &pw = "") {
    return "VELQ3 JOIN\n" + id + "\n" + name + "\n" + pw + "\nopenbios\n1\n0\n1\n1\n\n";
  }
  fs::path dir_;
  std::string argv0_;
  int port_ = 0;
};

TEST_F(LanHost, GuestIsSeatedAndAnsweredWithThreeUpdates) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  const std::vector<std::string> got = a.drain();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "VELQ3 UPDATE");
  EXPECT_EQ(got[1], "VELQ4 UPDATE");
  EXPECT_EQ(got[2], "VELQ5 UPDATE");
  EXPECT_EQ(room().seat_ids[1], "id-a");
  EXPECT_EQ(g_lnch.lan_slot_memcard[1].present, 1);
  // The room is open: a password the guest typed anyway changes nothing.
  a.send(join("id-a", "Ann", "typed"), port_);
  pump();
  const std::vector<std::string> again = a.drain();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0], "VELQ3 UPDATE");
}

TEST_F(LanHost, ARoomWithAPasswordRefusesAWrongOne) {
  ae_np_leave(nullptr);
  char bind[96];
  snprintf(bind, sizeof bind, "127.0.0.1:%d", port_);
  ASSERT_EQ(ae_np_create(nullptr, "Room", bind, "sesame", nullptr, 1, 3), 0);
  g_lnch.lan_beacon_announce_ms = ae_np_lan_now_ms() + 600000;
  Guest a("127.0.0.2"), b("127.0.0.4");
  a.send(join("id-a", "Ann", "wrong"), port_);
  b.send(join("id-b", "Bo"), port_);
  pump();
  EXPECT_EQ(a.drain(true), std::vector<std::string>{"VELQ1 ERR\nbad_password\n"});
  EXPECT_EQ(b.drain(true), std::vector<std::string>{"VELQ1 ERR\nbad_password\n"});
  a.send(join("id-a", "Ann", "sesame"), port_);
  pump();
  EXPECT_EQ(room().seat_ids[1], "id-a");
}

// Forged sources: what a source without a seat gets back is bounded, however
// many requests it sends, so the host amplifies nobody's traffic.
TEST_F(LanHost, SourcesWithoutASeatGetABoundedNumberOfAnswers) {
  Guest a("127.0.0.2"), b("127.0.0.4");
  for (int i = 0; i < 40; i++) a.send("VELQ1 BROWSE\n", port_);
  pump();
  EXPECT_EQ(a.drain().size(), (size_t)AE_LAN_REPLIES_PER_SOURCE);
  // A JOIN flood of fresh ids from one address seats at most the budget and
  // answers no more than that.
  ae_np_lan_reply_budget_reset();
  size_t sent = 0;
  for (int i = 0; i < 40; i++) {
    const std::string text = join("flood-" + std::to_string(i), "F" + std::to_string(i));
    sent += text.size();
    b.send(text, port_);
  }
  pump();
  size_t answered = 0;
  for (const std::string &d : b.drain(true)) answered += d.size();
  EXPECT_LT(answered, sent);
  const AeLanLobbyState s = room();
  int flood_seats = 0;
  for (int i = 0; i < s.slots; i++) flood_seats += s.seat_ids[i].rfind("flood-", 0) == 0;
  EXPECT_LE(flood_seats, (int)AE_LAN_REPLIES_PER_SOURCE);
}

TEST_F(LanHost, ASilentSeatExpiresWhileAFloodLasts) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  ASSERT_EQ(room().seat_ids[1], "id-a");
  // Ann falls silent while another program pours datagrams in without pause.
  std::atomic<bool> stop{false};
  std::thread flooder([&] {
    Guest flood("127.0.0.7");
    for (int n = 0; !stop; n++) flood.send(n % 2 ? "VELQ1 BROWSE\n" : join("flood-" + std::to_string(n), "F"), port_);
  });
  const uint64_t until = ae_np_lan_now_ms() + AE_LAN_SEAT_EXPIRY_MS + 3000;
  while (ae_np_lan_now_ms() < until && !room().seat_ids[1].empty()) {
    ae_np_lan_udp_pump();
    vosk_os_sleep_micros(2000);
  }
  stop = true;
  flooder.join();
  EXPECT_TRUE(room().seat_ids[1].empty());
}

TEST(LanReplyBudget, PerSourceAndOverallPerWindow) {
  ae_np_lan_reply_budget_reset();
  VoskSockAddr a{}, b{};
  vosk_os_resolve_sockaddr("127.0.0.2", 1, &a);
  vosk_os_resolve_sockaddr("127.0.0.2", 2, &b);  // another port of the same address counts with it
  const uint64_t t = 5000;
  for (unsigned i = 0; i < AE_LAN_REPLIES_PER_SOURCE; i++) EXPECT_TRUE(ae_np_lan_reply_budget_take(i % 2 ? a : b, t));
  EXPECT_FALSE(ae_np_lan_reply_budget_take(a, t + 10));
  EXPECT_TRUE(ae_np_lan_reply_budget_take(a, t + AE_LAN_REPLY_WINDOW_MS));  // a new window
  // Many sources: the overall cap holds in one window.
  ae_np_lan_reply_budget_reset();
  unsigned granted = 0;
  for (int i = 0; i < 200; i++) {
    VoskSockAddr s{};
    vosk_os_resolve_sockaddr(("10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)).c_str(), 9, &s);
    granted += ae_np_lan_reply_budget_take(s, t);
  }
  EXPECT_EQ(granted, AE_LAN_REPLIES_PER_WINDOW);
  ae_np_lan_reply_budget_reset();
}

TEST_F(LanHost, SeatedIdIsRefusedFromAnotherAddress) {
  Guest a("127.0.0.2"), spoof("127.0.0.3");
  a.send(join("id-a", "Ann"), port_);
  pump();
  a.drain();
  spoof.send(join("id-a", "Mallory"), port_);
  spoof.send("VELQ5 CHATREQ\nid-a\nhello\n", port_);
  spoof.send("VELQ3 LEAVE\nid-a\n", port_);
  pump();
  EXPECT_TRUE(spoof.drain().empty());
  const AeLanLobbyState s = room();
  EXPECT_EQ(s.seat_names[1], "Ann");
  EXPECT_EQ(g_lnch.lan_chat_count, 1);  // only "Ann has joined."
  // The owner itself still leaves.
  a.send("VELQ3 LEAVE\nid-a\n", port_);
  pump();
  EXPECT_TRUE(room().seat_names[1].empty());
}

TEST_F(LanHost, KickedIdStaysOut) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  a.drain();
  ASSERT_EQ(ae_np_kick_member(nullptr, 1), 0);
  EXPECT_EQ(a.drain().front(), "VELQ1 KICK");
  a.send(join("id-a", "Ann"), port_);  // the keep-alive already in flight
  pump();
  EXPECT_EQ(a.drain(), std::vector<std::string>{"VELQ1 ERR"});
  EXPECT_EQ(ae_np_lan_find_slot_by_id(room(), "id-a"), -1);
}

TEST_F(LanHost, SilentSeatExpires) {
  Guest a("127.0.0.2"), b("127.0.0.4");
  a.send(join("id-a", "Ann"), port_);
  b.send(join("id-b", "Bo"), port_);
  pump();
  g_lnch.lan_seat_owner[1].last_join_ms -= AE_LAN_SEAT_EXPIRY_MS + 500;
  b.send(join("id-b", "Bo"), port_);
  pump();
  const AeLanLobbyState s = room();
  EXPECT_TRUE(s.seat_names[1].empty());
  EXPECT_EQ(s.seat_names[2], "Bo");
  // A pump that stood still (a match was played) expires nobody at once.
  vosk_os_sleep_micros((AE_LAN_SEAT_EXPIRY_MS + 300) * 1000ull);
  pump();
  EXPECT_EQ(room().seat_names[2], "Bo");
}

TEST_F(LanHost, LongFieldsAreCutSoUpdatesStayWhole) {
  Guest a("127.0.0.2");
  a.send(join(std::string(200, 'i'), std::string(240, 'n') + "\r"), port_);
  pump();
  const AeLanLobbyState s = room();
  EXPECT_EQ(s.seat_ids[1].size(), (size_t)AE_LAN_ID_MAX);
  EXPECT_EQ(s.seat_names[1].size(), (size_t)AE_LAN_NAME_MAX);
  const std::vector<std::string> got = a.drain();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[2], "VELQ5 UPDATE");
}

TEST_F(LanHost, KeepAliveJoinLeavesTheFileAlone) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  struct stat before, after;
  ASSERT_EQ(stat(ae_np_lan_file().c_str(), &before), 0);
  // Make any rewrite visible: a new file gets a new inode.
  for (int i = 0; i < 5; i++) {
    a.send(join("id-a", "Ann"), port_);
    pump();
  }
  ASSERT_EQ(stat(ae_np_lan_file().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // A rename is a change.
  a.send(join("id-a", "Anna"), port_);
  pump();
  ASSERT_EQ(stat(ae_np_lan_file().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(room().seat_names[1], "Anna");
}

TEST_F(LanHost, MoveAndSwapCarryTheOffers) {
  Guest a("127.0.0.2");
  a.send("VELQ3 JOIN\nid-a\nAnn\n\nscph1001\n0\n1\n1\n1\n37157331\n", port_);
  pump();
  ASSERT_EQ(g_lnch.lan_slot_bios[1].has_retail, 1);
  ASSERT_EQ(ae_np_move_member(nullptr, 1, 2), 0);
  EXPECT_EQ(room().seat_ids[2], "id-a");
  EXPECT_EQ(g_lnch.lan_slot_bios[2].has_retail, 1);
  EXPECT_EQ(g_lnch.lan_slot_bios[2].retail_crc, 0x37157331u);
  EXPECT_EQ(g_lnch.lan_slot_memcard[2].share, 1);
  EXPECT_EQ(g_lnch.lan_slot_bios[1].valid, 0);
  // The moved guest keeps its tie: its JOINs and chat still count.
  a.send("VELQ5 CHATREQ\nid-a\nhi\n", port_);
  pump();
  EXPECT_EQ(g_lnch.lan_chat_count, 2);
  ASSERT_EQ(ae_np_seat_move_self(nullptr, 1), 0);
  const AeLanLobbyState s = room();
  EXPECT_EQ(s.host_seat, 1);
  EXPECT_TRUE(s.seat_names[0].empty());
  EXPECT_EQ(ae_np_kick_member(nullptr, 1), -1);  // the host's own seat
  EXPECT_EQ(ae_np_kick_member(nullptr, 0), -1);  // an empty seat
}

// A guest's MEMCARD datagram replaces its seat's card row and goes out to
// every guest in the next UPDATE; one from another address is not taken.
// The host's own offer goes out once: the same offer again sends nothing.
// The host's switch travels in version 5's header.
TEST_F(LanHost, CardOffersReachTheRoomOnce) {
  Guest a("127.0.0.2"), other("127.0.0.3");
  a.send("VELQ3 JOIN\nid-a\nAnn\n\nopenbios\n1\n0\n0\n0\n\n", port_);
  pump();
  a.drain();
  ASSERT_EQ(g_lnch.lan_slot_memcard[1].has_card, 0);
  const auto v5 = [](const std::vector<std::string> &got) {
    for (const std::string &d : got)
      if (d.rfind("VELQ5 UPDATE\n", 0) == 0) return d;
    return std::string();
  };
  a.send("VELQ5 MEMCARD\nid-a\n1\n1\n", port_);
  pump();
  EXPECT_EQ(g_lnch.lan_slot_memcard[1].present, 1);
  EXPECT_EQ(g_lnch.lan_slot_memcard[1].has_card, 1);
  EXPECT_EQ(g_lnch.lan_slot_memcard[1].share, 1);
  // Slots, host seat, started, session, the host's switch; then per seat its
  // id, name, four BIOS flags and three card flags.
  const std::string update = v5(a.drain(true));
  EXPECT_NE(update.find("\nid-a\nAnn\n1\n1\n1\n0\n1\n1\n1\n"), std::string::npos) << update;
  other.send("VELQ5 MEMCARD\nid-a\n0\n0\n", port_);
  pump();
  EXPECT_EQ(g_lnch.lan_slot_memcard[1].has_card, 1);

  ASSERT_EQ(ae_np_memcard_offer_set(nullptr, 1, 0), 0);
  pump();
  EXPECT_FALSE(v5(a.drain(true)).empty());
  EXPECT_EQ(g_lnch.lan_slot_memcard[0].has_card, 1);
  ASSERT_EQ(ae_np_memcard_offer_set(nullptr, 1, -1), 0);
  pump();
  EXPECT_TRUE(a.drain().empty());
  EXPECT_EQ(g_lnch.memcard_offer.share, 0);

  ASSERT_EQ(ae_np_guest_memcard_set(nullptr, 0), 0);
  pump();
  EXPECT_EQ(v5(a.drain(true)).rfind("VELQ5 UPDATE\n3\n0\n0\n" + std::to_string(room().session_id) + "\n0\n", 0), 0u);
  ae_np_guest_memcard_set(nullptr, 1);
  g_lnch.memcard_offer = PsxLobbyMemcardOffer{};
}

// A guest asks for the host's seat; the host's answer ends the request (it
// is not asked again) and the guest hears the result. Refused, nothing
// moves; accepted, the two players change seats.
TEST_F(LanHost, AnAnsweredSwapRequestIsOverAndItsResultReachesTheGuest) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  ASSERT_EQ(room().seat_ids[1], "id-a");
  a.drain();
  struct Case {
    int accept;
    const char *result;
    int host_seat, guest_seat;
  };
  for (const Case &c : {Case{0, "VELQ5 SWAPRES\n0\n", 0, 1}, Case{1, "VELQ5 SWAPRES\n1\n", 1, 0}}) {
    a.send("VELQ5 SEATMOVE\nid-a\n0\n", port_);
    pump();
    char name[64] = {};
    int seat = -1;
    ASSERT_EQ(ae_np_seat_swap_incoming(nullptr, name, sizeof name, &seat), 1) << c.accept;
    EXPECT_STREQ(name, "Ann");
    EXPECT_EQ(seat, 1);
    EXPECT_EQ(ae_np_seat_swap_respond(nullptr, c.accept), 0);
    EXPECT_EQ(ae_np_seat_swap_incoming(nullptr, name, sizeof name, &seat), 0) << c.accept;
    EXPECT_EQ(ae_np_seat_swap_respond(nullptr, c.accept), -1) << "answered twice";
    pump();
    const std::vector<std::string> got = a.drain(true);
    EXPECT_NE(std::find(got.begin(), got.end(), c.result), got.end()) << c.accept;
    const AeLanLobbyState now = room();
    EXPECT_EQ(now.host_seat, c.host_seat) << c.accept;
    EXPECT_EQ(now.seat_ids[c.guest_seat], "id-a") << c.accept;
  }
}

TEST_F(LanHost, BrowseAndPingAreAnsweredOnTheLocalNetwork) {
  Guest a("127.0.0.2");
  a.send("VELQ1 PING and more", port_);
  a.send("VELQ1 BROWSE\n", port_);
  a.send("VELQ1 PIN", port_);
  pump();
  EXPECT_EQ(a.drain(), (std::vector<std::string>{"VELQ1 PONG", "VELQ1 BEACON"}));
  VoskSockAddr from{};
  from.sin_family = AF_INET;
  for (const char *ip : {"8.8.8.8", "100.64.0.1", "172.32.0.1"}) {
    vosk_os_resolve_sockaddr(ip, 9, &from);
    EXPECT_FALSE(ae_np_lan_source_is_local(from)) << ip;
  }
  for (const char *ip : {"10.1.2.3", "172.16.0.1", "172.31.255.1", "192.168.0.9", "169.254.3.3", "127.0.0.5"}) {
    vosk_os_resolve_sockaddr(ip, 9, &from);
    EXPECT_TRUE(ae_np_lan_source_is_local(from)) << ip;
  }
}

TEST_F(LanHost, FullRoomAndHostIdAreRefused) {
  Guest a("127.0.0.2"), b("127.0.0.4"), c("127.0.0.5");
  a.send(join("id-a", "Ann"), port_);
  b.send(join("id-b", "Ann"), port_);
  pump();
  EXPECT_EQ(room().seat_names[2], "Ann (2)");
  c.send(join("id-c", "Cy"), port_);
  pump();
  EXPECT_EQ(c.drain(), std::vector<std::string>{"VELQ1 ERR"});
  Guest h("127.0.0.6");
  h.send(join(ae_np_lan_local_player_id(), "Me"), port_);
  pump();
  EXPECT_EQ(room().seat_ids[0], ae_np_lan_local_player_id());
  EXPECT_EQ(h.drain(), std::vector<std::string>{"VELQ1 ERR"});
}

TEST(LanJoin, JoinIsAStateThePagePolls) {
  const int port = vosk_udp_find_free_port(43000 + getpid() % 9000, 64);
  ASSERT_GT(port, 0);
  const std::string id = "lan:127.0.0.1:" + std::to_string(port);
  char bind[64] = "0.0.0.0:0";
  ASSERT_EQ(ae_np_join(nullptr, id.c_str(), "", bind), AE_LAN_JOIN_PENDING);
  EXPECT_STREQ(bind, "0.0.0.0:7778");
  EXPECT_EQ(ae_np_lan_join_result(), AE_LAN_JOIN_PENDING);
  for (int i = 0; i < 2000 && ae_np_lan_join_result() == AE_LAN_JOIN_PENDING; i++) {
    ae_np_lan_udp_pump();
    vosk_os_sleep_micros(5000);
  }
  EXPECT_EQ(ae_np_lan_join_result(), -3);  // nobody answered the probe
  EXPECT_STREQ(psx_lobby_join_info()->last_error, "lan_join_no_answer");
  psx_lobby_set_last_error("");
  EXPECT_FALSE(g_lnch.joined_lan);
  EXPECT_EQ(ae_np_join(nullptr, "lan:", "", nullptr), -1);
  EXPECT_EQ(ae_np_join(nullptr, "lan:not-an-address:7777", "", nullptr), -3);
}

// START goes out again until the guest answers; a JOIN meanwhile is answered
// with START; the answer lets the host launch as slot 0 on its lobby port.
TEST_F(LanHost, StartIsRepeatedUntilTheGuestAcknowledges) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  a.drain();
  ASSERT_EQ(ae_np_request_start(nullptr, nullptr), 0);
  pump();
  std::vector<std::string> got = a.drain();
  EXPECT_NE(std::find(got.begin(), got.end(), "VELQ1 START"), got.end());
  EXPECT_EQ(ae_np_launch_pending(nullptr), 0) << "no launch before the guest answers";
  // Only STARTs from now on (a slow machine may see a resend more).
  const auto only_starts = [](const std::vector<std::string> &lines) {
    return !lines.empty() &&
           std::all_of(lines.begin(), lines.end(), [](const std::string &l) { return l == "VELQ1 START"; });
  };
  vosk_os_sleep_micros(AE_LAN_START_RESEND_MS * 1000 + 50000);
  pump();
  EXPECT_TRUE(only_starts(a.drain()));
  a.send(join("id-a", "Ann"), port_);
  pump();
  EXPECT_TRUE(only_starts(a.drain())) << "a JOIN during the start is answered with START";
  // Nobody new sits down while the start waits.
  Guest b("127.0.0.3");
  b.send(join("id-b", "Bob"), port_);
  pump();
  EXPECT_TRUE(b.drain().empty());
  EXPECT_TRUE(room().seat_ids[2].empty());
  EXPECT_TRUE(room().started);
  a.send("VELQ5 STARTACK\nid-a\n", port_);
  pump();
  ASSERT_EQ(ae_np_launch_pending(nullptr), 1);
  PelmoraLauncherCNetplayLaunch l{};
  ASSERT_EQ(ae_np_fill_launch(nullptr, &l), 1);
  EXPECT_EQ(l.local_slot, 0);
  EXPECT_EQ(l.seat_count, 2);
  EXPECT_EQ(std::string(l.bind), "0.0.0.0:" + std::to_string(port_));
  EXPECT_EQ(l.session_id, room().session_id);
}

// A guest that never answers: past the time-out the start is given up, the
// host is told who did not answer, and the lobby is no longer started.
TEST_F(LanHost, AStartNobodyAnswersIsGivenUpNamingTheSilentSeat) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  ASSERT_EQ(ae_np_request_start(nullptr, nullptr), 0);
  for (int i = 0; i < 3000 && g_lnch.lan_start_wait.active; i++) pump();
  ASSERT_FALSE(g_lnch.lan_start_wait.active);
  EXPECT_STREQ(psx_lobby_join_info()->last_error, "No answer to START from Ann.");
  EXPECT_FALSE(room().started);
  EXPECT_EQ(ae_np_launch_pending(nullptr), 0);
  psx_lobby_set_last_error("");
}

// The host's lockstep choice and frame values go out in START and into the
// launch records, which say the match is a LAN room's.
TEST_F(LanHost, TheHostsLockstepChoiceTravelsInStartAndTheLaunchRecord) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  a.drain();
  ae_np_rollback_set(nullptr, 0);
  ae_np_input_delay_set(nullptr, 4);
  ae_np_input_prediction_set(nullptr, 8);
  ASSERT_EQ(ae_np_request_start(nullptr, nullptr), 0);
  pump();
  const std::vector<std::string> got = a.drain(true);
  const auto start =
      std::find_if(got.begin(), got.end(), [](const std::string &d) { return d.rfind("VELQ1 START\n", 0) == 0; });
  ASSERT_NE(start, got.end());
  // Session, delay, prediction, rollback, BIOS, guest card (Ann's JOIN
  // shares one), retail CRC.
  EXPECT_EQ(*start, "VELQ1 START\n" + std::to_string(room().session_id) + "\n4\n8\n0\nopenbios\n1\n\n");
  a.send("VELQ5 STARTACK\nid-a\n", port_);
  pump();
  ASSERT_EQ(ae_np_launch_pending(nullptr), 1);
  PelmoraLauncherCNetplayLaunch l{};
  ASSERT_EQ(ae_np_fill_launch(nullptr, &l), 1);
  EXPECT_EQ(l.rollback, 0);
  EXPECT_EQ(l.input_delay, 4);
  EXPECT_EQ(l.prediction, 8);
  EXPECT_EQ(l.lan, 1);
  ae_np_rollback_set(nullptr, 1);
  ae_np_input_delay_set(nullptr, 6);
  ae_np_input_prediction_set(nullptr, 10);
}

// A guest that leaves while the start waits for its answer: the start ends
// at once, the host is told who left, and nothing launches.
TEST_F(LanHost, AGuestLeavingWhileTheStartWaitsEndsItNamingThePlayer) {
  Guest a("127.0.0.2");
  a.send(join("id-a", "Ann"), port_);
  pump();
  ASSERT_EQ(ae_np_request_start(nullptr, nullptr), 0);
  ASSERT_TRUE(g_lnch.lan_start_wait.active);
  a.send("VELQ3 LEAVE\nid-a\n", port_);
  pump();
  EXPECT_FALSE(g_lnch.lan_start_wait.active);
  EXPECT_STREQ(psx_lobby_join_info()->last_error, "Ann left the lobby before the match started.");
  EXPECT_FALSE(room().started);
  EXPECT_TRUE(room().seat_ids[1].empty());
  EXPECT_EQ(ae_np_launch_pending(nullptr), 0);
  psx_lobby_set_last_error("");
}

}  // namespace
