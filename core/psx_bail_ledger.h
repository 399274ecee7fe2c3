/* The bail ledger: calls whose return came back with another return address
   or stack than the call left (a compiled function bailed to a wild pc),
   counted per call site and wild target, and the first one latched with its
   frame. Diagnostics only, outside the machine state. */
#ifndef MORV_CORE_PSX_BAIL_LEDGER_H
#define MORV_CORE_PSX_BAIL_LEDGER_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The first bail recorded since the reset (frame: the presented-frame count;
   in_exc: inside an exception handler); zero until then. */
typedef struct PsxBailFirst {
  u32 site_ra, wild_pc, site_sp, guest_sp, frame, in_exc;
} PsxBailFirst;

void psx_bail_record(u32 site_ra, u32 site_sp, u32 wild_pc, u32 guest_sp);
const PsxBailFirst *psx_bail_first(void);
void psx_bail_ledger_top(u32 *site_ra, u32 *wild_pc, u32 *site_sp, u32 *guest_sp, u64 *hits, u32 *unique);
/* Clears the ledger and the first bail. */
void psx_bail_ledger_reset(void);

#ifdef __cplusplus
}
#endif

#endif
