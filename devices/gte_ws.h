/* The GTE's part of widescreen: a horizontal squash of projected X while the
   widened view is presented, far scenery exempt or expanded (the dome), the
   projections' depth statistics, the guest call sites whose projections
   keep their X, and a probe counting far projections per caller. */
#ifndef MORV_DEVICES_GTE_WS_H
#define MORV_DEVICES_GTE_WS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Squash (4 den) / (3 num) reduced; 1/1 for 4:3 or a non-positive term. */
void gte_set_display_aspect(int num, int den);
void gte_ws_squash(int *num, int *den);
/* 1: vertices at or beyond the far threshold are not squashed. */
void gte_ws_set_suppress(int on);
void gte_ws_set_far_threshold(int sz);
int gte_ws_get_far_threshold(void);
/* Smallest and largest SZ3, vertices and far vertices since the last read. */
void gte_ws_get_sz_stats(int *min, int *max, u32 *n, u32 *far);
/* Far scenery grows by (3 num) / (4 den) when that exceeds 1. */
void gte_ws_set_dome_expand(int on, int num, int den);
/* Call sites (the JAL, up to 32) whose projections are never squashed. */
void gte_ws_configure_dome_sites(const u32 *sites, int count);
/* The guest return address at a projection command: its call site is
   ra - 8. */
void gte_ws_note_caller(u32 ra);
/* The far-vertex probe: projections with SZ3 at or beyond the threshold
   counted per caller return address, 48 callers at most. Arming clears the
   table; thr > 0 sets the threshold (4000 at start). */
void gte_dome_probe(int on, int thr);
/* The used entries in table order, at most cap: their number. */
int gte_dome_probe_dump(u32 *sites, u32 *counts, s32 *max_sz, int cap);
/* The projection step's X product (IR1 x q) after squash and dome. */
s64 gte_ws_project_x(s64 x, u16 sz3);

#ifdef __cplusplus
}
#endif

#endif
