// The server's UDP input relay for one launched room: the session library's
// hub, pinned seat by seat from checked HELLOs and keyed by the room's random
// session id, so that only that room's seats are relayed. The host's START
// passes once every member the room launched with (players and spectators)
// is pinned, or 10 s after the first: a spectator, which takes no part in
// the handshake, then hears START and every input from tick 0 (the host
// repeats START to each guest READY until the guest runs). A spectator's
// request for a tick it missed is answered from the relay's record as well
// as by the players.
#pragma once

#include <cstdint>

#include "net/vosk_transport.h"
#include "lobby_relay_record.h"

namespace lobby {

class Relay {
 public:
  Relay(uint32_t session_id, int seats, int members);
  ~Relay();
  Relay(const Relay &) = delete;
  Relay &operator=(const Relay &) = delete;
  bool open(const char *bind);
  int fd() const { return t_.socket; }
  uint16_t port() const { return vosk_transport_local_port(&t_); }
  // Relays every waiting datagram; the number relayed.
  int pump();

 private:
  // A START to drop: members are still missing and the hold has not run out.
  bool held_start();

  uint32_t session_;
  int seats_;
  int members_;
  int64_t first_start_ms_ = -1;
  VoskTransport t_;
  RelayRecord record_;
};

}  // namespace lobby
