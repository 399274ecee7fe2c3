// Two seats on separate private networks (network namespaces) that cannot
// reach each other, and a TURN server both can reach: the match plays through
// the relay. Needs root and network namespaces; skipped with a message
// otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "tests/net/turn_server.h"

namespace {

const char *kServer = "10.201.0.1";

// Namespaces a and b, each joined to this namespace by a veth pair, with a
// route only to the server's address in this namespace: a and b have no path
// to each other.
class Networks {
 public:
  Networks() {
    tag_ = std::to_string(getpid() % 100000);
    if (geteuid() != 0) {
      why_ = "not root";
      return;
    }
    if (run_quiet({"ip", "netns", "add", ns("a")}) != 0) {
      why_ = "network namespaces cannot be made here";
      return;
    }
    made_ = true;
    bool ok = run_quiet({"ip", "netns", "add", ns("b")}) == 0;
    const char *sides[] = {"a", "b"};
    for (int i = 0; i < 2 && ok; i++) {
      const std::string side = sides[i], outer = dev(side + "0"), inner = dev(side + "1");
      const std::string net = "10.201." + std::to_string(i + 1) + ".";
      ok = run_quiet({"ip", "link", "add", outer, "type", "veth", "peer", "name", inner}) == 0 &&
           run_quiet({"ip", "link", "set", inner, "netns", ns(side)}) == 0 &&
           run_quiet({"ip", "addr", "add", net + "1/24", "dev", outer}) == 0 &&
           run_quiet({"ip", "link", "set", outer, "up"}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "addr", "add", net + "2/24", "dev", inner}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "link", "set", inner, "up"}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "link", "set", "lo", "up"}) == 0 &&
           run_quiet({"ip", "-n", ns(side), "route", "add", std::string(kServer) + "/32", "via", net + "1"}) == 0;
    }
    // The server's address lives on this side of a's link; b reaches it too
    // as a local address of this namespace.
    ok = ok && run_quiet({"ip", "addr", "add", std::string(kServer) + "/32", "dev", dev("a0")}) == 0;
    if (!ok) why_ = "the test networks could not be set up";
  }
  ~Networks() {
    if (!made_) return;
    run_quiet({"ip", "link", "del", dev("a0")});
    run_quiet({"ip", "link", "del", dev("b0")});
    run_quiet({"ip", "netns", "del", ns("a")});
    run_quiet({"ip", "netns", "del", ns("b")});
  }
  Networks(const Networks &) = delete;
  Networks &operator=(const Networks &) = delete;

  const std::string &why_not() const { return why_; }
  std::string ns(const std::string &side) const { return "morvice" + tag_ + side; }
  std::string dev(const std::string &end) const { return "mv" + tag_ + end; }
  std::string address(int side) const { return "10.201." + std::to_string(side + 1) + ".2"; }

 private:
  std::string tag_, why_;
  bool made_ = false;
};

// A TURN server listening on the server address only.
class ServerTurn {
 public:
  ServerTurn() : port_(free_port()) {
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      const std::string listen = std::string("--listening-ip=") + kServer, relay = std::string("--relay-ip=") + kServer,
                        port = "--listening-port=" + std::to_string(port_);
      execlp("turnserver", "turnserver", "-n", listen.c_str(), relay.c_str(), port.c_str(), "--lt-cred-mech",
             "--user=u:p", "--realm=t", "--no-cli", "--no-tls", "--no-dtls", "--log-file=stdout",
             (char *)nullptr);
      _exit(127);
    }
    VoskExternalIpv4Config c;
    vosk_external_ipv4_config_init(&c);
    c.host = kServer;
    c.port = port_;
    c.timeout_ms = 100;
    char mapped[64];
    for (int i = 0; i < 100 && !ready_; i++) ready_ = vosk_external_ipv4_discover(&c, mapped, sizeof mapped) == 0;
  }
  ~ServerTurn() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  ServerTurn(const ServerTurn &) = delete;
  ServerTurn &operator=(const ServerTurn &) = delete;
  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

struct Mailbox {
  std::mutex lock;
  std::deque<VoskIceSignal> queue;
};

struct Seat {
  uint8_t seat = 0;
  uint32_t published = 0;
  Mailbox *out = nullptr;
};

