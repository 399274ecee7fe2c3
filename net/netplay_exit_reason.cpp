/*
 * Maps the code of an ended match to the sentence shown to the player, and decides when a boot
 * mismatch has lasted long enough to count.
 */
#include "net/netplay_exit_reason.h"

#include <string.h>

namespace {

struct Reason {
  const char *code;
  const char *text;
};

constexpr Reason kReasons[] = {
    {"netplay_boot_mismatch",
     "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
    {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
    {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
    {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
    {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
    {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
    {"netplay_spectator_behind", "You stopped watching: this spectator fell too far behind the players to catch up."},
};

}  // namespace

extern "C" {

const char *netplay_exit_reason_text(const char *code) {
  if (!code) return nullptr;
  for (const Reason &r : kReasons)
    if (!strcmp(r.code, code)) return r.text;
  return nullptr;
}

// A first tick of 0 means no mismatch so far. The unsigned difference stays right when the tick
// counter wraps: first 0xFFFFFFF0 and now 0x10 are 0x20 ticks apart, so a threshold of 32 is met.
int netplay_boot_mismatch_final(uint32_t first, uint32_t now, uint32_t threshold) {
  return first != 0 && now - first >= threshold ? 1 : 0;
}

}  // extern "C"
