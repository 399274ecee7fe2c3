/* The save-state menu's model: twelve slot rows (present or empty, the
   file's time, its thumbnail), a selection, and save or load of the
   selected slot. Thumbnails are read when the menu opens and again after a
   slot was saved. Drawing and keys belong to the host. Main thread only. */
#ifndef MORV_SNAPSHOTS_PSX_SAVESTATE_MENU_H
#define MORV_SNAPSHOTS_PSX_SAVESTATE_MENU_H

#include "core/cpu_state.h"
#include "snapshots/savestate_slots.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSavestateMenuSlot {
  int exists;
  long long mtime; /* seconds since the epoch, 0 when empty */
  int has_thumb;
  u32 thumb[SAVESTATE_THUMB_PIXELS];
} PsxSavestateMenuSlot;

void psx_savestate_menu_open(void);
void psx_savestate_menu_close(void);
int psx_savestate_menu_is_open(void);
/* Selection moves by `step`, wrapping around the twelve slots. */
void psx_savestate_menu_move(int step);
int psx_savestate_menu_selected(void);
/* The row of a slot (reloaded first when the slots changed); NULL outside
   0 to 11. */
const PsxSavestateMenuSlot *psx_savestate_menu_slot(int slot);
/* A slot file was written: rows are read again when next asked for. */
void psx_savestate_menu_note_slots_changed(void);

#ifdef __cplusplus
}
#endif

#endif
