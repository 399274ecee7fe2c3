// Whole sessions between vosk_peer processes on 127.0.0.1, through the link
// simulator at 5% loss and 50 ms delay on every receiving side.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A failed pipe leaves pid at -1 and out null, so callers check pid before they read. The lines
// vector keeps each line read, both for the searches after exit and for the failure messages.
struct Child {
  pid_t pid = -1;
  FILE *out = nullptr;
  std::vector<std::string> lines;
};

// Runs the peer program with its standard output tied to a pipe. The strings in args belong to
// this call's copy, so the pointers in argv stay good until execv replaces the process.
Child spawn(std::vector<std::string> args) {
  int fds[2];
  Child c;
  if (pipe(fds) != 0) return c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char *> argv;
    static std::string exe = VOSK_PEER_EXE;
    argv.push_back(exe.data());
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and the stdio flush, which would
    // otherwise act on state copied from the test process.
    _exit(127);
  }
  // While the parent holds a write end, the pipe never reports its end, and next_line would block
  // after the child has gone.
  close(fds[1]);
  c.out = fdopen(fds[0], "r");
  return c;
}

// The next line of the child's output, empty at its end.
std::string next_line(Child &c) {
  // A line of more than 511 characters comes back in pieces, each stored as an entry of its own.
  char buf[512];
  if (!fgets(buf, sizeof buf, c.out)) return "";
  c.lines.emplace_back(buf);
  return c.lines.back();
}

// Reads to the end of the output before waiting, because a child blocked on a full pipe would
// never exit. A child ended by a signal yields -1 instead of an exit code.
int finish(Child &c) {
  while (!next_line(c).empty()) {
  }
  fclose(c.out);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string all_lines(const Child &c) {
  std::string text;
  for (const std::string &l : c.lines) text += l;
  return text;
}

std::string done_line(const Child &c) {
  for (const std::string &l : c.lines)
    if (l.rfind("vosk_peer: done", 0) == 0) return l;
  return "";
}

// The value runs to the next space or line end: in "frames=3600 digest=..." the key "frames" gives
// "3600". A missing key gives an empty string.
std::string field(const std::string &line, const char *key) {
  size_t at = line.find(std::string(key) + "=");
  if (at == std::string::npos) return "";
  at += strlen(key) + 1;
  return line.substr(at, line.find_first_of(" \n", at) - at);
}

// The children inherit these variables through execv, so the object must exist before the first
// spawn. Its destructor also runs when an ASSERT returns early, so later tests start without the
// simulator settings.
struct SimEnv {
  SimEnv() {
    setenv("VOSK_SIM_LATENCY_MS", "50", 1);
    setenv("VOSK_SIM_LOSS_PCT", "5", 1);
  }
  ~SimEnv() {
    unsetenv("VOSK_SIM_LATENCY_MS");
    unsetenv("VOSK_SIM_LOSS_PCT");
  }
};

void run_match(unsigned seats) {
  SimEnv env;
  // Multiplying by 16 leaves the low digit to tell the tests of one process apart: pid 1000 gives
  // 16002, 16004 and, in the kill test, 16015.
  const std::string n = std::to_string(seats), id = std::to_string(getpid() * 16 + seats);
  const std::vector<std::string> common = {"--seats", n, "--session-id", id, "--frames", "3600", "--delay", "20"};
  std::vector<std::string> host_args = common;
  host_args.insert(host_args.end(), {"--seat", "0"});
  Child host = spawn(host_args);
  ASSERT_GT(host.pid, 0);
  // The guests need the port from this line, so none can start before the host has printed it.
  const std::string first = next_line(host);
  ASSERT_EQ(first.rfind("vosk_peer: listening ", 0), 0u) << first;
  // 21 is the length of "vosk_peer: listening ", so atoi starts at the port's first digit.
  const std::string peer = "127.0.0.1:" + std::to_string(atoi(first.c_str() + 21));
  std::vector<Child> guests;
  for (unsigned s = 1; s < seats; s++) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--seat", std::to_string(s), "--peer", peer});
    guests.push_back(spawn(args));
  }
  EXPECT_EQ(finish(host), 0) << all_lines(host);
  const std::string hd = done_line(host);
  ASSERT_FALSE(hd.empty());
  EXPECT_EQ(field(hd, "frames"), "3600");
  EXPECT_EQ(field(hd, "bad_inputs"), "0");
  // Hash confirmation keeps up with the match; how close it gets to the last
  // frame before the seats leave depends on the machine's speed (sanitized
  // runs on a loaded machine end ~120 frames behind), so the bound leaves
  // ten seconds of frames.
  EXPECT_GE(std::stoul(field(hd, "resolved")), 3000u) << hd;
  for (Child &g : guests) {
    EXPECT_EQ(finish(g), 0) << all_lines(g);
    const std::string gd = done_line(g);
    ASSERT_FALSE(gd.empty());
    EXPECT_EQ(field(gd, "frames"), "3600");
    // Equal digests on the host and each guest show that all seats ended in the same state.
    EXPECT_EQ(field(gd, "digest"), field(hd, "digest"));
    EXPECT_EQ(field(gd, "bad_inputs"), "0");
    EXPECT_GE(std::stoul(field(gd, "resolved")), 3000u) << gd;
  }
}

TEST(VoskPeer, TwoProcessesAgreeOverALossyLink) { run_match(2); }

TEST(VoskPeer, FourProcessesAgreeThroughTheHub) { run_match(4); }

// The frame count is far too high to be reached, so the host can only stop because it lost its
// peer.
TEST(VoskPeer, KilledPeerIsDetectedWithinTheLivenessTimeout) {
  const std::vector<std::string> common = {"--seats", "2", "--session-id", std::to_string(getpid() * 16 + 15), "--frames", "100000000",
                                           "--liveness-ms", "1000"};
  std::vector<std::string> host_args = common;
  host_args.insert(host_args.end(), {"--seat", "0"});
  Child host = spawn(host_args);
  const std::string first = next_line(host);
  ASSERT_EQ(first.rfind("vosk_peer: listening ", 0), 0u) << first;
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--seat", "1", "--peer", "127.0.0.1:" + std::to_string(atoi(first.c_str() + 21))});
  Child guest = spawn(args);
  std::string line;
  // Waits until the guest is in the match. An empty line means it ended early, which the next
  // assertion reports.
  do line = next_line(guest);
  while (!line.empty() && line != "vosk_peer: running\n");
  ASSERT_EQ(line, "vosk_peer: running\n");
  // SIGKILL can't be caught, so the guest has no chance to send a goodbye.
  kill(guest.pid, SIGKILL);
  finish(guest);
  EXPECT_EQ(finish(host), 3);
  std::string lost;
  for (const std::string &l : host.lines)
    if (l.rfind("vosk_peer: peer 1 lost", 0) == 0) lost = l;
  ASSERT_FALSE(lost.empty());
  const long silent = atol(lost.c_str() + lost.find("silent ") + 7);
  EXPECT_GE(silent, 1000);
  EXPECT_NE(lost.find("bye 0"), std::string::npos);  // found by silence, not told
}

}  // namespace
