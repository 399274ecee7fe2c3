/*
 * Passes datagrams between the seats of one room through the transport's hub. pump() empties the
 * socket: each datagram must decode and carry the room's session id, a HELLO pins its sender's
 * address to a seat, and other types count only from a pinned address. What passes is noted in the
 * record and forwarded as the received bytes.
 */
#include "lobby_relay.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "net/vosk_protocol.h"

namespace lobby {

namespace {

constexpr int64_t kStartHoldMs = 10000;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Relay::Relay(uint32_t session_id, int seats, int members) : session_(session_id), seats_(seats), members_(members) {
  vosk_transport_init(&t_);
}

Relay::~Relay() { vosk_transport_shutdown(&t_); }

bool Relay::open(const char *bind) { return vosk_transport_start_lan_hub(&t_, bind) == 0; }

int Relay::pump() {
  // Both buffers are shared by all Relay objects, so pump() calls must not overlap.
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
    // A held START is neither recorded nor forwarded; a later repeat gets it through.
    if (msg->type == VOSK_MSG_START && held_start()) continue;
    record_.note(*msg);
    if (msg->type == VOSK_MSG_INPUT_NACK)
      record_.answer(*msg, magic, [&](const uint8_t *d, int len) { vosk_os_sendto(t_.socket, d, (size_t)len, &from); });
    vosk_transport_hub_forward(&t_, buf, (size_t)n, &from);
    relayed++;
  }
}

// The clock starts at the first START. With three members and two pinned, START is dropped until
// the third is pinned or 10000 ms have passed.
bool Relay::held_start() {
  if (first_start_ms_ < 0) first_start_ms_ = now_ms();
  int pinned = 0;
  for (int s = 0; s < VOSK_MAX_SEATS; s++) pinned += t_.seat_present[s] != 0;
  return pinned < members_ && now_ms() - first_start_ms_ < kStartHoldMs;
}

}  // namespace lobby
