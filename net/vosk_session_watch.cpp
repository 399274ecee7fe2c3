/* Spectators' catch-up. A spectator acknowledges nothing, so the players'
   resends (which run until the other players acknowledge) do not cover a
   datagram lost on its way to it. It reports the first tick it has not
   played every 100 ms, and while it waits for a player's input or confirm
   of that tick it asks for it from 20 ms into the wait, again after half
   the time waited so far (200 ms at most); each player answers from its
   input ring and confirm table, and the server's relay from the record it
   keeps. A spectator that has waited 5 s for a tick the players have left
   behind (their inputs run 128 ticks past it, or they went quiet) gives
   up. */
#include "net/vosk_session_internal.h"

namespace {

constexpr uint64_t kReportMs = 100;
constexpr uint64_t kAskAfterMs = 20;
constexpr uint64_t kAskGapMaxMs = 200;
constexpr uint64_t kAnswerGapMs = 10; /* per spectator */
constexpr uint64_t kQuietMs = 1000;   /* a spectator not heard this long is gone */
/* Players confirm for spectators heard this lately: one that stalls a
   while finds the confirms of the ticks it missed at the relay. */
constexpr uint64_t kFollowedMs = 10000;
constexpr uint64_t kGiveUpMs = 5000;
constexpr uint32_t kLeftBehind = VOSK_RING_SLOTS;
constexpr uint64_t kPlayersQuietMs = 3000;

uint64_t age(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

bool heard_within(const VoskWatcher &w, uint64_t now, uint64_t quiet) { return w.used && age(now, w.heard) < quiet; }

bool live(const VoskWatcher &w, uint64_t now) { return heard_within(w, now, kQuietMs); }

/* The seat's row; with `add` a free or stale row is taken for it. Null when
   four others are live. */
VoskWatcher *row_of(VoskSession *s, uint8_t seat, uint64_t now, bool add) {
  VoskWatcher *spare = nullptr;
  for (VoskWatcher &w : s->watchers) {
    if (w.used && w.seat == seat) return &w;
    if (!spare && !live(w, now)) spare = &w;
  }
  if (!add || !spare) return nullptr;
  *spare = VoskWatcher{};
  spare->used = 1;
  spare->seat = seat;
  return spare;
}

/* A request names a tick the ring still holds or the one after the tip. */
bool tick_in_reach(const VoskSession *s, uint32_t t) {
  const uint32_t tip = s->sim_tick + s->committed_delay;
  if (t > tip) return t == tip + 1;
  return tip - t < VOSK_RING_SLOTS;
}

}  // namespace

extern "C" {

bool vosk_session_from_watcher(const VoskSession *s, const VoskMessage *m) {
  if (m->type != VOSK_MSG_READY && m->type != VOSK_MSG_INPUT_NACK && m->type != VOSK_MSG_BYE) return false;
  return m->seat >= s->config.seats && m->seat != s->wire_seat;
}

void vosk_session_on_watcher(VoskSession *s, const VoskMessage *m) {
  if (s->observer) return;
  const uint64_t now = vosk_session_now(s);
  if (m->type == VOSK_MSG_BYE) {
    if (VoskWatcher *w = row_of(s, m->seat, now, false)) w->used = 0;
    return;
  }
  if (m->type != VOSK_MSG_INPUT_NACK || s->state != 3 || m->resync_epoch != s->resync_epoch) return;
  // A spectator out of this seat's reach is still one (the relay may serve it).
  VoskWatcher *w = row_of(s, m->seat, now, true);
  if (!w) return;
  w->heard = now ? now : 1;
  const uint32_t t = m->nack_tick;
  if (t > w->need) w->need = t;
  if (!tick_in_reach(s, t) || !(m->nack_flags & VOSK_NACK_MISSING) || t > s->sim_tick + s->committed_delay) return;
  if (w->answered && age(now, w->answered) < kAnswerGapMs) return;
  vosk_session_resend_from(s, t);
  w->answered = now ? now : 1;
  s->watch_answers++;
}

void vosk_session_watch_pump(VoskSession *s, uint64_t now) {
  if (!s->observer || s->state != 3) return;
  const bool waiting = (s->stall_reason == VOSK_STALL_WAIT_REMOTE || s->stall_reason == VOSK_STALL_WAIT_CONFIRM) &&
                       s->stall_start && age(now, s->stall_start) >= kAskAfterMs;
  // A long wait is most often one at the players' frontier, where nothing
  // was lost: the asks thin out (every answer goes to every seat).
  const uint64_t waited = s->stall_start ? age(now, s->stall_start) : 0;
  const uint64_t ask_gap = waited / 2 < kAskAfterMs ? kAskAfterMs : waited / 2 > kAskGapMaxMs ? kAskGapMaxMs : waited / 2;
  if (s->watch_sent && age(now, s->watch_sent) < (waiting ? ask_gap : kReportMs)) return;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_input_nack(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                     s->wire_seat, s->resync_epoch, s->sim_tick,
                                                     waiting ? VOSK_NACK_MISSING : 0));
  s->watch_sent = now ? now : 1;
  if (waiting) s->watch_asks++;
  const bool left_behind = s->watch_seen_tip >= s->sim_tick + kLeftBehind || age(now, s->last_rx) >= kPlayersQuietMs;
  if (waiting && age(now, s->stall_start) >= kGiveUpMs && left_behind) s->watch_lost = 1;
}

int vosk_session_spectator_at_start(VoskSession *s) {
  if (!s || s->observer || s->state != 3 || s->sim_tick == 0) return 0;
  const uint64_t now = vosk_session_now(s);
  for (const VoskWatcher &w : s->watchers)
    if (live(w, now) && w.need == 0) return 1;
  return 0;
}

bool vosk_session_watched(VoskSession *s) {
  const uint64_t now = vosk_session_now(s);
  for (const VoskWatcher &w : s->watchers)
    if (heard_within(w, now, kFollowedMs)) return true;
  return false;
}

int vosk_session_watch_lost(VoskSession *s) { return s && s->watch_lost ? 1 : 0; }

}  // extern "C"
