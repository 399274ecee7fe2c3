// vosk_peer: one seat of a LAN lockstep session, for trying sessions between
// processes by hand and in tests. Seat 0 hosts (a direct socket for two
// seats, the UDP hub for more); other seats send to the host's address. Each
// seat's input for a tick is a fixed function of seat and tick, so every
// process can check what it was handed; every admitted tick folds into a
// digest that all seats must agree on, and each tick's digest also goes
// through hash confirmation as a frame commit.
//
//   vosk_peer --seats N --seat S --session-id ID [--bind host:port]
//             [--peer host:port] [--frames F] [--delay D] [--liveness-ms T]
//
// Prints "vosk_peer: listening <port>" once bound, "vosk_peer: running" at
// START, and at the end "vosk_peer: done frames=F digest=XXXXXXXX
// resolved=R bad_inputs=B". Exit status 0 done, 1 bad arguments or start
// failure, 3 a peer was lost (BYE or silence beyond the liveness time-out).
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "net/vosk_hash_confirm.h"
#include "net/vosk_platform.h"
#include "net/vosk_session.h"

namespace {

struct Options {
  unsigned seats = 2, seat = 0, frames = 600, delay = 4, liveness_ms = 1500;
  uint32_t session_id = 0;
  const char *bind = "127.0.0.1:0";
  const char *peer = nullptr;
};

struct Peer {
  Options opt;
  uint32_t digest = 0x811C9DC5u;
  uint32_t admitted = 0;
  uint32_t bad_inputs = 0;
  VoskHashConfirm hc;
  VoskSession *session = nullptr;
};

// The 8-byte pad sample a seat plays at a tick: buttons from seat and tick,
// sticks centred, analog off, present.
void pad_for(unsigned seat, uint32_t tick, uint8_t out[8]) {
  const uint16_t buttons = (uint16_t)~((tick * 2654435761u) >> (seat * 3));
  const uint8_t pad[8] = {(uint8_t)buttons, (uint8_t)(buttons >> 8), 0x80, 0x80, 0x80, 0x80, 0x00, 0x01};
  memcpy(out, pad, 8);
}

void sample(uint32_t tick, VoskInputSlot *out, void *user) {
  Peer *p = (Peer *)user;
  out->length = 8;
  pad_for(p->opt.seat, tick + vosk_session_committed_delay(p->session), out->payload);
}

void publish(uint32_t tick, const VoskInputSlot *inputs, uint32_t count, void *user) {
  Peer *p = (Peer *)user;
  if (tick >= p->opt.frames) return;  // re-admitted while lingering at the end
  const uint8_t delay = p->opt.delay;
  for (uint32_t seat = 0; seat < count; seat++) {
    uint8_t expect[8];
    pad_for(seat, tick, expect);
    // The first delay ticks carry the empty inputs stored at START.
    const bool ok = tick < delay ? inputs[seat].length == 0
                                 : inputs[seat].length == 8 && memcmp(inputs[seat].payload, expect, 8) == 0;
    if (!ok) p->bad_inputs++;
    uint8_t bytes[2 + VOSK_PROTO_MAX_PAYLOAD];
    bytes[0] = (uint8_t)inputs[seat].length;
    bytes[1] = (uint8_t)seat;
    memcpy(bytes + 2, inputs[seat].payload, inputs[seat].length);
    p->digest = vosk_checksum(&p->digest, sizeof p->digest) ^ vosk_checksum(bytes, 2u + inputs[seat].length);
  }
  vosk_hc_note_local(&p->hc, tick, p->digest);
  // Frame commits travel once each; repeating a few older ones lets the
  // watermark pass a lost one.
  for (uint32_t back : {0u, 4u, 16u, 64u}) {
    uint32_t digest = 0;
    if (back <= tick && vosk_hc_local_digest(&p->hc, tick - back, &digest))
      vosk_session_send_rb_frame_commit(p->session, tick - back, digest);
  }
  p->admitted++;
}

bool parse_uint(const char *text, unsigned long max, unsigned long *out) {
  char *end = nullptr;
  unsigned long v = strtoul(text, &end, 10);
  if (!*text || *end || v > max) return false;
  *out = v;
  return true;
}

bool parse(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (i + 1 >= argc) return false;
    const char *v = argv[++i];
    unsigned long n = 0;
    if (!strcmp(a, "--bind")) {
      o->bind = v;
    } else if (!strcmp(a, "--peer")) {
      o->peer = v;
    } else if (!parse_uint(v, 0xFFFFFFFFul, &n)) {
      return false;
    } else if (!strcmp(a, "--seats")) {
      o->seats = (unsigned)n;
    } else if (!strcmp(a, "--seat")) {
      o->seat = (unsigned)n;
    } else if (!strcmp(a, "--session-id")) {
      o->session_id = (uint32_t)n;
    } else if (!strcmp(a, "--frames")) {
      o->frames = (unsigned)n;
    } else if (!strcmp(a, "--delay")) {
      o->delay = (unsigned)n;
    } else if (!strcmp(a, "--liveness-ms")) {
      o->liveness_ms = (unsigned)n;
    } else {
      return false;
    }
  }
  return o->seats >= 2 && o->seats <= 8 && o->seat < o->seats && o->delay <= 20 && o->session_id != 0 &&
         (o->seat == 0 || o->peer);
}

