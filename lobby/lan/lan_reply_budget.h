/* How often the LAN host answers a source that holds no seat: a BROWSE is
   answered by a larger beacon and a first JOIN by the whole lobby, so a
   forged source address would turn the host into an amplifier. Each IPv4
   address gets a few such answers per second, all sources together a few
   dozen; seated guests are not counted. Launcher thread only. */
#ifndef MORV_LOBBY_LAN_LAN_REPLY_BUDGET_H
#define MORV_LOBBY_LAN_LAN_REPLY_BUDGET_H

#include <stdint.h>

#include "net/vosk_platform.h"

#define AE_LAN_REPLY_WINDOW_MS 1000u
#define AE_LAN_REPLIES_PER_SOURCE 4u
#define AE_LAN_REPLIES_PER_WINDOW 32u

/* Whether one more answer may go to `from` at `now_ms`; counts it when so. */
bool ae_np_lan_reply_budget_take(const VoskSockAddr &from, uint64_t now_ms);
/* Forgets every count (a new room). */
void ae_np_lan_reply_budget_reset(void);

#endif
