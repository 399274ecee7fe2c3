// Helpers of the tests that run two processes of the program as the seats of
// one match: shell quoting, the scripted pads and the seats' digest logs.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace matchseats {

// A UDP port nobody holds now.
inline int free_udp_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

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

// Every tick both seats logged carries the same digest; the count both logged.
inline size_t common_equal_prefix(const Seat &a, const Seat &b) {
  const size_t n = std::min(a.digests.size(), b.digests.size());
  for (size_t i = 0; i < n; ++i)
    if (a.digests[i] != b.digests[i]) {
      ADD_FAILURE() << "digests differ at line " << i << ": " << a.digests[i] << " / " << b.digests[i];
      return i;
    }
  return n;
}

}  // namespace matchseats
