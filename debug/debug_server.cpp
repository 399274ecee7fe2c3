/*
 * Carries one JSON request line per connection to the emulation thread and brings the reply back,
 * across three threads. The I/O thread owns the connection list, answers refusals, pings without a
 * token and stream openings itself, and queues other requests for the command thread. That thread
 * submits them one at a time through the handoff; debug_server_poll takes them there, runs the
 * command and hands back the text. The reply returns through the worker's second queue and an
 * eventfd that wakes the I/O poll. The worker's mutex guards both queues; connection state stays
 * on the I/O thread and needs no lock.
 */
#include "debug/debug_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/host_options.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_lockstep.h"
#include "debug/debug_commands.h"
#include "debug/debug_events.h"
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
#include "util/psx_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Used when debug_server_init is given a busy_ms of zero or less.
constexpr int kDefaultBusyMs = 30000;
/* A connection must send its whole request line within this time. */
constexpr int kLineMs = 3000;
/* A reader that takes no byte of its reply for this long is dropped. */
constexpr int kSendBudgetMs = 15000;
/* After its reply a connection's unread bytes are taken for this long, so
   the close sends no reset over the reply. */
constexpr int kDrainMs = 1000;
/* Connections without a whole line yet; a new one beyond closes the oldest. */
constexpr size_t kMaxWaiting = 64;
// Checked once per round of io_main, after the finished connections have been closed.
constexpr size_t kMaxDraining = 128;
// Counts the requests still in the queue; the one the command thread has taken out and is waiting
// on comes on top.
constexpr size_t kMaxQueued = 32;
constexpr size_t kMaxStreams = 4;
/* Event lines an event stream may have unread before it is dropped. */
constexpr size_t kStreamBacklog = (size_t)1 << 20;

// A request goes reading, queued, sending, draining. One answered on the I/O thread skips queued,
// and an event stream goes from reading to streaming and stays there until it is closed.
enum class Phase { reading, queued, sending, draining, streaming };

struct Conn {
  int fd = -1;
  // Names the connection in the worker's queues. The kernel hands out descriptor numbers again
  // after a close, but a key is not given twice, so a late reply cannot reach a newer connection.
  uint64_t key = 0;
  Phase phase = Phase::reading;
  std::string in, out;
  size_t sent = 0;
  // Start of the time limit in force: the accept for the request line, the end of sending for the
  // drain.
  Clock::time_point since;
  bool stalled = false;
  // The first is when the present stall began and is measured against the send budget; the second
  // moves forward as the time is added to stall_ms.
  Clock::time_point stall_since, stall_counted;
  bool peer_left = false;
};

/* Whole requests on their way to the emulation thread, and their replies. */
struct Worker {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<uint64_t, std::string>> requests;
  // Filled by the command thread and emptied by collect_replies; each entry carries the key of the
  // connection it belongs to.
  std::deque<std::pair<uint64_t, std::string>> replies;
  int wake_fd = -1;
  std::thread thread;
};

