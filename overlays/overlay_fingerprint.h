/* Fingerprint log of native overlay calls (PSX_OVERLAY_FP_LOG): the
   registers at a function's entry and exit with their CRCs, the last 65,536
   calls kept. Costs nothing while the switch is off. Main thread only. */
#ifndef MORV_OVERLAYS_OVERLAY_FINGERPRINT_H
#define MORV_OVERLAYS_OVERLAY_FINGERPRINT_H

#include "core/psx_overlay_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_FP_RECORDS 65536u

/* The switch, read on first use. */
int overlay_fp_enabled(void);
/* r0 to r31, hi, lo. */
void overlay_regs_snap(PsxOverlayRegs *out, const CPUState *cpu);
/* CRC-32 of r1 to r31, hi and lo (little-endian words in that order). */
u32 overlay_regs_crc(const CPUState *cpu);
/* Appends a record: the physical address, the current cycle, both register
   sets and their CRCs. */
void overlay_fp_log(u32 address, const PsxOverlayRegs *in, const CPUState *out, int native);
/* Writes the kept records, oldest first, as a JSON array; their number, -1
   when the file cannot be written (an old file stays as it was). */
int overlay_loader_write_fp_file(const char *path);
/* Forgets the records and reads the switch again on next use (tests). */
void overlay_fp_reset(void);

#ifdef __cplusplus
}
#endif

#endif
