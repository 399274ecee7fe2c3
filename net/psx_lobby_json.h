/* The lobby protocol's small JSON reader and escaper: flat key lookups (the
   first occurrence of the quoted key anywhere in the text) and bounded
   copies, no allocation. */
#ifndef MORV_NET_PSX_LOBBY_JSON_H
#define MORV_NET_PSX_LOBBY_JSON_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text after the key's colon (blanks skipped), or null. */
const char *json_value_at(const char *text, const char *key);
long json_get_int(const char *text, const char *key, long def);
int json_get_bool(const char *text, const char *key, int def);
/* Absent key: out empty; present without a string value: out unchanged. */
void json_get_str(const char *text, const char *key, char *out, size_t size);
/* The balanced object starting at p ('{'), copied when at most cap - 1
   characters long; its length, or 0. */
size_t json_copy_object(const char *p, char *out, size_t cap);
/* The object value of key copied into out (cap bytes); 1 when it fit. */
int json_extract_object_n(const char *text, const char *key, char *out, size_t cap);
int json_extract_object(const char *text, const char *key, char out[512]);
/* Next object of an array starting at *p (stops at ']' or the end); copies
   it cut to cap - 1 characters and advances *p past it. 1 when one was found. */
int json_next_array_object(const char **p, char *out, size_t cap);
void json_escape(const char *in, char *out, size_t size);
int parse_ipv4_dotted(const char *text, int octets[4]);
/* Copies src (null: empty) cut to cap - 1 bytes and terminates. */
void copy_text(char *dst, size_t cap, const char *src);

#ifdef __cplusplus
}
#endif

#endif
