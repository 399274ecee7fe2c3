// The LAN lobby's datagram readers and writers, fed with well-formed and
// hostile texts.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_wire.h"
#include "lobby/online/psx_lobby.h"
#include "lobby/lan/launcher_handoff_session.h"

namespace {

// Feeds literal and generated datagram texts to the LAN lobby's readers, and for beacons, joins
// and updates also runs the writers' output back through the readers. Writers and readers share
// the global g_lnch, which holds the lobby settings, the offers and the per-seat BIOS and memory
// card rows. What one test leaves there is still there for the next, so tests that compare rows
// store or reset them first. three_seats gives the common starting state: seat 1 is empty between
// two occupied seats, so a seat's index differs from its rank among the players.
AeLanLobbyState three_seats() {
  AeLanLobbyState s;
  s.lobby_name = "Room";
  s.endpoint = "0.0.0.0:7777";
  s.slots = 3;
  s.session_id = 9;
  s.seat_names[0] = "Ann";
  s.seat_ids[0] = "id-a";
  s.seat_names[2] = "Cy";
  s.seat_ids[2] = "id-c";
  return s;
}

// After the header come name, game, endpoint, seated count, slots, password flag and session id,
// which must be present; delay, prediction, rollback and instance may be missing. The last
// required line may end the text without a line feed, but a text that stops before it is refused.
TEST(LanWire, BeaconOptionalFieldsDefaultAndClamp) {
  struct Case {
    const char *text;
    bool ok;
    // Expected values after defaults and clamping, not the raw text: 20 slots become 8 and 1
    // becomes 2, a delay of 30 becomes 20, a prediction of 1 becomes 2, and a missing port or
    // 70000 becomes 7777.
    int slots, delay, prediction, rollback, port;
    uint64_t instance;
  } cases[] = {
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5", true, 2, 6, 10, 1, 9000, 0},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n20\n0\n5\n", true, 8, 6, 10, 1, 9000, 0},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9\n1\n1\n1\n5\n30\n1\n0\n", true, 2, 20, 2, 0, 7777, 0},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:70000\n1\n3\n1\n5\n3\n12\n1\n", true, 3, 3, 12, 1, 7777, 0},
      // Line 11 names the host's instance in hex; lines after it are not read.
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5\n6\n10\n1\n00000000deadbeef\n", true, 2, 6, 10, 1, 9000,
       0xdeadbeefull},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5\n6\n10\n1\nfedcba9876543210", true, 2, 6, 10, 1, 9000,
       0xfedcba9876543210ull},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5\n6\n10\n1\n0123456789abcdef\nmore\n", true, 2, 6, 10, 1, 9000,
       0x0123456789abcdefull},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5\n6\n10\n1\nnot hex\n", true, 2, 6, 10, 1, 9000, 0},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n", false, 0, 0, 0, 0, 0, 0},
      {"VELQ1 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0", false, 0, 0, 0, 0, 0, 0},
      {"VELQ2 BEACON\nR\nG\n10.0.0.9:9000\n1\n2\n0\n5\n", false, 0, 0, 0, 0, 0, 0},
      {"VELQ1 BEACON", false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    AeLanBeacon b;
    ASSERT_EQ(ae_np_lan_parse_beacon(c.text, &b), c.ok) << c.text;
    // The zeros in a refused row are fillers, so there is nothing more to compare.
    if (!c.ok) continue;
    EXPECT_EQ(b.slots, c.slots) << c.text;
    EXPECT_EQ(b.input_delay, c.delay) << c.text;
    EXPECT_EQ(b.prediction, c.prediction) << c.text;
    EXPECT_EQ(b.rollback, c.rollback) << c.text;
    EXPECT_EQ(b.port, c.port) << c.text;
    EXPECT_EQ(b.instance, c.instance) << c.text;
  }
}

TEST(LanWire, BeaconRoundTripCutsLongNames) {
  AeLanLobbyState s = three_seats();
  s.lobby_name = std::string(300, 'x');
  s.password = "pw";
  char buf[AE_LAN_BEACON_BYTES];
  ASSERT_GT(ae_np_lan_format_beacon(buf, sizeof buf, s), 0);
  AeLanBeacon b;
  ASSERT_TRUE(ae_np_lan_parse_beacon(buf, &b));
  EXPECT_EQ(b.lobby_name.size(), 63u);
  EXPECT_EQ(b.game_name, "PSX");
  // Counts occupied seats, not slots: Ann and Cy make 2 of 3.
  EXPECT_EQ(b.seated, 2);
  EXPECT_EQ(b.slots, 3);
  EXPECT_EQ(b.has_password, 1);
  EXPECT_EQ(b.session_id, 9u);
}

