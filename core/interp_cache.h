/* The interpreter's decoded instructions, one record per RAM word (indexed
   by the physical word, so every mirror shares it). A record is checked
   against the word in RAM at every use and decoded again when they differ:
   whoever wrote the word (a guest store, DMA, a loader, a host pointer), the
   next execution runs what RAM holds. Valid C and C++. */
#ifndef MORV_CORE_INTERP_CACHE_H
#define MORV_CORE_INTERP_CACHE_H

#include "core/interp_op.h"
#include "core/memory.h"
#include "core/psx_cyc_inline.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxInterpCache {
  InterpOp ops[PSX_RAM_STORAGE / 4];
  u64 decodes; /* records decoded (first use or changed word) */
} PsxInterpCache;
extern PsxInterpCache g_interp_cache;

/* Decodes the word into its record (the miss path). */
void interp_cache_fill(InterpOp *op, u32 word);

/* The record of the word at a word-aligned physical RAM offset (an address
   masked to the RAM storage). */
PSX_HOT const InterpOp *interp_cache_op(u32 p) {
  InterpOp *op = &g_interp_cache.ops[p >> 2];
  u32 w;
  memcpy(&w, g_psx_mem.ram + p, 4);
  if (PSX_UNLIKELY(op->tag != ~w)) interp_cache_fill(op, w);
  return op;
}

#ifdef __cplusplus
}
#endif

#endif