struct Server {
  std::atomic<bool> started{false};
  std::atomic<bool> running{false};
  int listen_fd = -1;
  int port = DEBUG_SERVER_DEFAULT_PORT;
  int last_error = 0;
  int busy_ms = kDefaultBusyMs;
  std::thread io;
  Worker worker;
  std::atomic<uint64_t> replies_sent{0};
  std::atomic<uint64_t> stall_ms{0};
  std::atomic<uint64_t> clients_dropped{0};
  // Set while debug_server_poll runs a command, so that a poll reached from inside the command
  // returns at once.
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

long long ms_since(Clock::time_point t, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count();
}

// The buffers fit together: at most 511 escaped characters, 11 for the id and 30 of fixed text
// make 552, below the 640 of the line.
std::string error_line(int id, const char *text) {
  char escaped[512];
  debug_json_escape(escaped, sizeof escaped, text);
  char out[640];
  snprintf(out, sizeof out, "{\"id\":%d,\"ok\":false,\"error\":\"%s\"}\n", id, escaped);
  return out;
}

// Handles one request at a time, since debug_handoff_submit keeps this thread until there is a
// reply or busy_ms is over. The I/O thread never waits for the machine itself.
void worker_main() {
  pthread_setname_np(pthread_self(), "psx-dbg-cmd");
  Worker &w = s.worker;
  for (;;) {
    std::pair<uint64_t, std::string> req;
    {
      std::unique_lock<std::mutex> lock(w.m);
      w.cv.wait(lock, [&] { return !w.requests.empty() || !s.running.load(std::memory_order_acquire); });
      // Tested before the queue is touched: at shutdown the wait also ends with an empty queue,
      // where front() would be undefined.
      if (!s.running.load(std::memory_order_acquire)) return;
      req = std::move(w.requests.front());
      w.requests.pop_front();
    }
    std::string reply;
    if (!debug_handoff_submit(req.second, s.busy_ms, &reply))
      reply = error_line(debug_json_get_int(req.second.c_str(), "id", 0), "emu busy or frozen");
    {
      std::lock_guard<std::mutex> lock(w.m);
      w.replies.emplace_back(req.first, std::move(reply));
    }
    const uint64_t one = 1;
    // The reply is queued before the wake, so the I/O thread finds it there. Wakes add up in the
    // eventfd's counter, and one read may stand for several replies.
    if (::write(w.wake_fd, &one, sizeof one) < 0) continue;
  }
}

/* The connections of the I/O thread. */
struct Connections {
  std::vector<Conn> list;
  uint64_t next_key = 1;

  size_t count(Phase p) const {
    size_t n = 0;
    for (const Conn &c : list) n += c.phase == p;
    return n;
  }
  // Erasing moves the later connections down and invalidates references to them, so loops that
  // close as they go run from the back.
  void close_at(size_t i) {
    ::close(list[i].fd);
    list.erase(list.begin() + (long)i);
  }
  /* Closes the connection waiting longest in `phase`; false when none. */
  bool close_oldest(Phase phase) {
    for (size_t i = 0; i < list.size(); i++)
      if (list[i].phase == phase) {
        close_at(i);
        return true;
      }
    return false;
  }
  // Only stores the text; write_out sends it, in the same round when serve has yet to reach its
  // sending step, otherwise after the next poll.
  void reply(Conn &c, std::string text, Phase then = Phase::sending) {
    c.out = std::move(text);
    c.sent = 0;
    c.phase = then;
    c.since = Clock::now();
  }
};

/* What a whole request line leads to: an answer of this thread or a place
   in the emulation thread's queue. */
void take_line(Connections &cs, Conn &c, const std::string &line) {
  const char *reason = nullptr;
  // Nothing has been read from the line yet, so the refusal carries id 0.
  if (!debug_request_check(line.data(), line.size(), &reason)) return cs.reply(c, error_line(0, reason));
  const int id = debug_json_get_int(line.c_str(), "id", 0);
  char cmd[DEBUG_COMMAND_NAME_MAX + 1];
  if (!debug_json_get_str(line.c_str(), "cmd", cmd, sizeof cmd) || !cmd[0]) return cs.reply(c, error_line(id, "missing cmd"));
  char token[8];
  // Only whether a token was found matters here, so the small buffer is enough; debug_token_check
  // gets the whole line.
  const bool has_token = debug_json_get_str(line.c_str(), "token", token, sizeof token) != 0;
  // Answered without the emulation thread, so it works while the machine is frozen. A ping that
  // carries a token goes on through the check and the queue like other commands.
  if (strcmp(cmd, "ping") == 0 && !has_token) return cs.reply(c, "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n");
  const int auth = debug_token_check(line.c_str());
  if (auth == -1) return cs.reply(c, error_line(id, "missing token"));
  if (auth != 0) return cs.reply(c, error_line(id, "bad token"));
  if (strcmp(cmd, DEBUG_EVENT_STREAM_COMMAND) == 0) {
    if (cs.count(Phase::streaming) >= kMaxStreams) return cs.reply(c, error_line(id, "too many event streams open"));
    // The opening answer goes out as the first line of the stream; the streaming phase keeps
    // write_out from shutting the connection down after it.
    return cs.reply(c, "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"stream\":\"events\"}\n", Phase::streaming);
  }
  std::lock_guard<std::mutex> lock(s.worker.m);
  if (s.worker.requests.size() >= kMaxQueued) return cs.reply(c, error_line(id, "too many requests waiting"));
  s.worker.requests.emplace_back(c.key, line);
  s.worker.cv.notify_one();
  // Setting this after the notify is no race: collect_replies, which looks for this phase, runs on
  // this same thread.
  c.phase = Phase::queued;
}

// Reads until a line end, the size limit, or no more data; a partial line stays in c.in for the
// next round. What follows the line end is dropped, as a connection carries one request.
void read_request(Connections &cs, Conn &c) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      c.peer_left = true;  // before a whole line: nothing runs
      return;
    }
    c.in.append(buf, (size_t)n);
    const size_t nl = c.in.find('\n');
    if (nl != std::string::npos || c.in.size() > DEBUG_REQUEST_MAX) {
      size_t len = nl == std::string::npos ? c.in.size() : nl;
      // A line may end in CR LF: for "{}\r\n" the line end is at 3, the CR at 2 is cut and the
      // length becomes 2.
      if (len > 0 && c.in[len - 1] == '\r') len--;
      if (len > DEBUG_REQUEST_MAX) return cs.reply(c, error_line(0, "request line too long (at most 8191 bytes)"));
      const std::string line = c.in.substr(0, len);
      c.in.clear();
      return take_line(cs, c, line);
    }
  }
}

