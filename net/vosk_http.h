/* One HTTP/1.1 POST with a JSON body over TCP or TLS, blocking with 5-second
   time-outs; used by the account worker only. */
#ifndef MORV_NET_VOSK_HTTP_H
#define MORV_NET_VOSK_HTTP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The status, or -1 (unresolved), -2 (no connection), -3 (send failed),
   -4 (short answer), -5 (TLS refused or plain not allowed). */
int vosk_http_post(const char *host, int port, int tls, const char *path, const char *body, char *reply,
                   size_t reply_cap);

#ifdef __cplusplus
}
#endif

#endif
