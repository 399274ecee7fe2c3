/* The debug server's request line: a size cap, a JSON parse that refuses
   what a request must not be (not one object, duplicate keys, an id that
   does not fit, NUL in a text) and the key readers every command uses.
   Only the request object's own keys count: keys inside nested values are
   never read, and keys a command does not read are ignored. */
#ifndef MORV_DEBUG_DEBUG_PROTOCOL_H
#define MORV_DEBUG_DEBUG_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Longest request line in bytes, without its line end. */
#define DEBUG_REQUEST_MAX 8191
/* Longest command name. */
#define DEBUG_COMMAND_NAME_MAX 63

/* 1 when `line` (length `len`) is a request: exactly one JSON object
   (blanks around it allowed) nested at most 32 deep, no object with a key
   twice, no text holding a NUL character, "id" (when present) an integer
   of 32 bits and "cmd" (when present) a text of at most 63 bytes. Else 0
   with the reason, a sentence for the error reply, in *reason. */
int debug_request_check(const char *line, size_t len, const char **reason);

/* The integer of "key" (a quoted value too: C base-0 syntax); values from
   INT32_MIN to UINT32_MAX give their low 32 bits, anything else (absent,
   not a whole number, out of range) gives `fallback`. */
int debug_json_get_int(const char *line, const char *key, int fallback);
/* debug_json_get_int held to lo..hi. */
int debug_json_get_clamped(const char *line, const char *key, int fallback, int lo, int hi);
/* A switch key: 0 or 1 as given, -1 for any other value or none. */
int debug_json_get_switch(const char *line, const char *key);
/* The same as an unsigned 64-bit number; 1 when found and it fits. */
int debug_json_get_u64(const char *line, const char *key, uint64_t *out);
/* The text of "key": a text value as it is, any other value as its JSON
   form, cut to cap - 1 bytes; a whole number of 0 or more becomes "0x" and
   its upper-case hexadecimal form. 1 when the key is present (even empty),
   2 when present but cut, 0 when absent (out is then empty). */
int debug_json_get_str(const char *line, const char *key, char *out, size_t cap);
/* A hexadecimal text key ("0x" optional); 1 when present and valid. */
int debug_json_get_hex(const char *line, const char *key, uint32_t *out);

#ifdef __cplusplus
}
#endif

#endif
