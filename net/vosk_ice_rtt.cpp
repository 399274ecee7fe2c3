/*
 * Measures round-trip time by sending this side's clock reading over an ICE connection and having
 * the peer echo it, so the two clocks need not agree. The owner calls the pump repeatedly. Without
 * a link the pump chooses between the TURN fallback, giving up and resending signals; with one it
 * records the path, answers and evaluates waiting datagrams and sends a ping when due. After
 * giving up the agent pointer is null, and both the pump and incoming signals do nothing.
 */
#include "net/vosk_ice_rtt.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "net/vosk_platform.h"
#include "util/psx_log.h"

struct VoskIceRtt {
  VoskIceAgent *agent;
  VoskIceEmit emit;
  void *user;
  // -1 until the first valid PONG, and again after a TURN restart, because the old path's figure
  // no longer applies.
  int32_t rtt_ms;
  uint64_t next_ping_ms;
  uint64_t next_resend_ms;
  uint64_t checks_ms; /* when the agent began its checks, 0 before */
  uint64_t start_ms;  /* of the open or of the TURN restart */
  int32_t fallback_tried;
  int32_t gave_up;
  char path[16];
};

namespace {

constexpr uint64_t kFallbackAfterMs = 3500;
constexpr uint64_t kPingEveryMs = 2000;
constexpr uint64_t kResendEveryMs = 2000;
/* A TURN server that never answers its allocation keeps the agent gathering
   for ever: without a path this long after the open or the TURN restart the
   probe stops. */
constexpr uint64_t kGiveUpAfterMs = 15000;

bool linked(int32_t state) { return state == VOSK_ICE_CONNECTED || state == VOSK_ICE_COMPLETED; }

void set_path(VoskIceRtt *p, const char *text) { snprintf(p->path, sizeof p->path, "%s", text); }

/* Splits "VOSKIR1\nKIND\nSTAMP[\n]" into kind and stamp; false otherwise. */
bool parse(const char *d, size_t n, char *kind, size_t kind_cap, char *stamp, size_t stamp_cap) {
  const char *end = d + n;
  const char *l1 = (const char *)memchr(d, '\n', n);
  // The tag line must be exactly seven bytes. "VOSKIR1\nPING\n1234\n" yields kind "PING" and stamp
  // "1234".
  if (!l1 || (size_t)(l1 - d) != 7 || memcmp(d, "VOSKIR1", 7) != 0) return false;
  const char *k = l1 + 1;
  const char *l2 = (const char *)memchr(k, '\n', (size_t)(end - k));
  if (!l2 || (size_t)(l2 - k) >= kind_cap) return false;
  memcpy(kind, k, (size_t)(l2 - k));
  kind[l2 - k] = '\0';
  const char *s = l2 + 1;
  const char *l3 = (const char *)memchr(s, '\n', (size_t)(end - s));
  // The last newline is optional, and whatever follows it is ignored.
  const size_t sl = (size_t)((l3 ? l3 : end) - s);
  if (sl >= stamp_cap) return false;
  memcpy(stamp, s, sl);
  stamp[sl] = '\0';
  return true;
}

void drain(VoskIceRtt *p, uint64_t now) {
  char buf[256];
  size_t n = 0;
  while (vosk_ice_agent_recv(p->agent, buf, sizeof buf - 1, &n) == 0) {
    if (n < 1 || n > 159) continue;
    char kind[8], stamp[160];
    if (!parse(buf, n, kind, sizeof kind, stamp, sizeof stamp)) continue;
    if (!strcmp(kind, "PING")) {
      char reply[96];
      const int len = snprintf(reply, sizeof reply, "VOSKIR1\nPONG\n%s\n", stamp);
      // snprintf returns the full length even when it cuts the text. The frame takes 14
      // characters, so stamps of up to 81 are echoed and longer ones get no reply rather than a
      // shortened one.
      if (len > 0 && len <= 95) vosk_ice_agent_send(p->agent, reply, (size_t)len);
    } else if (!strcmp(kind, "PONG")) {
      char *e = nullptr;
      // strtoull would accept leading blanks and a sign, and "-1" would wrap to a huge number;
      // requiring a digit first rules both out.
      if (!stamp[0] || stamp[0] < '0' || stamp[0] > '9') continue;
      const unsigned long long t = strtoull(stamp, &e, 10);
      // A stamp later than `now` would make the unsigned subtraction below wrap around.
      if (*e || t > now) continue;
      // `now` was read at the start of the pump, so time a PONG spent queued counts towards the
      // result: stamp 5000 handled at 5042 gives 42 ms.
      const uint64_t rtt = now - t;
      p->rtt_ms = rtt > 60000 ? 60000 : (int32_t)rtt;
    }
  }
}

/* The TURN fallback, once the direct checks ran for kFallbackAfterMs without
   a path (a peer that has not answered yet is slow, not unreachable); true
   when the agent is linked afterwards. */
bool try_fallback(VoskIceRtt *p, int32_t state, uint64_t now) {
  // 0 means the checks have not begun, so a clock reading of 0 is stored as 1.
  if (state == VOSK_ICE_CONNECTING && !p->checks_ms) p->checks_ms = now ? now : 1;
  if (!vosk_ice_agent_has_turn(p->agent) || vosk_ice_agent_is_force_relay(p->agent) || p->fallback_tried ||
      !p->checks_ms || now - p->checks_ms < kFallbackAfterMs)
    return false;
  // Set before the restart is tried, so a restart that fails is not attempted again.
  p->fallback_tried = 1;
  if (vosk_ice_agent_restart_force_relay(p->agent) == 0) {
    // The relayed attempt starts afresh: a new give-up period, signals due again at once, and no
    // round trip.
    p->checks_ms = 0;
    p->start_ms = now;
    p->next_resend_ms = 0;
    p->rtt_ms = -1;
    set_path(p, "pending");
  }
  vosk_ice_agent_poll(p->agent);
  const int32_t s = vosk_ice_agent_state(p->agent);
  if (s == VOSK_ICE_FAILED) set_path(p, "failed");
  return linked(s);
}

/* Releases the agent (and its TURN retries) and keeps the path "failed". */
bool give_up(VoskIceRtt *p, int32_t state, uint64_t now) {
  // With start_ms at 1000, the probe is given up at the first unlinked pump from 16000 on.
  if (now - p->start_ms < kGiveUpAfterMs) return false;
  psx_log(PSX_LOG_ERROR, "vosk_ice_rtt: probe failed \xE2\x80\x94 no path %llu ms after the start (state=%s)\n",
          (unsigned long long)(now - p->start_ms), vosk_ice_state_name(state));
  fflush(stderr);
  vosk_ice_agent_destroy(p->agent);
  p->agent = nullptr;
  // With the agent gone, this flag is what keeps the reported state at failed.
  p->gave_up = 1;
  set_path(p, "failed");
  return true;
}

}  // namespace

