#include "launcher/launcher_udp.h"

#include <cstdio>
#include <cstring>

#include "net/vosk_address.h"

extern "C" int launcher_udp_port_available(unsigned port) {
  return vosk_udp_port_available(port);
}

extern "C" int launcher_udp_find_free_port(unsigned start, int count) {
  return vosk_udp_find_free_port(start, count);
}

extern "C" int launcher_udp_prepare_guest_bind(char *buffer, size_t size) {
  const int port = launcher_udp_find_free_port(7778, 32);
  if (port < 0 || !buffer || size < 16) return -1;
  const int n = std::snprintf(buffer, size, "0.0.0.0:%d", port);
  return n > 0 && (size_t)n < size ? 0 : -1;
}

extern "C" int launcher_endpoint_port(const char *text) {
  if (!text || !*text) return 7777;
  const char *colon = std::strrchr(text, ':');
  if (!colon || !colon[1]) return 7777;
  const char *p = colon + 1;
  if (*p < '0' || *p > '9') return 7777;
  long v = 0;
  for (; *p >= '0' && *p <= '9' && v <= 65535; p++) v = v * 10 + (*p - '0');
  return v >= 1 && v <= 65535 ? (int)v : 7777;
}

extern "C" int launcher_endpoint_set_port(char *text, size_t size, unsigned port) {
  return vosk_endpoint_set_port(text, size, port);
}
