// Test helpers for the lobby client: the lobby_server process, scripted
// websocket members speaking raw frames, and a pump loop.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/loopback.h"

#include "lobby/online/psx_lobby.h"
#include "net/vosk_http.h"
#include "net/vosk_ws.h"

namespace lobbytest {

// Runs the lobby server on an ephemeral loopback port.
struct ServerProcess {
  pid_t pid = -1;
  int tcp_port = 0;
  int udp_port = 0;

  bool start(std::vector<std::string> args = {}) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<std::string> all = {LOBBY_SERVER_EXE, "--port", "0"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char *> argv;
      for (auto &a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    FILE *f = fdopen(fds[0], "r");
    char line[256] = "";
    bool ok = fgets(line, sizeof line, f) && sscanf(line, "lobby_server: ready tcp=%d udp=%d", &tcp_port, &udp_port) == 2;
    fclose(f);
    return ok;
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(tcp_port); }
  // Approves a device sign-in's code, as the person at the browser would:
  // the HTTP status of the answer.
  int approve(const std::string &code) const {
    char reply[256];
    return vosk_http_post("127.0.0.1", tcp_port, 0, "/auth/test/approve", ("{\"code\":\"" + code + "\"}").c_str(),
                          reply, sizeof reply);
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~ServerProcess() { stop(); }
};

inline int tcp_connect(int port) { return morvtest::loopback_tcp_connect(port); }

// A room member speaking raw websocket frames to the server.
struct RawMember {
  int fd = -1;
  std::string player_id;
  std::vector<std::string> seen;

  bool open(int port) {
    fd = tcp_connect(port);
    if (fd < 0) return false;
    const char req[] =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (send(fd, req, sizeof req - 1, 0) != (ssize_t)(sizeof req - 1)) return false;
    std::string hs;
    char c;
    while (hs.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) hs += c;
    if (hs.find(" 101 ") == std::string::npos) return false;
    std::string w = wait_op("welcome");
    auto p = w.find("\"player_id\":\"");
    if (p == std::string::npos) return false;
    player_id = w.substr(p + 13, w.find('"', p + 13) - p - 13);
    return true;
  }
  void say(const std::string &text) { ASSERT_EQ(vosk_ws_write_text(fd, text.c_str(), 1), 0); }
  // The next message (within 5 s) whose op is the given one; "" on time-out.
  std::string wait_op(const std::string &op) {
    const std::string key = "\"op\":\"" + op + "\"";
    for (const auto &s : seen)
      if (s.find(key) != std::string::npos) {
        std::string r = s;
        std::erase(seen, s);
        return r;
      }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    static char buf[70000];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int closed = 0;
      int n = vosk_ws_read_text(fd, buf, sizeof buf, &closed);
      if (n <= 0) {
        if (closed) return "";
        continue;
      }
      std::string s(buf, (size_t)n);
      if (s.find(key) != std::string::npos) return s;
      seen.push_back(s);
    }
    return "";
  }
  ~RawMember() {
    if (fd >= 0) close(fd);
  }
};

// Pumps the client until pred holds (true) or 5 s pass (false).
inline bool pump_until(const std::function<bool()> &pred, int ms = 5000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    psx_lobby_pump();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

inline void pump_for(int ms) {
  pump_until([] { return false; }, ms);
}

// The value of a string key in a raw JSON text (test-side reader).
inline std::string field(const std::string &json, const std::string &key) {
  auto p = json.find("\"" + key + "\":\"");
  if (p == std::string::npos) return "";
  p += key.size() + 4;
  return json.substr(p, json.find('"', p) - p);
}

}  // namespace lobbytest
