/* The screen kinds' names ("raw", "crt", "composite", "trinitron"), as the
   options spell them. */
#ifndef MORV_CONFIG_SCREEN_KIND_H
#define MORV_CONFIG_SCREEN_KIND_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 with the kind's index in *kind for an exact name; else `fallback` with
   *kind untouched (0 for a null argument). */
int screen_kind_from_name(const char *name, u32 *kind, int fallback);

#ifdef __cplusplus
}
#endif

#endif
