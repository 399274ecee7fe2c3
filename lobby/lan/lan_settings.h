/* The netplay settings the LAN lobby announces and adopts (input delay,
   prediction window, rollback), the per-seat BIOS and memory-card offer rows
   and the local memory-card offer. Launcher thread only. */
#ifndef MORV_LOBBY_LAN_LAN_SETTINGS_H
#define MORV_LOBBY_LAN_LAN_SETTINGS_H

#include <stdint.h>

#include "lobby/online/psx_lobby.h"

int ae_np_clamp(int v, int lo, int hi);

struct AeLanSeatBios {
  int valid;
  int prefers_openbios;
  int can_openbios;
  int has_retail;
  uint32_t retail_crc;
};

struct AeLanSeatMemcard {
  int present;
  int has_card;
  int share;
};

/* Empty form: not valid, prefers and can use OpenBIOS, no retail BIOS. */
void ae_np_lan_bios_row_reset(int seat);
void ae_np_lan_bios_row_store(int seat, int prefers_openbios, int can_openbios, int has_retail, uint32_t crc);
void ae_np_lan_memcard_row_clear(int seat);
void ae_np_lan_reset_seat_rows();
/* The local seat's BIOS row from the local BIOS offer. */
void ae_np_lan_refresh_local_bios_row(int seat);
/* The local seat's memory-card row from the local offer (when present). */
void ae_np_lan_sync_local_slot_memcard();
/* Swaps every per-seat offer row of seats a and b (both 0..7). */
void ae_np_lan_swap_seat_rows(int a, int b);

#endif
