/* The game-specific scrolling-background hooks: the game's column-streaming
   sites widened through the scrolling-background view, and the refill fix
   that rewrites the visible ring columns of every layer from the layer's
   tile map, so that columns the wider picture reveals hold no stale tiles.
   Geometry, for layer i of the configured layout (gpu_ws_bg2d_layout):
   its record at layer base + i x record stride (s16 scroll x at +10, the
   ring start column byte at +77); the visible columns, 21 until the game's
   column site stores its count, follow the start column around the ring; its ring at ring base + i x the word at the
   layer stride address, ring column c holding the column's rows as
   halfwords from (c x rows) x 2; the map size word holding the map's columns
   (low half) and rows (high half); the map pointer and tile base in the
   scratchpad words 0x1F800004 and 0x1F800008, layer i's map starting
   i x columns x rows halfwords after the pointer, row-major. Visible column k
   shows map column scroll x / 16 + k, and each of its halfwords is the tile
   base plus the map's entry; map columns past the map's width are skipped. */
#ifndef MORV_GPU_GPU_WS_TARVO_H
#define MORV_GPU_GPU_WS_TARVO_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The refill fix switch, on at start. */
void gpu_ws_tarvo_set_freshfix(int on);
int gpu_ws_tarvo_freshfix_get(void);
/* Columns rewritten by the last refill. */
s64 gpu_ws_tarvo_refill_cols(void);
/* Compares the visible ring columns with the maps: writes the mismatching
   halfwords to *bad (may be null) and answers the halfwords compared. */
int gpu_ws_tarvo_validate(int *bad);
/* Generations begun by psx_ws_tarvo_bg_stage_init. */
u32 gpu_ws_tarvo_generations(void);

/* The game's sites, each as the matching scrolling-background hook. */
s32 psx_ws_tarvo_bg_stream_right(s32 x);
s32 psx_ws_tarvo_bg_stream_left(s32 x);
s32 psx_ws_tarvo_bg_startx(s32 x);
/* Stores n as the visible column count; answers n widened. */
s32 psx_ws_tarvo_bg_cols(s32 n);
/* The first streamed column moved left (ring mask 0x3F); once per frame it
   also samples the view and runs the refill. */
u32 psx_ws_tarvo_bg_startcol(u32 column);
/* count below the configured packet cap while extra columns exist, else below 1000. */
int psx_ws_tarvo_bg_undercap(s32 count);
/* With the fix on and a native-wide extra: rewrites every visible ring
   column of every layer from its map (host writes). */
void psx_ws_tarvo_bg_refill_all(void);
/* Once per frame in native-wide mode: a new generation. */
void psx_ws_tarvo_bg_stage_init(void);
u32 psx_ws_tarvo_bg_bufbase(u32 x);

#ifdef __cplusplus
}
#endif

#endif