// The host's instance rides on line 11, after the ten lines every reader
// knows, so a reader of ten lines sees the beacon it always saw.
TEST(LanWire, BeaconCarriesTheHostInstanceAfterTheTenKnownLines) {
  // The writer takes delay, prediction, rollback and instance from g_lnch rather than from the
  // state passed in. The copy is put back before the first ASSERT, because a failing ASSERT leaves
  // the test at once and would skip the restore.
  const LauncherSession kept = g_lnch;
  // The top bit is set and the middle is zeros, so a signed conversion or lost zeros would show in
  // the text.
  g_lnch.lan_instance_id = 0x8000000000000001ull;
  g_lnch.lobby_input_delay = 7;
  g_lnch.lobby_input_prediction = 11;
  g_lnch.rollback = 0;
  char buf[AE_LAN_BEACON_BYTES];
  const int n = ae_np_lan_format_beacon(buf, sizeof buf, three_seats());
  g_lnch = kept;
  ASSERT_GT(n, 0);
  const std::string text(buf, (size_t)n);
  // Session 9, delay 7, prediction 11, rollback 0, then the instance as sixteen hex digits. The
  // leading line feed makes the 9 a whole line and not the end of a longer number.
  const std::string tail = "\n9\n7\n11\n0\n8000000000000001\n";
  // Without this check a short text would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  AeLanBeacon b;
  ASSERT_TRUE(ae_np_lan_parse_beacon(buf, &b));
  EXPECT_EQ(b.instance, 0x8000000000000001ull);
  EXPECT_EQ(b.session_id, 9u);
}

TEST(LanWire, JoinFieldsAreCutAndCleaned) {
  const std::string long_id(400, 'i');
  // The bytes 0x01, tab and 0x7f are dropped, not replaced, so the name starts "Namewith"; the 200
  // letters after it push it over the limit.
  const std::string text = long_id + "\nNa\x01me\twith\x7f" + std::string(200, 'n') + "\npw\n";
  AeLanJoin j;
  ASSERT_TRUE(ae_np_lan_parse_join3(text.c_str(), &j));
  EXPECT_EQ(j.player_id.size(), (size_t)AE_LAN_ID_MAX);
  EXPECT_EQ(j.name.size(), (size_t)AE_LAN_NAME_MAX);
  EXPECT_EQ(j.name.substr(0, 8), "Namewith");
  EXPECT_EQ(j.password, "pw");
  // Nothing follows the password line, and that is reported as a null pointer, not as an empty
  // text.
  EXPECT_EQ(j.appendix, nullptr);
  // The id and name lines must end with a line feed; an empty id seats no one.
  EXPECT_FALSE(ae_np_lan_parse_join3("only-id", &j));
  EXPECT_FALSE(ae_np_lan_parse_join3("id\nname", &j));
  EXPECT_FALSE(ae_np_lan_parse_join3("\nname\n", &j));
  // The password line may be missing altogether.
  EXPECT_TRUE(ae_np_lan_parse_join3("id\nname\n", &j));
}

