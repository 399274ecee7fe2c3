// A real TURN server (coturn) on 127.0.0.1 or another local address for the
// ICE tests: free ports, long-term credentials u:p in realm t, optionally TLS
// (on loopback) with a certificate made for the run. Stopped and its files removed when the object goes.
// SilentTurn: a TURN server that never answers.
#ifndef MORV_TESTS_NET_TURN_SERVER_H
#define MORV_TESTS_NET_TURN_SERVER_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/vosk_stun.h"
#include "tests/config/temp_files.h"
#include "tests/loopback.h"

// Runs a program without a shell, its output discarded; its exit status.
inline int run_quiet(const std::vector<std::string> &argv) {
  // The arguments go straight to execvp, so spaces and shell characters in them need no quoting. A
  // failed fork, a failed wait and a child killed by a signal all give -1, which no exit status
  // can be.
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process, which exit
    // would run and flush a second time. 127 is the shell's status for a command that could not be
    // run.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline uint16_t free_port() { return morvtest::free_loopback_port(); }

// The constructor blocks until the server answers or the tries run out, and reports failure only
// through ready(), so a test must check that before using the ports. The destructor body stops the
// process first; dir_ goes after it, so the server is gone before its log, pid file and
// certificate are removed.
class TurnServer {
 public:
  // `ip` is the local address it listens and relays on.
  explicit TurnServer(bool tls, const std::string &ip = "127.0.0.1") {
    port_ = free_port();
    std::vector<std::string> argv = {"turnserver",
                                     "-n",
                                     "--listening-ip=" + ip,
                                     "--relay-ip=" + ip,
                                     "--listening-port=" + std::to_string(port_),
                                     "--lt-cred-mech",
                                     "--user=u:p",
                                     "--realm=t",
                                     "--allow-loopback-peers",
                                     "--no-cli",
                                     "--no-dtls",
                                     "--no-tcp-relay",
                                     "--log-file=stdout",
                                     "--pidfile=" + (dir_ / "turn.pid").string()};
    if (tls) {
      const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
      // -nodes leaves the key without a passphrase, so the server can load it unattended. If
      // openssl fails, the constructor returns with ready_ false and pid_ still -1, and the
      // destructor has no process to stop.
      if (run_quiet({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost"}) != 0)
        return;
      tls_port_ = free_port();
      argv.push_back("--tls-listening-port=" + std::to_string(tls_port_));
      argv.push_back("--cert=" + cert);
      argv.push_back("--pkey=" + key);
    } else {
      argv.push_back("--no-tls");
    }
    pid_ = fork();
    if (pid_ == 0) {
      // With --log-file=stdout the server logs to descriptor 1, which is turned into turn.log
      // here; log() reads that file back, even while the server runs.
      const int log = open((dir_ / "turn.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      std::vector<char *> args;
      for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    // Ready once it answers a STUN binding request.
    VoskExternalIpv4Config c;
    vosk_external_ipv4_config_init(&c);
    c.host = ip.c_str();
    c.port = port_;
    c.timeout_ms = 100;
    char mapped[64];
    // Up to 100 tries with a 100 ms timeout each. A failed fork leaves pid_ at -1 and skips the
    // loop.
    for (int i = 0; i < 100 && pid_ > 0; i++) {
      if (vosk_external_ipv4_discover(&c, mapped, sizeof mapped) == 0) {
        ready_ = true;
        break;
      }
      int status;
      // A child that has already exited, for example with 127 because turnserver is not installed,
      // is reaped here. Setting pid_ to -1 keeps the destructor from signalling a process id that
      // may since belong to another process.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
    }
    // The TLS listener opens beside the UDP one; wait until it accepts.
    for (int i = 0; ready_ && tls && i < 100; i++) {
      const int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(tls_port_);
      const bool ok = connect(s, (sockaddr *)&a, sizeof a) == 0;
      close(s);
      if (ok) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TurnServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      // The server gets about 2 seconds to end after SIGTERM. Once this loop has reaped it, the
      // next waitpid gives -1 rather than 0, so SIGKILL goes only to a child that is still
      // running.
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  // A copy would signal and reap the same process a second time.
  TurnServer(const TurnServer &) = delete;
  TurnServer &operator=(const TurnServer &) = delete;

  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }
  uint16_t tls_port() const { return tls_port_; }
  std::string log() const { return read_file(dir_ / "turn.log"); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0, tls_port_ = 0;
  bool ready_ = false;
};

// A TURN server that never answers: a UDP socket on `ip` that reads every
// request and drops it.
class SilentTurn {
 public:
  explicit SilentTurn(const std::string &ip = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    socklen_t len = sizeof a;
    // The port in the address is still 0, so the kernel picks a free one and getsockname reads it
    // back. If either call fails, port() stays 0.
    if (bind(fd_, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd_, (sockaddr *)&a, &len) == 0)
      port_ = ntohs(a.sin_port);
    // recv gives up after 100 ms, so the reader looks at stop_ again even when no packet arrives.
    timeval tv{0, 100000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    reader_ = std::thread([this] {
      char buf[2048];
      while (!stop_)
        if (recv(fd_, buf, sizeof buf, 0) > 0) ++dropped_;
    });
  }
  ~SilentTurn() {
    // The order matters: the flag lets the reader leave its loop, join waits up to one receive
    // timeout for that, and only then is the descriptor closed, as the reader uses it until it
    // ends.
    stop_ = true;
    reader_.join();
    close(fd_);
  }
  SilentTurn(const SilentTurn &) = delete;
  SilentTurn &operator=(const SilentTurn &) = delete;

  uint16_t port() const { return port_; }
  int dropped() const { return dropped_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  // Atomic because the reader thread counts while the test thread reads.
  std::atomic<int> dropped_{0};
  std::thread reader_;
};

#endif
