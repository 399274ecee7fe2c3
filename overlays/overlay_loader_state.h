/* The overlay loader's one state record, shared by its files (cache scan
   and module loading, lazy index, dispatch, diagnostics). Not for other
   modules: they use overlay_loader.h. */
#ifndef MORV_OVERLAYS_OVERLAY_LOADER_STATE_H
#define MORV_OVERLAYS_OVERLAY_LOADER_STATE_H

#include <stddef.h>

#include "overlays/overlay_loader.h"
#include "overlays/overlay_manifest.h"

/* Gathers the loader's working state into one record, g_overlay_loader, built from fixed-capacity
   tables that mostly refer to one another through s32 indices instead of pointers. Candidates for
   native execution, lazily indexed manifest rows and the links hanging off RAM pages live in those
   tables, with the counters beside them. The capacities size the arrays directly, so changing one
   changes the record's layout, and its users must be built against the same values. The record
   holds no lock, so code that touches it has to stay on the main thread. */
#define OVL_CACHE_CAP 4096
#define OVL_CAND_CAP 0x8000
#define OVL_HASH_SLOTS 65536
/* Spread over the 0x800000 bytes that exact_bits covers, 2048 pages come to 4096 bytes each. */
#define OVL_PAGES 2048
/* Room for eight links per candidate on average (262144 / 32768); the lazy index has the same
   ratio (524288 / 65536). */
#define OVL_RANGE_LINK_CAP 262144
#define OVL_MODULE_CAP 4096
#define OVL_LAZY_CAP 65536
#define OVL_LAZY_LINK_CAP 524288
#define OVL_DERIVED_CAP 256
#define OVL_CACHE_SLOTS 16384
#define OVL_BLOCK_CAP 64
#define OVL_STACK_CAP 64
#define OVL_RING_SIZE 16384
#define OVL_HOT_SLOTS 256
#define OVL_PATH 768

typedef struct OverlayCacheEntry {
  u32 region, image_checksum, segment;
  s64 modified;
  s32 function_count, indexed_count;
  u8 tier, manifest_read, load_failed;
  s32 bios_resident, suppressed;
  s32 loaded_memo_count, loaded_memo;
  char path[OVL_PATH];
} OverlayCacheEntry;

typedef void (*OverlayNativeFn)(CPUState *);

/* The first range_count elements of range_start and range_len belong together by index. A
   zero-filled candidate reads as valid, so state has to be set deliberately. */
typedef struct OverlayCandidate {
  u32 entry, segment;
  OverlayNativeFn fn;
  u32 range_start[OVERLAY_MAX_RANGES], range_len[OVERLAY_MAX_RANGES];
  s32 range_count;
  u32 checksum, validated_gen;
  s32 state; /* 0 valid, 1 stale, 2 blacklisted */
  s32 owner;
  u8 tier;
  s32 next;
  u32 shadow_passes;
  s32 diverged;
} OverlayCandidate;

/* A row can sit in two chains at once, next_entry and next_module, so removing or reordering rows
   means repairing both. Zero means matched, so a new row needs an explicit 255 before its first
   comparison. */
typedef struct OverlayLazyRow {
  s32 cache_index;
  OverlayManifestRecord rec;
  u32 gen;
  u8 verdict; /* 0 matched, 1 did not, 255 not compared */
  s32 next_entry, next_module;
} OverlayLazyRow;

/* Pool node for lists of table indices. Keeping the link outside the item lets one item appear in
   the lists of several pages. */
typedef struct OverlayLink {
  s32 item, next;
} OverlayLink;

typedef struct OverlayPair {
  u64 id;
  OverlayManifestRecord *records;
  s32 count, tier, provenance;
} OverlayPair;

typedef struct OverlayMissEntry {
  u32 address, dirty_gen, code_gen, loader_gen;
} OverlayMissEntry;

typedef struct OverlayRangePcEntry {
  u32 key, range_gen;
  s32 candidate;
} OverlayRangePcEntry;

typedef struct OverlayNativeRingEntry {
  u32 address, checksum, frame;
  u64 seq;
  s32 returned;
} OverlayNativeRingEntry;

/* The two path tables alone take 6 MB (2 x 4096 x 768 bytes), so an instance belongs in static
   storage, not on a stack. */
