/*
 * Turns one HTTP exchange into a textual IPv4 address. vosk_public_ip_fetch resolves the service,
 * sends a GET and gathers the raw reply, then hands all of it to vosk_public_ip_parse, which alone
 * decides whether it is acceptable. The parser uses no socket, so it can also be given a reply
 * from elsewhere. No state outlives a call, and every failure collapses to 0.
 */
#include "net/vosk_public_ip.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kTimeoutMs = 3000;
constexpr size_t kReplyMax = 8192;

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* The header field `name` (case-insensitive) of `head`, empty when absent. */
std::string header_value(const std::string &head, const char *name) {
  // The search begins after the first line feed, so the status line is never taken for a field.
  // The colon must follow the name directly, which keeps a longer field name with the same
  // beginning from matching.
  const size_t n = strlen(name);
  for (size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1)) {
    const size_t start = at + 1;
    if (head.size() - start > n && strncasecmp(head.c_str() + start, name, n) == 0 && head[start + n] == ':') {
      size_t b = start + n + 1, e = head.find('\n', b);
      if (e == std::string::npos) e = head.size();
      while (b < e && blank(head[b])) b++;
      while (e > b && blank(head[e - 1])) e--;
      return head.substr(b, e - b);
    }
  }
  return {};
}

/* The chunks of a chunked body joined; false when a chunk is cut short. */
bool unchunk(const std::string &body, std::string *out) {
  // For "4\r\nabcd\r\n0\r\n" the size line ends at index 2, abcd is copied from index 3, the line
  // end is skipped and the 0 at index 9 ends the body. Running out of input before a zero size
  // counts as cut short.
  size_t at = 0;
  for (;;) {
    const size_t eol = body.find('\n', at);
    if (eol == std::string::npos) return false;
    char *end = nullptr;
    const unsigned long size = strtoul(body.c_str() + at, &end, 16);
    if (end == body.c_str() + at) return false;
    if (size == 0) return true;
    // eol + 1 is at most body.size(), so the subtraction cannot wrap, and a huge size is refused
    // before append.
    if (size > body.size() - (eol + 1)) return false;
    out->append(body, eol + 1, size);
    at = eol + 1 + size;
    while (at < body.size() && (body[at] == '\r' || body[at] == '\n')) at++;
  }
}

// Non-blocking mode lets poll bound the wait for the connection. The first flags are put back on
// success because the caller relies on blocking reads and writes with socket time-outs.
int connect_within(int fd, const sockaddr *addr, socklen_t len) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  if (connect(fd, addr, len) != 0) {
    if (errno != EINPROGRESS) return -1;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, kTimeoutMs) != 1) return -1;
    // A socket also becomes writable when the connection fails, so SO_ERROR has to tell the two
    // outcomes apart.
    int err = 0;
    socklen_t el = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) != 0 || err != 0) return -1;
  }
  return fcntl(fd, F_SETFL, flags);
}

}  // namespace

extern "C" int vosk_public_ip_parse(const char *reply, size_t len, char *out, size_t cap) {
  if (!reply || !out || cap == 0) return 0;
  const std::string all(reply, len);
  size_t head_end = all.find("\r\n\r\n"), body_at = head_end + 4;
  const size_t lf = all.find("\n\n");
  // Bare line feeds are accepted as well, and the earlier of the two empty lines ends the header,
  // so a later one inside the body is not mistaken for it.
  if (lf != std::string::npos && (head_end == std::string::npos || lf < head_end)) head_end = lf, body_at = lf + 2;
  if (head_end == std::string::npos) return 0;
  const std::string head = all.substr(0, head_end);
  if (head.compare(0, 5, "HTTP/") != 0) return 0;
  const size_t sp = head.find(' ');
  if (sp == std::string::npos || head.compare(sp + 1, 3, "200") != 0) return 0;
  std::string body = all.substr(body_at);
  if (strcasecmp(header_value(head, "Transfer-Encoding").c_str(), "chunked") == 0) {
    std::string joined;
    if (!unchunk(body, &joined)) return 0;
    body = joined;
  } else if (!header_value(head, "Content-Length").empty()) {
    const std::string n = header_value(head, "Content-Length");
    // Digits only and at most six of them, so atoi can neither see a sign nor overflow.
    if (n.find_first_not_of("0123456789") != std::string::npos || n.size() > 6) return 0;
    const size_t want = (size_t)atoi(n.c_str());
    if (body.size() < want) return 0;
    // Bytes beyond the announced length are not part of the body.
    body.resize(want);
  }
  size_t b = 0, e = body.size();
  while (b < e && blank(body[b])) b++;
  while (e > b && blank(body[e - 1])) e--;
  const std::string text = body.substr(b, e - b);
  in_addr a{};
  if (text.empty() || text.size() >= INET_ADDRSTRLEN || inet_pton(AF_INET, text.c_str(), &a) != 1) return 0;
  // The last check before the only write to out; the longest address has 15 characters and needs a
  // cap of 16.
  if (text.size() + 1 > cap) return 0;
  memcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

extern "C" int vosk_public_ip_fetch(const char *echo, char *out, size_t cap) {
  if (!out || cap == 0) return 0;
  std::string host = echo && *echo ? echo : VOSK_PUBLIC_IP_DEFAULT_ECHO, port = "80";
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return 0;
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) return 0;
  int fd = -1;
  // Tries the resolved addresses in turn until one connects. The list is freed only afterwards, as
  // connect_within reads from it.
  for (addrinfo *ai = res; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    if (connect_within(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  if (fd < 0) return 0;
  timeval tv{kTimeoutMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const std::string req = "GET / HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: morvathen-netplay/1.0\r\n" +
                          "Connection: close\r\n\r\n";
  bool ok = true;
  for (size_t sent = 0; ok && sent < req.size();) {
    // MSG_NOSIGNAL makes a closed peer a failed send rather than a SIGPIPE that could end the
    // process.
    const ssize_t w = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) ok = false;
    else sent += (size_t)w;
  }
  /* Read until the service closes: a reply that arrives in pieces is whole. */
  std::string reply;
  char buf[1024];
  while (ok && reply.size() < kReplyMax) {
    const ssize_t r = recv(fd, buf, sizeof buf, 0);
    if (r == 0) break;
    if (r < 0) {
      /* Not closed in time: only a body of known length (or chunks with
         their end mark) can show it arrived whole. */
      const size_t end = reply.find("\r\n\r\n");
      const std::string head = end == std::string::npos ? std::string() : reply.substr(0, end);
      // This only allows the parse to go ahead; vosk_public_ip_parse still checks the length or
      // the end mark.
      ok = !header_value(head, "Content-Length").empty() ||
           strcasecmp(header_value(head, "Transfer-Encoding").c_str(), "chunked") == 0;
      break;
    }
    reply.append(buf, (size_t)r);
  }
  close(fd);
  return ok ? vosk_public_ip_parse(reply.data(), reply.size(), out, cap) : 0;
}
