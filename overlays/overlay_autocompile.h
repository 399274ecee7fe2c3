/* The autocompile tier: one outside compile process at a time, started in
   the background, its output watched on a thread for the result line
   "PSX_SHARD_RESULT ok=%u failed=%u skipped=%u", completed on the main thread
   with a rescan of the overlay cache, failures retried after a back-off. The
   code provider is the record through which callers reach it. */
#ifndef MORV_OVERLAYS_OVERLAY_AUTOCOMPILE_H
#define MORV_OVERLAYS_OVERLAY_AUTOCOMPILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CodeProvider {
  const char *name;
  int (*configured)(void);
  int (*request)(void);
  int (*busy)(void);
  void (*poll)(void);
} CodeProvider;

void autocompile_set_cache_paths(const char *cache_dir, const char *captures);
/* A shell command line run through "/bin/sh -c". */
void autocompile_configure(const char *command, const char *cwd);
/* An argument vector run directly (argv[0] is the program's path). */
void autocompile_configure_argv(const char *const *argv, int argc, const char *cwd);
int autocompile_configured(void);
int autocompile_busy(void);
int autocompile_request(void);
void autocompile_poll_main(void);
void autocompile_shutdown(void);
void autocompile_status_json(char *buffer, size_t size);
/* Null when not degraded. */
const char *autocompile_degraded_reason(void);
int autocompile_toolchain_available(void);
/* Ends the current back-off wait; the failure counts stay (tests). */
void autocompile_retry_now(void);
/* Back to the unconfigured state with every counter cleared (tests). */
void autocompile_reset(void);
/* 1 when `line` is a result line; the counts then go to the outs. */
int autocompile_parse_result_line(const char *line, unsigned *ok, unsigned *failed, unsigned *skipped);
/* Back-off after n consecutive failures, in milliseconds. */
unsigned long long autocompile_backoff_ms(unsigned n);

void code_provider_init(const char *backend, int gcc_available);
const CodeProvider *code_provider_active(void);

/* Escapes for a JSON string: quote and backslash get a backslash, LF and TAB
   become \n and \t, CR is dropped, other control bytes and bytes of 0x80 or
   more become \u00XX; stops at capacity minus 8. The length written. */
size_t json_escape_into(char *out, size_t capacity, const char *in);

#ifdef __cplusplus
}
#endif

#endif
