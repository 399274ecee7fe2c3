// The lobby client against a scripted server on loopback: the upgrade
// answer, malformed, oversized and fragmented frames, a server that closes
// mid-frame, complete writes and the outgoing queue.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "tests/lobby/online/lobby_test_support.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_ws.h"

using namespace lobbytest;

namespace {

// Runs the lobby client against a ScriptedServer, whose thread accepts one connection, sends a
// prepared upgrade answer and chunks of bytes, and records the text messages that come back.
// bytes_frame builds those chunks and lets a test choose opcode, final flag and mask, so it can
// also send frames a proper server would not. The client's state is shared by the whole process,
// so the fixture disconnects before each connection and after each test, and the tests move the
// client along with pump_until. A server's public fields must be set before start(), because its
// thread reads them without a lock.
std::string bytes_frame(int opcode, const std::string &payload, bool fin = true, bool mask = false) {
  // A websocket header takes at most 14 bytes (2, plus 8 for the length and 4 for the mask), so 16
  // spare bytes are enough.
  std::vector<uint8_t> f(payload.size() + 16);
  size_t n = vosk_ws_build_frame(opcode, payload.data(), payload.size(), mask, f.data(), f.size());
  // The top bit of the first byte is the final flag. It can be cleared after building, since
  // masking covers just the payload.
  if (!fin) f[0] &= 0x7F;
  return std::string((const char *)f.data(), n);
}

std::string text_frame(const std::string &payload) { return bytes_frame(1, payload); }

// Accepts one client, answers its upgrade with `answer(key)`, sends the
// chunks one by one, then keeps reading the client's frames until told to
// stop or the client goes away.
class ScriptedServer {
 public:
  // The default is a correct answer to the client's key. The accept value is a base64 SHA-1 digest
  // of 28 characters, plus the terminator.
  std::function<std::string(const std::string &key)> answer = [](const std::string &key) {
    char accept[29];
    vosk_ws_accept_key(key.c_str(), accept);
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(accept) + "\r\n\r\n";
  };
  std::vector<std::string> chunks;
  // Closes the connection right after the last chunk instead of reading what the client sends.
  bool close_after = false;
  int chunk_delay_ms = 0;
  // Holds back the upgrade answer, which gives a test time to act while the connection is open but
  // not yet upgraded.
  int answer_delay_ms = 0;

  // Binds port 0 so the system picks a free port, and reads it back for the caller. The socket is
  // listening before this returns, so the client may connect at once.
  int start() {
    lfd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd_, (sockaddr *)&a, sizeof a);
    listen(lfd_, 1);
    socklen_t l = sizeof a;
    getsockname(lfd_, (sockaddr *)&a, &l);
    thread_ = std::thread([this] { run(); });
    return ntohs(a.sin_port);
  }
  // Returns a copy, because the server thread may append while the test is looking at the list.
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> g(mu_);
    return got_;
  }
  std::string request() {
    std::lock_guard<std::mutex> g(mu_);
    return request_;
  }
  // The flag must be set before the join, or the read loop would never end. The loop sees it
  // within about 20 ms; a server that no client reached can hold the join until its 5 s wait for a
  // connection runs out.
  ~ScriptedServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (lfd_ >= 0) close(lfd_);
  }

 private:
  void run() {
    pollfd p{lfd_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return;
    int fd = accept(lfd_, nullptr, nullptr);
    std::string req;
    // Reading one byte at a time stops exactly after the blank line, so frames that follow stay in
    // the socket for the frame reader.
    char c;
    while (req.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) req += c;
    {
      std::lock_guard<std::mutex> g(mu_);
      // Stored before the answer goes out, so a client that has seen the answer can rely on
      // request() being filled.
      request_ = req;
    }
    std::string key = field_line(req, "Sec-WebSocket-Key: ");
    std::string out = answer(key);
    if (answer_delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(answer_delay_ms));
    // The client may already have closed its end. MSG_NOSIGNAL turns that into a failed send
    // instead of a SIGPIPE that would end the test process.
    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    for (const std::string &ch : chunks) {
      if (chunk_delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(chunk_delay_ms));
      send(fd, ch.data(), ch.size(), MSG_NOSIGNAL);
    }
    if (close_after) {
      close(fd);
      return;
    }
    // Shared by all instances because it is static, so no two servers may be in this loop at the
    // same time.
    static char buf[70000];
    while (!stop_) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 20) != 1) continue;
      int closed = 0;
      int n = vosk_ws_read_text(fd, buf, sizeof buf, &closed);
      if (n < 0) break;
      if (n > 0) {
        std::lock_guard<std::mutex> g(mu_);
        got_.emplace_back(buf, (size_t)n);
      }
    }
    close(fd);
  }
  // The rest of the line after the given name, or an empty text if the request lacks it.
  static std::string field_line(const std::string &req, const std::string &name) {
    auto p = req.find(name);
    if (p == std::string::npos) return "";
    p += name.size();
    return req.substr(p, req.find("\r\n", p) - p);
  }

  int lfd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Guards got_ and request_, which the server thread writes and the test reads.
  std::mutex mu_;
  std::vector<std::string> got_;
  std::string request_;
};