extern "C" {

int vosk_ice_rtt_open(VoskIceRtt **out, const VoskIceConfig *config, VoskIceEmit emit, void *user) {
  if (!out || !config) return -1;
  *out = nullptr;
  // The braces zero every field, so the first ping is due as soon as the link is up.
  VoskIceRtt *p = new (std::nothrow) VoskIceRtt{};
  if (!p) return -1;
  p->emit = emit;
  p->user = user;
  p->rtt_ms = -1;
  p->start_ms = vosk_os_monotonic_ms();
  set_path(p, "pending");
  p->agent = vosk_ice_agent_create(config, emit, user);
  if (!p->agent || vosk_ice_agent_start_gathering(p->agent) != 0) {
    // The agent may be null here, which destroy accepts.
    vosk_ice_agent_destroy(p->agent);
    delete p;
    return -1;
  }
  *out = p;
  return 0;
}

void vosk_ice_rtt_close(VoskIceRtt **probe) {
  if (!probe || !*probe) return;
  vosk_ice_agent_destroy((*probe)->agent);
  delete *probe;
  *probe = nullptr;
}

void vosk_ice_rtt_push_signal(VoskIceRtt **probe, const VoskIceSignal *signal) {
  if (!probe || !*probe || !(*probe)->agent || !signal) return;
  vosk_ice_agent_push_signal((*probe)->agent, signal);
}

void vosk_ice_rtt_pump(VoskIceRtt *p) {
  if (!p || !p->agent) return;
  vosk_ice_agent_poll(p->agent);
  const uint64_t now = vosk_os_monotonic_ms();
  const int32_t s = vosk_ice_agent_state(p->agent);
  if (!linked(s)) {
    if (s == VOSK_ICE_FAILED) {
      set_path(p, "failed");
      return;
    }
    if (!try_fallback(p, s, now)) {
      if (!give_up(p, s, now)) vosk_ice_agent_resend_unanswered(p->agent, &p->next_resend_ms, now, kResendEveryMs);
      return;
    }
  }
  char path[16] = "";
  vosk_ice_agent_selected_info(p->agent, path, sizeof path, nullptr, 0, nullptr, 0);
  set_path(p, path[0] ? path : "unknown");
  drain(p, now);
  if (now >= p->next_ping_ms) {
    char ping[48];
    const int len = snprintf(ping, sizeof ping, "VOSKIR1\nPING\n%llu\n", (unsigned long long)now);
    // The due time moves only after a successful send, so a ping that could not go out is tried
    // again on the next pump.
    if (vosk_ice_agent_send(p->agent, ping, (size_t)len) > 0) p->next_ping_ms = now + kPingEveryMs;
  }
}

int32_t vosk_ice_rtt_state(VoskIceRtt **probe) {
  if (!probe || !*probe) return 0;
  return (*probe)->gave_up ? VOSK_ICE_FAILED : vosk_ice_agent_state((*probe)->agent);
}

int vosk_ice_rtt_ms(const VoskIceRtt *p) { return p ? p->rtt_ms : -1; }

void vosk_ice_rtt_selected_path(const VoskIceRtt *p, char *out, size_t cap) {
  if (!out || !cap) return;
  snprintf(out, cap, "%s", !p ? "none" : p->path[0] ? p->path : "pending");
}

}  // extern "C"
