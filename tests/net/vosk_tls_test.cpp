#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/vosk_tls.h"

namespace {

// A stream whose far end is gone: the first write fails with EPIPE and, but
// for the TLS layer holding it off, raises SIGPIPE, whose default ends the
// process.
struct ClosedStream {
  int fd = -1;
  ClosedStream() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      close(sv[1]);
      fd = sv[0];
    }
  }
  ~ClosedStream() {
    if (fd >= 0) close(fd);
  }
};

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST(VoskTls, AHandshakeWithAClosedPeerFailsAndTheProcessLivesOn) {
  signal(SIGPIPE, SIG_DFL);
  ClosedStream s;
  ASSERT_GE(s.fd, 0);
  EXPECT_EQ(vosk_tls_connect(s.fd, "localhost"), nullptr);
  EXPECT_FALSE(sigpipe_pending());
}

TEST(VoskTls, WritesAndReadsOnAClosedPeerFailAndTheProcessLivesOn) {
  signal(SIGPIPE, SIG_DFL);
  ClosedStream s;
  ASSERT_GE(s.fd, 0);
  // A session that has not shaken hands yet: its first write or read starts
  // the handshake, which writes.
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  ASSERT_NE(ctx, nullptr);
  for (int reading = 0; reading < 2; reading++) {
    SSL *ssl = SSL_new(ctx);
    ASSERT_NE(ssl, nullptr);
    SSL_set_fd(ssl, s.fd);
    SSL_set_connect_state(ssl);
    char buf[16] = "hello";
    size_t n = 0;
    EXPECT_NE(reading ? vosk_tls_read(ssl, buf, sizeof buf, &n) : vosk_tls_write(ssl, buf, 5, &n), 1);
    EXPECT_FALSE(sigpipe_pending());
    SSL_free(ssl);
  }
  SSL_CTX_free(ctx);
}

}  // namespace
