/* The end-of-run digest: the final CPU record, RAM and scratchpad digests and
   the cycle count, printed with the run option run_digest on so that two runs
   of one program (through generated code and through the interpreter) can be
   compared exactly. */
#ifndef MORV_CORE_PSX_RUN_DIGEST_H
#define MORV_CORE_PSX_RUN_DIGEST_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Formats the digest lines into buf; returns the length. */
size_t psx_run_digest_format(const CPUState *ctx, char *buf, size_t cap);
/* Prints the digest to standard output with run_digest on (once). */
void psx_run_digest_report(const CPUState *ctx);
/* The same for a run stopped from outside the guest: generated code keeps the
   record's pc only at its interrupt checks, so the digest names the last
   check's PC, the one place both paths agree on. */
void psx_run_digest_report_stopped(const CPUState *ctx);

#ifdef __cplusplus
}
#endif

#endif
