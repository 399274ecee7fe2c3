/* The instruction cache's cost model: 4 KiB direct-mapped, 256 lines of 16
   bytes. Only the tags are modelled (instructions always come from memory);
   a miss refills the line from the missed word to its end and costs 7 - w
   cycles (w = word in line), every uncached fetch costs 4.
   A slot holds the physical address of the word it caches; the hardware tags
   physical addresses, so a line filled through KSEG0 hits through KUSEG. An
   invalid slot holds a value no word-aligned address equals (1 after reset,
   the slot's address OR 2 after a partial fill or an isolated store). */
#ifndef MORV_CORE_PSX_ICACHE_H
#define MORV_CORE_PSX_ICACHE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_ICACHE_SLOTS 1024u

typedef struct PsxIcache {
  u32 tv[PSX_ICACHE_SLOTS];
  /* -1 unread, 0 off, 1 on (PSX_ICACHE unless its first character is "0"). */
  int active;
  /* 1 while the model charges fetches: active and latched (the inline front reads it). */
  int enabled;
} PsxIcache;
extern PsxIcache g_psx_icache;

/* Latches PSX_ICACHE and invalidates every slot. */
void psx_icache_reset(void);
int psx_icache_enabled(void);
/* Fetch timing of the instruction at pc (generated code, interpreter, native
   modules: the three are one function). */
void psx_icache_fetch(CPUState *ctx, u32 pc);
void psx_icache_fetch_miss(CPUState *ctx, u32 pc);
void psx_icache_fetch_fn(CPUState *ctx, u32 pc);
/* A guest store while SR bit 16 (isolate cache) is set. */
void psx_icache_isc_store(u32 cache_ctrl, u32 address, u32 value);

/* Tag copies around a recorded native run and its replay. */
int psx_icache_shadow_record_begin(void);
int psx_icache_shadow_replay_begin(void);
void psx_icache_shadow_replay_end(void);
void psx_icache_shadow_abort(void);

/* The fetch's hit test: a cached address whose slot holds it. */
static inline int psx_icache_hit(u32 pc) {
  return pc < 0xA0000000u && g_psx_icache.tv[(pc >> 2) & (PSX_ICACHE_SLOTS - 1)] == (pc & 0x1FFFFFFFu);
}

#ifdef __cplusplus
}
#endif

#endif
