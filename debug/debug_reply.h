/* The reply of the command that runs: lines appended while a handler runs
   (outside one nothing is kept), capped at 64 MiB. A line that would pass
   the cap is refused and the reply marked truncated, so a dump checks
   debug_reply_room before each element and says so in its reply; a reply
   that lost a line anyway is replaced by an error when it is settled. */
#ifndef MORV_DEBUG_DEBUG_REPLY_H
#define MORV_DEBUG_DEBUG_REPLY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_REPLY_LIMIT ((size_t)64 << 20)

/* Empties the reply and opens it for the handler; closing keeps the text. */
void debug_reply_begin(void);
void debug_reply_end(void);
const char *debug_reply_text(void);
size_t debug_reply_length(void);

/* Appends the text and a line end; 0 when refused (no handler runs, or the
   cap would be passed: the reply is then truncated). */
int debug_server_send_line(const char *text);
int debug_server_send_fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* {"id":N,"ok":false,"error":"TEXT"} with the text escaped. */
void debug_reply_error(int id, const char *text);
/* {"id":N,"ok":true} */
void debug_reply_ok(int id);
/* 1 when `bytes` more (plus a closing line of 64 bytes) still fit. */
int debug_reply_room(size_t bytes);
int debug_reply_truncated(void);
/* After the handler: a reply that lost a line at the cap becomes the error
   {"id":id,"ok":false,"error":"reply would pass the 64 MiB limit; ..."}. */
void debug_reply_settle(int id);

/* `in` as the body of a JSON string into out (cap bytes, NUL-terminated). */
void debug_json_escape(char *out, size_t cap, const char *in);

#ifdef __cplusplus
}
#endif

#endif
