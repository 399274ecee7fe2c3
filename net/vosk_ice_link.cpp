/*
 * Carries ICE signals between two peers over one nonblocking UDP socket, one signal per datagram.
 * Send and poll share a 10-byte header whose tag and session id let poll skip foreign traffic. The
 * peer's address is either set at open or taken by poll from the first datagram that passes those
 * checks, and send refuses until it is known.
 */
#include "net/vosk_ice_link.h"

#include <stdlib.h>
#include <string.h>

#include "net/vosk_platform.h"

struct VoskIceLink {
  int fd;
  uint32_t session_id;
  VoskSockAddr peer;
  int peer_known;
};

namespace {

// Four tag bytes, four of session id, then kind and flag; the largest datagram is 10 + 2047 = 2057
// bytes.
constexpr size_t kHeader = 10;
constexpr size_t kDatagramMax = kHeader + VOSK_ICE_SIGNAL_TEXT_MAX;

// Port 0 is usable for binding, where the system picks one, but not as a destination.
int resolve(const char *text, VoskSockAddr *out, bool need_port) {
  char host[64];
  uint16_t port = 0;
  if (vosk_os_parse_hostport(text, host, sizeof host, &port) != 0 || (need_port && port == 0)) return -1;
  return vosk_os_resolve_sockaddr(host, port, out);
}

// Least significant byte first on any host: 0x01020304 travels as 04 03 02 01.
void put_u32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t get_u32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

}  // namespace

extern "C" {

VoskIceLink *vosk_ice_link_open(const char *bind, const char *peer, uint32_t session_id) {
  VoskSockAddr local;
  memset(&local, 0, sizeof local);
  local.sin_family = AF_INET;
  if (bind && *bind && resolve(bind, &local, false) != 0) return nullptr;
  VoskIceLink *l = (VoskIceLink *)calloc(1, sizeof *l);
  if (!l) return nullptr;
  l->session_id = session_id;
  if (peer && *peer) {
    if (resolve(peer, &l->peer, true) != 0) {
      free(l);
      return nullptr;
    }
    l->peer_known = 1;
  }
  l->fd = vosk_os_socket_create_dgram();
  if (l->fd < 0) {
    free(l);
    return nullptr;
  }
  vosk_os_setsockopt_reuseaddr(l->fd, 1);
  if (vosk_os_set_nonblocking(l->fd) != 0 || vosk_os_bind(l->fd, &local) != 0) {
    vosk_ice_link_close(l);
    return nullptr;
  }
  return l;
}

void vosk_ice_link_close(VoskIceLink *link) {
  if (!link) return;
  vosk_os_socket_destroy(&link->fd);
  free(link);
}

int vosk_ice_link_send(VoskIceLink *link, const VoskIceSignal *signal) {
  if (!link || !signal || !link->peer_known) return -1;
  uint8_t d[kDatagramMax];
  memcpy(d, "VKIS", 4);
  put_u32(d + 4, link->session_id);
  d[8] = (uint8_t)signal->kind;
  d[9] = signal->flag;
  const size_t n = strnlen(signal->text, VOSK_ICE_SIGNAL_TEXT_MAX);
  memcpy(d + kHeader, signal->text, n);
  return vosk_os_sendto(link->fd, d, kHeader + n, &link->peer) == (int)(kHeader + n) ? 0 : -1;
}

int vosk_ice_link_poll(VoskIceLink *link, VoskIceSignal *out) {
  if (!link || !out) return 0;
  // The extra byte makes an oversized datagram read as 2058 bytes, so it fails the size check
  // instead of passing as a cut text.
  uint8_t d[kDatagramMax + 1];
  for (;;) {
    VoskSockAddr from;
    const int n = vosk_os_recvfrom(link->fd, d, sizeof d, &from, nullptr);
    if (n < 0) return 0;
    if ((size_t)n < kHeader || (size_t)n > kDatagramMax || memcmp(d, "VKIS", 4) != 0 ||
        get_u32(d + 4) != link->session_id)
      continue;
    if (!link->peer_known) {
      link->peer = from;
      link->peer_known = 1;
    } else if (!vosk_os_sockaddr_equal(&from, &link->peer)) {
      continue;
    }
    // Clearing the record also terminates the text, which arrives without a terminator.
    memset(out, 0, sizeof *out);
    out->kind = vosk_ice_signal_as_remote(d[8]);
    out->flag = d[9];
    memcpy(out->text, d + kHeader, (size_t)n - kHeader);
    return 1;
  }
}

}  // extern "C"
