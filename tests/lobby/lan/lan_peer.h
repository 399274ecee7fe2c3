// A UDP socket on a loopback address of its own, standing for one machine
// of a LAN room in tests.
#ifndef MORV_TESTS_FRONTEND_LAN_LAN_PEER_H
#define MORV_TESTS_FRONTEND_LAN_LAN_PEER_H

#include <string>
#include <utility>
#include <vector>

#include "net/vosk_address.h"
#include "net/vosk_platform.h"

struct LanPeer {
  int fd = -1;
  // Bound to `ip` on `port` (0: any free port).
  explicit LanPeer(const char *ip, int port = 0) {
    fd = vosk_os_socket_create_dgram();
    VoskSockAddr a;
    vosk_os_resolve_sockaddr(ip, (uint16_t)port, &a);
    vosk_os_set_nonblocking(fd);
    vosk_os_bind(fd, &a);
  }
  ~LanPeer() { vosk_os_socket_destroy(&fd); }
  LanPeer(const LanPeer &) = delete;
  LanPeer &operator=(const LanPeer &) = delete;
  void send(const std::string &text, const VoskSockAddr &to) const { vosk_os_sendto(fd, text.data(), text.size(), &to); }
  // To 127.0.0.1 on `port`.
  void send(const std::string &text, int port) const {
    VoskSockAddr to;
    vosk_os_resolve_sockaddr("127.0.0.1", (uint16_t)port, &to);
    send(text, to);
  }
  // Every datagram waiting, whole, with its sender.
  std::vector<std::pair<std::string, VoskSockAddr>> receive() const {
    std::vector<std::pair<std::string, VoskSockAddr>> out;
    char buf[2560];
    for (;;) {
      VoskSockAddr from;
      int wb = 0;
      const int n = vosk_os_recvfrom(fd, buf, sizeof buf - 1, &from, &wb);
      if (n < 0) break;
      out.emplace_back(std::string(buf, (size_t)n), from);
    }
    return out;
  }
};

#endif
