#include "debug/debug_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "config/host_options.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_lockstep.h"
#include "debug/debug_commands.h"
#include "debug/debug_files.h"
#include "debug/debug_frame_gate.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_handoff.h"
#include "debug/debug_mmio_trace.h"
#include "debug/debug_probe.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server_internal.h"
#include "debug/debug_traces.h"
#include "debug/debug_watchpoints.h"
#include "debug/debug_write_trace.h"

namespace {

constexpr int kDefaultBusyMs = 30000;
constexpr int kReceiveMs = 5000;
constexpr int kSendBudgetMs = 15000;

struct Server {
  std::atomic<bool> started{false};
  std::atomic<bool> running{false};
  int listen_fd = -1;
  int port = DEBUG_SERVER_DEFAULT_PORT;
  int last_error = 0;
  int busy_ms = kDefaultBusyMs;
  std::thread io;
  std::atomic<uint64_t> replies_sent{0};
  bool in_command = false;
  bool quit_pending = false;
  uint64_t frames = 0;
  DebugServerHost host{};
};

Server s;

void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

void send_all(int fd, const std::string &text) {
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < text.size()) {
    const size_t chunk = text.size() - done < (1u << 20) ? text.size() - done : (1u << 20);
    const ssize_t n = ::send(fd, text.data() + done, chunk, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += (size_t)n;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kSendBudgetMs)) return;
  }
}

/* Reads one line; 1 with it, 0 when the peer left first, -1 when too long. */
int receive_line(int fd, std::string *line) {
  char buf[DEBUG_REQUEST_MAX + 1];
  size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    const char *nl = (const char *)memchr(buf + got, '\n', (size_t)n);
    got += (size_t)n;
    if (nl) {
      size_t len = (size_t)(nl - buf);
      if (len > DEBUG_REQUEST_MAX) return -1;
      if (len > 0 && buf[len - 1] == '\r') len--;
      line->assign(buf, len);
      return 1;
    }
  }
  return -1;
}

std::string error_line(int id, const char *text) {
  char escaped[512];
  debug_json_escape(escaped, sizeof escaped, text);
  char out[640];
  snprintf(out, sizeof out, "{\"id\":%d,\"ok\":false,\"error\":\"%s\"}\n", id, escaped);
  return out;
}

/* The I/O thread's answer to one line: what it can say itself, else the
   emulation thread's reply. */
std::string answer(const std::string &line) {
  if (!debug_request_is_json_object(line.data(), line.size())) return error_line(0, "malformed JSON request");
  const int id = debug_json_get_int(line.c_str(), "id", 0);
  char cmd[64];
  if (!debug_json_get_str(line.c_str(), "cmd", cmd, sizeof cmd) || !cmd[0]) return error_line(id, "missing cmd");
  char token[8];
  const bool has_token = debug_json_get_str(line.c_str(), "token", token, sizeof token) != 0;
  if (strcmp(cmd, "ping") == 0 && !has_token) return "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n";
  const int auth = debug_token_check(line.c_str());
  if (auth == -1) return error_line(id, "missing token");
  if (auth != 0) return error_line(id, "bad token");
  std::string reply;
  if (!debug_handoff_submit(line, s.busy_ms, &reply)) return error_line(id, "emu busy or frozen");
  return reply;
}

