/* Boot-timing marks of the launcher, on standard error when
   PSX_LAUNCHER_BOOT_TIMING (else ZOZ_BOOT_TIMING) is set and does not begin with "0". */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_BOOT_TIMING_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_BOOT_TIMING_H

#ifdef __cplusplus
extern "C" {
#endif

void launcher_boot_timing_mark(const char *label);

#ifdef __cplusplus
}
#endif

#endif
