/*
 * Announces a room by UDP broadcast and collects the announcements of others, through a handle
 * that is either a publisher (role 1) or a listener (role 0). A publisher is opened, given its
 * room and then ticked; the text it sends is what vosk_lan_beacon_listen_inject takes apart line
 * by line. A listener is pumped to move waiting datagrams into a table keyed by room id, from
 * which vosk_lan_beacon_lookup answers. Endpoints must be private addresses both when published
 * and when heard.
 */
#include "net/vosk_lan_beacon.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "net/psx_lobby_json.h"
#include "net/vosk_platform.h"

namespace {

constexpr uint64_t kFreshMs = 5000;

// The announcement has one field per line, so a line break inside a name would shift all fields
// after it.
void clean_copy(char *dst, size_t cap, const char *src) {
  copy_text(dst, cap, src);
  for (char *p = dst; *p; p++)
    if (*p == '\r' || *p == '\n') *p = ' ';
}

int open_socket(VoskLanBeacon **out, uint16_t port, int role) {
  if (!out) return -1;
  *out = nullptr;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return -1;
  if (role == 0) vosk_os_setsockopt_reuseaddr(fd, 1);
  vosk_os_setsockopt_broadcast(fd, 1);
  VoskSockAddr a{};
  a.sin_family = AF_INET;
  // A listener needs the agreed port to hear anything; a publisher binds port 0 and lets the
  // system choose a free one.
  a.sin_port = role == 0 ? htons(port ? port : VOSK_LAN_BEACON_PORT) : 0;
  // vosk_lan_beacon_listen_pump reads until a receive fails, so a blocking socket would hang it
  // once the queue is empty.
  if (vosk_os_set_nonblocking(fd) != 0 || vosk_os_bind(fd, &a) != 0) {
    vosk_os_socket_destroy(&fd);
    return -1;
  }
  VoskLanBeacon *b = (VoskLanBeacon *)calloc(1, sizeof *b);
  if (!b) {
    vosk_os_socket_destroy(&fd);
    return -1;
  }
  b->fd = fd;
  b->port = port ? port : VOSK_LAN_BEACON_PORT;
  b->role = role;
  *out = b;
  return 0;
}

// Copies one line without its LF or CRLF and returns the start of the next, or null at the end of
// the text. A null p gives an empty string, so calls can be chained over a short message and
// missing fields come out empty. A line too long for `out` is cut but skipped whole, which keeps
// the following fields in step.
const char *line(const char *p, char *out, size_t cap) {
  if (!p) {
    out[0] = '\0';
    return nullptr;
  }
  size_t n = strcspn(p, "\n");
  size_t c = n && p[n - 1] == '\r' ? n - 1 : n;
  if (c >= cap) c = cap - 1;
  memcpy(out, p, c);
  out[c] = '\0';
  return p[n] ? p + n + 1 : nullptr;
}

}  // namespace

