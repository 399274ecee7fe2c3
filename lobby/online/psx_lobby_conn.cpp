/* Lobby connection: URL, connect worker, websocket upgrade, outgoing queue
   and the receive side of the frames. */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "lobby/online/psx_lobby_internal.h"
#include "net/psx_lobby_json.h"
#include "net/vosk_platform.h"
#include "net/vosk_tls.h"
#include "util/psx_log.h"

/* The lobby service of a build; loopback unless the build names one. */
#ifndef MORV_LOBBY_DEFAULT_URL
#define MORV_LOBBY_DEFAULT_URL "ws://127.0.0.1:8765"
#endif

// Descriptor 0 is valid, so fd needs -1 to mean closed, and seat_rtt uses -1 for no value.
// lobby_client_reset_keep_identity sets the same values again after its memset.
PsxLobbyClient g_lc = [] {
  PsxLobbyClient c{};
  c.fd = -1;
  strcpy(c.game_version, PSX_LOBBY_RELEASE_VERSION);
  for (int &r : c.seat_rtt) r = -1;
  return c;
}();

namespace {

pthread_t g_connect_thread;
bool g_connect_thread_valid = false;
// Number of the latest attempt, raised by each new connect and each disconnect. g_current_gen is
// the atomic copy that the worker compares with its own number.
uint32_t g_connect_gen = 0;
std::atomic<int> g_connect_cancel{0};
std::atomic<int> g_connect_worker_done{0};
// The result fields are plain variables: the worker fills them before it stores
// g_connect_worker_done, and the other side reads them only after seeing that flag or joining the
// thread.
int g_connect_worker_fd = -1;
SSL *g_connect_worker_ssl = nullptr;
int g_connect_worker_rc = -1;
uint32_t g_connect_worker_gen = 0;
std::atomic<uint32_t> g_current_gen{0};
int g_lc_tcp_connecting = 0;

// Private copy of what the worker needs, so it does not read the address or request from g_lc,
// which may be reset meanwhile. The worker deletes it on every path; psx_lobby_connect deletes it
// only when the thread cannot start.
struct WorkerArgs {
  uint32_t gen;
  char host[128];
  int port;
  int tls;
  char request[512];
};

// Skips 0 on wraparound, which stays the value from before the first attempt.
uint32_t next_gen(uint32_t g) { return g == UINT32_MAX ? 1 : g + 1; }

// The worker asks this between its blocking steps. A cancel does not interrupt a step already
// under way.
bool stale(uint32_t gen) { return g_connect_cancel.load() || gen != g_current_gen.load(); }

bool addr_is_loopback(const sockaddr *sa) {
  if (sa->sa_family == AF_INET) return (ntohl(((const sockaddr_in *)sa)->sin_addr.s_addr) >> 24) == 127;
  if (sa->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&((const sockaddr_in6 *)sa)->sin6_addr);
  return false;
}

/* Plain websocket traffic carries the session token: only to loopback unless
   the user asked for it. */
bool plain_allowed_to(const sockaddr *sa) {
  const char *v = env_text::env_value(env_key("PSX_NET_LOBBY_ALLOW_PLAIN"));
  if (v && v[0] == '1') return true;
  return addr_is_loopback(sa);
}

// Tries the resolved addresses in order and returns 0 with a blocking socket in *out_fd. On
// failure *out_fd stays -1: -2 means the lookup failed, -3 that no address could be used or the
// attempt went stale.
int lobby_tcp_connect(const WorkerArgs *a, uint32_t gen, int *out_fd) {
  *out_fd = -1;
  char port[16];
  snprintf(port, sizeof port, "%d", a->port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (getaddrinfo(a->host, port, &hints, &res) != 0) return -2;
  if (!res) return -3;
  int rc = -3;
  for (addrinfo *ai = res; ai; ai = ai->ai_next) {
    if (stale(gen)) break;
    // Tests the resolved address, not the host name. If a name resolves to one loopback and one
    // outside address, only the loopback one is tried without TLS.
    if (!a->tls && !plain_allowed_to(ai->ai_addr)) continue;
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    (void)vosk_os_set_nonblocking(fd);
    bool ok = false;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      ok = true;
    } else if (errno == EINPROGRESS || errno == EAGAIN) {
      // The socket is non-blocking so that this wait limits each address to three seconds.
      // Writable alone does not mean connected, since a refused connection also wakes poll;
      // SO_ERROR tells the two apart.
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t el = sizeof err;
      ok = poll(&p, 1, 3000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0;
    }
    if (!ok) {
      close(fd);
      continue;
    }
    // Blocking mode returns because the worker bounds the handshake and the send with socket
    // timeouts, which have no effect on a non-blocking socket.
    int fl = fcntl(fd, F_GETFL, 0);
    (void)fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    *out_fd = fd;
    rc = 0;
    break;
  }
  freeaddrinfo(res);
  return rc;
}

// The flag must be stored last. Its release store pairs with the acquire load in
// lobby_connect_worker_done, so whoever sees 1 also sees the four fields; ownership of fd and ssl
// passes on with them.
void publish(int fd, SSL *ssl, int rc, uint32_t gen) {
  g_connect_worker_fd = fd;
  g_connect_worker_ssl = ssl;
  g_connect_worker_rc = rc;
  g_connect_worker_gen = gen;
  g_connect_worker_done.store(1, std::memory_order_release);
}

// Runs connect, optional TLS handshake and upgrade request, then publishes exactly one result.
// Besides the codes of lobby_tcp_connect, -1 means the attempt went stale, -4 that the request was
// not sent and -5 that TLS failed. The server's answer is left to lobby_complete_upgrade.
void *lobby_connect_worker(void *arg) {
  WorkerArgs *a = (WorkerArgs *)arg;
  const uint32_t gen = a->gen;
  int fd = -1;
  int rc = lobby_tcp_connect(a, gen, &fd);
  SSL *ssl = nullptr;
  if (rc != 0 || stale(gen)) {
    if (fd >= 0) close(fd);
    publish(-1, nullptr, stale(gen) ? -1 : rc, gen);
    delete a;
    return nullptr;
  }
  /* A stalled server must not hold the worker: bounded handshake and send. */
  timeval tv{5, 0};
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (a->tls) {
    ssl = vosk_tls_connect(fd, a->host);
    if (!ssl) {
      close(fd);
      publish(-1, nullptr, stale(gen) ? -1 : -5, gen);
      delete a;
      return nullptr;
    }
  }
  int sent;
  if (ssl) {
    sent = lobby_tls_write_blocking(ssl, a->request, strlen(a->request));
  } else {
    sent = vosk_ws_send_all(fd, a->request, strlen(a->request), 5000);
  }
  // Staleness is tested before the send result, so a cancelled attempt reports -1 even when its
  // request went out.
  if (stale(gen)) {
    close_published(fd, ssl);
    publish(-1, nullptr, -1, gen);
  } else if (sent != 0) {
    close_published(fd, ssl);
    publish(-1, nullptr, -4, gen);
  } else {
    publish(fd, ssl, 0, gen);
  }
  delete a;
  return nullptr;
}

// Needs host, port and path already parsed. The key stays in g_lc.ws_key because upgrade_answer_ok
// later derives the expected accept value from it.
void build_upgrade_request(char *out, size_t cap) {
  uint8_t raw[16];
  if (vosk_os_random_bytes(raw, sizeof raw) != 0)
    for (uint8_t &b : raw) b = (uint8_t)rand();
  vosk_base64_encode(raw, sizeof raw, g_lc.ws_key, sizeof g_lc.ws_key);
  snprintf(out, cap,
           "GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
           "%s\r\nSec-WebSocket-Version: 13\r\n\r\n",
           g_lc.path[0] ? g_lc.path : "/", g_lc.host, g_lc.port, g_lc.ws_key);
}

// Does nothing while the worker is still running, so it never waits for network work. The callers
// rely on the generation having moved on, which makes lobby_finish_connect_worker close the socket
// instead of adopting it.
void take_worker_result_stale() {
  if (!g_connect_worker_done.load(std::memory_order_acquire)) return;
  lobby_finish_connect_worker();
}

// Expects the text after the scheme. For "host:9000/ws" the host is "host", the port 9000 and the
// path "/ws"; without a slash the path stays empty and the request uses "/".
void parse_url(const char *rest) {
  char authority[192];
  const char *slash = strchr(rest, '/');
  size_t alen = slash ? (size_t)(slash - rest) : strlen(rest);
  if (alen > sizeof authority - 1) alen = sizeof authority - 1;
  memcpy(authority, rest, alen);
  authority[alen] = '\0';
  g_lc.path[0] = '\0';
  if (slash) copy_text(g_lc.path, sizeof g_lc.path, slash);
  char *colon = strrchr(authority, ':');
  if (colon && !strchr(authority, ']')) {
    *colon = '\0';
    g_lc.port = atoi(colon + 1);
  } else {
    g_lc.port = 8765;
  }
  copy_text(g_lc.host, sizeof g_lc.host, authority);
}

}  // namespace

extern "C" {

const char *psx_lobby_default_url(void) {
  const char *v = env_text::env_value(env_key("PSX_NET_LOBBY_URL"));
  if (v && *v) return v;
  return MORV_LOBBY_DEFAULT_URL;
}

}  // extern "C"

int lobby_connect_worker_done(void) { return g_connect_worker_done.load(std::memory_order_acquire); }

// Joins the worker, so a call before the done flag is set blocks until it ends. The socket is
// adopted only when the attempt is still current and succeeded. If attempt 4 finishes after a
// disconnect moved the generation to 5, its socket is closed.
void lobby_finish_connect_worker(void) {
  if (g_connect_thread_valid) {
    pthread_join(g_connect_thread, nullptr);
    g_connect_thread_valid = false;
  }
  g_lc_tcp_connecting = 0;
  g_connect_worker_done.store(0);
  int fd = g_connect_worker_fd;
  SSL *ssl = g_connect_worker_ssl;
  int rc = g_connect_worker_rc;
  uint32_t gen = g_connect_worker_gen;
  g_connect_worker_fd = -1;
  g_connect_worker_ssl = nullptr;
  if (gen == g_connect_gen && rc == 0 && fd >= 0) {
    g_lc.fd = fd;
    g_lc.ssl = ssl;
    (void)vosk_os_set_nonblocking(fd);
    sockaddr_storage ss{};
    socklen_t sl = sizeof ss;
    g_lc.peer_addr[0] = '\0';
    if (getpeername(fd, (sockaddr *)&ss, &sl) == 0) {
      if (ss.ss_family == AF_INET)
        inet_ntop(AF_INET, &((sockaddr_in *)&ss)->sin_addr, g_lc.peer_addr, sizeof g_lc.peer_addr);
      else if (ss.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &((sockaddr_in6 *)&ss)->sin6_addr, g_lc.peer_addr, sizeof g_lc.peer_addr);
    }
    if (g_lc.peer_addr[0] && strcmp(g_lc.peer_addr, g_lc.host) != 0)
      psx_log(PSX_LOG_INFO, "psx_lobby: WS connected peer %s (url host %s)\n", g_lc.peer_addr, g_lc.host);
    // Only the transport is up at this point; ws_open stays 0 until lobby_complete_upgrade accepts
    // the answer.
    g_lc.connected = 1;
    g_lc.ws_open = 0;
    g_lc.hs_len = 0;
    return;
  }
  close_published(fd, ssl);
}

extern "C" {

// Starts an attempt without waiting for its outcome: 0 means started, already running or already
// connected. -1 means plain traffic to this host was refused, -3 that the thread could not be
// created.
int psx_lobby_connect(const char *url) {
  if ((g_lc.connected && g_lc.fd >= 0) || g_lc_tcp_connecting) return 0;
  // A disconnect can leave a cancelled worker behind. It must be joined before g_connect_thread is
  // reused, so this call may wait for the step it is in. Clearing the valid flag keeps
  // lobby_finish_connect_worker from joining twice.
  if (g_connect_thread_valid) {
    g_connect_cancel.store(1);
    if (!g_connect_worker_done.load(std::memory_order_acquire)) {
      pthread_join(g_connect_thread, nullptr);
      g_connect_thread_valid = false;
    }
    take_worker_result_stale();
  }
  lobby_probes_close_all();
  lobby_host_adv_reset();
  // The stream is closed before the reset, which overwrites fd and would lose the open socket.
  // Parsing the URL comes after it, since the reset also clears host, port and path.
  lobby_stream_close();
  lobby_client_reset_keep_identity();

  if (!url) url = psx_lobby_default_url();
  int tls = 0;
  if (strncmp(url, "wss://", 6) == 0) {
    tls = 1;
    url += 6;
  } else if (strncmp(url, "ws://", 5) == 0) {
    url += 5;
  }
  parse_url(url);
  g_lc.tls = tls;
  /* Plain connections go to loopback only, unless the user allows them. */
  if (!tls && !vosk_plain_allowed(g_lc.host)) {
    psx_log(PSX_LOG_INFO, "psx_lobby: refusing plain ws:// to %s (use wss:// or PSX_NET_LOBBY_ALLOW_PLAIN=1)\n", g_lc.host);
    return -1;
  }

  // All of this has to be in place before the thread starts. With the cancel flag of an earlier
  // disconnect still set, the new worker would consider itself stale at once.
  g_connect_gen = next_gen(g_connect_gen);
  g_current_gen.store(g_connect_gen);
  g_connect_cancel.store(0);
  g_connect_worker_done.store(0);
  g_connect_worker_fd = -1;
  g_connect_worker_ssl = nullptr;
  g_connect_worker_rc = -1;
  g_lc_tcp_connecting = 1;
  WorkerArgs *a = new WorkerArgs{};
  a->gen = g_connect_gen;
  copy_text(a->host, sizeof a->host, g_lc.host);
  a->port = g_lc.port;
  a->tls = tls;
  build_upgrade_request(a->request, sizeof a->request);
  if (pthread_create(&g_connect_thread, nullptr, lobby_connect_worker, a) != 0) {
    delete a;
    g_lc_tcp_connecting = 0;
    return -3;
  }
  g_connect_thread_valid = true;
  return 0;
}

// Raises the generation first, so a finished result is closed rather than adopted. A worker still
// running is not waited for. Queued messages are lost with the reset, and g_lc.fd is -1
// afterwards, which the send and receive loops test.
void psx_lobby_disconnect(void) {
  g_connect_gen = next_gen(g_connect_gen);
  g_current_gen.store(g_connect_gen);
  g_connect_cancel.store(1);
  g_lc_tcp_connecting = 0;
  take_worker_result_stale();
  automatch_reset();
  lobby_probes_close_all();
  lobby_host_adv_reset();
  lobby_stream_close();
  lobby_client_reset_keep_identity();
}

int psx_lobby_connected(void) { return g_lc.connected && g_lc.fd >= 0; }

// Stays true after a disconnect until the cancelled worker has been joined.
int psx_lobby_connecting(void) {
  return g_lc_tcp_connecting || g_connect_thread_valid || g_connect_worker_done.load(std::memory_order_acquire);
}

int psx_lobby_ws_open(void) { return g_lc.ws_open; }

void psx_lobby_set_display_name(const char *name) {
  if (!name) return;
  char old[64];
  copy_text(old, sizeof old, g_lc.display_name);
  copy_text(g_lc.display_name, sizeof g_lc.display_name, name);
  // The socket may be connected while the upgrade is still pending; the hello then waits in the
  // queue until lobby_complete_upgrade flushes it.
  if (strcmp(old, g_lc.display_name) != 0 && psx_lobby_connected()) {
    queue_hello();
    lobby_flush_queue();
  }
}

const char *psx_lobby_display_name(void) { return g_lc.display_name; }
const char *psx_lobby_player_id(void) { return g_lc.player_id; }

void psx_lobby_set_game_identity(const char *game_name, const char *game_version) {
  if (!game_name)
    g_lc.game_name[0] = '\0';
  else
    copy_text(g_lc.game_name, sizeof g_lc.game_name, game_name);
  snprintf(g_lc.game_version, sizeof g_lc.game_version, "%s",
           game_version && *game_version ? game_version : PSX_LOBBY_RELEASE_VERSION);
}

const char *psx_lobby_game_version(void) {
  return g_lc.game_version[0] ? g_lc.game_version : PSX_LOBBY_RELEASE_VERSION;
}

// Accepts exactly 64 hex digits and stores them in lower case. The old value is cleared first and
// the new one built aside, so bad input leaves an empty fingerprint, never a partial one.
void psx_lobby_set_disc_fp(const char *fp) {
  g_lc.disc_fp[0] = '\0';
  if (!fp || strlen(fp) != 64) return;
  char tmp[65];
  for (int i = 0; i < 64; i++) {
    char c = fp[i];
    if (c >= 'A' && c <= 'F') c = (char)(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return;
    tmp[i] = c;
  }
  tmp[64] = '\0';
  memcpy(g_lc.disc_fp, tmp, 65);
}

const char *psx_lobby_disc_fp(void) { return g_lc.disc_fp; }

void psx_lobby_set_session_token(const char *token) {
  copy_text(g_lc.session_token, sizeof g_lc.session_token, token ? token : "");
}

}  // extern "C"

// Clears the connection, room and queue state but keeps the five saved identity fields; a new
// field that must survive a reconnect has to be saved and restored here. It does not close the
// socket.
void lobby_client_reset_keep_identity(void) {
  char name[64], game[64], ver[32], fp[65], token[1024];
  memcpy(name, g_lc.display_name, sizeof name);
  memcpy(game, g_lc.game_name, sizeof game);
  memcpy(ver, g_lc.game_version, sizeof ver);
  memcpy(fp, g_lc.disc_fp, sizeof fp);
  memcpy(token, g_lc.session_token, sizeof token);
  memset(&g_lc, 0, sizeof g_lc);
  g_lc.fd = -1;
  for (int &r : g_lc.seat_rtt) r = -1;
  psx_lobby_match_caps_defaults(&g_lc.caps);
  memcpy(g_lc.display_name, name, sizeof name);
  memcpy(g_lc.game_name, game, sizeof game);
  copy_text(g_lc.game_version, sizeof g_lc.game_version, ver[0] ? ver : PSX_LOBBY_RELEASE_VERSION);
  memcpy(g_lc.disc_fp, fp, sizeof fp);
  memcpy(g_lc.session_token, token, sizeof token);
}

void queue_send(const char *text) {
  // When the queue is full the new message is dropped without notice.
  if (!text || g_lc.sendq_count >= LOBBY_SENDQ) return;
  copy_text(g_lc.sendq[g_lc.sendq_count++], LOBBY_SENDQ_TEXT, text);
}

void lobby_flush_queue(void) {
  if (!g_lc.ws_open) return;
  int n = g_lc.sendq_count;
  // Emptied before writing, because a failed write disconnects and resets g_lc; the messages not
  // yet written are then gone. Before the upgrade nothing is taken out.
  g_lc.sendq_count = 0;
  for (int i = 0; i < n && g_lc.fd >= 0; i++)
    if (lobby_write_text(g_lc.sendq[i]) != 0) return;
}

void queue_and_flush(const char *text) {
  queue_send(text);
  lobby_flush_queue();
}

int lobby_write_text(const char *text) {
  // The buffer is static and shared by all calls, so two threads must not send at once.
  static uint8_t frame[VOSK_WS_MAX_PAYLOAD + VOSK_WS_MAX_HEADER];
  size_t n = vosk_ws_build_frame(VOSK_WS_OP_TEXT, text, strlen(text), 1, frame, sizeof frame);
  // A message that cannot be framed returns -1 with the connection still open, unlike a failed
  // send.
  if (!n) return -1;
  /* A half-written frame would corrupt the stream for good. */
  if (lobby_stream_send_all(frame, n) != 0) {
    psx_log(PSX_LOG_INFO, "psx_lobby: write failed; closing the connection\n");
    psx_lobby_disconnect();
    return -1;
  }
  return 0;
}

static void drain_ws_pending(void);

/* True when the answer's status line is 101 and its accept value is the one
   our key asks for. */
static bool upgrade_answer_ok(const char *hs) {
  // The character after the code is checked so that "HTTP/1.1 1010" does not pass as 101.
  if (strncmp(hs, "HTTP/1.1 101", 12) != 0 || (hs[12] != ' ' && hs[12] != '\r')) return false;
  char want[29];
  if (vosk_ws_accept_key(g_lc.ws_key, want) != 0) return false;
  for (const char *line = strstr(hs, "\r\n"); line && line[2]; line = strstr(line + 2, "\r\n")) {
    const char *l = line + 2;
    static const char name[] = "sec-websocket-accept:";
    if (strncasecmp(l, name, sizeof name - 1) != 0) continue;
    l += sizeof name - 1;
    while (*l == ' ' || *l == '\t') l++;
    size_t n = strcspn(l, " \t\r\n");
    // The accept value is 20 hash bytes in base64, hence 28 characters. Measuring the length first
    // rejects a longer value that merely starts with the right text.
    return n == 28 && strncmp(l, want, 28) == 0;
  }
  return false;
}

// Each call adds one read to hs_buf, so an answer split over several packets is completed by later
// calls. The connection ends if the header outgrows the buffer, which keeps one byte for the
// terminator strstr needs.
void lobby_complete_upgrade(void) {
  char tmp[LOBBY_HS_CAP];
  int wb = 0;
  long n = lobby_stream_recv(tmp, sizeof tmp, &wb);
  if (n < 0 && wb) return;
  if (n <= 0) {
    psx_lobby_disconnect();
    return;
  }
  if (g_lc.hs_len + (size_t)n > LOBBY_HS_CAP - 1) {
    psx_lobby_disconnect();
    return;
  }
  memcpy(g_lc.hs_buf + g_lc.hs_len, tmp, (size_t)n);
  g_lc.hs_len += (size_t)n;
  g_lc.hs_buf[g_lc.hs_len] = '\0';
  char *end = strstr(g_lc.hs_buf, "\r\n\r\n");
  if (!end) return;
  if (!upgrade_answer_ok(g_lc.hs_buf)) {
    psx_log(PSX_LOG_INFO, "psx_lobby: websocket upgrade refused\n");
    psx_lobby_disconnect();
    return;
  }
  g_lc.ws_open = 1;
  g_lc.rx_len = 0;
  // Frames may arrive in the same read as the header. With 140 bytes received and a header of 129,
  // the last 11 go to the receive buffer.
  size_t head = (size_t)(end + 4 - g_lc.hs_buf);
  size_t extra = g_lc.hs_len - head;
  if (extra > 0 && extra <= LOBBY_RX_CAP) {
    memcpy(g_lc.rx_buf, g_lc.hs_buf + head, extra);
    g_lc.rx_len = extra;
  }
  g_lc.hs_len = 0;
  lobby_flush_queue();
  // The flush may have disconnected, hence the test. Frames already copied are handled now, since
  // the socket may not become readable again for them.
  if (g_lc.fd >= 0) drain_ws_pending();
}

/* Takes every whole frame off the receive buffer. A frame the protocol
   forbids ends the connection. */
static void drain_ws_pending(void) {
  size_t off = 0;
  // The fd test must come first: a disconnect while a message is handled sets rx_len to 0, and the
  // unsigned subtraction of off would wrap to a huge length.
  while (g_lc.fd >= 0 && g_lc.rx_len - off >= 2) {
    VoskWsFrame f;
    int r = vosk_ws_parse_frame(g_lc.rx_buf + off, g_lc.rx_len - off, 0, VOSK_WS_MAX_PAYLOAD, &f);
    if (r < 0) {
      psx_log(PSX_LOG_INFO, "psx_lobby: bad frame from the server; closing the connection\n");
      psx_lobby_disconnect();
      return;
    }
    if (r == 0) break;
    const char *payload = (const char *)g_lc.rx_buf + off + f.header_len;
    off += f.header_len + f.payload_len;
    // Joins fragments: a text frame "ab" without fin followed by a continuation "cd" with fin is
    // handled once, as "abcd". The size limit applies to the joined message, not just to each
    // frame.
    if (f.opcode == VOSK_WS_OP_TEXT || (f.opcode == VOSK_WS_OP_CONT && g_lc.msg_active)) {
      if (f.opcode == VOSK_WS_OP_TEXT) g_lc.msg_len = 0;
      if (g_lc.msg_len + f.payload_len > VOSK_WS_MAX_PAYLOAD) {
        psx_log(PSX_LOG_INFO, "psx_lobby: message too long; closing the connection\n");
        psx_lobby_disconnect();
        return;
      }
      memcpy(g_lc.msg_buf + g_lc.msg_len, payload, f.payload_len);
      g_lc.msg_len += f.payload_len;
      g_lc.msg_active = !f.fin;
      if (f.fin) {
        g_lc.msg_buf[g_lc.msg_len] = '\0';
        g_lc.msg_len = 0;
        handle_server_json(g_lc.msg_buf);
      }
    } else if (f.opcode == VOSK_WS_OP_CLOSE) {
      psx_lobby_disconnect();
      return;
    }
    /* Ping, pong, binary and stray continuation frames are dropped. */
  }
  // After a disconnect the buffer is already reset, and moving rx_len - off bytes would use a
  // wrapped length.
  if (g_lc.fd < 0) return;
  if (off) {
    // An incomplete frame moves to the front so the next read can extend it: with 100 bytes held
    // and 70 used, 30 remain.
    memmove(g_lc.rx_buf, g_lc.rx_buf + off, g_lc.rx_len - off);
    g_lc.rx_len -= off;
  }
}

void lobby_receive_open(void) {
  drain_ws_pending();
  while (g_lc.fd >= 0 && g_lc.ws_open) {
    // Still full after draining means a frame that can never be completed. A read with no room
    // left could also return 0 and look like a closed connection.
    if (g_lc.rx_len >= LOBBY_RX_CAP) {
      psx_lobby_disconnect();
      return;
    }
    int wb = 0;
    long n = lobby_stream_recv(g_lc.rx_buf + g_lc.rx_len, LOBBY_RX_CAP - g_lc.rx_len, &wb);
    if (n < 0 && wb) return;
    if (n <= 0) {
      psx_lobby_disconnect();
      return;
    }
    g_lc.rx_len += (size_t)n;
    drain_ws_pending();
  }
}
