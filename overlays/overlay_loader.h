/* The native overlay loader: the cache of compiled overlay modules (scanned
   and indexed at start and on rescans), their loading with the runtime
   callback table, and dispatch into a module's function only while the RAM
   it was compiled from still holds the same bytes. Main thread only. */
#ifndef MORV_OVERLAYS_OVERLAY_LOADER_H
#define MORV_OVERLAYS_OVERLAY_LOADER_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "overlays/overlay_runtime_callbacks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_MODULE_ABI 25u
#define OVERLAY_CODEGEN_VERSION 13
#define OVERLAY_CODEGEN_HASH 0xBAA243B3u

/* Starts the loader over "<root>/<game id>/<tier>/linux-x64/<tag>" and
   registers it with the execution core. */
void overlay_loader_init(const char *cache_root, const char *game_id, u32 config_hash);
/* Back to the state before init (tests; modules stay mapped). */
void overlay_loader_reset(void);
const char *overlay_loader_arch_abi(void);
/* The tag directory of a tier ("gcc" or "tcc"). */
int overlay_loader_tag_dir(const char *tier, char *out, size_t size);
void overlay_loader_rescan(void);
void overlay_loader_clear_lazy_miss(void);
const char *overlay_loader_last_msg(void);

void *overlay_loader_prepare_published(const char *path);
int overlay_loader_commit_published(void *handle);
void overlay_loader_discard_prepared(void *handle);

/* Dispatch (1 when a native function ran; pc then holds the next address). */
int overlay_loader_dispatch(CPUState *cpu, u32 address);
/* The interpreter's calls to a target without generated code: 1 when a
   native function ran it. With PSX_OVERLAY_UNIT_DEFER on (the default) the
   callee's interrupt checks wait for the interpreter. */
int overlay_loader_call_native(CPUState *cpu, u32 target);
int overlay_unit_defer_enabled(void);
int overlay_loader_is_candidate(u32 address);
void overlay_loader_note_code_write(void);
void overlay_loader_active_write_check(u32 address, u32 size);
void overlay_loader_resync_validation_after_restore(void);

void overlay_loader_set_load_freeze(int flag);
int overlay_loader_load_frozen(void);
void overlay_loader_set_native_exec(int flag);
int overlay_loader_get_native_exec(void);
int overlay_loader_native_block_add(u32 address);
void overlay_loader_native_block_clear(void);
int overlay_loader_native_block_list(u32 *out, int capacity);
u64 overlay_loader_native_block_hits(void);
u32 overlay_loader_native_inprogress(void);
u32 overlay_loader_get_inprogress(void);
void overlay_loader_bad_entry_stats(s32 *owner, u32 *address, u64 *count);

/* Interrupt checks from native code: suppression (rate 0: every check;
   else every rate-th goes through; setting restarts the counts), and why
   checks were skipped. */
void overlay_loader_set_irq_suppress(int flag, u32 rate);
void overlay_loader_get_irq_suppress(int *flag, u32 *rate, u64 *suppressed);
void overlay_loader_get_ci_skip_diag(u64 *in_unit, u64 *suppressed, u64 *none_pending, u64 *masked_sr,
                                     u64 *not_deliverable, u64 *entered);
/* Active native calls: depth and innermost entry; a depth above the stack's
   64 leaves the depth as it is. */
void overlay_loader_native_nesting(s32 *depth, u32 *inprogress);
void overlay_loader_set_native_nesting(s32 depth, u32 inprogress);

/* The hottest native entry since the last call (counted only with
   PSX_RUNTIME_PERF_DIAG); the counts restart. */
void overlay_loader_take_hot_native(u32 *entry, u64 *count);
/* Watches the range lookup for one address (candidate -2: never looked up,
   -1: none; outcome 0 none, 2 native, 3 diverged, 4 off or blocked, 5
   diff-gated). */
void overlay_loader_cps_probe_set(u32 address);
void overlay_loader_cps_probe_get(u32 *address, u64 *count, u32 *found, s32 *candidate, s32 *nranges, s32 *matched,
                                  s32 *outcome, s32 *in_range);

/* Lazy manifest index. */
int overlay_loader_has_cached_crc(u32 region, u32 image_checksum);
int overlay_loader_lazy_manifest_count(void);
int overlay_loader_lazy_manifest_overflow(void);

/* Counters. */
typedef struct OverlayLoaderCounters {
  u64 native_dispatches, interp_dispatches, would_run;
  u64 fast_paths, stale_blocks;
  u32 crc_recomputes, crc_misses, revalidations, invalidations;
  u32 self_mods, last_write_address, last_write_size, last_write_pc;
  s32 valid_count, candidates, owners, cache_entries, loaded_modules;
  u64 pair_aliases, dropped_candidates, segment_native, segment_interp;
} OverlayLoaderCounters;
void overlay_loader_counters(OverlayLoaderCounters *out);
int overlay_loader_registered_count(void);
/* Every out may be null; buffers get at most size - 1 characters. */
void overlay_loader_get_counters(u32 *loads, u32 *invalidations, u32 *unregistered, u64 *native, u64 *interp,
                                 u64 *stale, u32 *last_write_pc, u32 *last_write_address, u32 *last_write_size,
                                 u32 *regions, u32 *revalidations);
void overlay_loader_get_reload_debug(s32 *valid, u32 *self_mods, s32 *candidates, s32 *owners, u32 *live_crc,
                                     u32 *recomputes, u32 *misses, u32 *last_crc);
void overlay_loader_get_status(int *active, s32 *valid, s32 *regions_checked, char *root, size_t root_size,
                               char *game_id, size_t game_size, u32 *regions, int capacity, int *region_count,
                               u32 *last_crc, int *file_found);
u64 overlay_loader_gen_fastpath(void);
int overlay_loader_range_link_count(void);
int overlay_loader_range_index_overflow(void);
u64 overlay_loader_candidate_overflow(void);
u64 overlay_loader_pair_aliases(void);
u64 overlay_loader_segment_alias_interp(void);
u64 overlay_loader_segment_native(void);
/* Candidate state at an entry (physical): 0 valid, 1 stale, 2 blacklisted,
   -1 none. */
int overlay_loader_candidate_state(u32 address);

#ifdef __cplusplus
}
#endif

#endif
