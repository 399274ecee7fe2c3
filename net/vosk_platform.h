/* The operating system below the network library: IPv4 UDP sockets, clocks,
   sleeping, random bytes, host:port texts and name resolution. Every other
   vosk_ module goes through these functions. 0 success, -1 failure unless
   said otherwise; no logging. */
#ifndef MORV_NET_VOSK_PLATFORM_H
#define MORV_NET_VOSK_PLATFORM_H

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sockaddr_in VoskSockAddr;

void vosk_os_startup(void);
int vosk_os_socket_valid(int fd);
int vosk_os_socket_create_dgram(void);
void vosk_os_socket_destroy(int *fd);
void vosk_os_setsockopt_reuseaddr(int fd, int value);
void vosk_os_setsockopt_broadcast(int fd, int flag);
void vosk_os_setsockopt_recvbuf(int fd, int bytes);
int vosk_os_bind(int fd, const VoskSockAddr *addr);
int vosk_os_set_nonblocking(int fd);
/* Bytes received (0 for an empty datagram) or -1; *would_block is 1 when
   the failure only means that nothing is waiting. */
int vosk_os_recvfrom(int fd, void *buf, size_t size, VoskSockAddr *from, int *would_block);
int vosk_os_sendto(int fd, const void *data, size_t length, const VoskSockAddr *to);
uint64_t vosk_os_wall_ms(void);
uint64_t vosk_os_monotonic_ms(void);
void vosk_os_sleep_micros(uint64_t micros);
/* 1 readable (or error/hang-up) within the timeout, 0 not, -1 bad fd or failed wait. */
int vosk_os_poll_recv(int fd, int timeout_ms);
int vosk_os_last_error(void);
int vosk_os_random_bytes(void *buf, size_t size);
/* Splits at the last colon; an empty host is written as "0.0.0.0"; the port
   is all the remaining text, decimal, at most 65535 (0 accepted). */
int vosk_os_parse_hostport(const char *text, char *host, size_t host_cap, uint16_t *port);
/* Empty, null or "0.0.0.0" gives the any address; else a dotted quad or the
   first IPv4 result of a lookup. */
int vosk_os_resolve_sockaddr(const char *host, uint16_t port, VoskSockAddr *out);
/* 1 when family, address and port are equal. */
int vosk_os_sockaddr_equal(const VoskSockAddr *a, const VoskSockAddr *b);

#ifdef __cplusplus
}
#endif

#endif
