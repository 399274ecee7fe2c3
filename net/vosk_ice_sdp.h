/* Texts of ICE signalling: the credentials-only description, candidate
   lines, the relay-only filter. Pure functions, no state. */
#ifndef MORV_NET_VOSK_ICE_SDP_H
#define MORV_NET_VOSK_ICE_SDP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_ICE_DESCRIPTION_MAX 4095

/* The description a peer needs before any candidate: its ICE user fragment
   and password. Length written, or -1 when it does not fit. */
int vosk_ice_description_write(char *out, size_t cap, const char *ufrag, const char *pwd);
/* Reads "a=ice-ufrag:" and "a=ice-pwd:" from a description (CR LF or LF
   lines, leading blanks allowed). 0 when both were found and fit. */
int vosk_ice_description_read(const char *text, char *ufrag, size_t ufrag_cap, char *pwd, size_t pwd_cap);
/* 1 when the line, after leading blanks and tabs, begins with
   "a=candidate:" or "candidate:". */
int vosk_ice_is_candidate_line(const char *line);
/* Copies the text without the candidate lines that lack " typ relay";
   lines end in a single LF. -1 when the result needs more than
   VOSK_ICE_DESCRIPTION_MAX characters or cap. */
int vosk_ice_relay_only_filter(const char *in, char *out, size_t cap);
/* The connection address of a candidate line (the fifth field after
   "a=" and "candidate:"); 0, or -1 when there is none. */
int vosk_ice_candidate_address(const char *line, char *out, size_t cap);
/* 1 for a dotted IPv4 address outside 10/8, 127/8, 169.254/16, 172.16/12
   and 192.168/16. */
int vosk_ice_ipv4_is_public(const char *text);
/* "relay", "srflx", "prflx" or "host" from a candidate line's " typ "
   word, or null. */
const char *vosk_ice_candidate_type(const char *line);

#ifdef __cplusplus
}
#endif

#endif
