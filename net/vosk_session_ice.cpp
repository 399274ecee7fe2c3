/*
 * Connects a session through an ICE agent and moves it to a TURN relay when the direct path fails
 * or stalls. Starting creates the agent, makes it the transport's send and receive end and notes
 * the start time. A repeated step then checks for the relay fallback, polls the agent, repeats
 * unanswered signals and moves the session from state 0 to 1 once ICE completes. The fallback puts
 * the session back in state 0 with fresh timers, so the same step carries the relay attempt to
 * completion.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "net/vosk_ice_sdp.h"
#include "net/vosk_session_internal.h"
#include "util/psx_log.h"

namespace {

/* A decimal variable within [lo, hi], else the default. */
uint32_t env_ms(const char *name, uint32_t lo, uint32_t hi, uint32_t fallback) {
  const char *v = env_text::env_value(name);
  if (!v || !*v) return fallback;
  char *end = nullptr;
  const unsigned long long n = strtoull(v, &end, 10);
  // Text after the digits, as in "5000ms", rejects the whole value; nothing is clamped to the
  // range. An overflowing number becomes the largest unsigned long long, exceeds hi and also gives
  // the default.
  if (end == v || *end || n < lo || n > hi) return fallback;
  return (uint32_t)n;
}

void read_fallback_settings(VoskSession *s) {
  const char *off = env_text::env_value(env_key("VOSK_ICE_NO_RELAY_FALLBACK"));
  // Judged by the first character: unset, empty or "0" leaves the fallback on, while "1", "no" and
  // "false" all turn it off.
  s->ice_no_fallback = off && *off && *off != '0';
  s->ice_fallback_ms = env_ms("VOSK_ICE_RELAY_FALLBACK_MS", 2000, 60000, 5000);
  s->ice_private_ms = env_ms("VOSK_ICE_RELAY_PRIVATE_MS", 1000, 30000, 2500);
  // The private wait is a shortcut and must not outlast the general one: a fallback of 2000 ms
  // pulls the default 2500 down to 2000.
  if (s->ice_private_ms > s->ice_fallback_ms) s->ice_private_ms = s->ice_fallback_ms;
  s->ice_dead_ms = env_ms("VOSK_ICE_RELAY_DEAD_MS", 2000, 30000, 6000);
}

void bridge_signal(const VoskIceSignal *signal, void *user) {
  VoskSession *s = static_cast<VoskSession *>(user);
  if (s->callbacks.on_signal) s->callbacks.on_signal(signal, s->callbacks.user);
}

// The user pointer is the agent, not the session, so it has to be set again whenever the transport
// should use another agent.
int agent_send(void *user, const void *data, size_t length) {
  return vosk_ice_agent_send(static_cast<VoskIceAgent *>(user), data, length);
}

int agent_recv(void *user, void *buf, size_t cap, size_t *length) {
  /* An empty queue is not a failure of the transport. */
  if (vosk_ice_agent_recv(static_cast<VoskIceAgent *>(user), buf, cap, length) != 0) *length = 0;
  return 0;
}

const char *selected_local_type(VoskIceAgent *agent) {
  char local[512];
  vosk_ice_agent_selected_candidates(agent, local, sizeof local, nullptr, 0);
  return vosk_ice_candidate_type(local);
}

// Cuts src to fit and terminates it. cap must be at least 1, since cap - 1 would wrap at 0.
void copy_cut(char *dst, size_t cap, const char *src) {
  size_t n = strlen(src);
  if (n >= cap) n = cap - 1;
  memcpy(dst, src, n);
  dst[n] = 0;
}

// A failed agent falls back at once and an unconnected one after its time limit. A connected one
// does so when nothing has arrived for ice_dead_ms since completion and the chosen path is not
// already a relay: completed at 10000 with a limit of 6000, that is from 16000 on.
bool should_fall_back(VoskSession *s, uint64_t now) {
  const int32_t state = vosk_ice_agent_state(s->ice);
  // A clock reading at or before the start counts as no time passed instead of wrapping to a huge
  // value.
  const uint64_t elapsed = now > s->ice_start ? now - s->ice_start : 0;
  if (state == VOSK_ICE_FAILED) return true;
  if (state == VOSK_ICE_CONNECTED || state == VOSK_ICE_COMPLETED) {
    if (s->last_rx != 0 || s->ice_completed == 0 || now - s->ice_completed < s->ice_dead_ms) return false;
    const char *type = selected_local_type(s->ice);
    return type && strcmp(type, "relay") != 0;
  }
  // With private remote addresses alone a direct path is less likely, so the shorter wait applies:
  // 2500 ms instead of 5000 by default.
  if (vosk_ice_agent_remote_only_private(s->ice) && elapsed >= s->ice_private_ms) return true;
  return elapsed >= s->ice_fallback_ms;
}

