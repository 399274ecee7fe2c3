/* Pieces the slot-file units share. */
#ifndef MORV_SNAPSHOTS_SAVESTATE_SLOTS_INTERNAL_H
#define MORV_SNAPSHOTS_SAVESTATE_SLOTS_INTERNAL_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the directory and its parents (0755); failures are not reported. */
void savestate_make_dirs(const char *path);
/* Moves the root's legacy slot files into "openbios" or "scph1001" once
   (the marker ".pst_bios_isolated" stops later runs). */
void savestate_migrate_root(const char *root, u32 openbios_wordsum);
/* 1 for a slot 0 to 11 of a configured scope. */
int savestate_slot_usable(int slot);

#ifdef __cplusplus
}
#endif

#endif