extern "C" {

int vosk_lan_endpoint_ok(const char *endpoint) {
  if (!endpoint) return 0;
  const char *c = strchr(endpoint, ':');
  // The longest dotted address has 15 characters, which with the terminator fills `host`.
  if (!c || (size_t)(c - endpoint) >= 16) return 0;
  char host[16];
  memcpy(host, endpoint, (size_t)(c - endpoint));
  host[c - endpoint] = '\0';
  int o[4];
  if (!parse_ipv4_dotted(host, o)) return 0;
  char *end = nullptr;
  long port = strtol(c + 1, &end, 10);
  if (end == c + 1 || *end || port < 1 || port > 65535) return 0;
  return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
}

int vosk_lan_beacon_publish_open(VoskLanBeacon **out, uint16_t port) { return open_socket(out, port, 1); }

int vosk_lan_beacon_publish_set(VoskLanBeacon *b, const char *room_id, const char *endpoint, const char *game_name) {
  if (!b) return -1;
  // Cleared before the checks, so a refused call silences the publisher instead of leaving the
  // previous room on the air.
  memset(&b->room, 0, sizeof b->room);
  if (b->role != 1 || !room_id || !*room_id || !vosk_lan_endpoint_ok(endpoint)) return -1;
  clean_copy(b->room.room_id, sizeof b->room.room_id, room_id);
  copy_text(b->room.endpoint, sizeof b->room.endpoint, endpoint);
  clean_copy(b->room.game_name, sizeof b->room.game_name, game_name);
  // Makes the new room go out on the next tick rather than up to a second later.
  b->next_ms = 0;
  return 0;
}

int vosk_lan_beacon_format_announce(const VoskLanRoom *r, char *buf, size_t cap) {
  if (!r || !buf || cap < 32 || !r->room_id[0] || !vosk_lan_endpoint_ok(r->endpoint)) return -1;
  char id[40], g[64], t2[32], t3[64];
  clean_copy(id, sizeof id, r->room_id);
  clean_copy(g, sizeof g, r->game_name);
  clean_copy(t2, sizeof t2, r->text2);
  clean_copy(t3, sizeof t3, r->text3);
  int n = snprintf(buf, cap, "VOSKBC1\nANNOUNCE\n%s\n%s\n%s\n%s\n%s\npw=%d players=%d max=%d started=%d\n", id,
                   r->endpoint, g, t2, t3, r->password ? 1 : 0, r->players, r->max_players, r->started ? 1 : 0);
  // snprintf returns the length it needed, so n >= cap means the text was cut; a partial
  // announcement is refused.
  return n < 0 || (size_t)n >= cap ? -1 : n;
}

int vosk_lan_beacon_publish_tick(VoskLanBeacon *b) {
  if (!b || b->role != 1 || b->fd < 0) return -1;
  if (!b->room.room_id[0] || !b->room.endpoint[0]) return 0;
  uint64_t now = vosk_os_monotonic_ms();
  if (now < b->next_ms) return 0;
  char buf[512];
  int n = vosk_lan_beacon_format_announce(&b->room, buf, sizeof buf);
  if (n < 0) return -1;
  VoskSockAddr to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(b->port);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  // Set before the send, so a failed broadcast is tried again after a second and not on the very
  // next tick.
  b->next_ms = now + 1000;
  return vosk_os_sendto(b->fd, buf, (size_t)n, &to) == n ? 0 : -1;
}

int vosk_lan_beacon_listen_open(VoskLanBeacon **out, uint16_t port) { return open_socket(out, port, 0); }

int vosk_lan_beacon_listen_inject(VoskLanBeacon *b, const char *text, size_t len) {
  if (!b || !text) return 0;
  char msg[512];
  if (len > 511) len = 511;
  memcpy(msg, text, len);
  msg[len] = '\0';
  char magic[16], kind[16], counters[128];
  VoskLanRoom r{};
  const char *p = line(msg, magic, sizeof magic);
  p = line(p, kind, sizeof kind);
  if (strcmp(magic, "VOSKBC1") != 0 || strcmp(kind, "ANNOUNCE") != 0) return 0;
  p = line(p, r.room_id, sizeof r.room_id);
  p = line(p, r.endpoint, sizeof r.endpoint);
  if (!r.room_id[0] || !vosk_lan_endpoint_ok(r.endpoint)) return 0;
  p = line(p, r.game_name, sizeof r.game_name);
  p = line(p, r.text2, sizeof r.text2);
  p = line(p, r.text3, sizeof r.text3);
  line(p, counters, sizeof counters);
  int pw, pl, mx, st;
  // The counters are optional: if the line is missing or does not match, they stay 0 and the room
  // is still accepted.
  if (sscanf(counters, "pw=%d players=%d max=%d started=%d", &pw, &pl, &mx, &st) == 4) {
    r.password = pw ? 1 : 0;
    r.players = pl;
    r.max_players = mx;
    r.started = st ? 1 : 0;
  }
  const uint64_t now = vosk_os_monotonic_ms();
  // A known room is refreshed in its own slot, a new one takes an unused slot, and with all 32
  // taken the one heard longest ago gives way.
  int slot = -1;
  for (int i = 0; i < b->used; i++)
    if (strcmp(b->slots[i].room.room_id, r.room_id) == 0) slot = i;
  if (slot < 0 && b->used < VOSK_LAN_BEACON_SLOTS) slot = b->used++;
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < b->used; i++)
      if (b->slots[i].heard_ms < b->slots[slot].heard_ms) slot = i;
  }
  b->slots[slot].room = r;
  b->slots[slot].heard_ms = now;
  return 1;
}

int vosk_lan_beacon_listen_pump(VoskLanBeacon *b) {
  if (!b || b->role != 0 || b->fd < 0) return 0;
  int accepted = 0;
  for (;;) {
    char buf[512];
    VoskSockAddr from;
    int wb = 0;
    int n = vosk_os_recvfrom(b->fd, buf, 511, &from, &wb);
    if (n < 0) return accepted;
    accepted += vosk_lan_beacon_listen_inject(b, buf, (size_t)n);
  }
}

int vosk_lan_beacon_lookup(const VoskLanBeacon *b, const char *room_id, char *endpoint, size_t cap) {
  if (!b || !room_id) return 0;
  const uint64_t now = vosk_os_monotonic_ms();
  for (int i = 0; i < b->used; i++) {
    if (strcmp(b->slots[i].room.room_id, room_id) != 0) continue;
    // Old rooms stay in the table and their age is tested here. An id has one slot at most, so a
    // stale match ends the search.
    if (now - b->slots[i].heard_ms > kFreshMs) return 0;
    if (endpoint && cap) copy_text(endpoint, cap, b->slots[i].room.endpoint);
    return 1;
  }
  return 0;
}

void vosk_lan_beacon_close(VoskLanBeacon **b) {
  if (!b || !*b) return;
  vosk_os_socket_destroy(&(*b)->fd);
  free(*b);
  *b = nullptr;
}

}  // extern "C"