/* Adds the time the connection's reply has waited since last counted. */
void count_stall(Conn &c, Clock::time_point now) {
  if (!c.stalled) return;
  // The division to whole milliseconds drops a fraction, and stall_counted moves only by what was
  // counted. After 2.7 ms, 2 are added and the 0.7 stays for the next call.
  const long long ms = ms_since(c.stall_counted, now);
  s.stall_ms.fetch_add((uint64_t)ms, std::memory_order_relaxed);
  c.stall_counted += std::chrono::milliseconds(ms);
}

/* Sends what it can; false when the connection is done with. */
bool write_out(Conn &c, Clock::time_point now) {
  while (c.sent < c.out.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error here; without it SIGPIPE would
    // by default end the whole process.
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Only the first refused send starts the clock. Any bytes taken clear the flag below, so a
      // slow reader that keeps reading gets a new budget each time.
      if (!c.stalled) c.stall_since = c.stall_counted = now;
      c.stalled = true;
      return true;
    }
    if (n <= 0) return false;
    c.sent += (size_t)n;
    count_stall(c, now);
    c.stalled = false;
  }
  // A stream has no last byte: its buffer is emptied for the next events and the connection stays
  // open.
  if (c.phase == Phase::streaming) {
    c.out.clear();
    c.sent = 0;
    return true;
  }
  // Counted once the kernel has the last byte; debug_server_poll watches this number before it
  // lets the process end.
  s.replies_sent.fetch_add(1, std::memory_order_release);
  ::shutdown(c.fd, SHUT_WR);
  c.phase = Phase::draining;
  c.since = now;
  return true;
}

/* Takes and drops the bytes a finished connection still sends; false at
   its end. */
bool drain(Conn &c) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
  }
}

