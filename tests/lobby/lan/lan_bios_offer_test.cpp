// Each seat's BIOS offer as the program finds it beside its executable (a
// stand-in retail backend recognises the images), on its way to the host's
// settlement: a guest's JOIN carries its offer as it is when sent, and the
// host settles over its own offer and the guests' JOINs by the settlement's
// rule, refusing when no BIOS is common. In an online room the seats'
// offers ride on their ready messages through our lobby server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/psx_bios_backend.h"
#include "lobby/lan/lan_host.h"
#include "lobby/lan/lan_join.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/lan/lan_socket.h"
#include "frontend/lan/lan_start.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/lan_wire.h"
#include "frontend/netplay_online_ops.h"
#include "frontend/psx_launcher_adapter.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_address.h"
#include "net/vosk_platform.h"
#include "tests/lobby/lan/lan_peer.h"
#include "tests/media/bios/stand_in_bios.h"
#include "tests/lobby/online/lobby_test_support.h"
#include "lobby/lan/lan_start_wait.h"

namespace {

namespace fs = std::filesystem;

using standin::kRom;
using standin::rom_bytes;
using standin::zcrc;

std::string hex(uint32_t v) {
  char t[16];
  snprintf(t, sizeof t, "%08x", v);
  return t;
}

// Two retail dumps this build runs (through stand-in backends) and an open
// BIOS it ships.
const std::string kOpen = rom_bytes(11), kRetailA = rom_bytes(12), kRetailB = rom_bytes(13);
PsxBiosImage g_open_image = {0, 0, 0, 0, 0, kRom, zcrc(kOpen), 0, "", "OPENBIOS", 1};
PsxBiosImage g_a_image = {0, 0, 0, 0, 0, kRom, zcrc(kRetailA), 0, "", "RETAIL-A", 0};
PsxBiosImage g_b_image = {0, 0, 0, 0, 0, kRom, zcrc(kRetailB), 0, "", "RETAIL-B", 0};
const PsxBiosBackend g_open = {&g_open_image, nullptr, nullptr, nullptr, 0, nullptr, 0};
const PsxBiosBackend g_a = {&g_a_image, nullptr, nullptr, nullptr, 0, nullptr, 0};
const PsxBiosBackend g_b = {&g_b_image, nullptr, nullptr, nullptr, 0, nullptr, 0};

void pump(int steps = 20) {
  for (int i = 0; i < steps; i++) {
    ae_np_lan_join_pump();
    ae_np_lan_udp_pump();
    vosk_os_sleep_micros(2000);
  }
}

class SeatOffers : public ::testing::Test {
 protected:
  void SetUp() override {
    psx_bios_registry_reset();
    ASSERT_TRUE(psx_bios_register(&g_open));
    ASSERT_TRUE(psx_bios_register(&g_a));
    ASSERT_TRUE(psx_bios_register(&g_b));
    dir_ = fs::temp_directory_path() / ("lan_bios_offer_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "bios");
    argv0_ = (dir_ / "prog").string();
    g_lnch.argv0 = argv0_.c_str();
    ae_np_lan_set_bios_offer_refresh(ae_np_refresh_bios_offer);
    g_lnch.game_players = 2;
    s_openbios_allowed = 1;
    psx_lobby_set_last_error("");
  }
  void TearDown() override {
    ae_np_leave(nullptr);
    g_lnch.argv0.clear();
    psx_lobby_set_last_error("");
    psx_bios_registry_reset();
    fs::remove_all(dir_);
  }
  // This seat's dump found beside the program; `chosen`: also the player's
  // chosen BIOS (the path the launcher caches).
  void own_dump(const std::string &bytes, bool chosen) {
    const fs::path f = dir_ / "bios" / "SCPH1001.BIN";
    std::ofstream(f, std::ios::binary) << bytes;
    if (chosen) std::ofstream(dir_ / "bios.cfg") << f.string() << "\n";
  }
  fs::path dir_;
  std::string argv0_;
};

// The guest's JOIN appendix from its BIOS line on: preference, OpenBIOS,
// retail, the card's two flags, the retail CRC.
std::string appendix_of(const std::string &join) {
  size_t at = 0;
  for (int line = 0; line < 4 && at != std::string::npos; line++) at = join.find('\n', at + 1);
  return at == std::string::npos ? "" : join.substr(at + 1);
}

TEST_F(SeatOffers, AGuestsJoinCarriesItsOfferAsItIsWhenSent) {
  const int port = vosk_udp_find_free_port(44000 + getpid() % 9000, 64);
  ASSERT_GT(port, 0);
  LanPeer host("127.0.0.1", port);
  own_dump(kRetailA, false);
  const std::string id = "lan:127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(ae_np_join(nullptr, id.c_str(), "", nullptr), AE_LAN_JOIN_PENDING);
  // The host's side of the handshake: PONG, then the lobby naming the guest.
  std::string join;
  VoskSockAddr guest{};
  for (int n = 0; n < 500 && join.empty(); n++) {
    pump(1);
    for (auto &[text, from] : host.receive()) {
      if (text.rfind("VELQ1 PING", 0) == 0) host.send("VELQ1 PONG\n", from);
      if (text.rfind("VELQ3 JOIN\n", 0) == 0) {
        join = text;
        guest = from;
      }
    }
  }
  ASSERT_FALSE(join.empty());
  // Dump A found, not chosen: OpenBIOS preferred, both usable.
  EXPECT_EQ(appendix_of(join), "openbios\n1\n1\n0\n0\n" + hex(zcrc(kRetailA)) + "\n");
  AeLanLobbyState room;
  room.endpoint = "127.0.0.1:" + std::to_string(port);
  room.seat_ids[0] = "host-id";
  room.seat_names[0] = "Host";
  room.seat_ids[1] = ae_np_lan_local_player_id();
  room.seat_names[1] = "Guest";
  char update[2560];
  const int n = ae_np_lan_build_update(3, room, update, sizeof update);
  host.send(std::string(update, (size_t)n), guest);
  for (int i = 0; i < 500 && ae_np_lan_join_result() == AE_LAN_JOIN_PENDING; i++) pump(1);
  ASSERT_EQ(ae_np_lan_join_result(), 0);
  ASSERT_TRUE(g_lnch.joined_lan);

  // The player chooses dump B: the next keep-alive JOIN carries it.
  own_dump(kRetailB, true);
  std::string again;
  for (int i = 0; i < 1500 && again.find("scph1001\n") == std::string::npos; i++) {
    pump(1);
    for (auto &[text, from] : host.receive())
      if (text.rfind("VELQ3 JOIN\n", 0) == 0) again = text;
  }
  EXPECT_EQ(appendix_of(again), "scph1001\n1\n1\n0\n0\n" + hex(zcrc(kRetailB)) + "\n");
}

// The host's settlement over its own offer and one guest's JOIN, by the
// rule: a retail image everyone has is used when the host chose it; OpenBIOS
// when somebody prefers it or the images differ and everyone can run it;
// otherwise the start is refused naming both images, and nothing is sent.
TEST_F(SeatOffers, TheHostSettlesOverItsOwnOfferAndTheGuestsJoin) {
  const std::string a = hex(zcrc(kRetailA)), b = hex(zcrc(kRetailB));
  struct Case {
    const char *what;
    bool host_chooses_a;
    std::string guest_appendix;  // preference, OpenBIOS, retail, card, share, CRC
    const char *token;           // "" refused
    std::string crc_line;
  };
  const Case cases[] = {
      {"same dump, the host prefers OpenBIOS", false, "scph1001\n1\n1\n0\n0\n" + a + "\n", "openbios", ""},
      {"same dump chosen by the host", true, "openbios\n1\n1\n0\n0\n" + a + "\n", "scph1001", a},
      {"same dump, the guest cannot run OpenBIOS", false, "scph1001\n0\n1\n0\n0\n" + a + "\n", "scph1001", a},
      {"different dumps, everyone runs OpenBIOS", true, "scph1001\n1\n1\n0\n0\n" + b + "\n", "openbios", ""},
      {"different dumps, the guest cannot run OpenBIOS", true, "scph1001\n0\n1\n0\n0\n" + b + "\n", "", ""},
      {"no dump on the guest, which cannot run OpenBIOS", true, "openbios\n0\n0\n0\n0\n\n", "openbios", ""},
  };
  own_dump(kRetailA, false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "bios.cfg");
    own_dump(kRetailA, c.host_chooses_a);
    const int port = vosk_udp_find_free_port(45000 + getpid() % 9000, 64);
    char bind[96];
    snprintf(bind, sizeof bind, "127.0.0.1:%d", port);
    ASSERT_EQ(ae_np_create(nullptr, "Room", bind, "", nullptr, 1, 2), 0);
    g_lnch.lan_beacon_announce_ms = ae_np_lan_now_ms() + 600000;
    LanPeer guest("127.0.0.2");
    guest.send("VELQ3 JOIN\nguest-id\nGuest\n\n" + c.guest_appendix, port);
    pump();
    guest.receive();
    const int rc = ae_np_request_start(nullptr, nullptr);
    pump();
    std::string start;
    for (auto &[text, from] : guest.receive())
      if (text.rfind("VELQ1 START\n", 0) == 0) start = text;
    if (!*c.token) {
      EXPECT_EQ(rc, -1);
      EXPECT_TRUE(start.empty()) << start;
      EXPECT_STREQ(psx_lobby_join_info()->last_error,
                   ("Players use different BIOS images (BIOS " + a + " and BIOS " + b +
                    "), and not everyone has OpenBIOS. Use the same BIOS dump.")
                       .c_str());
      EXPECT_STREQ(g_lnch.session_bios, "");
    } else {
      EXPECT_EQ(rc, 0);
      ASSERT_FALSE(start.empty());
      // ... BIOS token, guest card (none offered), retail CRC.
      const std::string tail = std::string("\n") + c.token + "\n0\n" + c.crc_line + "\n";
      EXPECT_EQ(start.substr(start.size() - tail.size()), tail) << start;
      EXPECT_STREQ(g_lnch.session_bios, c.token);
      EXPECT_EQ(hex(g_lnch.session_bios_crc), c.crc_line.empty() ? "00000000" : c.crc_line);
    }
    ae_np_leave(nullptr);
    psx_lobby_set_last_error("");
  }
}

// A seat in an online room sends its offer as it is now with ready.
TEST_F(SeatOffers, ReadyRefreshesTheOffer) {
  own_dump(kRetailB, true);
  ae_np_set_ready(nullptr, 1);
  const PsxLobbyBiosOffer *o = psx_lobby_bios_offer();
  EXPECT_EQ(o->present, 1);
  EXPECT_EQ(o->can_scph1001, 1);
  EXPECT_EQ(o->prefers_openbios, 0);
  EXPECT_EQ(o->retail_crc, zcrc(kRetailB));
}

// Messages of the raw member until one holds `text` (30 s at most), this
// process's netplay pump running meanwhile.
bool member_hears(lobbytest::RawMember &m, const std::string &text) {
  for (int i = 0; i < 300; i++) {
    ae_np_pump(nullptr);
    pollfd p{m.fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    static char buf[70000];
    int closed = 0;
    const int n = vosk_ws_read_text(m.fd, buf, sizeof buf, &closed);
    if (closed) return false;
    if (n > 0 && std::string(buf, (size_t)n).find(text) != std::string::npos) return true;
  }
  return false;
}

// The host of an online room: its pump sends its offer with ready (and
// again once the player chooses another dump); a guest's offer on its ready
// reaches the host's settlement, which refuses two dumps when the guest
// cannot run OpenBIOS and settles on the dump both have; the guest's shared
// card is slot 2 of that match.
TEST_F(SeatOffers, AnOnlineRoomCarriesEachSeatsOffersToTheHostsStart) {
  lobbytest::ServerProcess server;
  ASSERT_TRUE(server.start());
  const std::string fp(64, 'a'), a = hex(zcrc(kRetailA)), b = hex(zcrc(kRetailB));
  psx_lobby_set_display_name("Ash");
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  psx_lobby_set_disc_fp(fp.c_str());
  ASSERT_EQ(psx_lobby_connect(server.url().c_str()), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_player_id()[0] != 0; }, 30000));
  psx_lobby_set_max_slots(2);
  own_dump(kRetailA, false);
  ASSERT_EQ(psx_lobby_create("Room", nullptr, nullptr, nullptr, "127.0.0.1:7777", nullptr), 0);
  ASSERT_TRUE(lobbytest::pump_until([] { return psx_lobby_in_lobby() && psx_lobby_join_info()->valid; }, 30000));
  lobbytest::RawMember guest;
  ASSERT_TRUE(guest.open(server.tcp_port));
  guest.say("{\"op\":\"hello\",\"display_name\":\"Birch\",\"game_name\":\"Cinder Hollow\"}");
  guest.say("{\"op\":\"join\",\"lobby_id\":\"" + std::string(psx_lobby_join_info()->lobby_id) +
            "\",\"password\":\"\",\"guest_bind\":\"0.0.0.0:7778\",\"display_name\":\"Birch\",\"game_name\":"
            "\"Cinder Hollow\",\"game_version\":\"0.1.23\",\"disc_fp\":\"" + fp + "\"}");
  ASSERT_FALSE(guest.wait_op("joined").empty());
  // Dump A found, OpenBIOS preferred; then the player chooses dump A.
  EXPECT_TRUE(member_hears(guest, "\"bios_offer\":{\"v\":1,\"prefer\":\"openbios\",\"can_openbios\":true,"
                                  "\"can_scph1001\":true,\"retail_crc\":\"" + a + "\"}"));
  own_dump(kRetailA, true);
  EXPECT_TRUE(member_hears(guest, "\"prefer\":\"scph1001\",\"can_openbios\":true,\"can_scph1001\":true,"
                                  "\"retail_crc\":\"" + a + "\""));

