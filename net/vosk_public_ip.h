/* The machine's public IPv4 address as a plain-HTTP address-echo service
   sees it: one GET, the whole answer read until the service closes, and the
   body accepted only when it is a dotted quad. Blocking: callers run it off
   their UI thread. */
#ifndef MORV_NET_VOSK_PUBLIC_IP_H
#define MORV_NET_VOSK_PUBLIC_IP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The echo service used when none is configured ("host" or "host:port"). */
#define VOSK_PUBLIC_IP_DEFAULT_ECHO "api.ipify.org"

/* An answer of `len` bytes: 1 with the address in `out` when it is a 200
   answer with a complete header (ended by an empty line) whose body,
   blanks and line ends around it removed (chunks joined when the body is
   chunked), is an IPv4 address; else 0 and `out` untouched. */
int vosk_public_ip_parse(const char *reply, size_t len, char *out, size_t cap);

/* Asks `echo` ("host" or "host:port", port 80 by default; null or empty:
   the default service) with 3-second time-outs for connecting, sending and
   each read. 1 with the address, else 0 and `out` untouched. */
int vosk_public_ip_fetch(const char *echo, char *out, size_t cap);

#ifdef __cplusplus
}
#endif

#endif