void drain_commits(Peer *p) {
  uint32_t tick = 0, digest = 0;
  while (vosk_session_take_rb_frame_commit(p->session, &tick, &digest)) vosk_hc_note_peer(&p->hc, tick, digest);
  vosk_hc_heal_stale_gap(&p->hc);
}

// Every other seat has sampled past the last frame: it admitted them all.
bool all_finished(Peer *p) {
  for (unsigned seat = 0; seat < p->opt.seats; seat++) {
    uint32_t tip = 0;
    if (seat == p->opt.seat) continue;
    if (!vosk_session_remote_tip(p->session, (int32_t)seat, &tip) || tip < p->opt.frames + p->opt.delay) return false;
  }
  return true;
}

int lost_peer(Peer *p) {
  for (unsigned seat = 0; seat < p->opt.seats; seat++) {
    if (seat == p->opt.seat || !vosk_session_peer_slot_disconnected(p->session, (int32_t)seat, p->opt.liveness_ms))
      continue;
    printf("vosk_peer: peer %u lost (silent %" PRId64 " ms, bye %d)\n", seat,
           vosk_session_peer_rx_age_ms(p->session, (int32_t)seat), vosk_session_peer_gone(p->session, (int32_t)seat));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  static Peer p;
  if (!parse(argc, argv, &p.opt)) {
    fprintf(stderr,
            "usage: vosk_peer --seats N --seat S --session-id ID [--bind host:port] [--peer host:port] "
            "[--frames F] [--delay D] [--liveness-ms T]\n");
    return 1;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  vosk_hc_reset(&p.hc);
  VoskSessionConfig cfg{};
  cfg.seats = (uint8_t)p.opt.seats;
  cfg.local_seat = (uint8_t)p.opt.seat;
  cfg.input_delay = (uint8_t)p.opt.delay;
  cfg.redundancy = 3;
  cfg.session_id = p.opt.session_id;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, &p};
  p.session = vosk_session_create(&cfg, &cb);
  if (!p.session) return 1;
  const bool hub = p.opt.seat == 0 && p.opt.seats > 2;
  const int rc = hub ? vosk_session_start_lan_hub(p.session, p.opt.bind)
                     : vosk_session_start_lan(p.session, p.opt.bind, p.opt.seat == 0 ? nullptr : p.opt.peer);
  if (rc != 0) {
    fprintf(stderr, "vosk_peer: cannot start on %s\n", p.opt.bind);
    vosk_session_destroy(p.session);
    return 1;
  }
  printf("vosk_peer: listening %u\n", vosk_session_local_port(p.session));
  bool announced = false;
  uint64_t finished_at = 0, all_seen_at = 0;
  int status = 0;
  for (;;) {
    vosk_session_wait_recv(p.session, 1);
    vosk_session_pump(p.session);
    if (!announced && vosk_session_is_running(p.session)) {
      announced = true;
      printf("vosk_peer: running\n");
    }
    drain_commits(&p);
    const uint64_t now = vosk_os_monotonic_ms();
    if (p.admitted < p.opt.frames) {
      if (vosk_session_try_admit(p.session, vosk_session_sim_tick(p.session))) vosk_session_advance(p.session);
      if (lost_peer(&p)) {
        status = 3;
        break;
      }
      continue;
    }
    // Done: keep answering until every seat is done too (or a grace time
    // passes), so that no seat waits for our last inputs and confirms.
    vosk_session_try_admit(p.session, vosk_session_sim_tick(p.session));
    if (!finished_at) finished_at = now;
    if (!all_seen_at && all_finished(&p)) all_seen_at = now;
    if ((all_seen_at && now - all_seen_at > 300) || now - finished_at > 5000) break;
  }
  vosk_session_send_bye(p.session);
  VoskSessionStats st;
  vosk_session_get_stats(p.session, &st);
  printf("vosk_peer: done frames=%u digest=%08x resolved=%u bad_inputs=%u spoofed=%u malformed=%u\n", p.admitted,
         p.digest, vosk_hc_resolved_through(&p.hc), p.bad_inputs, st.rx_spoofed, st.rx_malformed);
  vosk_session_destroy(p.session);
  return status;
}
