// Two sessions on a loopback link: this process's rollback driver and
// episodes play one seat, the other is a second session played by hand (its
// inputs, its episode messages, and what it reads of the driver's seat).
// `start` runs ticks 0..live-1 on both seats' inputs; the driver finishes
// each, and stores no snapshot of its own (no machine runs): a test puts the
// ring's images in itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"

namespace rb_two_seats {

constexpr uint32_t kSession = 0x7A6Bu;
constexpr uint8_t kDelay = 2;

// Both pads: nothing pressed, digital.
inline void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 8;
  for (int i = 0; i < 8; i++) out->payload[i] = 0;
  out->payload[0] = out->payload[1] = 0xFF;
  out->payload[2] = out->payload[3] = out->payload[4] = out->payload[5] = 0x80;
}
inline void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

inline VoskSession *make(uint8_t seat) {
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.local_seat = seat;
  cfg.input_delay = kDelay;
  cfg.redundancy = 3;
  cfg.session_id = kSession;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
  return vosk_session_create(&cfg, &cb);
}

inline void store_snapshot(uint32_t tick) {
  auto *image = static_cast<uint8_t *>(std::malloc(64));
  for (int i = 0; i < 64; i++) image[i] = uint8_t(tick + i);
  ASSERT_EQ(zib_snap_ring_store(g_rb.ring, tick, image, 64), 1);
}

struct TwoSeats : ::testing::Test {
  struct Sync {
    uint32_t epoch, mismatch, load, target;
    uint8_t slot, kind, flags;
  };
  struct Digests {
    uint32_t epoch, tick, core, ready, av, aux;
  };
  // The driver plays seat `mine`, the hand the other one; both run ticks
  // 0..live-1 in lockstep.
  void start(uint8_t mine, uint32_t live) {
    host = make(0);
    peer = make(1);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(vosk_session_start_lan(host, "127.0.0.1:0", nullptr), 0);
    const std::string at = "127.0.0.1:" + std::to_string(vosk_session_local_port(host));
    ASSERT_EQ(vosk_session_start_lan(peer, "127.0.0.1:0", at.c_str()), 0);
    for (int i = 0; i < 5000 && !(vosk_session_is_running(host) && vosk_session_is_running(peer)); i++) pump(1);
    ASSERT_TRUE(vosk_session_is_running(host) && vosk_session_is_running(peer));
    me = mine ? peer : host;
    other = mine ? host : peer;
    g_np.session = me;
    g_np.local_slot = mine;
    g_np.is_host = mine == 0;
    g_np.barrier_phase = NP_PHASE_NONE;
    g_rb.agreed_valid = 0;
    ASSERT_EQ(psx_netplay_rb_start(), 1);
    for (uint32_t t = 0; t < live; t++) {
      bool me_in = false, other_in = false;
      for (int i = 0; i < 5000 && !(me_in && other_in); i++) {
        if (!me_in) me_in = vosk_session_try_admit(me, t);
        if (!other_in && vosk_session_try_admit(other, t)) {
          other_in = true;
          vosk_session_advance(other);
        }
        if (!(me_in && other_in)) pump(1);
      }
      ASSERT_TRUE(me_in && other_in) << "tick " << t;
      psx_netplay_rb_finish_frame();
    }
    ASSERT_EQ(vosk_session_sim_tick(me), live);
    // Each seat sampled its inputs `kDelay` ticks ahead: both are known
    // through live - 1 + kDelay once the link delivered the other's.
    for (int i = 0; i < 5000 && psx_netplay_rb_confirmed_frontier(live - 1) < live - 1 + kDelay; i++) pump(1);
    ASSERT_NE(g_rb.ring, nullptr);
  }
  void TearDown() override {
    if (!host) return;
    psx_netplay_rb_fall_back();
    g_np.session = nullptr;
    g_rb.agreed_valid = 0;
    vosk_session_destroy(peer);
    vosk_session_destroy(host);
    host = peer = me = other = nullptr;
    syncs.clear();
    baselines.clear();
    posts.clear();
  }
  void pump(int wait_ms) {
    vosk_session_pump(host);
    vosk_session_pump(peer);
    vosk_session_wait_recv(peer, wait_ms);
  }
  // Pumps until the driver's episodes took what the hand sent and answered.
  void settle() {
    for (int i = 0; i < 40; i++) {
      pump(1);
      psx_rb_episode_pump();
    }
  }
  // What the driver's seat sent the other one since the last call.
  void take_all() {
    Sync m{};
    while (vosk_session_take_rb_sync(other, &m.epoch, &m.mismatch, &m.load, &m.target, &m.slot, &m.kind, &m.flags))
      syncs.push_back(m);
    Digests d{};
    while (vosk_session_take_rb_baseline(other, &d.epoch, &d.tick, &d.core, &d.ready, &d.av, &d.aux))
      baselines.push_back(d);
    d = Digests{};
    uint8_t flag = 0;
    while (vosk_session_take_rb_post(other, &d.epoch, &d.tick, &d.core, &d.av, &flag)) posts.push_back(d);
  }
  // Pumps until `what` holds (at most 200 rounds).
  template <class F>
  bool until(F what) {
    for (int i = 0; i < 200; i++) {
      if (what()) return true;
      settle();
      take_all();
    }
    return what();
  }
  // The digests of `epoch` at `tick` the driver sent in `from`, or nullptr.
  static const Digests *find(const std::vector<Digests> &from, uint32_t epoch, uint32_t tick) {
    for (const Digests &d : from)
      if (d.epoch == epoch && d.tick == tick) return &d;
    return nullptr;
  }
  std::vector<uint32_t> epochs_of(uint8_t kind) const {
    std::vector<uint32_t> out;
    for (const Sync &m : syncs)
      if (m.kind == kind) out.push_back(m.epoch);
    return out;
  }
  VoskSession *host = nullptr, *peer = nullptr, *me = nullptr, *other = nullptr;
  std::vector<Sync> syncs;
  std::vector<Digests> baselines, posts;
};

}  // namespace rb_two_seats
