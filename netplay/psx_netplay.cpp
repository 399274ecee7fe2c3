/*
 * Provides configuration defaults, the bounded endpoint copy and the final seat clamp, without
 * touching a session.
 */
#include "netplay/psx_netplay.h"

#include <cstring>

extern "C" void psx_netplay_set_endpoint(char field[PSX_NETPLAY_ENDPOINT_MAX + 1], const char *text) {
  // Longer text is cut so the terminator fits; null text empties the field.
  const size_t n = text ? strnlen(text, PSX_NETPLAY_ENDPOINT_MAX) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

extern "C" void psx_netplay_config_defaults(PsxNetplayConfig *c) {
  if (!c) return;
  std::memset(c, 0, sizeof *c);
  c->slots = 2;
  c->input_player = -1;
  c->delay = 2;
  c->prediction = 4;
  c->session_id = 1;
  psx_netplay_set_endpoint(c->bind, "0.0.0.0:7777");
}

extern "C" int32_t psx_netplay_final_slots(int32_t slots, int32_t host_spectates, int32_t game_max_seats) {
  // With slots 0 and a game maximum of 5, 5 is then cut to 3, or to 4 when the host spectates.
  if (slots <= 1) slots = game_max_seats > 2 ? game_max_seats : 2;
  const int32_t most = host_spectates ? 4 : 3;
  return slots > most ? most : slots;
}
