#include "net/netplay_exit_reason.h"

#include <string.h>

extern "C" {

const char *netplay_exit_reason_text(const char *code) {
  static const struct {
    const char *code;
    const char *text;
  } k[] = {
      {"netplay_boot_mismatch",
       "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
      {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
      {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
      {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
      {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
      {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
  };
  if (!code) return nullptr;
  for (const auto &e : k)
    if (strcmp(e.code, code) == 0) return e.text;
  return nullptr;
}

int netplay_boot_mismatch_final(uint32_t first_tick, uint32_t current_tick, uint32_t threshold) {
  return first_tick != 0 && (uint32_t)(current_tick - first_tick) >= threshold ? 1 : 0;
}

}  // extern "C"
