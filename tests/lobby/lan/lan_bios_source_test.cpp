// The LAN lobby's own seat row takes the BIOS offer through the source the
// front end registers; without one it keeps the offer the lobby client holds.
#include <gtest/gtest.h>

#include <string>

#include "lobby/lan/lan_start_wait.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"

namespace {

int g_calls = 0;
std::string g_path_seen;

// A source offering a retail dump (CRC 0x2E1F45A1) and no OpenBIOS.
void retail_source(const char *bios_path) {
  ++g_calls;
  g_path_seen = bios_path ? bios_path : "(none)";
  const PsxLobbyBiosOffer o{1, 0, 1, 0, 0x2E1F45A1u};
  psx_lobby_set_bios_offer(&o);
}

TEST(LanBiosSource, TheOwnSeatRowTakesTheRegisteredSourcesOfferOrKeepsTheClientsOne) {
  const struct {
    const char *name;
    AeLanBiosOfferRefresh source;
    int calls;
    const char *path;  /* the path the source was asked with ("" when not asked) */
    AeLanSeatBios row; /* valid, prefers_openbios, can_openbios, has_retail, retail_crc */
  } cases[] = {
      {"registered source", retail_source, 1, "(none)", {1, 0, 0, 1, 0x2E1F45A1u}},
      {"no source", nullptr, 0, "", {1, 1, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const PsxLobbyBiosOffer held{1, 1, 0, 1, 0};  // OpenBIOS only, as the client holds it
    psx_lobby_set_bios_offer(&held);
    g_calls = 0;
    g_path_seen.clear();
    g_lnch.hosting_lan = false;
    g_lnch.lan_my_slot = 1;
    g_lnch.lan_slot_bios[1] = AeLanSeatBios{};
    ae_np_lan_set_bios_offer_refresh(c.source);
    ae_np_lan_sync_local_slot_bios();
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(g_path_seen, c.path);
    const AeLanSeatBios &r = g_lnch.lan_slot_bios[1];
    EXPECT_EQ(r.valid, c.row.valid);
    EXPECT_EQ(r.prefers_openbios, c.row.prefers_openbios);
    EXPECT_EQ(r.can_openbios, c.row.can_openbios);
    EXPECT_EQ(r.has_retail, c.row.has_retail);
    EXPECT_EQ(r.retail_crc, c.row.retail_crc);
  }
  ae_np_lan_set_bios_offer_refresh(nullptr);
  const PsxLobbyBiosOffer none{};
  psx_lobby_set_bios_offer(&none);
  g_lnch.lan_my_slot = -1;
  g_lnch.lan_slot_bios[1] = AeLanSeatBios{0, 1, 1, 0, 0};
}

}  // namespace