void serve(int fd) {
  struct timeval tv = {kReceiveMs / 1000, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  struct timeval sv = {2, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sv, sizeof sv);
  std::string line;
  const int r = receive_line(fd, &line);
  if (r < 0) send_all(fd, error_line(0, "request line too long (at most 8191 bytes)"));
  if (r > 0) send_all(fd, answer(line));
  s.replies_sent.fetch_add(1, std::memory_order_release);
}

void io_main() {
  pthread_setname_np(pthread_self(), "psx-dbg-io");
  while (s.running.load(std::memory_order_acquire)) {
    struct pollfd p = {s.listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0 || !(p.revents & POLLIN)) continue;
    const int fd = ::accept4(s.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void run_request(const std::string &line) {
  char cmd[64];
  debug_json_get_str(line.c_str(), "cmd", cmd, sizeof cmd);
  const int id = debug_json_get_int(line.c_str(), "id", 0);
  ls_suppress_begin();
  debug_command_run(cmd, id, line.c_str());
  debug_server_check_watchpoints();
  ls_suppress_end();
}

void hold_at_boundary() {
  int ticks = 0;
  while (frame_gate_held() && s.running.load(std::memory_order_acquire)) {
    debug_server_poll();
    sleep_ms(1);
    if (++ticks % 16 == 0 && s.host.held) s.host.held();
  }
}

}  // namespace

const DebugServerHost &debug_host() {
  return s.host;
}

void debug_server_quit_after_reply() {
  s.quit_pending = true;
}

extern "C" {

void debug_hooks_install(void) {
  PsxDebugHooks hooks{};
  hooks.poll = debug_server_poll;
  hooks.get_status = debug_server_get_status;
  debug_traces_fill_hooks(&hooks);
  psx_debug_set_hooks(&hooks);
}

int debug_server_init(int port, int busy_ms) {
  if (s.started.load()) return 1;
  if (port > 0) s.port = port;
  s.busy_ms = busy_ms > 0 ? busy_ms : kDefaultBusyMs;
  std::string err;
  if (!debug_token_create(&err)) {
    std::fprintf(stderr, "morvathen: debug server not started: %s\n", err.c_str());
    return 0;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    s.last_error = errno;
    std::fprintf(stderr, "morvathen: debug server socket() FAILED\n");
    debug_token_forget();
    return 0;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)s.port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, (struct sockaddr *)&addr, sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    s.last_error = errno;
    std::fprintf(stderr, "morvathen: debug server bind(%d) FAILED: %s\n", s.port, strerror(errno));
    ::close(fd);
    debug_token_forget();
    return 0;
  }
  s.listen_fd = fd;
  if (!debug_frame_record_start())
    std::fprintf(stderr, "morvathen: debug server keeps no frame history (out of memory)\n");
  debug_write_trace_start();
  debug_mmio_trace_start();
  debug_probes_start();
  frame_gate_reset();
  /* PSX_DEBUG_START_HELD: the machine holds at its first frame until a client
     lets it run, so a driven run misses nothing. */
  if (psx_host_options()->debug_start_held) frame_gate_pause();
  debug_handoff_open();
  s.running.store(true, std::memory_order_release);
  s.started.store(true, std::memory_order_release);
  try {
    s.io = std::thread(io_main);
  } catch (...) {
    s.running.store(false);
  }
  debug_traces_server_started();
  /* Whatever way the process ends, the threads are joined before the
     statics that own them go. */
  static bool s_at_exit = std::atexit([] { debug_server_shutdown(); }) == 0;
  (void)s_at_exit;
  std::printf("morvathen: debug server LISTENING on 127.0.0.1:%d (files in %s)\n", s.port, debug_files_dir().c_str());
  return 1;
}

void debug_server_set_host(const DebugServerHost *host) {
  s.host = host ? *host : DebugServerHost{};
}

void debug_server_shutdown(void) {
  if (!s.started.exchange(false)) return;
  s.running.store(false, std::memory_order_release);
  debug_handoff_close();
  if (s.io.joinable() && s.io.get_id() != std::this_thread::get_id()) s.io.join();
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
  debug_traces_server_stopped();
  debug_token_forget();
}

void debug_server_poll(void) {
  if (!s.started.load(std::memory_order_relaxed) || s.in_command) return;
  std::string line;
  uint64_t seq = 0;
  if (!debug_handoff_take(&line, &seq)) return;
  const uint64_t sent_before = s.replies_sent.load(std::memory_order_acquire);
  s.in_command = true;
  debug_reply_begin();
  run_request(line);
  debug_reply_end();
  s.in_command = false;
  debug_handoff_finish(seq, debug_reply_text(), debug_reply_length());
  if (!s.quit_pending) return;
  /* The reply goes out before the process ends. */
  for (int i = 0; i < 2000 && s.replies_sent.load(std::memory_order_acquire) == sent_before; i++) sleep_ms(1);
  if (s.host.quit) s.host.quit("tcp_quit");
  s.quit_pending = false;
}

void debug_server_get_status(int *listening, int *port, int *last_error) {
  if (listening) *listening = s.listen_fd >= 0;
  if (port) *port = s.port;
  if (last_error) *last_error = s.last_error;
}

int debug_server_is_listening(void) {
  return s.started.load() && s.listen_fd >= 0;
}

void debug_server_record_frame(uint64_t frame) {
  s.frames = frame;
  if (!s.started.load(std::memory_order_relaxed)) return;
  debug_frame_record();
  if (frame_gate_at_boundary(frame)) hold_at_boundary();
}

uint64_t debug_server_frame_count(void) {
  return s.frames;
}

u32 debug_guest_ra(void) {
  return debug_cpu_ptr ? debug_cpu_ptr->gpr[31] : 0;
}

u32 debug_guest_sp(void) {
  return debug_cpu_ptr ? debug_cpu_ptr->gpr[29] : 0;
}

u32 debug_guest_pc(void) {
  const u32 pc = debug_cpu_ptr ? debug_cpu_ptr->pc : 0;
  return pc ? pc : g_cpu_where.func_addr;
}

}  // extern "C"
