// A UDP socket on a free loopback port that plays the peer of a session
// under test by hand.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// The socket (-1 on failure) and, in *address, "127.0.0.1:port" for the
// session to reach it at.
inline int raw_peer_socket(std::string *address) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  return fd;
}
