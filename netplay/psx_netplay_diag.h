/* Netplay diagnostics: switches read once from the environment, the
   session's health file "saves/netplay/net_diag.jsonl" (PSX_NET_DIAG), the
   per-tick frame-digest log (PSX_NET_DIGEST_LOG: "sim=%u core=%08x" lines, so
   two seats' runs can be compared line by line) and the match script
   (PSX_NET_SCRIPT) that drives a headless seat's pad and the host's saves
   and loads for tests and reproductions. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_DIAG_H
#define MORV_NETPLAY_PSX_NETPLAY_DIAG_H

#include <stddef.h>
#include <stdint.h>

#include "core/psx_error.h"
#include "core/psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

/* PSX_NET_DELAY_SYNC_DIAG, else PSX_NET_STARVATION_DIAG: the first set and
   non-empty decides (first character not "0"). */
int np_delay_sync_diag_enabled(void);

void psx_netplay_diag_set_snapshot(const char *transport, int32_t max_players, int32_t player_count);
/* The transport label ("off" before any start) and the two counts; 1 once configured. */
int32_t psx_netplay_diag_snapshot(char *buf, size_t size, int32_t *max_players, int32_t *player_count);
/* One step of the health file writer; closing it (shutdown, new session). */
void psx_netplay_diag_tick(void);
void psx_netplay_diag_close(void);
/* "saves/netplay/net_diag.jsonl" text escaping: characters 1..31 left out,
   '"' and '\' escaped; stops before `limit` characters. */
void np_diag_json_escape(const char *in, char *out, size_t limit);
/* The NAT class of a connection path: "lan" is the caller's (no ICE);
   "pending" for none or "pending", "failed", "turn" for "relay", "stun" for
   "srflx" and "prflx", "host", else "unknown". */
const char *np_diag_ice_nat(const char *ice_path);

/* A finished tick's digest for the digest log. */
void psx_netplay_diag_frame_digest(uint32_t tick, uint32_t core);
/* PSX_NET_PLANT_DESYNC=<tick>: at that tick's finish one byte of guest RAM
   above the stack is flipped on this seat only (checks desync reporting). */
void psx_netplay_diag_plant_desync(uint32_t tick);
/* Script events of a finished tick (host: "save N" and "load N" requests). */
void psx_netplay_diag_frame_finished(uint32_t tick);

/* The match script: lines "<tick> pad <hex word>" (the local pad holds the
   word from that tick on), "<tick> save <slot>", "<tick> load <slot>".
   1 and the pad for `tick` when a script with pad lines is given. */
int psx_netplay_script_pad(uint32_t tick, PsxNetPad *pad);
/* Parses script text into the table (for the reader and tests); 1 and the
   number of lines taken in `lines` (may be NULL), or 0 with a message for a
   line that does not parse. */
int psx_netplay_script_parse(const char *text, int *lines, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif
