/* The start of a lobby's match: the local BIOS offer, the one session BIOS
   every seat boots, the host's START announcement (repeated until every
   seat of the plan acknowledges it, or given up with the names of those
   who did not), the launch records, and the lobby's state once the match
   has ended. Launcher thread only. */
#ifndef MORV_FRONTEND_LAN_LAN_START_H
#define MORV_FRONTEND_LAN_LAN_START_H

#include <stdint.h>

#include <string>

#include "lobby/lan/lan_state.h"
#include "netplay/netplay_launch.h"
#include "net/vosk_platform.h"

struct PelmoraLauncherCSettings;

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

/* The local offer from the configuration's BIOS choice (`bios_path`, else
   the cached "bios.cfg" path, else a retail dump found near the executable),
   handed to the lobby client. */
void ae_np_refresh_bios_offer(const char *bios_path);
void ae_np_lan_sync_local_slot_bios();
void ae_np_set_session_bios_token(const char *token, uint32_t crc);
void ae_np_log_settled_bios(const char *who);

/* 0 when the start was announced, -1 when refused or not possible. */
int ae_np_request_start(void *user, const PelmoraLauncherCSettings *settings);
/* 1 when a launch record is ready for fill_launch. */
int ae_np_launch_pending(void *user);
void ae_np_clear_launch_pending(void *user);
int ae_np_fill_launch(void *user, PelmoraLauncherCNetplayLaunch *out);

/* The LAN record of a started lobby for the player in `local_seat`; 0 when
   that player has no seat of the plan or the plan has more seats than the
   match (logged as the online path does), 1 when `*out` was filled. */
int ae_np_lan_fill_launch(const AeLanLobbyState &state, bool is_host, int local_seat,
                          PelmoraLauncherCNetplayLaunch *out);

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

/* Back from a match: the launch record and session BIOS cleared, the
   lobby no longer started, the LAN socket open again. */
void ae_np_lobby_after_match();

#endif
