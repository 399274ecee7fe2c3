#include "netplay/psx_netplay.h"

#include <cstdlib>
#include <cstring>

namespace {

// The variable's text when it is set and not empty, else null.
const char *env_text(const char *name) {
  const char *v = std::getenv(name);
  return v && *v ? v : nullptr;
}

void env_int(const char *name, int32_t &member) {
  if (const char *v = env_text(name)) member = int32_t(std::strtol(v, nullptr, 10));
}

}  // namespace

extern "C" void psx_netplay_set_endpoint(char field[PSX_NETPLAY_ENDPOINT_MAX + 1], const char *text) {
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

extern "C" void psx_netplay_apply_env(PsxNetplayConfig *c) {
  if (!c) return;
  if (const char *v = env_text("PSX_NETPLAY"); v && v[0] != '0') c->enabled = 1;
  env_int("PSX_NET_SLOT", c->slot);
  env_int("PSX_NET_SLOTS", c->slots);
  env_int("PSX_NET_INPUT_PLAYER", c->input_player);
  env_int("PSX_NET_DELAY", c->delay);
  env_int("PSX_NET_PREDICTION", c->prediction);
  if (const char *v = env_text("PSX_NET_SESSION_ID")) c->session_id = uint32_t(std::strtoul(v, nullptr, 10));
  if (const char *v = env_text("PSX_NET_BIND")) psx_netplay_set_endpoint(c->bind, v);
  if (const char *v = env_text("PSX_NET_PEER")) psx_netplay_set_endpoint(c->peer, v);
  if (const char *v = env_text("PSX_NET_TRANSPORT")) {
    if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE")) c->transport = 1;
    if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN")) c->transport = 2;
  }
  if (const char *v = env_text("PSX_NET_FORCE_TURN"); v && v[0] != '0') c->force_turn = 1;
  if (const char *v = env_text("PSX_NET_MODE")) {
    if (!std::strcmp(v, "rollback") || !std::strcmp(v, "rb")) c->rollback = 1;
    if (!std::strcmp(v, "delay") || !std::strcmp(v, "delay-sync")) c->rollback = 0;
  }
  if (const char *v = env_text("PSX_NET_GUEST_MEMCARD")) c->guest_memcard = v[0] != '0';
  if (const char *v = env_text("PSX_NET_HOST_SPECTATES")) c->host_spectates = v[0] != '0';
}

extern "C" int32_t psx_netplay_final_slots(int32_t slots, int32_t host_spectates, int32_t game_max_seats) {
  if (slots <= 1) slots = game_max_seats > 2 ? game_max_seats : 2;
  const int32_t most = host_spectates ? 4 : 3;
  return slots > most ? most : slots;
}
