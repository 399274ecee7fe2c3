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

/* The handshake, writes and reads hold SIGPIPE off: a peer that closed its
   end makes the call fail instead of ending the process. */

/* Blocking handshake on a connected socket; the session, or null. */
SSL *vosk_tls_connect(int fd, const char *host);
/* SSL_write_ex. */
int vosk_tls_write(SSL *ssl, const void *data, size_t len, size_t *written);
/* SSL_read_ex. */
int vosk_tls_read(SSL *ssl, void *buf, size_t cap, size_t *got);
/* Plain TCP carries secrets: allowed to loopback, or everywhere with
   PSX_NET_LOBBY_ALLOW_PLAIN=1. */
int vosk_plain_allowed(const char *host);

#ifdef __cplusplus
}
#endif

#endif
