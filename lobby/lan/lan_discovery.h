/* Finding LAN rooms: a BROWSE broadcast on ports 7777..7808, the BEACON
   answers collected for a short window into at most 16 rows that age out
   after 8 s, and the room of this machine's own state file. Also the two
   endpoint-text parsers the other LAN modules use. Launcher thread only;
   nothing waits. */
#ifndef MORV_LOBBY_LAN_LAN_DISCOVERY_H
#define MORV_LOBBY_LAN_LAN_DISCOVERY_H

#include <stdint.h>

#include "lobby/lan/lan_rows.h"

#define AE_LAN_DISCOVERED_MAX 16
#define AE_LAN_ROW_TTL_MS 8000u

struct AeLanDiscovered {
  char endpoint[64];
  char lobby_name[64];
  char game_name[64];
  int seated;
  int max_slots;
  int has_password;
  int reply_ms;
  int input_delay;
  int prediction;
  int rollback;
  uint32_t session_id;
  uint64_t last_seen;
  /* The host's instance from its BEACON (0: unknown). Rows are one per
     instance, else one per endpoint. */
  uint64_t instance;
};

extern int g_lan_browse_sock;
extern int g_lan_browse_file_pending;

int ae_np_lan_endpoint_port(const char *endpoint);
bool ae_np_lan_endpoint_host(const char *endpoint, char buffer[64]);

void ae_np_lan_browse_start(uint32_t window_ms);
void ae_np_lan_browse_pump();
void ae_np_lan_discovered_upsert(const AeLanDiscovered &row);
void ae_np_lan_rescan();
void ae_np_lan_file_promote_without_rtt();
bool ae_np_lan_list_visible();
/* Row with exactly this endpoint, or null. */
const AeLanDiscovered *ae_np_lan_discovered_find(const char *endpoint);

int ae_np_request_list(void *user);
int ae_np_list_count(void *user);
int ae_np_list_get(void *user, int index, PelmoraLauncherCNetplayLobby *row);

#endif
