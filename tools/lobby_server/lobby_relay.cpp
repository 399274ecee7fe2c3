#include "lobby_relay.h"

#include <cstring>
#include <memory>

#include "net/vosk_protocol.h"

namespace lobby {

Relay::Relay(uint32_t session_id, int seats) : session_(session_id), seats_(seats) { vosk_transport_init(&t_); }

Relay::~Relay() { vosk_transport_shutdown(&t_); }

bool Relay::open(const char *bind) { return vosk_transport_start_lan_hub(&t_, bind) == 0; }

int Relay::pump() {
  static uint8_t buf[2048];
  static auto msg = std::make_unique<VoskMessage>();
  int relayed = 0;
  for (;;) {
    VoskSockAddr from;
    int n = vosk_transport_recv(&t_, buf, sizeof buf, &from);
    if (n <= 0) return relayed;
    // A session names its magic word in its configuration: the relay takes
    // the datagram's own and lets the checksum vouch for the rest.
    uint32_t magic = 0;
    if (n >= 4) std::memcpy(&magic, buf, 4);
    if (vosk_proto_decode(buf, (size_t)n, magic, msg.get()) != 0) continue;
    if (msg->session_id != session_) continue;
    if (msg->type == VOSK_MSG_HELLO) {
      if (msg->seat >= seats_ || !vosk_transport_hub_pin_seat(&t_, msg->seat, &from)) continue;
    } else {
      bool known = false;
      for (int s = 0; s < VOSK_MAX_SEATS && !known; s++)
        known = t_.seat_present[s] && vosk_os_sockaddr_equal(&t_.seat_addr[s], &from);
      if (!known) continue;
    }
    vosk_transport_hub_forward(&t_, buf, (size_t)n, &from);
    relayed++;
  }
}

}  // namespace lobby