const std::string kWelcome = "{\"op\":\"welcome\",\"player_id\":\"p-1\"}";

class LobbyFramesTest : public ::testing::Test {
 protected:
  ScriptedServer server;
  // Runs before the server member is destroyed, so the client lets go while the server thread is
  // still there.
  void TearDown() override { psx_lobby_disconnect(); }
  void connect_to(int port, const char *path = "") {
    psx_lobby_disconnect();
    psx_lobby_set_display_name("Ash");
    // A result of 0 means that the attempt has begun; tests must still pump until the connection
    // is up. A failure here ends this helper, not the calling test.
    ASSERT_EQ(psx_lobby_connect(("ws://127.0.0.1:" + std::to_string(port) + path).c_str()), 0);
  }
};

TEST_F(LobbyFramesTest, UpgradeRequestAndAFrameInTheSameReadAsTheAnswer) {
  // The default answer is copied into the lambda before the assignment. Calling server.answer from
  // inside would call the lambda itself without end. Header and welcome leave in one send, so the
  // client must keep the bytes after the blank line.
  server.answer = [base = server.answer](const std::string &key) { return base(key) + text_frame(kWelcome); };
  connect_to(server.start(), "/lobby");
  ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0; }));
  EXPECT_STREQ(psx_lobby_player_id(), "p-1");
  std::string req = server.request();
  // rfind with position 0 matches at the start alone, so this tests the request line as a prefix.
  EXPECT_EQ(req.rfind("GET /lobby HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(req.find("Host: 127.0.0.1:"), std::string::npos);
  // hello, list and the credentials request follow the welcome, in order.
  ASSERT_TRUE(pump_until([&] { return server.received().size() >= 3; }));
  auto got = server.received();
  EXPECT_EQ(field(got[0], "op"), "hello");
  EXPECT_EQ(field(got[1], "op"), "list");
  EXPECT_EQ(got[2], "{\"op\":\"get_turn_credentials\"}");
}

struct BadAnswer {
  const char *name;
  std::function<std::string(const std::string &)> answer;
};

TEST_F(LobbyFramesTest, UpgradeAnswersWithoutStatus101OrTheRightAcceptAreRefused) {
  const BadAnswer cases[] = {
      {"wrong accept", [](const std::string &) {
         // Well-formed, but it belongs to a different key than the one the client sent.
         return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: "
                            "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
       }},
      {"no accept", [](const std::string &) { return std::string("HTTP/1.1 101 Switching Protocols\r\n\r\n"); }},
      {"status 200 mentioning 101", [](const std::string &key) {
         // The accept value is right here, so the status must be what causes the refusal, and the
         // 101 in another header must not count.
         char a[29];
         vosk_ws_accept_key(key.c_str(), a);
         return "HTTP/1.1 200 OK\r\nX-Note: 101\r\nSec-WebSocket-Accept: " + std::string(a) + "\r\n\r\n";
       }},
      {"oversized answer", [](const std::string &) { return "HTTP/1.1 101 OK\r\nX: " + std::string(5000, 'x'); }},
  };
  for (const BadAnswer &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer s;
    s.answer = c.answer;
    connect_to(s.start());
    // Waiting for the request first proves that the client reached the server; otherwise a
    // connection that never came about would also satisfy the next wait.
    ASSERT_TRUE(pump_until([&] { return !s.request().empty(); }));
    ASSERT_TRUE(pump_until([] { return psx_lobby_connected() == 0 && !psx_lobby_connecting(); }));
    EXPECT_FALSE(psx_lobby_ws_open());
  }
}

struct BadFrame {
  const char *name;
  std::string bytes;
};

TEST_F(LobbyFramesTest, ForbiddenFramesAndAServerClosingMidFrameDisconnect) {
  const std::string list = "{\"op\":\"lobby_list\",\"lobbies\":[],\"players\":[]}";
  // The 64-bit case announces 16 bytes and sends 16, so the long length form is its one oddity.
  // The cut frame is 2 header bytes and 8 of 45 payload bytes.
  const BadFrame cases[] = {
      {"masked frame", bytes_frame(1, kWelcome, true, true)},
      {"64-bit length", std::string("\x81\x7f\x00\x00\x00\x00\x00\x00\x00\x10", 10) + std::string(16, 'x')},
      {"close frame", bytes_frame(8, "")},
      {"closed mid-frame", text_frame(list).substr(0, 10)},
  };
  for (const BadFrame &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer s;
    s.chunks = {text_frame(kWelcome), c.bytes};
    // In the other cases the server stays connected, so the client itself must end the connection.
    s.close_after = std::string(c.name) == "closed mid-frame";
    connect_to(s.start());
    // One pump may handle both the welcome and the bad frame, and the id is then gone before it
    // can be seen; a lost connection therefore also ends this wait.
    ASSERT_TRUE(pump_until([] { return psx_lobby_player_id()[0] != 0 || !psx_lobby_connected(); }));
    ASSERT_TRUE(pump_until([] { return !psx_lobby_connected() && !psx_lobby_connecting(); }));
    EXPECT_STREQ(psx_lobby_player_id(), "");  // the record was reset
    EXPECT_STREQ(psx_lobby_display_name(), "Ash");
  }
}

TEST_F(LobbyFramesTest, FragmentedMessagesAndByteByByteFramesAreReassembled) {
  // A lobby list far above 4 KiB, sent as three fragments, one byte at a time.
  std::string rows;
  for (int i = 0; i < 32; i++)
    rows += std::string(i ? "," : "") + "{\"lobby_id\":\"room" + std::to_string(i) + "\",\"name\":\"" +
            std::string(60, 'n') + "\",\"game_name\":\"\",\"game_version\":\"0.1.23\",\"host_endpoint\":\"" +
            std::string(40, 'h') + ":1\",\"pad\":\"" + std::string(200, 'p') + "\"}";
  const std::string list = "{\"op\":\"lobby_list\",\"lobbies\":[" + rows + "],\"players\":[]}";
  ASSERT_GT(list.size(), 4096u);
  // Cuts the text into thirds. The first fragment has opcode 1, the others opcode 0 for
  // continuation, and the last alone carries the final flag.
  const size_t a = list.size() / 3, b = 2 * list.size() / 3;
  std::string wire = text_frame(kWelcome) + bytes_frame(9, "ping") + bytes_frame(1, list.substr(0, a), false) +
                     bytes_frame(0, list.substr(a, b - a), false) + bytes_frame(0, list.substr(b), true);
  // Each byte becomes its own send, so headers and lengths may also arrive in pieces.
  for (char ch : wire) server.chunks.emplace_back(1, ch);
  psx_lobby_set_game_identity(nullptr, nullptr);
  connect_to(server.start());
  // Thousands of single-byte sends need more than the usual 5 s.
  ASSERT_TRUE(pump_until([] { return psx_lobby_list_count() == 32; }, 20000));
  EXPECT_TRUE(psx_lobby_connected());
  PsxLobbyListEntry e;
  // The last row lies in the third fragment, so finding it shows that the joined text is complete.
  ASSERT_TRUE(psx_lobby_list_get(31, &e));
  EXPECT_STREQ(e.lobby_id, "room31");
  // The ping got no pong: only hello, list and credentials came back.
  pump_for(50);
  for (const std::string &t : server.received()) EXPECT_NE(field(t, "op"), "pong");
}

TEST_F(LobbyFramesTest, BlockedIdsAreEscapedAndQueuedRequestsGoOutAfterTheUpgrade) {
  server.chunks = {text_frame(kWelcome)};
  server.answer_delay_ms = 300;
  connect_to(server.start());
  ASSERT_TRUE(pump_until([] { return psx_lobby_connected() != 0; }));
  ASSERT_FALSE(psx_lobby_ws_open());
  // Semicolons separate the ids. The second tries to break out of the JSON array with its quotes,
  // one is empty, and one has 40 letters; the expected message keeps good, the escaped second one
  // and last.
  const std::string ids = "good;bad\"],\"x\":[\"1;;" + std::string(40, 'z') + ";last";
  ASSERT_EQ(psx_lobby_set_blocks(ids.c_str()), 0);
  // Seven more requests fill the queue of eight; the next is dropped.
  for (int i = 0; i < 8; i++) psx_lobby_send_server_chat(("line " + std::to_string(i)).c_str());
  // Still not upgraded, so the requests above were queued and not sent directly.
  ASSERT_FALSE(psx_lobby_ws_open());
  ASSERT_TRUE(pump_until([&] { return server.received().size() >= 11; }));
  // Gives a twelfth message time to arrive, so the exact count below means something.
  pump_for(50);
  auto got = server.received();
  ASSERT_EQ(got.size(), 11u);  // 8 queued, then hello, list and credentials
  std::string blocks = got[0];
  EXPECT_NE(got[7].find("line 6"), std::string::npos);  // "line 7" was the ninth
  EXPECT_EQ(field(got[8], "op"), "hello");
  EXPECT_EQ(blocks, "{\"op\":\"set_blocks\",\"accounts\":[\"good\",\"bad\\\"],\\\"x\\\":[\\\"1\",\"last\"]}");
}

TEST_F(LobbyFramesTest, PlainConnectionsGoToLoopbackOnly) {
  // A value inherited from the environment of the test run could otherwise change the result.
  unsetenv("PSX_NET_LOBBY_ALLOW_PLAIN");
  EXPECT_EQ(psx_lobby_connect("ws://203.0.113.9:8765"), -1);
  EXPECT_EQ(psx_lobby_connect("lobby.example:8765/x"), -1);
  EXPECT_FALSE(psx_lobby_connecting());
}

}  // namespace
