/* The machine's IPv4 addresses, ranked for use as a local endpoint, and UDP
   port probing. No logging; every socket opened is closed again. */
#ifndef MORV_NET_VOSK_ADDRESS_H
#define MORV_NET_VOSK_ADDRESS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskIpv4Candidate {
  char address[16];
  char name[128];
} VoskIpv4Candidate;

typedef struct VoskInterfaceRow {
  uint32_t address; /* host byte order */
  char name[128];
} VoskInterfaceRow;

/* Distinct usable addresses found (may exceed cap; the first cap are
   written), or -1. */
int vosk_ipv4_enumerate(VoskIpv4Candidate *out, int cap);
/* Default-route address first, then private, shared, other, link-local and
   loopback addresses; duplicates once. */
int vosk_ipv4_normalize_candidates(const VoskInterfaceRow *rows, size_t count, uint32_t default_route,
                                   VoskIpv4Candidate *out, int cap);
/* The directed broadcast address (host byte order) of every interface that
   is up, has an IPv4 address and can broadcast; duplicates once. The count
   found (the first cap are written), or -1. */
int vosk_ipv4_broadcasts(uint32_t *out, int cap);
int vosk_udp_port_available(uint32_t port);
int vosk_udp_find_free_port(uint32_t first, int tries);
int vosk_endpoint_set_port(char *endpoint, size_t cap, uint32_t port);

#ifdef __cplusplus
}
#endif

#endif
