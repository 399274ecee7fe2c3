/* Data shards: memoised calls of pure-enough guest functions. A first call
   is recorded (every guest byte read with its value, every byte written);
   a later call with the same arguments whose inputs still hold those values
   is replayed instead of run. Shards are also kept as ".dss" files. */
#ifndef MORV_CORE_DATA_SHARDS_H
#define MORV_CORE_DATA_SHARDS_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the shard directory "<root>/<game>/datashards". 0, or -1 (directory
   left unset, message logged) when an argument is missing or the game name
   has a "/" or "..". */
int ds_init(const char *root, const char *game);
void ds_set_enabled(int on);
int ds_enabled(void);
/* Generated code tests the switch at a sharded function's entry as
   g_ds.enabled (core/psx_cyc_inline.h). */

/* At a sharded function's entry: 1 = replayed (pc = ra, skip the body). */
int psx_datashard_enter(CPUState *ctx, u32 key);
/* At the sharded function's return. */
void psx_datashard_ret(CPUState *ctx);

/* The memory bus and the scheduler report while a recording is armed
   (g_ds.recording, core/psx_cyc_inline.h). */
void ds_note_read(u32 address, u32 count);
void ds_note_write(u32 address, u32 count);
void ds_note_mmio(void);
void ds_note_dma_write(void);
void ds_note_thread_switch(void);

/* Loads one ".dss" file into the shard set: 1, or 0 with the file's name
   and what is wrong in err (nothing from a refused file is kept). */
int ds_load_file(const char *path, PsxError *err);
/* Loads every ".dss" file of the shard directory; returns how many loaded
   (each refused file is logged). */
int ds_load_directory(void);

void ds_stats_json(char *buf, int size);

/* Limits: shards per key, shards in total, bytes of shard data in memory,
   and bytes of ".dss" files written in one run. */
typedef struct DsLimits {
  u32 per_key;
  u32 shards;
  u64 memory_bytes;
  u64 disk_bytes;
} DsLimits;
#define DS_DEFAULT_LIMITS \
  { 64u, 16384u, 64ull << 20, 256ull << 20 }
/* Test hook: other limits (null restores the defaults). */
void ds_set_limits(const DsLimits *limits);
const DsLimits *ds_limits(void);

/* Drops every shard, the recording and the statistics (tests, new boot). */
void ds_reset(void);

#ifdef __cplusplus
}
#endif

#endif
