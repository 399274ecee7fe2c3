/*
 * Thin wrappers turn POSIX socket, clock and file calls into plain C functions. A receiver creates
 * a descriptor, binds it and makes it non-blocking, then polls and reads; an address text is split
 * into host and port first, then resolved into the structure that bind and send take. The module
 * keeps no state of its own, so the cause of a failure is in errno until the next system call.
 * Receives, sends, sleeps and polls broken off by a signal are repeated here.
 */
#include "net/vosk_platform.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

extern "C" {

void vosk_os_startup(void) {}

int vosk_os_socket_valid(int fd) { return fd >= 0; }

int vosk_os_socket_create_dgram(void) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  return fd < 0 ? -1 : fd;
}

// Takes the descriptor by address so that the caller's copy becomes -1: a second call then does
// nothing, where closing the old number again could hit a descriptor opened since.
void vosk_os_socket_destroy(int *fd) {
  if (fd && *fd >= 0) {
    close(*fd);
    *fd = -1;
  }
}

void vosk_os_setsockopt_reuseaddr(int fd, int value) {
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

void vosk_os_setsockopt_broadcast(int fd, int flag) {
  int v = flag ? 1 : 0;
  (void)setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v);
}

void vosk_os_setsockopt_recvbuf(int fd, int bytes) { (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

int vosk_os_bind(int fd, const VoskSockAddr *addr) {
  if (!addr) return -1;
  return bind(fd, (const sockaddr *)addr, sizeof *addr) == 0 ? 0 : -1;
}

int vosk_os_set_nonblocking(int fd) {
  // The present flags are read first because F_SETFL replaces the whole set.
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
}

int vosk_os_recvfrom(int fd, void *buf, size_t size, VoskSockAddr *from, int *would_block) {
  if (would_block) *would_block = 0;
  VoskSockAddr tmp;
  socklen_t len = sizeof tmp;
  memset(&tmp, 0, sizeof tmp);
  ssize_t n;
  do {
    n = recvfrom(fd, buf, size, 0, (sockaddr *)&tmp, &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // Tells an empty queue on a non-blocking socket from a real failure; both return -1 and leave
    // *from untouched.
    if (would_block && (errno == EAGAIN || errno == EWOULDBLOCK)) *would_block = 1;
    return -1;
  }
  if (from) *from = tmp;
  return (int)n;
}

int vosk_os_sendto(int fd, const void *data, size_t length, const VoskSockAddr *to) {
  if (!to) return -1;
  ssize_t n;
  do {
    n = sendto(fd, data, length, MSG_NOSIGNAL, (const sockaddr *)to, sizeof *to);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : (int)n;
}

static uint64_t clock_ms(clockid_t id) {
  timespec ts;
  if (clock_gettime(id, &ts) != 0) return 0;
  // 12 s and 345678901 ns give 12000 + 345 = 12345; the rest of the millisecond is cut off.
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

uint64_t vosk_os_wall_ms(void) { return clock_ms(CLOCK_REALTIME); }
uint64_t vosk_os_monotonic_ms(void) { return clock_ms(CLOCK_MONOTONIC); }

void vosk_os_sleep_micros(uint64_t micros) {
  if (!micros) return;
  timespec ts{(time_t)(micros / 1000000u), (long)(micros % 1000000u) * 1000};
  // nanosleep writes the time left back into ts, so a sleep broken by a signal goes on with the
  // remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

int vosk_os_poll_recv(int fd, int timeout_ms) {
  if (fd < 0) return -1;
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    // poll takes a negative timeout as no limit; here it becomes 0, a look without waiting.
    r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  return r > 0 ? 1 : 0;
}

int vosk_os_last_error(void) { return errno; }

int vosk_os_random_bytes(void *buf, size_t size) {
  if (!size) return 0;
  if (!buf) return -1;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  uint8_t *p = (uint8_t *)buf;
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    got += (size_t)n;
  }
  close(fd);
  return 0;
}

int vosk_os_parse_hostport(const char *text, char *host, size_t host_cap, uint16_t *port) {
  if (!text) return -1;
  const char *colon = strrchr(text, ':');
  if (!colon) return -1;
  const char *p = colon + 1;
  if (!*p) return -1;
  uint32_t v = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10u + (uint32_t)(*p - '0');
    // Tested at each digit, so v is at most 65535 before the next step and v * 10 + 9 cannot
    // overflow 32 bits.
    if (v > 65535u) return -1;
  }
  if (host) {
    size_t len = (size_t)(colon - text);
    if (len == 0) {
      if (host_cap < 8) return -1;
      memcpy(host, "0.0.0.0", 8);
    } else {
      if (len >= host_cap) return -1;
      memcpy(host, text, len);
      host[len] = 0;
    }
  }
  if (port) *port = (uint16_t)v;
  return 0;
}

int vosk_os_resolve_sockaddr(const char *host, uint16_t port, VoskSockAddr *out) {
  if (!out) return -1;
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  if (!host || !*host || strcmp(host, "0.0.0.0") == 0) return 0;
  // A dotted quad is settled here, without a lookup that may block. If the lookup below fails, out
  // still carries the family, the port and a zero address, so the result must be checked.
  if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return 0;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo *res = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return -1;
  int rc = -1;
  for (addrinfo *a = res; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      out->sin_addr = ((const sockaddr_in *)a->ai_addr)->sin_addr;
      rc = 0;
      break;
    }
  }
  freeaddrinfo(res);
  return rc;
}

int vosk_os_sockaddr_equal(const VoskSockAddr *a, const VoskSockAddr *b) {
  // Compared field by field so that the padding in sin_zero does not count; a null on either side
  // gives 0.
  return a && b && a->sin_family == b->sin_family && a->sin_port == b->sin_port &&
         a->sin_addr.s_addr == b->sin_addr.s_addr;
}

}  // extern "C"