// The appendix lines are BIOS preference, OpenBIOS ability, retail dump, card, card sharing and
// the dump's CRC in hex. The two rows are judged separately: a claimed dump without a CRC line
// voids the BIOS row but keeps the card row, while an empty card line voids the card row but keeps
// the BIOS row.
TEST(LanWire, JoinAppendixRows) {
  struct Case {
    const char *appendix;
    int bios_valid, prefers, retail;
    uint32_t crc;
    int mc_present, has_card, share;
  } cases[] = {
      {nullptr, 0, 1, 0, 0, 0, 0, 0},
      {"scph1001\n1\n1\n1\n0\n37157331\n", 1, 0, 1, 0x37157331u, 1, 1, 0},
      {"retail\n1\n1\n1\n1\n", 0, 1, 0, 0, 1, 1, 1},
      {"openbios\n1\n0\n0\n1", 1, 1, 0, 0, 1, 0, 1},
      {"openbios\n1\n", 0, 1, 0, 0, 0, 0, 0},
      {"openbios\n1\n0\n\n1\n", 1, 1, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // All cases write to the same seat, so each also checks that the old row is replaced: the CRC
    // of the second case must be 0 again in the third.
    ae_np_lan_store_join_appendix(3, c.appendix);
    const AeLanSeatBios &b = g_lnch.lan_slot_bios[3];
    const AeLanSeatMemcard &m = g_lnch.lan_slot_memcard[3];
    const char *what = c.appendix ? c.appendix : "(none)";
    EXPECT_EQ(b.valid, c.bios_valid) << what;
    EXPECT_EQ(b.prefers_openbios, c.prefers) << what;
    EXPECT_EQ(b.has_retail, c.retail) << what;
    EXPECT_EQ(b.retail_crc, c.crc) << what;
    EXPECT_EQ(m.present, c.mc_present) << what;
    EXPECT_EQ(m.has_card, c.has_card) << what;
    EXPECT_EQ(m.share, c.share) << what;
  }
  ae_np_lan_store_join_appendix(99, "openbios\n1\n0\n1\n1\n\n");  // no such seat: ignored
}

// A guest's offers written into its JOIN and read back by the host into the
// seat's rows: the host's rows keep what the guest offered, a seat without a
// retail dump counts as able to run OpenBIOS, an offer without OpenBIOS or a
// dump is one that can use OpenBIOS, and a card line is always carried.
TEST(LanWire, JoinOffersRoundTripIntoTheHostsRows) {
  struct Case {
    PsxLobbyBiosOffer bios;
    PsxLobbyMemcardOffer card;
    // What the host should hold, which may differ from the offer: the all-zero BIOS offer still
    // gives a valid row that prefers OpenBIOS, and the all-zero card offer a row with present set.
    AeLanSeatBios row;
    AeLanSeatMemcard card_row;
  } cases[] = {
      {{1, 1, 0, 1, 0}, {1, 1, 1}, {1, 1, 1, 0, 0}, {1, 1, 1}},
      {{1, 1, 1, 0, 0x37157331u}, {1, 1, 0}, {1, 0, 1, 1, 0x37157331u}, {1, 1, 0}},
      {{1, 0, 1, 0, 0xdeadbeefu}, {0, 0, 0}, {1, 0, 0, 1, 0xdeadbeefu}, {1, 0, 0}},
      {{1, 0, 0, 0, 0}, {1, 0, 1}, {1, 0, 1, 0, 0}, {1, 0, 1}},
      {{0, 0, 0, 0, 0}, {1, 1, 1}, {1, 1, 1, 0, 0}, {1, 1, 1}},
  };
  for (const Case &c : cases) {
    // The offers are not arguments of the JOIN writer; it picks them up from the client's stored
    // state, so they must be set before it runs.
    psx_lobby_set_bios_offer(&c.bios);
    g_lnch.memcard_offer = c.card;
    char buf[AE_LAN_JOIN_BYTES];
    const int n = ae_np_lan_format_join(buf, sizeof buf, "id-g", "Gus", "");
    ASSERT_GT(n, 0);
    const char *body = ae_np_lan_body(buf, "VELQ3 JOIN\n");
    ASSERT_NE(body, nullptr);
    AeLanJoin j;
    ASSERT_TRUE(ae_np_lan_parse_join3(body, &j)) << buf;
    ae_np_lan_store_join_appendix(2, j.appendix);
    const AeLanSeatBios &b = g_lnch.lan_slot_bios[2];
    const AeLanSeatMemcard &m = g_lnch.lan_slot_memcard[2];
    EXPECT_EQ(b.valid, c.row.valid) << buf;
    EXPECT_EQ(b.prefers_openbios, c.row.prefers_openbios) << buf;
    EXPECT_EQ(b.can_openbios, c.row.can_openbios) << buf;
    EXPECT_EQ(b.has_retail, c.row.has_retail) << buf;
    EXPECT_EQ(b.retail_crc, c.row.retail_crc) << buf;
    EXPECT_EQ(m.present, c.card_row.present) << buf;
    EXPECT_EQ(m.has_card, c.card_row.has_card) << buf;
    EXPECT_EQ(m.share, c.card_row.share) << buf;
  }
  // The offers outlive the test and would otherwise go into JOINs written later in the same
  // process.
  psx_lobby_set_bios_offer(nullptr);
  g_lnch.memcard_offer = PsxLobbyMemcardOffer{};
}

TEST(LanWire, LegacyIdFromAddress) {
  // The address is written as eight hex digits and the port as four, so 40000 becomes 9c40. Both
  // are padded with zeros, as port 7 shows with 0007.
  EXPECT_EQ(ae_np_lan_legacy_id(0xC0A80105u, 40000), "velq1-c0a80105-9c40");
  EXPECT_EQ(ae_np_lan_legacy_id(0x0A010203u, 7), "velq1-0a010203-0007");
}

TEST(LanWire, UpdatesRoundTripEveryVersion) {
  AeLanLobbyState s = three_seats();
  // A host outside seat 0 exposes a reader that assumes the first seat is the host's.
  s.host_seat = 2;
  g_lnch.guest_memcard = 1;
  char buf[2304];
  for (int v = 3; v <= 5; v++) {
    ae_np_lan_reset_seat_rows();
    // The CRC 0x1234 is stored so that the check for 0 after reading proves it was left out of the
    // text.
    ae_np_lan_bios_row_store(0, 0, 1, 1, 0x1234);
    g_lnch.lan_slot_memcard[2] = AeLanSeatMemcard{1, 1, 0};
    const int n = ae_np_lan_build_update(v, s, buf, sizeof buf);
    ASSERT_GT(n, 0);
    const std::string header = "VELQ" + std::to_string(v) + " UPDATE\n";
    const char *body = ae_np_lan_body(buf, header.c_str());
    ASSERT_NE(body, nullptr);
    AeLanLobbyState r;
    // Writer and reader use the same rows in g_lnch. Without this second reset the checks below
    // would find the values stored above, even if the reader had stored nothing.
    ae_np_lan_reset_seat_rows();
    int gmc = 0;
    const int rc = v == 3 ? ae_np_lan_parse_velq3_update(body, &r) : ae_np_lan_parse_velq45_update(v, body, &r, &gmc);
    ASSERT_EQ(rc, 0) << v;
    EXPECT_EQ(r.slots, 3);
    EXPECT_EQ(r.host_seat, 2);
    EXPECT_EQ(r.session_id, 9u);
    EXPECT_EQ(r.seat_ids[2], "id-c");
    EXPECT_EQ(r.seat_names[0], "Ann");
    // three_seats sets neither of these names, so the reader must derive them from the host seat
    // and the occupied seats.
    EXPECT_EQ(r.host_name, "Cy");
    EXPECT_EQ(r.guest_name, "Ann");
    // BIOS rows are expected from version 4 on, card rows and the guest card setting in version 5.
    if (v >= 4) {
      EXPECT_EQ(g_lnch.lan_slot_bios[0].valid, 1);
      EXPECT_EQ(g_lnch.lan_slot_bios[0].has_retail, 1);
      EXPECT_EQ(g_lnch.lan_slot_bios[0].retail_crc, 0u);  // not sent
    }
    if (v == 5) {
      EXPECT_EQ(gmc, 1);
      EXPECT_EQ(g_lnch.lan_slot_memcard[2].present, 1);
      EXPECT_EQ(g_lnch.lan_slot_memcard[2].has_card, 1);
    }
  }
}

TEST(LanWire, TruncatedOrHostileUpdatesLeaveTheCopy) {
  AeLanLobbyState keep = three_seats();
  const char *bad3[] = {
      "3\n0\n0\n",                      // header cut
      "3\n0\n0\n1\nid-a\nAnn\n",        // seats missing
      "3\n0\n0\n1\nid-a\nAnn\nid-b\n",  // a seat's name ends the datagram before the last seat
  };
  for (const char *t : bad3) {
    // A fresh copy each round: a refused text must leave the caller's state as it was, which Cy in
    // seat 2 shows.
    AeLanLobbyState r = keep;
    EXPECT_EQ(ae_np_lan_parse_velq3_update(t, &r), -1) << t;
    EXPECT_EQ(r.seat_names[2], "Cy") << t;
  }
  // Only the last seat's name may end a version 3 datagram.
  AeLanLobbyState r;
  EXPECT_EQ(ae_np_lan_parse_velq3_update("2\n0\n0\n1\nid-a\nAnn\nid-b\nBo", &r), 0);
  EXPECT_EQ(r.seat_names[1], "Bo");
  // Version 5 with its last flag missing: ignored, but the rows were reset.
  g_lnch.lan_slot_memcard[0] = AeLanSeatMemcard{1, 1, 1};
  AeLanLobbyState v5 = keep;
  // Five header values are followed by an id, a name and seven flags per seat. Seat a has all
  // seven, seat b just six.
  EXPECT_EQ(ae_np_lan_parse_velq45_update(5, "2\n0\n0\n1\n1\na\nA\n0\n1\n1\n0\n1\n1\n1\nb\nB\n0\n1\n1\n0\n0\n0\n", &v5,
                                          nullptr),
            -1);
  EXPECT_EQ(v5.seat_names[0], "Ann");
  // A result of -1 protects the caller's state but not the shared rows, which are already cleared
  // by then.
  EXPECT_EQ(g_lnch.lan_slot_memcard[0].present, 0);
  // Out-of-range header values are clamped; hostile names are cut.
  const std::string big = "99\n-4\n7\n0\n" + std::string(500, 'x') + "\n" + std::string(500, 'y') + "\n";
  std::string text = big;
  // Eight slots need eight id and name pairs, so the other seven are sent as empty lines;
  // otherwise the text would be refused as cut short.
  for (int i = 1; i < 8; i++) text += "\n\n";
  AeLanLobbyState h;
  ASSERT_EQ(ae_np_lan_parse_velq3_update(text.c_str(), &h), 0);
  EXPECT_EQ(h.slots, 8);
  EXPECT_EQ(h.host_seat, 0);
  EXPECT_TRUE(h.started);
  EXPECT_EQ(h.session_id, 1u);
  EXPECT_EQ(h.seat_ids[0].size(), (size_t)AE_LAN_ID_MAX);
  EXPECT_EQ(h.seat_names[0].size(), (size_t)AE_LAN_NAME_MAX);
}

TEST(LanWire, LegacyUpdates) {
  AeLanLobbyState r;
  // Version 2 has names without ids, and unlike version 3 it accepts a missing last seat, which
  // stays empty.
  ASSERT_EQ(ae_np_lan_parse_velq2_update("3\n1\n0\n4\nA\nB", &r), 0);
  EXPECT_EQ(r.slots, 3);
  EXPECT_EQ(r.seat_names[1], "B");
  EXPECT_EQ(r.seat_names[2], "");
  EXPECT_EQ(r.host_name, "B");
  AeLanLobbyState one;
  // Version 1 names host and guest, not seats: with the host in seat 1, the guest is placed in
  // seat 0. Both number lines are required, as the last check shows.
  ASSERT_EQ(ae_np_lan_parse_velq1_update("Host\nGuest\n1\n1\n", &one), 0);
  EXPECT_EQ(one.host_seat, 1);
  EXPECT_EQ(one.seat_names[1], "Host");
  EXPECT_EQ(one.seat_names[0], "Guest");
  EXPECT_TRUE(one.started);
  EXPECT_EQ(ae_np_lan_parse_velq1_update("Host\nGuest\n1", &one), -1);
}

TEST(LanWire, ChatTextRule) {
  EXPECT_EQ(ae_np_lan_chat_clean(std::string(300, 'a').c_str()).size(), 255u);
  EXPECT_EQ(ae_np_lan_chat_clean("\x01\x02\x1f"), "");
  // Carriage return and line feed each become a space, hence two spaces; the tab is dropped, and
  // bytes above 0x7f pass unchanged, so UTF-8 survives.
  EXPECT_EQ(ae_np_lan_chat_clean("a\r\nb\tc\xc3\xa9"), "a  bc\xc3\xa9");
}

TEST(LanWire, HeadersNeedTheirLineFeed) {
  EXPECT_NE(ae_np_lan_body("VELQ3 JOIN\nx\n", "VELQ3 JOIN\n"), nullptr);
  // Matching the words is not enough: the line feed is part of the header, so a longer first line
  // is not taken for a JOIN.
  EXPECT_EQ(ae_np_lan_body("VELQ3 JOINx\n", "VELQ3 JOIN\n"), nullptr);
  EXPECT_EQ(ae_np_lan_body("VELQ3 JOIN", "VELQ3 JOIN\n"), nullptr);
}

}  // namespace
