/* The RAM words where a function of the game's compiled dispatch begins (in
   any segment), one bit per word: an interpreter run asks the dispatch tables
   about an address only where a bit is set. Built from the tables in use the
   first time a run needs it after they change. C++ only, internal to the
   execution core. */
#ifndef MORV_CORE_INTERP_ENTRY_MAP_H
#define MORV_CORE_INTERP_ENTRY_MAP_H

#include "core/cpu_state.h"
#include "core/dirty_ram.h"
#include "core/memory.h"

/* Brings the map up to date with the tables in use. */
void interp_entry_map_sync(void);

struct InterpEntryMap {
  u32 bits[PSX_RAM_STORAGE / 128];
  /* Moves on whenever a bit changes. */
  u32 bits_gen;
  /* The text guard's epoch and restore count the bits were last checked
     under: an entry whose failure held then is left out of them until one
     moves (only a store that puts a differing byte back can end a failure
     within an epoch). */
  u32 epoch;
  u64 restores;
};
extern InterpEntryMap g_interp_entry;

inline bool interp_entry_guard_moved() {
  return g_interp_entry.restores != g_dirty_ram.text_guard.restores ||
         g_interp_entry.epoch != g_dirty_ram.text_guard.epoch;
}
/* Puts the entries left out back once the guard moved. */
void interp_entry_map_refresh(void);

/* An entry may begin at the physical RAM offset p (word-aligned, below the
   RAM storage). */
inline bool interp_entry_at(u32 p) {
  return (g_interp_entry.bits[p >> 7] >> ((p >> 2) & 31u)) & 1u;
}

/* The compiled code of the game entry at guest address a (physical RAM
   offset p, its entry bit set) may run now: the tables' verdict, with the
   failures of recent entries kept. */
bool interp_entry_runs(u32 a, u32 p);

/* The first offset in [p, end) where an entry may begin, else end (both
   word-aligned, on one page). */
u32 interp_entry_next(u32 p, u32 end);

#endif
