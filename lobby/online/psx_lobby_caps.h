/* A room's match capabilities: the settings every seat of a match must share,
   carried as the "match_caps" JSON object of the room messages. */
#ifndef MORV_LOBBY_ONLINE_PSX_LOBBY_CAPS_H
#define MORV_LOBBY_ONLINE_PSX_LOBBY_CAPS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxLobbyMatchCaps {
  int32_t present;
  int32_t aspect_num;
  int32_t aspect_den;
  int32_t turbo_loads;
  int32_t bios_hle;
  int32_t fast_boot;
  int32_t auto_skip_fmv;
  int32_t input_delay;
  int32_t input_prediction;
  int32_t force_input_relay;
  int32_t force_turn;
  int32_t rollback;
  int32_t multitap_analog;
  int32_t guest_memcard;
  int32_t guest_memcard_active;
  char language[16];
  char session_bios[16];
  uint32_t session_bios_crc;
} PsxLobbyMatchCaps;

/* The defaults of a record read from JSON (present stays 0). */
void psx_lobby_match_caps_defaults(PsxLobbyMatchCaps *c);
/* Writes ",\"match_caps\":{...}"; the text's length, or 0 when it does not fit. */
size_t append_match_caps_json(char *out, size_t size, const PsxLobbyMatchCaps *c);
/* 1 when the text carries a "match_caps" object (read into *c, present 1);
   0 leaves *c unchanged. */
int parse_match_caps_json(const char *text, PsxLobbyMatchCaps *c);

#ifdef __cplusplus
}
#endif

#endif
