/*
 * Sends one JSON request over a fresh socket and returns the numeric status, with the body cut to
 * fit the caller's buffer. Control runs straight down: permission for plain text, name lookup,
 * connect, optional TLS session, write, read, then parsing. The socket and the TLS session are
 * released before the answer is parsed, so the later returns need no cleanup. Request and answer
 * sit in per-thread buffers, so calls on different threads do not share them.
 */
#include "net/vosk_http.h"

#include <netdb.h>
#include <openssl/ssl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/vosk_tls.h"

extern "C" int vosk_http_post(const char *host, int port, int tls, const char *path, const char *body, char *reply,
                              size_t reply_cap) {
  if (reply && reply_cap) reply[0] = '\0';
  if (!tls && !vosk_plain_allowed(host)) return -5;
  char ports[16];
  snprintf(ports, sizeof ports, "%d", port);
  addrinfo hints{}, *res = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host, ports, &hints, &res) != 0 || !res) return -1;
  int fd = -1;
  // A failed connect closes its socket and puts fd back to -1, so a negative fd after the loop
  // means no address answered.
  for (addrinfo *ai = res; ai; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd < 0) return -2;
  SSL *ssl = nullptr;
  if (tls && !(ssl = vosk_tls_connect(fd, host))) {
    close(fd);
    return -5;
  }
  static thread_local char req[4096];
  int n = snprintf(req, sizeof req,
                   "POST %s HTTP/1.1\r\nHost: %s:%d\r\nContent-Type: application/json\r\nContent-Length: %zu\r\n"
                   "Connection: close\r\n\r\n%s",
                   path, host, port, strlen(body), body);
  int rc = 0;
  // snprintf returns the length it wanted: 4096 or more means the request was cut, and it is not
  // sent.
  if (n < 0 || (size_t)n >= sizeof req) rc = -3;
  size_t sent = 0;
  if (!rc) {
    if (ssl)
      rc = vosk_tls_write(ssl, req, (size_t)n, &sent) == 1 && sent == (size_t)n ? 0 : -3;
    else
      for (ssize_t w; sent < (size_t)n; sent += (size_t)w)
        if ((w = send(fd, req + sent, (size_t)n - sent, MSG_NOSIGNAL)) <= 0) {
          rc = -3;
          break;
        }
  }
  static thread_local char resp[4096];
  size_t got = 0;
  // One byte is kept for the terminator, so at most 4095 bytes of the answer are stored.
  while (!rc && got < sizeof resp - 1) {
    size_t r = 0;
    if (ssl) {
      if (vosk_tls_read(ssl, resp + got, sizeof resp - 1 - got, &r) != 1) break;
    } else {
      ssize_t m = recv(fd, resp + got, sizeof resp - 1 - got, 0);
      if (m <= 0) break;
      r = (size_t)m;
    }
    got += r;
  }
  resp[got] = '\0';
  if (ssl) SSL_free(ssl);
  close(fd);
  if (rc) return rc;
  // "HTTP/1.1 200" is 12 characters long, with its status digits starting at offset 9.
  if (got < 12) return -4;
  int status = atoi(resp + 9);
  const char *b = strstr(resp, "\r\n\r\n");
  if (reply && reply_cap) snprintf(reply, reply_cap, "%s", b ? b + 4 : "");
  return status;
}
