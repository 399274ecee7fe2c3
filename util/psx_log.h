/* Messages to the user: one printf-style function with a level. Every level
   writes its text to stderr as given (no prefix, no newline added), so the
   printed bytes are the caller's own. */
#ifndef MORV_UTIL_PSX_LOG_H
#define MORV_UTIL_PSX_LOG_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PsxLogLevel {
  PSX_LOG_ERROR, /* something failed: a file, a device, a peer */
  PSX_LOG_WARN,  /* the run goes on with a fallback or a value left as it was */
  PSX_LOG_INFO,  /* what the program chose or did */
  PSX_LOG_DEBUG, /* traces and diagnostics behind a switch */
} PsxLogLevel;

void psx_log(PsxLogLevel level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void psx_log_v(PsxLogLevel level, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));

#ifdef __cplusplus
}
#endif

#endif
