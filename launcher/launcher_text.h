/* Small text helpers of the launcher model: bounded copies that always end
   with a NUL, and ASCII case-blind comparison. */
#ifndef MORV_LAUNCHER_LAUNCHER_TEXT_H
#define MORV_LAUNCHER_LAUNCHER_TEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies `text` (null counts as empty) into `buffer`, cut to size - 1. */
void safe_copy(char *buffer, size_t size, const char *text);
/* 1 when both texts are equal with A-Z folded to lower case; 0 when `a` is null. */
int lps_streq_ci(const char *a, const char *b);

#ifdef __cplusplus
}
#endif

#endif
