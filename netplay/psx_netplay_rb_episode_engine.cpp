// Our own episode's record in the network library's episode engine: its
// creation with the host's callbacks, and the phase it holds.
#include <cstdio>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace {

int32_t host_save_state(void *, uint32_t tick) {
  return psx_rb_ep::ring_has(tick, nullptr) ? 0 : -1;
}

// The driver loads the newest snapshot at or before the tick.
int32_t host_load_state(void *, uint32_t tick) {
  uint32_t from = 0;
  return psx_rb_ep::ep.ops.resimulate && psx_rb_ep::ep.ops.resimulate(tick, &from) ? 0 : -1;
}

int32_t host_advance_sim(void *) {
  return 0;
}

uint32_t host_state_digest(void *) {
  PsxRbDigests d;
  return psx_rb_ep::final_digest(psx_rb_ep::ran_through(), &d) ? d.core : 0;
}

int host_hash_confirm_through(void *, uint32_t tick) {
  return vosk_hc_confirm_through(&g_np.hash_confirm, tick);
}

// A seat's real input of a tick as a history row; false while it has not arrived.
int host_get_input_row(void *, uint32_t seat, uint32_t tick, VoskInputFrame *out) {
  PsxNetPad pad;
  if (!psx_rb_ep::ep.ops.real_input || !psx_rb_ep::ep.ops.real_input(int(seat), tick, &pad)) return 0;
  *out = VoskInputFrame{tick, pad.buttons, int8_t(pad.lx - 0x80), int8_t(pad.ly - 0x80), 0, 1, pad.analog, 0};
  return 1;
}

int host_hash_confirm_promote(void *tick) {
  return tick && vosk_hc_confirm_through(&g_np.hash_confirm, *static_cast<const uint32_t *>(tick));
}

uint32_t clamp_seats(int32_t n) {
  return n < 2 ? 2u : n > 8 ? 8u : uint32_t(n);
}

}  // namespace

namespace psx_rb_ep {

void engine_create() {
  const VoskRollbackConfig c{uint32_t(g_np.local_slot > 0 ? g_np.local_slot : 0),
                             uint32_t(g_np.delay > 0 ? g_np.delay : 0),
                             0,
                             clamp_seats(g_np.slot_count),
                             24,
                             0,
                             24,
                             0};
  VoskRollbackCallbacks cb{};
  cb.save_state = host_save_state;
  cb.load_state = host_load_state;
  cb.advance_sim = host_advance_sim;
  cb.state_digest = host_state_digest;
  cb.hash_confirm_through = host_hash_confirm_through;
  cb.get_input_row = host_get_input_row;
  cb.contract.invented_within_drift = host_hash_confirm_promote;
  ep.rb = vosk_rb_create(&c, &cb);
  if (!ep.rb) {
    psx_log(PSX_LOG_ERROR, "morvathen: rb session create FAILED\n");
    std::fflush(stderr);
  }
}

void engine_destroy() {
  vosk_rb_destroy(ep.rb);
  ep.rb = nullptr;
}

int own_phase() {
  const uint32_t p = vosk_rb_get_phase(ep.rb);
  return p == VOSK_RB_REPLAY || p == VOSK_RB_VERIFY || p == VOSK_RB_TIP_HOLD ? int(p) : kClosed;
}

// Our episode ends: committed (its target resolved) or aborted; the engine
// goes back to live.
void own_end(uint32_t phase) {
  vosk_rb_set_phase(ep.rb, phase);
  vosk_rb_session_reset(ep.rb);
}

}  // namespace psx_rb_ep
