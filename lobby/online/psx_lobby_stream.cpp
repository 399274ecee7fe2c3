/* Bytes of the lobby connection: the plain socket, or TLS over it for
   wss:// (server certificate and host name verified against the system's
   trust store). Every write is finished or the connection is given up. */
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "lobby/online/psx_lobby_internal.h"
#include "net/vosk_tls.h"

namespace {

// Over TLS this limits the waiting of a whole lobby_stream_send_all call, not of each partial
// write.
constexpr int kWriteTimeoutMs = 5000;

// Returns poll's result: above 0 when ready, 0 on timeout, -1 on error.
int wait_fd(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, timeout_ms);
}

}  // namespace

// Makes a single write call, so a partial write counts as failure just like an error.
int lobby_tls_write_blocking(SSL *ssl, const void *data, size_t len) {
  size_t done = 0;
  return vosk_tls_write(ssl, data, len, &done) == 1 && done == len ? 0 : -1;
}

void close_published(int fd, SSL *ssl) {
  if (ssl) SSL_free(ssl);
  if (fd >= 0) close(fd);
}

void lobby_stream_close(void) {
  if (g_lc.ssl) {
    SSL_free(g_lc.ssl);
    g_lc.ssl = nullptr;
  }
  if (g_lc.fd >= 0) close(g_lc.fd);
  // -1 marks the stream closed: sending and receiving then fail at once, and a second close does
  // nothing.
  g_lc.fd = -1;
}

int lobby_stream_send_all(const void *data, size_t len) {
  if (g_lc.fd < 0) return -1;
  if (!g_lc.ssl) return vosk_ws_send_all(g_lc.fd, data, len, kWriteTimeoutMs);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  const uint8_t *p = (const uint8_t *)data;
  while (len > 0) {
    size_t n = 0;
    if (vosk_tls_write(g_lc.ssl, p, len, &n) == 1) {
      p += n;
      len -= n;
      continue;
    }
    // On WANT_READ or WANT_WRITE p and len stay unchanged, so the loop repeats the same write, as
    // OpenSSL expects of a retry.
    int e = SSL_get_error(g_lc.ssl, 0);
    if (e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) {
      // SSL_get_error also looks at the thread's error queue, so leftovers would distort the
      // verdict on a later TLS call.
      ERR_clear_error();
      return -1;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The wait's result is ignored because a timeout or an interrupted poll just leads to another
    // write attempt; this check is what ends the loop.
    if (left.count() <= 0) return -1;
    (void)wait_fd(g_lc.fd, e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, (int)left.count());
  }
  return 0;
}

// Returns the byte count, 0 when the peer closed in order, or -1. With -1 the caller must look at
// would_block to tell "nothing yet" from a broken connection.
long lobby_stream_recv(void *buf, size_t cap, int *would_block) {
  *would_block = 0;
  if (g_lc.fd < 0) return -1;
  if (!g_lc.ssl) {
    ssize_t n;
    do {
      n = recv(g_lc.fd, buf, cap, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) *would_block = 1;
    return (long)n;
  }
  size_t n = 0;
  if (vosk_tls_read(g_lc.ssl, buf, cap, &n) == 1) return (long)n;
  int e = SSL_get_error(g_lc.ssl, 0);
  // A TLS read can also need the socket to be writable, so both cases mean "try again later".
  if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
    *would_block = 1;
    return -1;
  }
  ERR_clear_error();
  return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}
