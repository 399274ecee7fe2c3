/*
 * Maintains the BIOS and memory-card offer rows of seats 0 to 7 in g_lnch and fills the local
 * player's rows from the local offers. Seats outside that range are ignored, so callers need not
 * check them first.
 */
#include "lobby/lan/lan_settings.h"

#include <utility>

#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"



int ae_np_clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void ae_np_lan_bios_row_reset(int seat) {
  if (seat < 0 || seat >= 8) return;
  g_lnch.lan_slot_bios[seat] = AeLanSeatBios{0, 1, 1, 0, 0};
}

void ae_np_lan_bios_row_store(int seat, int prefers_openbios, int can_openbios, int has_retail, uint32_t crc) {
  if (seat < 0 || seat >= 8) return;
  // A seat that offers neither BIOS is taken as able to run OpenBIOS.
  const bool retail = has_retail != 0;
  // The CRC is kept only beside a retail BIOS. An offer of 0 for both BIOS kinds is stored as
  // can_openbios 1, has_retail 0 and CRC 0.
  g_lnch.lan_slot_bios[seat] = AeLanSeatBios{1, prefers_openbios != 0, can_openbios != 0 || !retail, retail,
                                             retail ? crc : 0};
}

void ae_np_lan_memcard_row_clear(int seat) {
  if (seat >= 0 && seat < 8) g_lnch.lan_slot_memcard[seat] = AeLanSeatMemcard{0, 0, 0};
}

void ae_np_lan_reset_seat_rows() {
  for (int i = 0; i < 8; i++) {
    ae_np_lan_bios_row_reset(i);
    ae_np_lan_memcard_row_clear(i);
  }
}

void ae_np_lan_refresh_local_bios_row(int seat) {
  const PsxLobbyBiosOffer *o = psx_lobby_bios_offer();
  // Without a local offer the row holds the same OpenBIOS defaults as the empty form, but is
  // marked valid.
  if (!o || !o->present) {
    ae_np_lan_bios_row_store(seat, 1, 1, 0, 0);
    return;
  }
  ae_np_lan_bios_row_store(seat, o->prefers_openbios, o->can_openbios, o->can_scph1001,
                           o->can_scph1001 ? o->retail_crc : 0);
}

void ae_np_lan_sync_local_slot_memcard() {
  int seat = g_lnch.lan_my_slot;
  if (g_lnch.hosting_lan) {
    AeLanLobbyState s;
    if (!ae_np_read_lan_state(&s)) return;
    // The host's seat follows its player through swaps, so it is read from the lobby state; a
    // guest uses lan_my_slot.
    seat = s.host_seat;
  }
  if (seat >= 0 && seat < 8 && g_lnch.memcard_offer.present)
    g_lnch.lan_slot_memcard[seat] = AeLanSeatMemcard{1, g_lnch.memcard_offer.has_card != 0,
                                                     g_lnch.memcard_offer.share != 0};
}

void ae_np_lan_swap_seat_rows(int a, int b) {
  if (a < 0 || b < 0 || a >= 8 || b >= 8) return;
  std::swap(g_lnch.lan_slot_bios[a], g_lnch.lan_slot_bios[b]);
  std::swap(g_lnch.lan_slot_memcard[a], g_lnch.lan_slot_memcard[b]);
}
