/*
 * Writes and reads the text that carries ICE credentials, and examines candidate lines and
 * addresses. The reader and the relay filter split text the same way, at LF with one preceding CR
 * dropped, and the filter relies on the candidate-line test to decide which lines must name a
 * relay. Results go into the caller's buffers, whose capacities include the terminator.
 */
#include "net/vosk_ice_sdp.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

namespace {

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

/* Copies the value after `key` on the line [begin, end) when the line starts
   with it; 1 found and fit, 0 not this key, -1 too long. */
int take_value(const char *begin, const char *end, const char *key, char *out, size_t cap) {
  // This cannot run past `end`: callers end the line at a CR, LF or terminator, and none of those
  // is a blank.
  begin = skip_blanks(begin);
  const size_t klen = strlen(key);
  if ((size_t)(end - begin) < klen || strncmp(begin, key, klen) != 0) return 0;
  begin += klen;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) end--;
  const size_t n = (size_t)(end - begin);
  // An empty value is refused like one that is too long. A capacity of 5 holds at most 4
  // characters.
  if (n == 0 || n >= cap) return -1;
  memcpy(out, begin, n);
  out[n] = 0;
  return 1;
}

}  // namespace

extern "C" {

int vosk_ice_description_write(char *out, size_t cap, const char *ufrag, const char *pwd) {
  if (!out || !ufrag || !pwd || !*ufrag || !*pwd) return -1;
  const int n = snprintf(out, cap,
                         "v=0\no=- 0 0 IN IP4 0.0.0.0\ns=-\nt=0 0\na=ice-options:trickle\n"
                         "m=application 9 UDP 0\nc=IN IP4 0.0.0.0\na=ice-ufrag:%s\na=ice-pwd:%s\n",
                         ufrag, pwd);
  // snprintf reports the length it needed, so a result of `cap` or more means the text was cut.
  return n < 0 || (size_t)n >= cap ? -1 : n;
}

int vosk_ice_description_read(const char *text, char *ufrag, size_t ufrag_cap, char *pwd, size_t pwd_cap) {
  if (!text || !ufrag || !pwd || !ufrag_cap || !pwd_cap) return -1;
  int have_ufrag = 0, have_pwd = 0;
  for (const char *line = text; *line;) {
    const char *nl = strchr(line, '\n');
    const char *end = nl ? nl : line + strlen(line);
    const char *stop = end > line && end[-1] == '\r' ? end - 1 : end;
    int r = take_value(line, stop, "a=ice-ufrag:", ufrag, ufrag_cap);
    if (r < 0) return -1;
    // The two lines may come in either order; if one is repeated, the last value stays.
    if (r > 0) have_ufrag = 1;
    r = take_value(line, stop, "a=ice-pwd:", pwd, pwd_cap);
    if (r < 0) return -1;
    if (r > 0) have_pwd = 1;
    if (!nl) break;
    line = nl + 1;
  }
  return have_ufrag && have_pwd ? 0 : -1;
}

int vosk_ice_is_candidate_line(const char *line) {
  if (!line) return 0;
  line = skip_blanks(line);
  return strncmp(line, "a=candidate:", 12) == 0 || strncmp(line, "candidate:", 10) == 0;
}

int vosk_ice_relay_only_filter(const char *in, char *out, size_t cap) {
  if (!in || !out || !cap) return -1;
  const size_t limit = cap - 1 < VOSK_ICE_DESCRIPTION_MAX ? cap - 1 : VOSK_ICE_DESCRIPTION_MAX;
  size_t used = 0;
  char line[VOSK_ICE_DESCRIPTION_MAX + 1];
  for (const char *p = in; *p;) {
    const char *nl = strchr(p, '\n');
    const char *end = nl ? nl : p + strlen(p);
    const char *stop = end > p && end[-1] == '\r' ? end - 1 : end;
    const size_t n = (size_t)(stop - p);
    // Checked before filtering, so an overlong line fails the call even if it would have been left
    // out.
    if (n > VOSK_ICE_DESCRIPTION_MAX) return -1;
    memcpy(line, p, n);
    line[n] = 0;
    if (!vosk_ice_is_candidate_line(line) || strstr(line, " typ relay")) {
      // The extra character is the LF, which is added even when the last input line had none.
      if (used + n + 1 > limit) return -1;
      memcpy(out + used, line, n);
      used += n;
      out[used++] = '\n';
    }
    if (!nl) break;
    p = nl + 1;
  }
  out[used] = 0;
  return 0;
}

int vosk_ice_candidate_address(const char *line, char *out, size_t cap) {
  if (!line || !out || !cap) return -1;
  out[0] = 0;
  const char *p = skip_blanks(line);
  if (strncmp(p, "a=", 2) == 0) p += 2;
  if (strncmp(p, "candidate:", 10) == 0) p += 10;
  // After the prefix the fields are foundation, component, transport, priority and address, so
  // index 4 is the address. A line with fewer fields returns -1.
  for (int field = 0; field < 5; field++) {
    while (*p == ' ' || *p == '\t') p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    if (p == start) return -1;
    if (field == 4) {
      size_t n = (size_t)(p - start);
      // A longer address is cut to 127 characters or to the buffer, and the call still returns 0.
      if (n > 127) n = 127;
      if (n >= cap) n = cap - 1;
      memcpy(out, start, n);
      out[n] = 0;
    }
  }
  return 0;
}

int vosk_ice_ipv4_is_public(const char *text) {
  struct in_addr a;
  // Host names and IPv6 text do not parse here and give 0, the same answer as a private address.
  if (!text || inet_pton(AF_INET, text, &a) != 1) return 0;
  const uint32_t v = ntohl(a.s_addr);
  if ((v >> 24) == 10 || (v >> 24) == 127) return 0;
  if ((v >> 16) == 0xA9FE || (v >> 16) == 0xC0A8) return 0;
  // Twelve bits remain: 0xAC is 172 and the 1 is the upper half of the second octet, which covers
  // 16 to 31.
  if ((v >> 20) == 0xAC1) return 0;
  return 1;
}

const char *vosk_ice_candidate_type(const char *line) {
  if (!line) return nullptr;
  if (strstr(line, " typ relay")) return "relay";
  if (strstr(line, " typ srflx")) return "srflx";
  if (strstr(line, " typ prflx")) return "prflx";
  if (strstr(line, " typ host")) return "host";
  return nullptr;
}

}  // extern "C"
