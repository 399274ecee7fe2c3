#include "net/vosk_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "config/env_variables.h"
#include "config/settings_table.h"

namespace {

SSL_CTX *tls_context() {
  static std::once_flag once;
  static SSL_CTX *ctx = nullptr;
  std::call_once(once, [] {
    ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return;
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
      SSL_CTX_free(ctx);
      ctx = nullptr;
    }
  });
  return ctx;
}

/* Runs one OpenSSL call with SIGPIPE held off: any of them may write (the
   handshake, an alert, an answer to a key update), and a peer that closed its
   end must make the call fail instead of ending the process. A SIGPIPE the
   call raised is taken before the mask returns. */
template <class Call>
int without_sigpipe(Call call) {
  sigset_t pipe_only, old, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const int ok = call();
  sigpending(&pending);
  if (!was_pending && sigismember(&pending, SIGPIPE) == 1) {
    const timespec none{0, 0};
    sigtimedwait(&pipe_only, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

extern "C" {

SSL *vosk_tls_connect(int fd, const char *host) {
  SSL_CTX *ctx = tls_context();
  if (!ctx || !host) return nullptr;
  SSL *ssl = SSL_new(ctx);
  if (!ssl) return nullptr;
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, host);
  SSL_set1_host(ssl, host);
  if (without_sigpipe([ssl] { return SSL_connect(ssl); }) != 1 || SSL_get_verify_result(ssl) != X509_V_OK) {
    ERR_clear_error();
    SSL_free(ssl);
    return nullptr;
  }
  return ssl;
}

int vosk_plain_allowed(const char *h) {
  const char *v = env_text::env_value(env_key("PSX_NET_LOBBY_ALLOW_PLAIN"));
  if (v && v[0] == '1') return 1;
  return h && (strncmp(h, "127.", 4) == 0 || strcmp(h, "::1") == 0 || strcmp(h, "localhost") == 0);
}

int vosk_tls_write(SSL *ssl, const void *data, size_t len, size_t *written) {
  return without_sigpipe([=] { return SSL_write_ex(ssl, data, len, written); });
}

int vosk_tls_read(SSL *ssl, void *buf, size_t cap, size_t *got) {
  return without_sigpipe([=] { return SSL_read_ex(ssl, buf, cap, got); });
}

}  // extern "C"