void relay_fallback(VoskSession *s, uint64_t now) {
  // State 3 is the one in which inputs are exchanged, so a session that got that far keeps its
  // path. The timing test comes last, after the checks that rule a relay restart out altogether.
  if (s->state == 3 || vosk_ice_agent_relay_fallback_done(s->ice) || vosk_ice_agent_is_force_relay(s->ice) ||
      !vosk_ice_agent_has_turn(s->ice) || s->ice_no_fallback || !should_fall_back(s, now))
    return;
  if (vosk_ice_agent_remote_only_private(s->ice))
    psx_log(PSX_LOG_WARN,
            "vosk_ice: TURN fallback with RFC1918-only remotes so far — restarting force_relay so both sides can "
            "gather typ relay (early=%llums stall=%llums)\n",
            (unsigned long long)s->ice_private_ms, (unsigned long long)s->ice_fallback_ms);
  else
    psx_log(PSX_LOG_WARN, "vosk_ice: TURN fallback after host/STUN stall (%llums) — restarting force_relay\n",
            (unsigned long long)s->ice_fallback_ms);
  fflush(stderr);
  // On failure the timers and state stay as they were, so the next step weighs the fallback again.
  if (vosk_ice_agent_restart_force_relay(s->ice) != 0) return;
  s->transport.cb_user = s->ice;
  // The relay attempt gets its own full time limits, and state 0 lets the step function report
  // completion a second time.
  s->ice_start = now;
  s->ice_completed = 0;
  s->ice_next_resend = 0;
  s->state = 0;
}

/* Own signals go again this often until the peer's description arrives
   (it started later, or the path lost them). */
constexpr uint64_t kResendEveryMs = 1000;

}  // namespace

extern "C" {

int vosk_session_start_ice(VoskSession *s, const VoskIceConfig *config) {
  if (!s || !config) return -1;
  vosk_transport_keepalive_stop(&s->transport);  // it may send through the old agent
  vosk_ice_agent_destroy(s->ice);
  // The agent keeps the session pointer for its signals, so the session must stay at this address
  // while the agent exists.
  s->ice = vosk_ice_agent_create(config, bridge_signal, s);
  if (!s->ice) return -1;
  vosk_transport_start_callbacks(&s->transport, agent_send, agent_recv, s->ice);
  read_fallback_settings(s);
  s->ice_start = vosk_session_now(s);
  s->ice_completed = 0;
  s->ice_next_resend = 0;
  if (vosk_ice_agent_start_gathering(s->ice) != 0) return -1;
  s->state = 0;
  return 0;
}

void vosk_session_push_signal(VoskSession *s, const VoskIceSignal *signal) {
  if (s && s->ice && signal) vosk_ice_agent_push_signal(s->ice, signal);
}

// The fallback check runs before the poll, so a restarted agent is polled within the same step.
void vosk_session_ice_step(VoskSession *s) {
  const uint64_t now = vosk_session_now(s);
  relay_fallback(s, now);
  vosk_ice_agent_poll(s->ice);
  vosk_ice_agent_resend_unanswered(s->ice, &s->ice_next_resend, now, kResendEveryMs);
  if (s->state == 0 && vosk_ice_agent_state(s->ice) == VOSK_ICE_COMPLETED) {
    s->state = 1;
    s->last_hello = 0;
    // Zero means "not completed yet", so a clock reading of 0 is stored as 1. The dead-path timer
    // in should_fall_back counts from here.
    if (s->ice_completed == 0) s->ice_completed = now ? now : 1;
  }
}

void vosk_session_ice_stats(VoskSession *s, VoskSessionStats *out) {
  if (!s->ice) {
    // Without an agent just the path is filled in; the 4 bytes include the terminator.
    memcpy(out->ice_path, "lan", 4);
    return;
  }
  const int32_t state = vosk_ice_agent_state(s->ice);
  out->ice_state = (uint32_t)state;
  char local[512], remote[512];
  vosk_ice_agent_selected_candidates(s->ice, local, sizeof local, remote, sizeof remote);
  copy_cut(out->ice_local, sizeof out->ice_local, local);
  copy_cut(out->ice_remote, sizeof out->ice_remote, remote);
  const char *type = vosk_ice_candidate_type(local);
  // Failure overrides the type of a candidate chosen earlier. A connected agent whose candidate
  // type is unknown ends up with an empty path, not "pending".
  if (state == VOSK_ICE_FAILED)
    type = "failed";
  else if (!type && state != VOSK_ICE_CONNECTED && state != VOSK_ICE_COMPLETED)
    type = "pending";
  copy_cut(out->ice_path, sizeof out->ice_path, type ? type : "");
}

}  // extern "C"