void accept_new(Connections &cs) {
  // The bound keeps a flood of new connections from holding up those already being served; the
  // rest wait in the backlog for the next round.
  for (int i = 0; i < 256; i++) {
    const int fd = ::accept4(s.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      /* Out of descriptors: the oldest silent connection makes room. */
      if ((errno == EMFILE || errno == ENFILE) && cs.close_oldest(Phase::reading)) {
        s.clients_dropped.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      return;
    }
    if (cs.count(Phase::reading) >= kMaxWaiting && cs.close_oldest(Phase::reading))
      s.clients_dropped.fetch_add(1, std::memory_order_relaxed);
    Conn c;
    c.fd = fd;
    c.key = cs.next_key++;
    c.since = Clock::now();
    cs.list.push_back(std::move(c));
  }
}

void collect_replies(Connections &cs) {
  uint64_t counter = 0;
  // The counter is reset before the queue is taken. A reply added after the swap then raises it
  // again; in the other order its wake could be lost.
  if (::read(s.worker.wake_fd, &counter, sizeof counter) < 0 && errno != EAGAIN) return;
  std::deque<std::pair<uint64_t, std::string>> done;
  {
    std::lock_guard<std::mutex> lock(s.worker.m);
    done.swap(s.worker.replies);
  }
  // A reply whose connection has been closed meanwhile matches no key and is dropped.
  for (auto &r : done)
    for (Conn &c : cs.list)
      if (c.key == r.first && c.phase == Phase::queued) cs.reply(c, std::move(r.second));
}

/* Event lines to every stream; a stream too far behind is dropped. */
void stream_events(Connections &cs) {
  // Without a stream the events are left where they are, not taken and thrown away.
  if (cs.count(Phase::streaming) == 0) return;
  std::vector<std::string> lines;
  debug_events_take(&lines);
  if (lines.empty()) return;
  for (size_t i = cs.list.size(); i-- > 0;) {
    Conn &c = cs.list[i];
    if (c.phase != Phase::streaming) continue;
    for (const std::string &l : lines) c.out += l;
    if (c.out.size() - c.sent <= kStreamBacklog) continue;
    // The line ends in the unsent part give the number of lines lost; a line sent in part counts
    // too, because its end is still unsent.
    debug_events_lost((uint64_t)std::count(c.out.begin() + (long)c.sent, c.out.end(), '\n'));
    s.clients_dropped.fetch_add(1, std::memory_order_relaxed);
    cs.close_at(i);
  }
}

/* One connection after poll; false when it is to be closed. */
bool serve(Connections &cs, Conn &c, short revents, Clock::time_point now) {
  if (c.phase == Phase::queued && (revents & (POLLHUP | POLLERR))) return false;  // gone: its reply is dropped
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    if (c.phase == Phase::reading) read_request(cs, c);
    if (c.peer_left) return false;
    // Nothing more is expected from a stream's client, so its bytes are dropped as well, and its
    // end of input closes the stream.
    if ((c.phase == Phase::draining || c.phase == Phase::streaming) && !drain(c)) return false;
  }
  if ((c.phase == Phase::sending || c.phase == Phase::streaming) && c.sent < c.out.size() && !write_out(c, now))
    return false;
  // Measured from the accept, so sending a byte now and then does not extend the time.
  if (c.phase == Phase::reading && ms_since(c.since, now) > kLineMs)
    cs.reply(c, error_line(0, "request line not ended within 3 s"));
  // Reached with an empty reply: there is nothing to send, and without this call the connection
  // would never leave the sending phase.
  if (c.phase == Phase::sending && c.sent == c.out.size() && !write_out(c, now)) return false;
  count_stall(c, now);
  if (c.stalled && ms_since(c.stall_since, now) > kSendBudgetMs) {
    s.clients_dropped.fetch_add(1, std::memory_order_relaxed);
    // A reply given up counts as well, so that a poll waiting to quit does not go on waiting for
    // it.
    if (c.phase == Phase::sending) s.replies_sent.fetch_add(1, std::memory_order_release);
    return false;
  }
  return !(c.phase == Phase::draining && ms_since(c.since, now) > kDrainMs);
}

