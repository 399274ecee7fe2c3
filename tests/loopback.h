// Loopback sockets for tests that talk to a server of their own.
#ifndef MORV_TESTS_LOOPBACK_H
#define MORV_TESTS_LOOPBACK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace morvtest {

// A port free for both UDP and TCP on 127.0.0.1 at the time of asking; 0
// when none was found.
inline uint16_t free_loopback_port() {
  for (int attempt = 0; attempt < 50; attempt++) {
    const int u = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(u, (sockaddr *)&a, sizeof a);
    getsockname(u, (sockaddr *)&a, &len);
    const int t = socket(AF_INET, SOCK_STREAM, 0);
    const bool ok = bind(t, (sockaddr *)&a, sizeof a) == 0;
    close(t);
    close(u);
    if (ok) return ntohs(a.sin_port);
  }
  return 0;
}

// A TCP connection to 127.0.0.1:port, or -1.
inline int loopback_tcp_connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With nothing listening, a connect from an ephemeral port equal to the
  // target port joins the socket to itself: that is no server either.
  sockaddr_in self{};
  socklen_t len = sizeof self;
  if (connect(fd, (sockaddr *)&a, sizeof a) != 0 || getsockname(fd, (sockaddr *)&self, &len) != 0 ||
      self.sin_port == a.sin_port) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace morvtest

#endif
