/* Digests of machine state that seats exchange to prove their machines are
   identical: CRC-32 (IEEE, reflected 0xEDB88320) over each part of the
   machine, chained over several buffers in a fixed order; a digest fed into
   another is fed as its 4 bytes little-endian. Also the pad sample to and
   from an input-history frame. Main thread only, not reentrant. */
#ifndef MORV_NETPLAY_NETPLAY_STATE_DIGEST_H
#define MORV_NETPLAY_NETPLAY_STATE_DIGEST_H

#include <stdint.h>

#include "core/cpu_state.h"
#include "core/psx_net_pad.h"
#include "net/vosk_input_hist.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NetplayDigestParts {
  uint32_t cpu;   /* gpr, pc, hi, lo, SR, CAUSE, EPC, gte_data, gte_ctrl (408 bytes) */
  uint32_t clk;   /* cycle count, i_stat, i_mask, cycles since VBlank, icache tags */
  uint32_t tim;   /* the root counters (48 bytes) */
  uint32_t ram;   /* main RAM; 0 without RAM */
  uint32_t dirty; /* the interpreter's dirty-page bitmap; 0 without words */
  uint32_t core;  /* the five above as 20 bytes */
} NetplayDigestParts;

/* Zeroes `out`, then fills it for `cpu` (nothing more for a null record). */
void netplay_core_digest_parts(const CPUState *cpu, NetplayDigestParts *out);
/* The core part alone; 0 for a null record. */
uint32_t netplay_core_digest(const CPUState *cpu);
/* The 1 KiB scratchpad; 0 without one. */
uint32_t netplay_spad_digest(void);
/* The 1024 x 512 VRAM; 0 without one. */
uint32_t netplay_vram_digest(void);

/* Pad to frame: buttons, the first two stick bytes as offsets from 0x80 and
   the analog flag of the normalised pad; no pad gives a released digital
   frame. Nothing without an output. */
void netplay_ih_pad_to_frame(const PsxNetPad *pad, uint32_t tick, uint8_t invented, VoskInputFrame *out);
/* Frame to pad: released FFFF 80 80 80 80 00 01 for no or an invalid frame,
   else the frame's values normalised (stick bytes 2 and 3 centred). */
void netplay_ih_frame_to_pad(const VoskInputFrame *frame, PsxNetPad *out);

#ifdef __cplusplus
}
#endif

#endif
