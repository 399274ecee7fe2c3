/* Per-seat input history of the rollback side: the input frame of each of
   the last 128 ticks for up to eight seats, which frames were received and
   which were invented, and invention by holding the last known input or by
   a seat's neutral input. A caller-owned block without pointers; functions
   return 1 for success and 0 for refusal. */
#ifndef MORV_NET_VOSK_INPUT_HIST_H
#define MORV_NET_VOSK_INPUT_HIST_H

#include <stdint.h>

#include "net/vosk_input_contract.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_IH_SEATS 8
#define VOSK_IH_TICKS 128u

typedef struct VoskInputFrame {
  uint32_t tick;
  uint16_t buttons; /* active low; 0xFFFF is nothing pressed */
  int8_t stick_x;
  int8_t stick_y;
  uint8_t invented;
  uint8_t valid;
  uint8_t analog;
  uint8_t reserved;
} VoskInputFrame;

typedef struct VoskInputHistory {
  VoskInputFrame frames[VOSK_IH_SEATS][VOSK_IH_TICKS];
  int32_t seat_count;
  uint32_t invented_count;
  uint32_t promoted_count;
  VoskInputFrame neutral[VOSK_IH_SEATS];
} VoskInputHistory;

int vosk_ih_reset(VoskInputHistory *h, int32_t seat_count);
int vosk_ih_set_neutral(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame);
/* The contract's view of a frame; a null frame gives all zeros. */
void vosk_ih_frame_to_contract(const VoskInputFrame *frame, VoskContractInput *out);
int vosk_ih_put(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame);
int vosk_ih_get(const VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out);
int vosk_ih_invent_hold_last(VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out);
int vosk_ih_invent_idle(VoskInputHistory *h, int32_t seat, uint32_t tick, VoskInputFrame *out);
int vosk_ih_promote(VoskInputHistory *h, int32_t seat, const VoskInputFrame *frame);

#ifdef __cplusplus
}
#endif

#endif
