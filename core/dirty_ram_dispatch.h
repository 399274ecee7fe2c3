/* Dispatch to guest code that the BIOS dispatchers hand over: game code
   re-entered through its compiled dispatch where the text is intact, native
   overlay code, a mod's function-entry hook, or the interpreter. An
   interpreter run follows control transfers within dirty RAM and hands every
   other target back to the dispatcher, which runs compiled code again where a
   valid counterpart exists. */
#ifndef MORV_CORE_DIRTY_RAM_DISPATCH_H
#define MORV_CORE_DIRTY_RAM_DISPATCH_H

#include "core/cpu_state.h"
#include "core/dirty_ram_dispatch_diag.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DIRTY_PC_TABLE 262144u

typedef struct PsxDirtyPcEntry {
  u32 address; /* physical; 0 = free */
  u32 resident_crc;
  u64 dispatches;
  u64 insns;
  u64 fresh;
  u32 last_ra;
  u8 resident;
} PsxDirtyPcEntry;

int dirty_ram_dispatch(CPUState *ctx, u32 target, u32 stop_pc);
/* After a state restore: the entry poll counts its 64 entries afresh. */
void dirty_ram_irq_ambient_resync_after_restore(void);
/* The recursion limit of nested dispatches (run option recursion_limit, latched). */
int dirty_ram_recursion_limit(void);
/* Drops the latched limit and entry-poll switch, the tripped recursion
   guard and the mixed-depth probe. */
void dirty_ram_dispatch_reset(void);
const PsxDirtyPcEntry *dirty_ram_pc_entry(u32 physical);
/* The whole per-pc table (PSX_DIRTY_PC_TABLE entries, free ones 0). */
const PsxDirtyPcEntry *dirty_ram_pc_table(void);
/* Interpreter state after a long jump into the run loop: no run is active. */
void dirty_ram_unwind_reset(void);

#ifdef __cplusplus
}
#endif

#endif
