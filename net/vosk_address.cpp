/*
 * Turns the system's interface list into a ranked IPv4 list without duplicates, and tests UDP
 * ports by binding them. Enumeration copies the rows out of getifaddrs, finds the source address
 * the kernel would use for outside traffic, and passes both to the normalizer, which filters,
 * sorts and prints without touching the system. Addresses stay in host byte order until they are
 * printed, so the shifts and comparisons work on plain numbers. No state is kept between calls.
 */
#include "net/vosk_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "net/vosk_platform.h"

namespace {

/* Any public resolver will do: connecting a UDP socket sends nothing. */
constexpr const char *kRouteProbe = "8.8.8.8";

int rank_class(uint32_t a) {
  if ((a >> 24) == 10 || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8) return 0;
  if ((a >> 22) == (0x64400000u >> 22)) return 1;
  if ((a >> 16) == 0xA9FE) return 3;
  if ((a >> 24) == 127) return 4;
  return 2;
}

// Connecting makes the kernel pick a route and a source address, which getsockname then reads
// back. Any failure, such as having no route, gives 0, which the normalizer takes as no default
// route.
uint32_t default_route_address() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(53);
  inet_pton(AF_INET, kRouteProbe, &to.sin_addr);
  uint32_t result = 0;
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (connect(fd, (const sockaddr *)&to, sizeof to) == 0 && getsockname(fd, (sockaddr *)&local, &len) == 0)
    result = ntohl(local.sin_addr.s_addr);
  close(fd);
  return result;
}

}  // namespace

extern "C" {

int vosk_ipv4_normalize_candidates(const VoskInterfaceRow *rows, size_t count, uint32_t default_route,
                                   VoskIpv4Candidate *out, int cap) {
  // The bound on count keeps the returned int in range. A null out is accepted with cap 0, for a
  // caller that only wants the number.
  if ((!rows && count) || (!out && cap > 0) || count > 0x7FFFFFFFu) return -1;
  struct Row {
    bool route;
    int cls;
    uint32_t addr;
    const char *name;
  };
  std::vector<Row> sorted;
  try {
    sorted.reserve(count);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  for (size_t i = 0; i < count; i++) {
    const uint32_t a = rows[i].address;
    if ((a >> 24) == 0 || (a >> 24) >= 224) continue;
    sorted.push_back(Row{default_route != 0 && a == default_route, rank_class(a), a, rows[i].name});
  }
  // Rows with the same address share route flag and class, so they end up adjacent, which the
  // duplicate test below depends on. The name decides last, so the alphabetically first name of an
  // address is the one kept.
  std::sort(sorted.begin(), sorted.end(), [](const Row &x, const Row &y) {
    if (x.route != y.route) return x.route;
    if (x.cls != y.cls) return x.cls < y.cls;
    if (x.addr != y.addr) return x.addr < y.addr;
    return strcmp(x.name, y.name) < 0;
  });
  int distinct = 0;
  for (size_t i = 0; i < sorted.size(); i++) {
    if (i > 0 && sorted[i].addr == sorted[i - 1].addr) continue;
    if (distinct < cap) {
      const uint32_t a = sorted[i].addr;
      VoskIpv4Candidate &c = out[distinct];
      snprintf(c.address, sizeof c.address, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
      snprintf(c.name, sizeof c.name, "%s", sorted[i].name[0] ? sorted[i].name : "Unnamed interface");
    }
    distinct++;
  }
  return distinct;
}

int vosk_ipv4_enumerate(VoskIpv4Candidate *out, int cap) {
  if (!out && cap > 0) return -1;
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  std::vector<VoskInterfaceRow> rows;
  int rc = 0;
  // The exception is caught here so that the list is still freed and nothing is thrown through the
  // C interface.
  try {
    for (ifaddrs *i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      VoskInterfaceRow r{};
      r.address = ntohl(((const sockaddr_in *)i->ifa_addr)->sin_addr.s_addr);
      snprintf(r.name, sizeof r.name, "%s", i->ifa_name ? i->ifa_name : "");
      rows.push_back(r);
    }
  } catch (const std::bad_alloc &) {
    rc = -1;
  }
  freeifaddrs(list);
  if (rc != 0) return -1;
  return vosk_ipv4_normalize_candidates(rows.data(), rows.size(), default_route_address(), out, cap);
}

int vosk_ipv4_broadcasts(uint32_t *out, int cap) {
  if (!out && cap > 0) return -1;
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  int n = 0;
  for (ifaddrs *i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
        !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr || i->ifa_broadaddr->sa_family != AF_INET)
      continue;
    const uint32_t b = ntohl(((const sockaddr_in *)i->ifa_broadaddr)->sin_addr.s_addr);
    if (b == 0 || b == 0xFFFFFFFFu) continue;
    bool seen = false;
    for (int k = 0; k < n && k < cap; k++) seen = seen || out[k] == b;
    if (seen) continue;
    if (n < cap) out[n] = b;
    n++;
  }
  freeifaddrs(list);
  return n;
}

// The socket is closed again before returning, so the answer holds only for the moment of the
// test.
int vosk_udp_port_available(uint32_t port) {
  if (port == 0 || port > 65535) return 0;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return 0;
  VoskSockAddr any;
  vosk_os_resolve_sockaddr(nullptr, (uint16_t)port, &any);
  const int ok = vosk_os_bind(fd, &any) == 0;
  vosk_os_socket_destroy(&fd);
  return ok;
}

// Starting at 65534 with 5 tries tests two ports and gives -1, since the search does not wrap
// round.
int vosk_udp_find_free_port(uint32_t first, int tries) {
  if (first == 0 || first > 65535) first = 7777;
  if (tries <= 0) tries = 32;
  for (uint32_t p = first; p <= 65535 && tries > 0; p++, tries--)
    if (vosk_udp_port_available(p)) return (int)p;
  return -1;
}

int vosk_endpoint_set_port(char *endpoint, size_t cap, uint32_t port) {
  if (!endpoint || cap < 4 || port < 1 || port > 65535) return -1;
  char host[64];
  uint16_t old = 0;
  if (vosk_os_parse_hostport(endpoint, host, sizeof host, &old) != 0 || endpoint[0] == ':') {
    const char *colon = strrchr(endpoint, ':');
    size_t len = colon ? (size_t)(colon - endpoint) : strlen(endpoint);
    if (len > 63) len = 63;
    memcpy(host, endpoint, len);
    host[len] = 0;
  }
  if (!host[0]) snprintf(host, sizeof host, "0.0.0.0");
  char result[80];
  const int n = snprintf(result, sizeof result, "%s:%u", host, port);
  // The text is built in result first, so an endpoint that would not fit is left unchanged.
  if (n < 0 || (size_t)n >= cap) return -1;
  memcpy(endpoint, result, (size_t)n + 1);
  return 0;
}

}  // extern "C"