void sample(uint32_t tick, VoskInputSlot *out, void *user) {
  out->length = 1;
  out->payload[0] = (uint8_t)(((Seat *)user)->seat * 100 + tick);
}

void publish(uint32_t, const VoskInputSlot *, uint32_t, void *user) { ((Seat *)user)->published++; }

void on_signal(const VoskIceSignal *s, void *user) {
  Seat *p = (Seat *)user;
  VoskIceSignal copy = *s;
  if (copy.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) copy.kind = VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION;
  if (copy.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) copy.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
  std::lock_guard<std::mutex> g(p->out->lock);
  p->out->queue.push_back(copy);
}

struct SeatResult {
  uint32_t published = 0;
  std::string local, remote;  // the selected pair's candidate lines
  bool entered = false;
};

// One seat's owner thread: enters its namespace, then creates and pumps its
// session until it published `ticks` ticks (or the hang guard passes).
void run_seat(const std::string &netns, uint8_t seat, const std::string &bind, uint16_t turn_port, Mailbox *in,
              Mailbox *out, uint32_t ticks, SeatResult *result) {
  const int fd = open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  result->entered = true;
  Seat p;
  p.seat = seat;
  p.out = out;
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.local_seat = seat;
  cfg.input_delay = 2;
  cfg.redundancy = 3;
  cfg.session_id = 0xA7A7;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, on_signal, &p};
  VoskSession *s = vosk_session_create(&cfg, &cb);
  VoskIceConfig ice;
  memset(&ice, 0, sizeof ice);
  ice.local_bind = bind.c_str();
  ice.gather_immediately = 1;
  ice.controlling = seat == 0;
  ice.stun_host = kServer;
  ice.stun_port = turn_port;
  ice.turn_host = kServer;
  ice.turn_port = turn_port;
  ice.turn_user = "u";
  ice.turn_password = "p";
  if (!s || vosk_session_start_ice(s, &ice) != 0) {
    vosk_session_destroy(s);
    return;
  }
  const uint64_t end = vosk_os_monotonic_ms() + 30000;
  while (p.published < ticks && vosk_os_monotonic_ms() < end) {
    {
      std::lock_guard<std::mutex> g(in->lock);
      while (!in->queue.empty()) {
        vosk_session_push_signal(s, &in->queue.front());
        in->queue.pop_front();
      }
    }
    vosk_session_pump(s);
    const uint32_t tick = vosk_session_sim_tick(s);
    if (vosk_session_try_admit(s, tick)) vosk_session_advance(s);
    vosk_os_sleep_micros(1000);
  }
  // Keep answering briefly so the other seat can finish its last ticks.
  const uint64_t linger = vosk_os_monotonic_ms() + 300;
  while (vosk_os_monotonic_ms() < linger) {
    vosk_session_pump(s);
    vosk_session_try_admit(s, vosk_session_sim_tick(s));
    vosk_os_sleep_micros(1000);
  }
  VoskSessionStats st;
  vosk_session_get_stats(s, &st);
  result->local = st.ice_local;
  result->remote = st.ice_remote;
  result->published = p.published;
  vosk_session_destroy(s);
}

TEST(VoskIceNetns, SeatsOnSeparatePrivateNetworksPlayThroughTheRelay) {
  Networks nets;
  if (!nets.why_not().empty()) GTEST_SKIP() << "network namespace test skipped: " << nets.why_not();
  ServerTurn turn;
  ASSERT_TRUE(turn.ready());
  Mailbox to_a, to_b;
  SeatResult ra, rb;
  const uint32_t ticks = 30;
  std::thread a(run_seat, nets.ns("a"), 0, nets.address(0), turn.port(), &to_a, &to_b, ticks, &ra);
  std::thread b(run_seat, nets.ns("b"), 1, nets.address(1), turn.port(), &to_b, &to_a, ticks, &rb);
  a.join();
  b.join();
  ASSERT_TRUE(ra.entered && rb.entered);
  EXPECT_GE(ra.published, ticks);
  EXPECT_GE(rb.published, ticks);
  // No host path exists: every selected pair has a relayed end.
  for (const SeatResult *r : {&ra, &rb})
    EXPECT_TRUE(r->local.find(" typ relay") != std::string::npos || r->remote.find(" typ relay") != std::string::npos)
        << r->local << " / " << r->remote;
}

}  // namespace
