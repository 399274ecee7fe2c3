// The public address from an address-echo reply: only a complete 200 answer
// whose body is an IPv4 address counts; fetched from a loopback echo server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/vosk_public_ip.h"
#include "tests/net/echo_server.h"

namespace {

struct ReplyCase {
  const char *name;
  std::string reply;
  const char *address;  // null: refused
};

TEST(PublicIp, RepliesAreJudgedWhole) {
  // Content-Length works both ways: with 9, "junk" after the address is ignored, and with 11 the
  // nine bytes that came are too few. In the chunked case neither chunk is an address; "10.1." and
  // "200.30" only make one when joined.
  const ReplyCase cases[] = {
      {"plain body", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n203.0.113.7", "203.0.113.7"},
      {"body with line end", "HTTP/1.1 200 OK\r\n\r\n198.51.100.20\n", "198.51.100.20"},
      {"blank around", "HTTP/1.0 200 OK\r\n\r\n  \t192.0.2.1 \r\n", "192.0.2.1"},
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n192.0.2.9", "192.0.2.9"},
      {"bytes past the length", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n192.0.2.9junk", "192.0.2.9"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n10.1.\r\n6\r\n200.30\r\n0\r\n\r\n",
       "10.1.200.30"},
      {"bare line feeds", "HTTP/1.1 200 OK\nServer: x\n\n192.0.2.44\n", "192.0.2.44"},
      // The status line's "1.1" is not an address: a reply without its header end is refused.
      {"no blank line", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", nullptr},
      {"status line only", "HTTP/1.1 200 OK", nullptr},
      {"body cut short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n192.0.2.1", nullptr},
      {"chunks without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n192.0.2.1\r\n", nullptr},
      {"not found", "HTTP/1.1 404 Not Found\r\n\r\n192.0.2.1", nullptr},
      {"not http", "SSH-2.0-x\r\n\r\n192.0.2.1", nullptr},
      {"garbage body", "HTTP/1.1 200 OK\r\n\r\n<html>your ip: 192.0.2.1</html>", nullptr},
      {"address and words", "HTTP/1.1 200 OK\r\n\r\n192.0.2.1 is you", nullptr},
      {"ipv6", "HTTP/1.1 200 OK\r\n\r\n2001:db8::1", nullptr},
      {"mapped ipv6", "HTTP/1.1 200 OK\r\n\r\n::ffff:192.0.2.1", nullptr},
      {"octet too large", "HTTP/1.1 200 OK\r\n\r\n192.0.2.256", nullptr},
      {"three parts", "HTTP/1.1 200 OK\r\n\r\n1.1.1", nullptr},
      {"empty body", "HTTP/1.1 200 OK\r\n\r\n", nullptr},
      {"nothing", "", nullptr},
  };
  for (const ReplyCase &c : cases) {
    // The buffer starts with known text so that a refusal can be seen to leave it untouched, not
    // merely to return 0.
    char out[64] = "unchanged";
    const int got = vosk_public_ip_parse(c.reply.data(), c.reply.size(), out, sizeof out);
    if (c.address) {
      EXPECT_EQ(got, 1) << c.name;
      EXPECT_STREQ(out, c.address) << c.name;
    } else {
      EXPECT_EQ(got, 0) << c.name;
      EXPECT_STREQ(out, "unchanged") << c.name;
    }
  }
}

// The address needs 12 characters and a terminator, 13 bytes against the 8 on offer. It is refused
// whole, since a shortened address could still look like a good one.
TEST(PublicIp, ASmallBufferIsLeftAlone) {
  const std::string r = "HTTP/1.1 200 OK\r\n\r\n203.0.113.77";
  char out[8] = "keep";
  EXPECT_EQ(vosk_public_ip_parse(r.data(), r.size(), out, sizeof out), 0);
  EXPECT_STREQ(out, "keep");
}

TEST(PublicIp, FetchReadsUntilTheServiceCloses) {
  // The header and the body arrive apart; the address is whole only at the end.
  echotest::EchoServer echo({"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", "\r\n203.0.", "113.9\n"});
  char out[64] = "";
  ASSERT_EQ(vosk_public_ip_fetch(echo.address().c_str(), out, sizeof out), 1);
  EXPECT_STREQ(out, "203.0.113.9");
  // The request is compared from its very start, and the Host value carries no port. "Connection:
  // close" matters because the fetch takes the closing of the connection as the end of the reply.
  const std::string req = echo.request();
  EXPECT_EQ(req.rfind("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u) << req;
  EXPECT_NE(req.find("\r\nConnection: close\r\n\r\n"), std::string::npos) << req;
}

TEST(PublicIp, FetchRefusesWhatIsNoAddress) {
  // The three replies are a header that never ends, an IPv6 body and nothing at all.
  struct {
    std::vector<std::string> pieces;
  } cases[] = {{{"HTTP/1.1 200 OK\r\n"}}, {{"HTTP/1.1 200 OK\r\n\r\n2001:db8::5"}}, {{}}};
  for (auto &c : cases) {
    // Each case gets its own server, so the address has to be asked for again each time.
    echotest::EchoServer echo(c.pieces);
    char out[64] = "unchanged";
    EXPECT_EQ(vosk_public_ip_fetch(echo.address().c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "unchanged");
  }
}

TEST(PublicIp, FetchWithoutAServiceFails) {
  // A port nobody listens on, and a port that is not a number.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the system choose a free one at bind, and getsockname below reads back
  // which it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(fd, (sockaddr *)&a, sizeof a), 0);
  ASSERT_EQ(getsockname(fd, (sockaddr *)&a, &len), 0);
  const std::string closed = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  char out[64] = "unchanged";
  // The socket is bound but never listens, so a connection to it is refused. It stays open until
  // after this call so that no other process can take the port in the meantime.
  EXPECT_EQ(vosk_public_ip_fetch(closed.c_str(), out, sizeof out), 0);
  close(fd);
  // The port must be given in digits; the service name "http" isn't looked up. The buffer is
  // checked once, after both failures.
  EXPECT_EQ(vosk_public_ip_fetch("127.0.0.1:http", out, sizeof out), 0);
  EXPECT_STREQ(out, "unchanged");
}

}  // namespace
