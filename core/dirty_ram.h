/* Code-write bookkeeping and the dispatch path for guest code that has no
   valid generated counterpart. This first version knows no rewritten code:
   every generated range counts as intact and the dispatch path tries the
   compiled game code only (no interpreter yet). */
#ifndef MORV_CORE_DIRTY_RAM_H
#define MORV_CORE_DIRTY_RAM_H

#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the emulation thread is executing: 0 nothing special, 1 interpreter
   loop, 2 native overlay code, 3 generated code entered through a call-style
   dispatch, 4 GPU command processing. Every writer restores the old value. */
extern int g_exec_phase;

void dirty_ram_reset_for_boot(void);
/* Code-write bookkeeping of a RAM store (nothing is tracked yet). */
static inline void dirty_ram_note_write(u32 physical, u32 width) {
  (void)physical;
  (void)width;
}
int dirty_ram_text_native_ok_ranges(const PsxGameCodeRange *ranges, u32 count);
int dirty_ram_text_native_ok_ranges_from(const PsxGameCodeRange *ranges, u32 count, u32 address);
void psx_kernel_bless_reset_for_boot(void);

#ifdef __cplusplus
}
#endif

#endif
