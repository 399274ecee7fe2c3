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
/* Writes text and a newline to "psx_crash.txt", then stops the run. */
__attribute__((noreturn)) void trap_crash(const char *text);
void psx_bail_record(u32 site_ra, u32 site_sp, u32 wild_pc, u32 guest_sp);
/* The first bail ever recorded (frame: the presented-frame count; in_exc:
   inside an exception handler); zero until then. */
extern u32 g_bail_first_site_ra, g_bail_first_wild_pc, g_bail_first_site_sp, g_bail_first_guest_sp, g_bail_first_frame;
extern u32 g_bail_first_in_exc;
void psx_bail_ledger_top(u32 *site_ra, u32 *wild_pc, u32 *site_sp, u32 *guest_sp, u64 *hits, u32 *unique);
/* Clears the bail ledger and the counters and drops the latched
   fail_fast_unknown_dispatch option. */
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
