/* TLS client sessions for the lobby and the account requests: the server's
   certificate is verified against the system's trust store (SSL_CERT_FILE
   and SSL_CERT_DIR apply) and must name the host. */
#ifndef MORV_NET_VOSK_TLS_H
#define MORV_NET_VOSK_TLS_H

#include <stddef.h>

typedef struct ssl_st SSL;

#ifdef __cplusplus
extern "C" {
#endif

/* Blocking handshake on a connected socket; the session, or null. */
SSL *vosk_tls_connect(int fd, const char *host);
/* SSL_write_ex with SIGPIPE held off: a peer that closed its end makes the
   write fail instead of ending the process. */
int vosk_tls_write(SSL *ssl, const void *data, size_t len, size_t *written);
/* Plain TCP carries secrets: allowed to loopback, or everywhere with
   PSX_NET_LOBBY_ALLOW_PLAIN=1. */
int vosk_plain_allowed(const char *host);

#ifdef __cplusplus
}
#endif

#endif
