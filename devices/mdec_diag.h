/* Diagnostics of the MDEC: the DMA transfer notes, a copy of the decoder's
   registers and counters, and the event ring for the debug views. Nothing
   here is machine state. */
#ifndef MORV_DEVICES_MDEC_DIAG_H
#define MORV_DEVICES_MDEC_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void mdec_debug_dma_in_start(void);
void mdec_debug_dma_in_end(u32 address, u32 words);
void mdec_debug_dma_out_start(void);
void mdec_debug_dma_out_end(void);

typedef struct MdecDebugState {
  u32 command, expected_halfwords, input_count, output_size, output_pos, output_depth, output_signed, output_bit15;
  u32 busy, input_full, enable_dma_in, enable_dma_out, last_status;
  u32 decode_macroblocks, decode_blocks, decode_stop_reason, decode_input_pos, decode_input_end;
  u32 dma_in_words, dma_out_words, dma_read_underflows;
} MdecDebugState;

/* Events held: the newest 4,096. */
#define MDEC_DEBUG_EVENT_RING 4096u

typedef struct MdecEvent {
  u64 seq;
  u32 frame, kind, value, command, input_count, expected_halfwords, output_size, output_pos;
  u32 macroblocks, blocks, stop_reason, underruns;
} MdecEvent;

void mdec_debug_get_state(MdecDebugState *out);
u64 mdec_debug_get_event_total(void);
u32 mdec_debug_copy_events(u64 seq_lo, u64 seq_hi, MdecEvent *records, u32 max);
void mdec_debug_clear(void);

#ifdef __cplusplus
}
#endif

#endif