  // The host's card offer rides on ready as well.
  ASSERT_EQ(ae_np_memcard_offer_set(nullptr, 1, 0), 0);
  EXPECT_TRUE(member_hears(guest, "\"memcard_offer\":{\"v\":1,\"has_card\":true,\"share\":false}"));

  const auto guest_offers = [&](const std::string &crc, const std::string &card) {
    guest.say("{\"op\":\"set_ready\",\"ready\":true,\"bios_offer\":{\"v\":1,\"prefer\":\"scph1001\","
              "\"can_openbios\":false,\"can_scph1001\":true,\"retail_crc\":\"" + crc + "\"}" + card + "}");
    return lobbytest::pump_until(
        [&] {
          PsxLobbyMember m;
          return psx_lobby_member_count() == 2 && psx_lobby_member_get(1, &m) && m.has_bios_offer &&
                 hex(m.retail_crc) == crc && m.has_memcard_offer == !card.empty();
        },
        30000);
  };
  ASSERT_TRUE(guest_offers(b, ""));
  EXPECT_EQ(ae_np_request_start(nullptr, nullptr), -1);
  // The room's members come first, the local player's offer last.
  EXPECT_STREQ(psx_lobby_join_info()->last_error,
               ("Players use different BIOS images (BIOS " + b + " and BIOS " + a +
                "), and not everyone has OpenBIOS. Use the same BIOS dump.")
                   .c_str());
  EXPECT_STREQ(g_lnch.session_bios, "");
  psx_lobby_set_last_error("");
  // The guest also shares its card: it is slot 2 of the match.
  ASSERT_TRUE(guest_offers(a, ",\"memcard_offer\":{\"v\":1,\"has_card\":true,\"share\":true}"));
  EXPECT_EQ(ae_np_request_start(nullptr, nullptr), 0);
  EXPECT_STREQ(g_lnch.session_bios, "scph1001");
  EXPECT_EQ(hex(g_lnch.session_bios_crc), a);
  EXPECT_TRUE(member_hears(guest, "\"guest_memcard_active\":true"));
  g_lnch.memcard_offer = PsxLobbyMemcardOffer{};
  ae_np_leave(nullptr);
  psx_lobby_disconnect();
}

}  // namespace
