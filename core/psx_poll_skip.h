/* The poll-loop skip of the interpreter and generated code: a short
   loop in RAM made only of plain ALU instructions, loads and forward
   exits, ending in a conditional branch back to its head, whose loads
   read RAM, the scratchpad, the interrupt registers or the serial
   status (values that change only at device events and stores), is
   watched at its branch. Counters (a register whose one write adds a
   constant to itself and that only branches read) may move by their
   step. Once passes with no device event or service point inside recur
   with the same registers, load-timing state and cycles, whole passes
   are charged in one step up to a pass before the next device event or
   service point, and never past the pass that would leave at a counter;
   the passes that see the event run as before, so every cycle count and
   device event stays where it was. On unless the run option poll_skip
   is off; never in netplay, under the self-check, in lockstep, in
   precise mode, during a replay or while a serial interrupt counts down
   at the status reads. */
#ifndef MORV_CORE_PSX_POLL_SKIP_H
#define MORV_CORE_PSX_POLL_SKIP_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Diagnostics: passes and cycles skipped. */
typedef struct PsxPollSkipDiag {
  u64 passes, cycles;
} PsxPollSkipDiag;
const PsxPollSkipDiag *psx_poll_skip_diag(void);

/* Forgets the candidate loop and rereads the run option at the next use. */
void psx_poll_skip_reset(void);
/* After a state load: the candidate no longer describes the machine. */
void psx_poll_skip_forget(void);
/* After a taken branch at branch_pc back to head (head < branch_pc). */
void psx_poll_skip_note(CPUState *ctx, u32 branch_pc, u32 head);

#ifdef __cplusplus
}
#endif

#endif
