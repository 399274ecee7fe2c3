// The rollback controller's round-trip estimate; see the header.
#include "netplay/psx_netplay_rb_rtt.h"

namespace {

uint32_t g_rb_rtt_ema_ms;

}  // namespace

extern "C" {

uint32_t psx_rb_rtt_ema(uint32_t old_ms, uint32_t sample_ms) {
  // Integer division rounds down: an old 40 and a sample of 81 give 201 / 4 = 50.
  return old_ms ? (3 * old_ms + sample_ms) / 4 : sample_ms;
}

void psx_netplay_rb_rtt_note_post(uint64_t sent_ms, uint64_t now_ms) {
  // The order is tested before the unsigned subtraction, which would otherwise wrap.
  if (!sent_ms || now_ms < sent_ms || now_ms - sent_ms > 2000) return;
  g_rb_rtt_ema_ms = psx_rb_rtt_ema(g_rb_rtt_ema_ms, uint32_t(now_ms - sent_ms));
}

void psx_netplay_rb_rtt_seed(uint64_t sent_ms, uint64_t now_ms) {
  if (!sent_ms || g_rb_rtt_ema_ms >= 4 || now_ms < sent_ms + 4 || now_ms - sent_ms > 2000) return;
  // Replaces the estimate instead of smoothing, so a near-zero value does not hold the first real
  // wait down.
  g_rb_rtt_ema_ms = uint32_t(now_ms - sent_ms);
}

uint32_t psx_netplay_rb_rtt_estimate_ms(void) {
  return g_rb_rtt_ema_ms;
}

void psx_netplay_rb_rtt_reset(void) {
  g_rb_rtt_ema_ms = 0;
}

}  // extern "C"
