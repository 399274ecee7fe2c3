// The server's UDP input relay for one launched room: the session library's
// hub, pinned seat by seat from checked HELLOs and keyed by the room's random
// session id, so that only that room's seats are relayed.
#pragma once

#include <cstdint>

#include "net/vosk_transport.h"

namespace lobby {

class Relay {
 public:
  Relay(uint32_t session_id, int seats);
  ~Relay();
  Relay(const Relay &) = delete;
  Relay &operator=(const Relay &) = delete;
  bool open(const char *bind);
  int fd() const { return t_.socket; }
  uint16_t port() const { return vosk_transport_local_port(&t_); }
  // Relays every waiting datagram; the number relayed.
  int pump();

 private:
  uint32_t session_;
  int seats_;
  VoskTransport t_;
};

}  // namespace lobby
