/* The host's START announcement of a LAN room, repeated until every seat of
   the plan acknowledges it or given up with the names of those who did not,
   and the one session BIOS every seat boots. Launcher thread only. */
#ifndef MORV_LOBBY_LAN_LAN_START_WAIT_H
#define MORV_LOBBY_LAN_LAN_START_WAIT_H

#include <stdint.h>

#include <string>

#include "lobby/lan/lan_state.h"
#include "net/vosk_platform.h"

/* START is sent again this often to seats that have not acknowledged it... */
#define AE_LAN_START_RESEND_MS 250u
/* ...and the start is given up after this long. */
#define AE_LAN_START_TIMEOUT_MS 8000u

/* The host's announced start while seats have yet to acknowledge it. */
struct AeLanStartWait {
  bool active;
  uint64_t began_ms, sent_ms;
  std::string datagram;
  bool planned[8]; /* guest seat START went to */
  bool waiting[8]; /* seat of the plan that has not acknowledged */
};

/* The local BIOS offer is made by the front end (it reads the BIOS files):
   it registers the function the LAN lobby refreshes the offer through before
   a JOIN and when it seats the host (null: the offer stays as it is). */
typedef void (*AeLanBiosOfferRefresh)(const char *bios_path);
void ae_np_lan_set_bios_offer_refresh(AeLanBiosOfferRefresh refresh);
void ae_np_lan_refresh_bios_offer(const char *bios_path);
/* The offer refreshed and copied into this player's seat row. */
void ae_np_lan_sync_local_slot_bios();

/* "openbios" or "scph1001" (with the retail `crc`); anything else clears it. */
void ae_np_set_session_bios_token(const char *token, uint32_t crc);

/* Host: announces the start of `state` (its session id; `guest_memcard`: P2's
   card plays as slot 2) to every connected guest seat, which must answer. */
void ae_np_lan_start_announce(const AeLanLobbyState &state, bool guest_memcard);
/* Host: "VELQ5 STARTACK" from `from`. Guest: acknowledges START to the host. */
void ae_np_lan_host_start_ack(const char *body, const VoskSockAddr &from);
void ae_np_lan_guest_ack_start();
/* Host: while a start waits, every JOIN ends here (true): the player of a
   seat that has not acknowledged gets START again, nobody else is seated. */
bool ae_np_lan_start_answers_join(int seat, const VoskSockAddr &from);
/* Host: the player of `seat` (named `name`) left while the start waits for
   its answers: the start is given up and the host told who left. */
void ae_np_lan_start_seat_left(int seat, const std::string &name);
/* Host: resends START and gives the start up past its time-out. */
void ae_np_lan_start_pump();

#endif
