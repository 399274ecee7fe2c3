// The debug server against clients that stall, flood or send what a request
// must not be: a client with the token is answered at once while a thousand
// others sit silent, half-closed or trickle bytes; cut and overlong lines get
// their errors; requests count only their own keys; events come on a stream
// of their own, one whole object a line.
#include <fcntl.h>
#include <poll.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/frontend/psx_main/debug_client.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

/* Reads from fd until the server closes it (or limit_ms pass); `reset` set
   when the close came as a connection reset. */
std::string read_to_close(int fd, int limit_ms, bool *reset) {
  std::string text;
  char buf[4096];
  const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
  *reset = false;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) *reset = errno == ECONNRESET;
    if (n <= 0) break;
    text.append(buf, (size_t)n);
  }
  return text;
}

class DebugHostile : public DebugProgram {
 protected:
  void TearDown() override {
    for (int fd : open_fds) close(fd);
    DebugProgram::TearDown();
  }
  std::vector<int> open_fds;
};

TEST_F(DebugHostile, ATokenClientIsAnsweredWhileAThousandOthersStall) {
  start({});
  // 400 silent, 300 half-closed with half a line, 300 trickling a byte at a time.
  for (int i = 0; i < 1000; i++) {
    const int fd = morvtest::loopback_tcp_connect(port);
    ASSERT_GE(fd, 0) << i;
    open_fds.push_back(fd);
    if (i >= 400 && i < 700) {
      ASSERT_EQ(send(fd, "{\"cmd\":\"fr", 10, MSG_NOSIGNAL), 10);
      shutdown(fd, SHUT_WR);
    }
  }
  long long fastest_ms = 1 << 30;
  for (int round = 0; round < 5; round++) {
    for (size_t i = 700; i < open_fds.size(); i++) send(open_fds[i], "{", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    const auto t0 = Clock::now();
    const std::string r = ask("frame");
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << r;
    EXPECT_LT(ms, 2000);
    fastest_ms = std::min(fastest_ms, ms);
  }
  EXPECT_LT(fastest_ms, 100);
  // The silent and trickling ones beyond the cap of 64 were dropped (the
  // half-closed left of themselves), and the count says so.
  EXPECT_GE(std::stoll(field(ask("ping"), "tcp_clients_dropped")), 1000 - 300 - 64);
}

TEST_F(DebugHostile, CutAndOverlongLinesGetTheirErrorsBeforeTheClose) {
  start({});
  // An overlong line, still being sent, gets its error and a clean close.
  int fd = morvtest::loopback_tcp_connect(port);
  ASSERT_GE(fd, 0);
  open_fds.push_back(fd);
  const std::string flood(20000, 'a');
  ASSERT_EQ(send(fd, flood.data(), flood.size(), MSG_NOSIGNAL), (ssize_t)flood.size());
  bool reset = true;
  EXPECT_EQ(read_to_close(fd, 10000, &reset), "{\"id\":0,\"ok\":false,\"error\":\"request line too long (at most 8191 bytes)\"}\n");
  EXPECT_FALSE(reset);
  // A line never ended is answered after the line time-out.
  fd = morvtest::loopback_tcp_connect(port);
  ASSERT_GE(fd, 0);
  open_fds.push_back(fd);
  const std::string cut = "{\"cmd\":\"frame\",\"token\":\"" + token + "\"}";
  ASSERT_EQ(send(fd, cut.data(), cut.size(), MSG_NOSIGNAL), (ssize_t)cut.size());
  const auto t0 = Clock::now();
  EXPECT_EQ(read_to_close(fd, 20000, &reset), "{\"id\":0,\"ok\":false,\"error\":\"request line not ended within 3 s\"}\n");
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(2500));
  EXPECT_NE(ask("frame").find("\"ok\":true"), std::string::npos);
}

TEST_F(DebugHostile, OnlyTheRequestsOwnKeysCountAndNoneMayMeanTwoThings) {
  start({});
  const std::string tok = "\"token\":\"" + token + "\"";
  const struct {
    std::string request, reply;
  } rows[] = {
      {"{\"cmd\":\"frame\",\"id\":4,\"x\":{" + tok + "}}\n", "{\"id\":4,\"ok\":false,\"error\":\"missing token\"}\n"},
      {"{\"cmd\":\"frame\",\"id\":4,\"token\":\"0\"," + tok + "}\n",
       "{\"id\":0,\"ok\":false,\"error\":\"request names a key twice\"}\n"},
      {"{\"cmd\":\"frame\\u0000junk\",\"id\":4," + tok + "}\n",
       "{\"id\":0,\"ok\":false,\"error\":\"request text holds a NUL character\"}\n"},
      {"{\"cmd\":\"screenshot\",\"path\":\"nul\\u0000.png\"," + tok + "}\n",
       "{\"id\":0,\"ok\":false,\"error\":\"request text holds a NUL character\"}\n"},
      {"{\"cmd\":\"frame\",\"id\":1180591620717411303424," + tok + "}\n",
       "{\"id\":0,\"ok\":false,\"error\":\"id must be a whole number of 32 bits\"}\n"},
      {"{\"cmd\":\"frame\",\"id\":4,\"x\":{\"cmd\":\"quit\"}," + tok + "}\n", ""},  // frame, not quit
  };
  for (const auto &r : rows) {
    const std::string got = debug_exchange(port, r.request);
    if (r.reply.empty())
      EXPECT_NE(got.find("\"paused\":"), std::string::npos) << got;
    else
      EXPECT_EQ(got, r.reply) << r.request;
  }
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "debug" / "nul"));
  EXPECT_NE(ask("frame").find("\"ok\":true"), std::string::npos);  // still running: no quit
}

