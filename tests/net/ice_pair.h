// Two ICE agents in one process whose signalling is carried by hand, as the
// lobby would: each side's local description, candidates and end of
// gathering reach the other as remote ones, in order.
#ifndef MORV_TESTS_NET_ICE_PAIR_H
#define MORV_TESTS_NET_ICE_PAIR_H

#include <string.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "net/vosk_ice_agent.h"

struct IceSide {
  VoskIceAgent *agent = nullptr;
  std::deque<VoskIceSignal> outbox;    // emitted, not yet delivered
  std::vector<VoskIceSignal> emitted;  // every record emitted
};

inline void ice_side_emit(const VoskIceSignal *s, void *user) {
  IceSide *side = static_cast<IceSide *>(user);
  side->outbox.push_back(*s);
  side->emitted.push_back(*s);
}

class IcePair {
 public:
  // The first side controls unless both configurations say otherwise.
  IcePair(VoskIceConfig a, VoskIceConfig b, bool roles_from_configs = false) {
    if (!roles_from_configs) {
      a.controlling = 1;
      b.controlling = 0;
    }
    side_[0].agent = vosk_ice_agent_create(&a, ice_side_emit, &side_[0]);
    side_[1].agent = vosk_ice_agent_create(&b, ice_side_emit, &side_[1]);
  }
  ~IcePair() {
    vosk_ice_agent_destroy(side_[0].agent);
    vosk_ice_agent_destroy(side_[1].agent);
  }
  IcePair(const IcePair &) = delete;
  IcePair &operator=(const IcePair &) = delete;

  VoskIceAgent *agent(int i) { return side_[i].agent; }
  IceSide &side(int i) { return side_[i]; }
  // Destroys one agent early (the other keeps running).
  void drop(int i) {
    vosk_ice_agent_destroy(side_[i].agent);
    side_[i].agent = nullptr;
  }

  bool created() const { return side_[0].agent && side_[1].agent; }

  void start() {
    vosk_ice_agent_start_gathering(side_[0].agent);
    vosk_ice_agent_start_gathering(side_[1].agent);
  }

  // One round: poll both, hand every emitted record to the other side.
  void step() {
    for (int i = 0; i < 2; i++)
      if (side_[i].agent) vosk_ice_agent_poll(side_[i].agent);
    for (int i = 0; i < 2; i++) deliver(i);
  }

  // Hands every record side `i` emitted so far to the other side.
  void deliver(int i) {
    IceSide &from = side_[i];
    VoskIceAgent *to = side_[1 - i].agent;
    while (!from.outbox.empty()) {
      VoskIceSignal s = from.outbox.front();
      from.outbox.pop_front();
      if (s.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) s.kind = VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION;
      if (s.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) s.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
      if (to) vosk_ice_agent_push_signal(to, &s);
    }
  }

  // Steps until both agents report completed; false after the guard time
  // (a hang guard, not a speed requirement) or on failure.
  bool run_until_completed(double guard_seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(guard_seconds);
    while (std::chrono::steady_clock::now() < end) {
      step();
      const int a = vosk_ice_agent_state(side_[0].agent), b = vosk_ice_agent_state(side_[1].agent);
      if (a == VOSK_ICE_COMPLETED && b == VOSK_ICE_COMPLETED) return true;
      if (a == VOSK_ICE_FAILED || b == VOSK_ICE_FAILED) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  IceSide side_[2];
};

inline VoskIceConfig loopback_ice_config() {
  VoskIceConfig c;
  memset(&c, 0, sizeof c);
  c.local_bind = "127.0.0.1";
  c.gather_immediately = 1;
  return c;
}

// The loopback configuration with a TURN server of tests/net/turn_server.h
// (its credentials u:p) listening on `port`.
inline VoskIceConfig loopback_turn_ice_config(uint16_t port) {
  VoskIceConfig c = loopback_ice_config();
  c.turn_host = "127.0.0.1";
  c.turn_port = port;
  c.turn_user = "u";
  c.turn_password = "p";
  return c;
}

#endif
