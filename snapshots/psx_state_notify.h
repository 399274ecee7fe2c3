/* What the host learns of save-state work: a slot saved or loaded (for its
   on-screen message and input guard), the machine replaced by a save-state
   or rewind load, or by a rollback snapshot load. The front end registers
   one table; machine code calls the psx_state_notify_* functions. With no
   table (or a null member) only the machine-side parts run. */
#ifndef MORV_SNAPSHOTS_PSX_STATE_NOTIFY_H
#define MORV_SNAPSHOTS_PSX_STATE_NOTIFY_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_STATE_NOTIFY_OSD_MS 2000u
/* Post-load input guard: buttons read released for at least min, while
   held at most max milliseconds. */
#define PSX_STATE_INPUT_GUARD_MIN_MS 90u
#define PSX_STATE_INPUT_GUARD_MAX_MS 700u

typedef struct PsxStateFrontendHooks {
  /* A slot save or load finished (slot 0-based). */
  void (*savestate_notify)(int is_load, u32 slot, int ok);
  /* Resynchronise presentation, pacing, audio and renderers after a
     save-state or rewind load. */
  void (*savestate_loaded)(void);
  /* The lighter resync after a rollback or self-check snapshot load. */
  void (*rb_snap_loaded)(void);
  /* GP0 commands run so far, for the post-load probe's stall detection
     (absent: no stall is ever seen). */
  u64 (*gp0_commands)(void);
  /* An on-screen message for `ms` milliseconds. */
  void (*osd)(const char *text, u32 ms);
} PsxStateFrontendHooks;

/* Copies the table; NULL removes it. */
void psx_state_notify_set_hooks(const PsxStateFrontendHooks *hooks);

/* The message of a finished slot operation ("Loaded slot %d", "Load failed
   slot %d", "Saved slot %d", "Save failed slot %d", slot + 1), at most 63
   characters; returns how long to show it (ms). */
u32 psx_state_notify_text(int is_load, u32 slot, int ok, char *buf, size_t cap);

/* Machine side: forwards to the table. A successful save also tells the
   slot menu to reload its thumbnails; a save-state or rewind load arms
   (or disarms) the post-load probe after the host's resync. */
void psx_state_notify_savestate(int is_load, u32 slot, int ok);
void psx_state_notify_loaded(void);
void psx_state_notify_rb_loaded(void);
void psx_state_notify_osd(const char *text, u32 ms);

/* The post-load probe (PSX_POST_LOAD_PROBE=1): logs the 300 VBlanks after a
   load on standard error. The VBlank host routine calls this every VBlank;
   it returns at once while no probe runs. */
void post_load_probe_on_vblank(int turbo, int reached);
/* Probe VBlanks left (0: idle). */
int post_load_probe_left(void);
/* Forgets the latched environment variable (tests). */
void post_load_probe_reset(void);

#ifdef __cplusplus
}
#endif

#endif
