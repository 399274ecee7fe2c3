/* Syscalls, breaks and guest traps: the kernel's own calls (critical
   sections, ChangeThread) natively, guest exceptions through the guest's
   handler, jump trampolines the guest builds in RAM, and fatal notes. */
#ifndef MORV_CORE_TRAPS_H
#define MORV_CORE_TRAPS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

int psx_syscall(CPUState *ctx, u32 code);
__attribute__((noreturn)) void psx_break(CPUState *ctx, u32 code, u32 pc);
__attribute__((noreturn)) void psx_arith_overflow(CPUState *ctx);
__attribute__((noreturn)) void psx_unaligned_access(CPUState *ctx, u32 address, u32 pc);
void psx_unknown_dispatch(CPUState *ctx, u32 target, u32 physical);
/* Clears the bail ledger (core/psx_bail_ledger.h) and the counters and drops
   the latched fail_fast_unknown_dispatch option. */
void psx_traps_reset(void);
/* The note of a run stopped at a call this runtime does not provide (BREAK
   codes 0x101-0x107, the host file calls), or NULL. */
const char *psx_traps_unsupported(void);
/* Guest addresses named in the misaligned-access note (settings of the game). */
void psx_traps_set_callback_table(u32 table, u32 count, u32 mask_word);

#ifdef __cplusplus
}
#endif

#endif
