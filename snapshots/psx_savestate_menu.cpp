// The save-state menu's model.
#include "snapshots/psx_savestate_menu.h"

#include "snapshots/savestate_requests.h"

namespace {

PsxSavestateMenuSlot s_rows[SAVESTATE_SLOT_COUNT];
int s_open;
int s_sel;
bool s_stale = true;

void reload() {
  for (int i = 0; i < SAVESTATE_SLOT_COUNT; i++) {
    PsxSavestateMenuSlot &r = s_rows[i];
    r.exists = savestate_slot_mtime(i, &r.mtime);
    // A slot without a file skips the thumbnail read, so `thumb` keeps its old pixels; check
    // has_thumb before using them.
    r.has_thumb = r.exists && savestate_read_thumb(i, r.thumb, SAVESTATE_THUMB_W, SAVESTATE_THUMB_H);
  }
  s_stale = false;
}

}  // namespace

extern "C" {

void psx_savestate_menu_open(void) {
  s_open = 1;
  s_stale = true;
}

void psx_savestate_menu_close(void) {
  s_open = 0;
}

int psx_savestate_menu_is_open(void) {
  return s_open;
}

void psx_savestate_menu_move(int step) {
  // The second remainder is needed because C++ keeps the dividend's sign: from slot 0 with step
  // -1, -1 % 12 is -1, and adding 12 gives 11.
  s_sel = ((s_sel + step) % SAVESTATE_SLOT_COUNT + SAVESTATE_SLOT_COUNT) % SAVESTATE_SLOT_COUNT;
}

int psx_savestate_menu_selected(void) {
  return s_sel;
}

const PsxSavestateMenuSlot *psx_savestate_menu_slot(int slot) {
  if (slot < 0 || slot >= SAVESTATE_SLOT_COUNT) return nullptr;
  // The files are read here, on the first request after a mark, not in the calls that set the
  // mark.
  if (s_stale) reload();
  return &s_rows[slot];
}

void psx_savestate_menu_note_slots_changed(void) {
  s_stale = true;
}

}  // extern "C"
