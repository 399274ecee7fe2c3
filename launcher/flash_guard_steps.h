/* The flash guard's pass over a frame, shared by the guard and the filter
   chain that runs it before the blend. */
#ifndef MORV_LAUNCHER_FLASH_GUARD_STEPS_H
#define MORV_LAUNCHER_FLASH_GUARD_STEPS_H

#include <stddef.h>
#include <stdint.h>

#include "launcher/flash_guard.h"

/* The guard over a frame whose arguments were checked (limit not 0), and
   with `blend` the two-frame blend after it, its history the guard's (the
   guard's last output is the blend's last input): 1 when the frame was
   changed. A frame the guard lets through is blended while it is measured;
   an eased one is eased from the measured copy and blended again. */
int flash_guard_run(PelmoraFlashGuard *g, uint32_t *pixels, int width, int height, size_t pitch_bytes, bool blend);

#endif