/* The lines of an event stream until `want` events came or limit_ms passed. */
std::vector<std::string> event_lines(int fd, size_t want, int limit_ms) {
  std::vector<std::string> lines;
  std::string pending;
  char buf[4096];
  const auto end = Clock::now() + std::chrono::milliseconds(limit_ms);
  while (lines.size() < want + 1 && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    pending.append(buf, (size_t)n);
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
    }
  }
  return lines;
}

TEST_F(DebugHostile, EventsComeAsWholeLinesOfTheirOwnWithTheDroppedCount) {
  start({});
  const uint32_t spin = symbol("s_spin");  // the demo's spin angle, +24 a frame
  ASSERT_NE(spin, 0u);
  run_to(100);
  ASSERT_NE(ask("watch", "\"addr\":" + std::to_string(spin)).find("\"ok\":true"), std::string::npos);
  // Nobody reads: 90 frames of the spinning scene, a hit each, pass the 64 that wait.
  const std::string held = run_to(190);
  EXPECT_EQ(held.find("event"), std::string::npos) << held;  // never inside a reply
  const std::string status = ask("ping");
  EXPECT_EQ(field(status, "events_pending"), "64") << status;
  const long long dropped = std::stoll(field(status, "events_dropped"));
  EXPECT_GE(dropped, 1);
  const int fd = morvtest::loopback_tcp_connect(port);
  ASSERT_GE(fd, 0);
  open_fds.push_back(fd);
  const std::string open = "{\"cmd\":\"event_stream\",\"id\":9,\"token\":\"" + token + "\"}\n";
  ASSERT_EQ(send(fd, open.data(), open.size(), MSG_NOSIGNAL), (ssize_t)open.size());
  std::vector<std::string> lines = event_lines(fd, 64, 20000);
  ASSERT_EQ(lines.size(), 65u);
  EXPECT_EQ(lines[0], "{\"id\":9,\"ok\":true,\"stream\":\"events\"}");
  for (size_t i = 1; i < lines.size(); i++) {
    const Json e = Json::parse(lines[i], nullptr, false);
    ASSERT_TRUE(e.is_object()) << lines[i];
    EXPECT_EQ(e.value("event", ""), "watchpoint");
    EXPECT_EQ(e.value("dropped", -1ll), dropped);
  }
  // Hits while the stream is open arrive as they happen, frame by frame.
  ask("run_to_frame", "\"frame\":195");
  lines = event_lines(fd, 4, 20000);
  ASSERT_GE(lines.size(), 4u);
  uint64_t last_frame = 0;
  for (const std::string &l : lines) {
    const Json e = Json::parse(l, nullptr, false);
    ASSERT_TRUE(e.is_object()) << l;
    EXPECT_GT(e.value("frame", 0ull), last_frame);
    last_frame = e.value("frame", 0ull);
  }
}

TEST_F(DebugHostile, AHeadlessRunWhoseDebugPortIsTakenEndsWithAnError) {
  // Another program holds the port.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  open_fds.push_back(holder);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(holder, (sockaddr *)&a, sizeof a), 0);
  ASSERT_EQ(listen(holder, 4), 0);
  ASSERT_EQ(getsockname(holder, (sockaddr *)&a, &len), 0);
  const std::string taken = std::to_string(ntohs(a.sin_port));
  const Outcome r = run({"--debug-port", taken}, {"XDG_STATE_HOME=" + (t / "xdg").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("morvathen: debug server bind(" + taken + ") FAILED")) << r.output;
  EXPECT_TRUE(r.says("morvathen: the debug server asked for could not start; exiting.")) << r.output;
  EXPECT_FALSE(r.says("tty: demo:")) << r.output;  // the game never ran
}

TEST_F(DebugHostile, AReaderThatStopsIsCountedAsAStallThenDropped) {
  start({});
  // A reader with a tiny receive buffer asks for 4 MiB of hex and reads none of it.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  open_fds.push_back(fd);
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, (sockaddr *)&a, sizeof a), 0);
  const std::string big = "{\"cmd\":\"read_ram\",\"addr\":\"0x80000000\",\"len\":2097152,\"token\":\"" + token + "\"}\n";
  ASSERT_EQ(send(fd, big.data(), big.size(), MSG_NOSIGNAL), (ssize_t)big.size());
  // Others are served meanwhile; the stall grows, then the reader is dropped.
  long long stall = 0, dropped = 0;
  const auto t0 = Clock::now();
  while (dropped == 0 && Clock::now() - t0 < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string r = ask("ping");
    ASSERT_NE(r.find("\"ok\":true"), std::string::npos) << r;
    stall = std::stoll(field(r, "tcp_send_stall_ms"));
    dropped = std::stoll(field(r, "tcp_clients_dropped"));
  }
  EXPECT_EQ(dropped, 1);
  EXPECT_GE(stall, 15000);  // the 15 s budget
  EXPECT_GE(Clock::now() - t0, std::chrono::seconds(15));
  // The freeze dump counts them too.
  ASSERT_EQ(kill(pid, SIGABRT), 0);
  finish();
  std::string dump;
  for (const auto &e : fs::recursive_directory_iterator(t.path()))
    if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) dump = read_file(e.path());
  ASSERT_FALSE(dump.empty()) << log();
  EXPECT_GE(std::stoll(field(dump, "tcp_send_stall_ms")), 15000) << dump.substr(0, 1500);
  EXPECT_EQ(field(dump, "tcp_clients_dropped"), "1");
}

}  // namespace
