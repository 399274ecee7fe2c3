// Shared helpers of the rollback episodes and their record.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

Episodes ep;

uint32_t now_tick() {
  return vosk_session_sim_tick(g_np.session);
}

// The host's monotonic clock, never 0 (0 marks a time not set).
uint64_t clock_ms() {
  const uint64_t t = psx_host_mono_ms();
  return t ? t : 1;
}

int peer_seat() {
  return 1 - g_np.local_slot;
}

PsxRbWireView view() {
  return PsxRbWireView{now_tick(),    g_np.local_slot, peer_seat(),     own_phase() != kClosed ? ep.own.epoch : 0u,
                       ep.own.target, ep.follow.epoch, ep.follow.target};
}

bool final_digest(uint32_t tick, PsxRbDigests *d) {
  *d = PsxRbDigests{};
  return ep.ops.final_digest && ep.ops.final_digest(tick, d);
}

// The first part in which two digests of one tick differ, or nullptr. The
// audio-video and extension parts count only where both seats measured them.
const char *differing_part(const Digest &a, const Digest &b) {
  if (a.core != b.core) return "core";
  if (a.av && b.av && a.av != b.av) return "av";
  if (a.aux && b.aux && a.aux != b.aux) return "ext";
  return nullptr;
}

// One line per condition, then every 64th.
bool sparse(uint32_t n) {
  return n == 1 || n % 64 == 0;
}

void drop(int verdict, const char *what) {
  uint32_t &n = verdict == PSX_RB_WIRE_MALFORMED ? ep.st.dropped_malformed : ep.st.dropped_stale;
  n++;
  if (sparse(n)) {
    psx_log(PSX_LOG_WARN, "morvathen: rb %s dropped \xE2\x80\x94 %s (%u so far)\n", what,
            verdict == PSX_RB_WIRE_MALFORMED ? "malformed" : "stale episode", n);
    std::fflush(stderr);
  }
}

void raise_agreed(uint32_t tick) {
  if (!g_rb.agreed_valid || g_rb.agreed_through < tick) psx_rb_agreed_set(tick);
}

void send_sync(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, int seat, int kind, uint8_t flags) {
  vosk_session_send_rb_sync(g_np.session, epoch, mismatch, load, target, uint8_t(seat), uint8_t(kind), flags);
}

bool busy() {
  return ep.ops.busy && ep.ops.busy();
}

int ring_has(uint32_t tick, void *) {
  return ep.ops.ring_has && ep.ops.ring_has(tick);
}

int peer_wire_has(uint32_t tick, void *) {
  PsxNetPad pad;
  return ep.ops.real_input && ep.ops.real_input(peer_seat(), tick, &pad);
}

uint32_t ring_newest(uint32_t live) {
  for (uint32_t t = live; t > 0 && live - t < 2 * PSX_RB_WIRE_MAX_SPAN; t--)
    if (ring_has(t, nullptr)) return t;
  return 0;
}

// The ring holds the load tick, or a snapshot before it that the driver
// re-simulates the load tick from (a follower re-simulates from the newest
// snapshot at or before it; the tip's own snapshot may still be pending).
bool ring_serves(uint32_t load) {
  for (uint32_t t = load; t > 0 && load - t < PSX_RB_WIRE_MAX_SPAN; t--)
    if (ring_has(t, nullptr)) return true;
  return false;
}

void cooldown(uint32_t ticks, const char *why) {
  psx_rb_cooldown_apply(&ep.cooldown, now_tick(), ticks, why);
}

// Re-simulates from the newest snapshot at or before `tick`, the seats'
// agreed point after a failed episode.
bool realign_to(uint32_t tick, const char *why) {
  uint32_t at = 0;
  if (!tick || !ep.ops.resimulate) return false;
  if (!ep.ops.resimulate(tick, &at)) {
    psx_log(PSX_LOG_ERROR, "morvathen: rb realign SKIPPED tick=%u \xE2\x80\x94 snap missing (%s)\n", tick, why);
    std::fflush(stderr);
    return false;
  }
  ep.st.realigned++;
  psx_log(PSX_LOG_ERROR, "morvathen: rb realign queued tick=%u \xE2\x86\x92 sim=%u pin=0 (%s)\n", at, at + 1, why);
  std::fflush(stderr);
  return true;
}

// Our digests of a tick against the peer's, once both are there: 1 equal,
// -1 different (the part named in `*part`), 0 not yet. A post carries no
// extension digest.
int compare(uint32_t tick, const Digest &peer, bool post, const char **part) {
  PsxRbDigests d;
  if (!peer.valid || !final_digest(tick, &d)) return 0;
  const char *p = differing_part(Digest{1, d.core, d.av, post ? 0u : d.aux}, peer);
  if (part) *part = p;
  return p ? -1 : 1;
}

void send_baseline(uint32_t epoch, uint32_t load, int *sent) {
  PsxRbDigests d;
  if (*sent || !final_digest(load, &d)) return;
  vosk_session_send_rb_baseline(g_np.session, epoch, load, d.core, 1, d.av, d.aux);
  *sent = 1;
}

void send_post(uint32_t epoch, uint32_t target, int *sent, uint64_t *sent_ms, Digest *local) {
  PsxRbDigests d;
  if (*sent || !final_digest(target, &d)) return;
  vosk_session_send_rb_post(g_np.session, epoch, target, d.core, d.av, 0);
  *sent = 1;
  *sent_ms = psx_host_mono_ms();
  if (local) *local = Digest{1, d.core, d.av, 0};
}

// The newest tick run.
uint32_t ran_through() {
  const uint32_t sim = now_tick();
  return sim ? sim - 1 : 0;
}

// A seat's button word of a tick as it stands on the wire; -1 when missing.
int32_t wire_buttons(int seat, uint32_t tick) {
  PsxNetPad pad;
  return ep.ops.real_input && ep.ops.real_input(seat, tick, &pad) ? int32_t(pad.buttons) : -1;
}

}  // namespace psx_rb_ep
