/* The debug server's request line: a size cap, a JSON well-formedness check
   and the key readers every command uses. Keys are found by text search, so
   their order does not matter and keys a command does not read are ignored. */
#ifndef MORV_DEBUG_DEBUG_PROTOCOL_H
#define MORV_DEBUG_DEBUG_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Longest request line in bytes, without its line end. */
#define DEBUG_REQUEST_MAX 8191

/* 1 when `line` (length `len`) is exactly one JSON object, blanks around it
   allowed. */
int debug_request_is_json_object(const char *line, size_t len);

/* The integer after "key": (a quoted value too), C base-0 syntax, low 32
   bits; `fallback` when the key is absent or holds no number. */
int debug_json_get_int(const char *line, const char *key, int fallback);
/* debug_json_get_int held to lo..hi. */
int debug_json_get_clamped(const char *line, const char *key, int fallback, int lo, int hi);
/* A switch key: 0 or 1 as given, -1 for any other value or none. */
int debug_json_get_switch(const char *line, const char *key);
/* The same as an unsigned 64-bit number; 1 when found. */
int debug_json_get_u64(const char *line, const char *key, uint64_t *out);
/* The text after "key": the quoted text (escapes decoded) or the bare
   token, cut to cap - 1 bytes; a bare decimal token becomes "0x" and its
   upper-case hexadecimal form. 1 when the key is present (even empty), 0
   when absent (out is then empty). */
int debug_json_get_str(const char *line, const char *key, char *out, size_t cap);
/* A hexadecimal text key ("0x" optional); 1 when present and valid. */
int debug_json_get_hex(const char *line, const char *key, uint32_t *out);

#ifdef __cplusplus
}
#endif

#endif