void io_main() {
  pthread_setname_np(pthread_self(), "psx-dbg-io");
  Connections cs;
  std::vector<struct pollfd> fds;
  while (s.running.load(std::memory_order_acquire)) {
    fds.clear();
    // The order is fixed: the listener at 0, the wake descriptor at 1, connection i at i + 2. The
    // list must therefore keep its order until every connection has been served.
    fds.push_back({s.listen_fd, POLLIN, 0});
    fds.push_back({s.worker.wake_fd, POLLIN, 0});
    for (const Conn &c : cs.list) {
      short ev = 0;
      // Queued and sending connections are not polled for input: unread bytes or an end of input
      // would make poll return at once each round. A hang-up is reported regardless.
      if (c.phase != Phase::queued && c.phase != Phase::sending) ev |= POLLIN;
      if (c.sent < c.out.size()) ev |= POLLOUT;
      fds.push_back({c.fd, ev, 0});
    }
    const bool streams = cs.count(Phase::streaming) > 0;
    // Events raise no wake, so with a stream open the poll returns every 10 ms to fetch them. The
    // 100 ms otherwise bound how late a time limit or the stop is noticed.
    if (::poll(fds.data(), fds.size(), streams ? 10 : 100) < 0 && errno != EINTR) sleep_ms(5);
    const Clock::time_point now = Clock::now();
    /* Served against the list as polled; new ones join after. */
    std::vector<uint64_t> gone;
    for (size_t i = 0; i < cs.list.size(); i++)
      if (!serve(cs, cs.list[i], fds[i + 2].revents, now)) gone.push_back(cs.list[i].key);
    for (size_t i = cs.list.size(); i-- > 0;)
      if (std::find(gone.begin(), gone.end(), cs.list[i].key) != gone.end()) cs.close_at(i);
    while (cs.count(Phase::draining) > kMaxDraining) cs.close_oldest(Phase::draining);
    // Runs after the closing above, so replies go only to connections that remain; accepting comes
    // last because it may close and add entries.
    if (fds[1].revents & POLLIN) collect_replies(cs);
    stream_events(cs);
    if (fds[0].revents & POLLIN) accept_new(cs);
  }
  for (Conn &c : cs.list) ::close(c.fd);
}

void run_request(const std::string &line) {
  char cmd[64];
  // Lines from the worker's queue have passed take_line, which refuses one without a cmd, so the
  // result is not looked at.
  debug_json_get_str(line.c_str(), "cmd", cmd, sizeof cmd);
  const int id = debug_json_get_int(line.c_str(), "id", 0);
  ls_suppress_begin();
  debug_command_run(cmd, id, line.c_str());
  ls_suppress_end();
}

// Polling here is what lets a client release the gate, since the machine does not go on to its
// other polls while held. A shutdown ends the hold too.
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
  // Looked at by debug_server_poll once the handler has returned and its reply is handed over.
  s.quit_pending = true;
}