typedef struct OverlayLoaderState {
  int active, load_freeze, native_exec, perf_diag;
  char root[512], game_id[64];
  u32 config_hash;
  char canon_root[4096];
  int canon_done;
  char last_msg[256];

  OverlayCacheEntry cache[OVL_CACHE_CAP];
  s32 cache_count;

  OverlayCandidate cand[OVL_CAND_CAP];
  s32 cand_count, valid_count;
  struct {
    u32 entry;
    s32 first;
  } hash[OVL_HASH_SLOTS];
  /* One bit per aligned 4-byte word of 8 MB: 0x800000 / 4 / 32 gives 65536 elements. */
  u32 exact_bits[0x800000u / 4u / 32u];
  s32 page_cands[OVL_PAGES];
  OverlayLink range_links[OVL_RANGE_LINK_CAP];
  s32 range_link_count;
  int range_overflow;
  u32 range_gen;

  char loaded[OVL_MODULE_CAP][OVL_PATH];
  s32 loaded_count;
  void (*flush[OVL_MODULE_CAP])(void);
  s32 owner_count, next_owner;
  OverlayPair pairs[OVL_MODULE_CAP];
  s32 pair_count;
  u64 pair_aliases, dropped;

  u32 loader_gen, code_gen, last_crc;

  OverlayMissEntry miss[OVL_CACHE_SLOTS];
  OverlayRangePcEntry range_cache[OVL_CACHE_SLOTS];
  u32 block[OVL_BLOCK_CAP];
  s32 block_count;
  u64 block_hits;
  s32 stack[OVL_STACK_CAP];
  s32 depth;
  u32 inprogress;
  int bad_entry;
  s32 bad_owner;
  u32 bad_pc;
  u64 bad_count;

  OverlayNativeRingEntry ring[OVL_RING_SIZE];
  u64 ring_seq;
  struct {
    u32 entry;
    u64 count;
  } hot[OVL_HOT_SLOTS]; /* counted while perf_diag is set */
  struct {
    u32 address; /* physical, 0 = not armed */
    u64 count;
    u32 found;
    s32 candidate, nranges, matched, outcome, in_range;
  } probe;

  /* Lazy manifest index. */
  OverlayLazyRow rows[OVL_LAZY_CAP];
  s32 row_count;
  s32 chain_head[OVL_HASH_SLOTS];
  s32 bundle_head[OVL_CACHE_CAP];
  /* The tail index lets a row join the end of a page's list without walking it. */
  s32 page_rows[OVL_PAGES], page_rows_tail[OVL_PAGES];
  OverlayLink lazy_links[OVL_LAZY_LINK_CAP];
  s32 lazy_link_count;
  int lazy_overflow;
  u32 derived[OVL_DERIVED_CAP];
  s32 derived_count;
  int file_found;

  /* The aliases and dropped candidates also have fields directly in the record. The single-value
     getters read those, so a count kept only in n would not show through them. */
  OverlayLoaderCounters n;
} OverlayLoaderState;

extern OverlayLoaderState g_overlay_loader;

#ifdef __cplusplus
extern "C" {
#endif

/* Shared steps of the loader's files. */
void overlay_msg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
u32 overlay_entry_slot(u32 entry);
/* CRC-32 of ranges (physical starts) in order; 0 with *in_ram 0 when one
   lies outside RAM. */
u32 overlay_ranges_crc(const u32 *starts, const u32 *lengths, int count, int *in_ram);
u32 overlay_ranges_pagegen(const u32 *starts, const u32 *lengths, int count);
int ranges_delay_slots_hashed(const u32 *starts, const u32 *lengths, int count);
void overlay_bump_loader_gen(void);
int load_one_dll(const char *path, void *library, int cache_index);
int cache_entry_already_loaded(int cache_index);
void rebuild_lazy_manifest_index(void);
int try_load_region(u32 segment, u32 physical);
int overlay_lazy_has_entry(u32 address);
void overlay_exact_bit_set(u32 physical);
void overlay_dispatch_caches_clear(void);
void overlay_switches_init(void);
int overlay_netplay_resimulating(void);
/* The region the region loader derives for a physical address, and the
   first lazy row of its entry chain (rows follow through next_entry). */
u32 overlay_derive_region(u32 physical);
s32 overlay_lazy_chain_first(u32 physical);

#ifdef __cplusplus
}
#endif

#endif
