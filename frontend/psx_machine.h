/* One machine boot and run, shared by the program's start-up and the headless
   runner: guest memory with the BIOS, the devices in their fixed order, the
   disc, the CPU record at the reset vector, the host VBlank routine and the
   guest run loop. */
#ifndef MORV_FRONTEND_PSX_MACHINE_H
#define MORV_FRONTEND_PSX_MACHINE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxBootConfig {
  const char *bios_path; /* ROM image; its BIOS backend is already active */
  const char *disc_path; /* image to mount, or NULL / "" for an empty drive */
  const u8 *exe;         /* PS-X EXE mapped at 0x1F400000 for the kernel, or NULL */
  u32 exe_size;
  /* Host work once per VBlank, after the frame counter moved (NULL: none). */
  void (*on_frame)(void);
} PsxBootConfig;

/* Host frame counter: incremented once per VBlank by the machine's VBlank routine. */
extern u64 s_frame_count;

/* Initialises memory, devices and CD-ROM and returns the one CPU record,
   reset to 0xBFC00000. A disc that does not mount leaves the drive empty
   with a message on standard error. */
CPUState *psx_machine_boot(const PsxBootConfig *cfg);
/* Runs the guest until its top-level dispatch ends or the run is stopped;
   prints any partial TTY line. */
void psx_machine_run(CPUState *ctx);
/* Stops the run from inside it (a VBlank hook, a device callback): the run
   loop returns at once. Nothing happens outside a run. */
void psx_machine_stop(void);
void psx_machine_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif
