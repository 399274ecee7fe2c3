// Helpers of the tests that run two processes of the program as the seats of
// one match: shell quoting, the scripted pads and the seats' digest logs.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace matchseats {

// A UDP port on 127.0.0.1 kept for a seat while this lives. It is bound
// without address reuse first, so only a free port is taken and no other
// pick (bound the same way) gets it from then on; then it allows reuse, so
// that the seat handed the number can bind it too, and the seat, bound
// later, gets the port's datagrams. (A port picked and let go could be
// picked again by a test starting meanwhile: of two seats bound to it with
// address reuse, the later one takes the datagrams of the earlier.)
class HeldUdpPort {
 public:
  HeldUdpPort() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    const int on = 1;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0 ||
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
      ADD_FAILURE() << "no UDP port could be held";
    port_ = ntohs(a.sin_port);
  }
  ~HeldUdpPort() {
    if (fd_ >= 0) close(fd_);
  }
  HeldUdpPort(const HeldUdpPort &) = delete;
  HeldUdpPort &operator=(const HeldUdpPort &) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

inline std::string quoted(const std::string &word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The scene keeps running while a direction is pressed now and then (every
// `step` ticks the pad changes); Start at `start_tick` ends it (the demo then
// saves to its card and ends).
inline std::string pad_script(unsigned start_tick, unsigned step = 30) {
  std::string s;
  static const char *const kWords[] = {"ffdf", "ffff", "ff7f", "ffff", "ffef", "ffff", "ffbf", "ffff"};
  for (unsigned t = 0, i = 0; t < start_tick; t += step, ++i) s += std::to_string(t) + " pad " + kWords[i % 8] + "\n";
  return s + std::to_string(start_tick) + " pad fff7\n";
}

// A seat's folder as an install: the program and the shipped BIOS linked in.
inline void install_seat(const TempDir &dir, const char *program, const char *bios) {
  std::filesystem::create_symlink(program, dir / "morvathen");
  std::filesystem::create_directories(dir / "bios");
  std::filesystem::create_symlink(bios, dir / "bios" / "OpenBIOS.BIN");
}

struct Seat {
  int status = -1;
  std::string output;
  std::vector<std::string> digests;  // "sim=N core=X" in order

  bool says(const std::string &text) const { return output.find(text) != std::string::npos; }
};

// The seat's exit status (from std::system), its run.txt and digests.txt.
inline Seat collect(const std::filesystem::path &dir, int rc) {
  Seat s;
  s.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  s.output = read_file(dir / "run.txt");
  std::istringstream in(read_file(dir / "digests.txt"));
  for (std::string line; std::getline(in, line);) s.digests.push_back(line);
  return s;
}

// A seat's final digest of each tick, indexed by tick (empty: not logged). A
// seat that re-simulates ticks after a rewind sends and logs their digests
// again: a tick's last line holds its final digest.
inline std::vector<std::string> final_digests(const Seat &s) {
  std::vector<std::string> by_tick;
  for (const std::string &line : s.digests) {
    unsigned tick = 0;
    char core[16] = {};
    if (std::sscanf(line.c_str(), "sim=%u core=%15s", &tick, core) != 2) continue;
    if (tick >= by_tick.size()) by_tick.resize(tick + 1);
    by_tick[tick] = core;
  }
  return by_tick;
}

// A seat's digest log in brief: its lines, its highest tick and the first
// ticks below that it never logged.
inline std::string digest_log_outline(const Seat &s) {
  const std::vector<std::string> by_tick = final_digests(s);
  std::string gaps;
  int shown = 0;
  for (size_t tick = 0; tick < by_tick.size() && shown < 8; ++tick)
    if (by_tick[tick].empty()) gaps += (shown++ ? "," : "") + std::to_string(tick);
  return std::to_string(s.digests.size()) + " lines through sim=" +
         (by_tick.empty() ? std::string("none") : std::to_string(by_tick.size() - 1)) +
         (gaps.empty() ? std::string(", no tick missing") : ", missing " + gaps);
}

// From the first tick on, every tick both seats logged carries the same final
// digest; the count of those ticks (a tick neither logged is passed over).
inline size_t common_equal_prefix(const Seat &a, const Seat &b) {
  const std::vector<std::string> x = final_digests(a), y = final_digests(b);
  const size_t n = std::min(x.size(), y.size());
  size_t equal = 0;
  for (size_t tick = 0; tick < n; ++tick) {
    if (x[tick].empty() && y[tick].empty()) continue;
    if (x[tick] != y[tick]) {
      size_t later = 0, differ = 0;
      for (size_t t = tick + 1; t < n; ++t)
        if (!x[t].empty() && !y[t].empty()) later++, differ += x[t] != y[t];
      ADD_FAILURE() << "digests differ at sim=" << tick << ": \"" << x[tick] << "\" / \"" << y[tick] << "\" ("
                    << digest_log_outline(a) << " / " << digest_log_outline(b) << "; " << differ << " of the "
                    << later << " later ticks both logged differ)";
      return equal;
    }
    equal++;
  }
  return equal;
}

}  // namespace matchseats
