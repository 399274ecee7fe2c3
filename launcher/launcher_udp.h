/* UDP endpoint checks of the netplay screens: whether a port can be bound
   now (a socket bound to 0.0.0.0 and closed at once; none is kept), the
   first free port of a window, a guest's bind address, and the port of a
   host:port text read or replaced. */
#ifndef MORV_LAUNCHER_LAUNCHER_UDP_H
#define MORV_LAUNCHER_LAUNCHER_UDP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a UDP socket binds to `port` on every IPv4 interface now (0 for a
   port outside 1..65535). */
int launcher_udp_port_available(unsigned port);
/* The first bindable port of start, start + 1, ... (`count` ports, not past
   65535); a start outside 1..65535 means 7777, a count below 1 means 32.
   -1 when none binds. */
int launcher_udp_find_free_port(unsigned start, int count);
/* "0.0.0.0:P" for the first bindable port P of 7778..7809 into a buffer of
   at least 16 bytes; 0, else -1. */
int launcher_udp_prepare_guest_bind(char *buffer, size_t size);
/* The port after the last ':' of a host:port text (leading digits), 7777
   when there is none or it is outside 1..65535. */
int launcher_endpoint_port(const char *text);
/* Rewrites `text` as host:port with the new port (the host before the last
   ':', at most 63 characters; empty: 0.0.0.0). 0, or -1 (a size of 3 or
   less, a port outside 1..65535, or a result that does not fit). */
int launcher_endpoint_set_port(char *text, size_t size, unsigned port);

#ifdef __cplusplus
}
#endif

#endif
