/* STUN (RFC 5389) Binding discovery: the address and port under which this
   machine is seen from outside. Blocks for at most the configured time-out
   (up to 1000 ms); keeps no state. */
#ifndef MORV_NET_VOSK_STUN_H
#define MORV_NET_VOSK_STUN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_STUN_DEFAULT_HOST "stun.l.google.com"
#define VOSK_STUN_DEFAULT_PORT 19302

typedef struct VoskExternalIpv4Config {
  const char *host; /* null or empty: the built-in public STUN host */
  uint16_t port;    /* 0: 19302 */
  int32_t timeout_ms; /* 0 or less: 750; above 1000: 1000 */
} VoskExternalIpv4Config;

/* Discovery codes. */
enum {
  VOSK_STUN_BAD_BIND = -1,
  VOSK_STUN_UNRESOLVED = -2,
  VOSK_STUN_SOCKET = -3,
  VOSK_STUN_TIMEOUT = -4,
  VOSK_STUN_MALFORMED = -5,
  VOSK_STUN_NO_RANDOM = -6,
  VOSK_STUN_BIND_FAILED = -7
};

void vosk_external_ipv4_config_init(VoskExternalIpv4Config *c);
int vosk_external_ipv4_discover(const VoskExternalIpv4Config *c, char *out, size_t cap);
int vosk_external_udp_endpoint_discover(const VoskExternalIpv4Config *c, const char *local_bind, char *out,
                                        size_t cap);
/* 0 with the mapped address (host order) and port; 1 for a success response
   of another transaction; -1 when malformed. */
int vosk_stun_parse_binding_response_ex(const uint8_t *d, size_t n, const uint8_t txid[12], uint32_t *addr,
                                        uint16_t *port);
int vosk_stun_parse_binding_response(const uint8_t *d, size_t n, const uint8_t txid[12], uint32_t *addr);

#ifdef __cplusplus
}
#endif

#endif
