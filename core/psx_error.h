/* The message a failing C function leaves for its caller. Such a function
   takes a `PsxError *` last (NULL when the caller wants no text) and returns
   nonzero on success (1, or the handle it opened) and 0 / NULL on failure,
   with the reason in the record. */
#ifndef MORV_CORE_PSX_ERROR_H
#define MORV_CORE_PSX_ERROR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_ERROR_TEXT = 1024 };

typedef struct PsxError {
  char text[PSX_ERROR_TEXT]; /* "" until a failure is set */
} PsxError;

/* Formats the reason into e (truncated to the buffer); does nothing for NULL. */
void psx_error_set(PsxError *e, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif

#endif
