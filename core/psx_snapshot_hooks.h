/* Machine-state capture and save-state slots as the runtime and the CD-ROM
   controller reach them: one table of hooks the state writer registers. With
   no table (or a null member) nothing is captured and slot names carry no
   disc token. */
#ifndef MORV_CORE_PSX_SNAPSHOT_HOOKS_H
#define MORV_CORE_PSX_SNAPSHOT_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxSnapshotHooks {
  /* The boot-state capture at game start. */
  void (*boot_state_capture)(CPUState *ctx);
  /* The disc token of slot file names ("_disc%d"; 0 = none). */
  void (*set_disc_scope)(int disc);
} PsxSnapshotHooks;

/* Copies the table; NULL turns capture off. */
void psx_snapshot_set_hooks(const PsxSnapshotHooks *hooks);

/* Absent: nothing. */
void psx_snapshot_boot_state_capture(CPUState *ctx);
void psx_snapshot_set_disc_scope(int disc);

#ifdef __cplusplus
}
#endif

#endif