extern "C" {

void debug_hooks_install(void) {
  PsxDebugHooks hooks{};
  hooks.poll = debug_server_poll;
  hooks.get_status = debug_server_get_status;
  hooks.tcp_send_stall_ms = debug_server_get_tcp_stall_ms;
  hooks.tcp_clients_dropped = debug_server_get_tcp_drops;
  debug_traces_fill_hooks(&hooks);
  psx_debug_set_hooks(&hooks);
}

int debug_server_init(int port, int busy_ms) {
  // A second call changes nothing, whatever port or time it is given.
  if (s.started.load()) return 1;
  if (port > 0) s.port = port;
  s.busy_ms = busy_ms > 0 ? busy_ms : kDefaultBusyMs;
  std::string err;
  if (!debug_token_create(&err)) {
    psx_log(PSX_LOG_ERROR, "morvathen: debug server not started: %s\n", err.c_str());
    return 0;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    s.last_error = errno;
    psx_log(PSX_LOG_ERROR, "morvathen: debug server socket() FAILED\n");
    debug_token_forget();
    return 0;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)s.port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, (struct sockaddr *)&addr, sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    s.last_error = errno;
    psx_log(PSX_LOG_ERROR, "morvathen: debug server bind(%d) FAILED: %s\n", s.port, strerror(errno));
    ::close(fd);
    debug_token_forget();
    return 0;
  }
  // Non-blocking, so that reading it with no wake pending returns EAGAIN and does not stop the I/O
  // thread.
  s.worker.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.worker.wake_fd < 0) {
    s.last_error = errno;
    psx_log(PSX_LOG_ERROR, "morvathen: debug server eventfd() FAILED: %s\n", strerror(errno));
    ::close(fd);
    debug_token_forget();
    return 0;
  }
  s.listen_fd = fd;
  debug_events_reset();
  if (!debug_frame_record_start())
    psx_log(PSX_LOG_DEBUG, "morvathen: debug server keeps no frame history (out of memory)\n");
  debug_write_trace_start();
  debug_mmio_trace_start();
  debug_probes_start();
  debug_call_traces_arm_from_options();
  frame_gate_reset();
  /* PSX_DEBUG_START_HELD: the machine holds at its first frame until a client
     lets it run, so a driven run misses nothing. */
  if (psx_host_options()->debug_start_held) frame_gate_pause();
  // This and the starts above come before the threads, since a client may already wait in the
  // backlog and its request can arrive as soon as they run.
  debug_handoff_open();
  // Both thread loops test this and would return at once if it were set after they start.
  s.running.store(true, std::memory_order_release);
  s.started.store(true, std::memory_order_release);
  try {
    s.worker.thread = std::thread(worker_main);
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
  // The exchange lets one caller through, so the call at exit does nothing after an earlier
  // shutdown.
  if (!s.started.exchange(false)) return;
  s.running.store(false, std::memory_order_release);
  debug_handoff_close();
  {
    // The lock matters beyond the clearing: the worker tests the stop flag while holding it, so it
    // is either asleep already or will see the flag. Without it the notify could fall between its
    // test and its sleep.
    std::lock_guard<std::mutex> lock(s.worker.m);
    s.worker.requests.clear();
  }
  s.worker.cv.notify_all();
  // A thread cannot join itself, so a shutdown called on one of these two skips that one.
  for (std::thread *t : {&s.worker.thread, &s.io})
    if (t->joinable() && t->get_id() != std::this_thread::get_id()) t->join();
  // Closed only after the joins, as the threads use both descriptors to their end.
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
  if (s.worker.wake_fd >= 0) ::close(s.worker.wake_fd);
  s.worker.wake_fd = -1;
  debug_traces_server_stopped();
  debug_token_forget();
}

void debug_server_poll(void) {
  if (!s.started.load(std::memory_order_relaxed) || s.in_command) return;
  std::string line;
  uint64_t seq = 0;
  if (!debug_handoff_take(&line, &seq)) return;
  // Read before the reply is handed over, so the wait below cannot miss its sending.
  const uint64_t sent_before = s.replies_sent.load(std::memory_order_acquire);
  s.in_command = true;
  debug_reply_begin();
  run_request(line);
  // Must come before debug_reply_end: once the reply is closed, no error line could be put in its
  // place.
  debug_reply_settle(debug_json_get_int(line.c_str(), "id", 0));
  debug_reply_end();
  s.in_command = false;
  debug_handoff_finish(seq, debug_reply_text(), debug_reply_length());
  // The wait below is bounded at 2000 sleeps of 1 ms, so a client that never reads cannot keep the
  // process from ending.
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

uint64_t debug_server_get_tcp_stall_ms(void) {
  return s.stall_ms.load(std::memory_order_relaxed);
}

uint64_t debug_server_get_tcp_drops(void) {
  return s.clients_dropped.load(std::memory_order_relaxed);
}

int debug_server_is_listening(void) {
  return s.started.load() && s.listen_fd >= 0;
}

void debug_server_record_frame(uint64_t frame) {
  // Kept even when the server was never started. The frame is recorded before the gate is asked,
  // so a client of a held machine finds the frame it stopped on.
  s.frames = frame;
  if (!s.started.load(std::memory_order_relaxed)) return;
  debug_frame_record();
  if (frame_gate_at_boundary(frame)) hold_at_boundary();
}

uint64_t debug_server_frame_count(void) {
  return s.frames;
}

u32 debug_guest_ra(void) {
  // Registers 31 and 29 are the return address and stack pointer by MIPS convention; both
  // functions give 0 while no CPU record is set.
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
