/* Tools for a stuck or slow guest: a sampler thread that notes every
   millisecond in which execution phase the emulation thread is (per-second
   slots and two hot-address tables), the freeze check of the execution
   core's liveness counters and the freeze marker. The sampler runs only
   while the server does; its counters are atomics, read by the commands on
   the emulation thread. */
#ifndef MORV_DEBUG_DEBUG_FREEZE_H
#define MORV_DEBUG_DEBUG_FREEZE_H

#include <stdint.h>

void phase_sampler_start();
/* Stops the thread and waits for it. */
void phase_sampler_stop();
/* One sample of `phase` (1 interpreter, 2 native overlay, 3 generated code,
   4 GPU) at monotonic millisecond `ms`, with the hot address of the phase
   (0: none) and the in-exception flag; the sampler thread's step. */
void phase_sampler_note(uint64_t ms, int phase, uint32_t hot_address, int in_exception);
/* Clears every counter (tests). */
void phase_sampler_clear();

#endif
