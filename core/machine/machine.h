/* The machine: one owner of its start, reset, run and shutdown. It
   initialises every module in one fixed order (and shuts them down in
   reverse), owns the one CPU record, the machine clocks (frame counter, SPU
   sample clock) and the state registry, and reaches the host only through
   the PsxHost record. */
#ifndef MORV_CORE_MACHINE_MACHINE_H
#define MORV_CORE_MACHINE_MACHINE_H

#include "core/cpu_state.h"
#include "core/machine/host.h"
#include "core/machine/run_options.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxMachineConfig {
  const char *bios_path;   /* ROM image; its BIOS backend is already active */
  const char *disc_path;   /* image to mount, or NULL / "" for an empty drive */
  const u8 *exe;           /* PS-X EXE mapped at 0x1F400000 for the kernel, or NULL */
  u32 exe_size;
  const char *memcard_dir; /* folder of card1.mcd / card2.mcd, or NULL: no cards bound */
} PsxMachineConfig;

/* Initialises every module in order with the given host and options and
   returns the CPU record at the reset vector. A disc that does not mount
   leaves the drive empty, reported through the host. */
CPUState *psx_machine_init(const PsxMachineConfig *config, const PsxHost *host, const PsxRunOptions *options);
/* Power-on reset of every module with the same configuration and host. */
void psx_machine_reset(void);
/* Runs the guest until its top-level dispatch ends or the run is stopped. */
void psx_machine_run(void);
/* Stops the run from inside it: the run loop returns at once. */
void psx_machine_stop(void);
void psx_machine_shutdown(void);

CPUState *psx_machine_cpu(void);
/* VBlanks since init or reset (machine state). */
u64 psx_machine_frame_count(void);

#ifdef __cplusplus
}
#endif

#endif
