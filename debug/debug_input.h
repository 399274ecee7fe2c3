/* The debug server's pad-input override for pad 1: a timed or held button
   word, the four stick bytes, a scripted route of {frames, buttons} steps
   and the turbo flag. Pad sampling reads the override once per frame
   through debug_server_get_input_override. Emulation thread only. */
#ifndef MORV_DEBUG_DEBUG_INPUT_H
#define MORV_DEBUG_DEBUG_INPUT_H

#include <stdint.h>

#define DEBUG_INPUT_ROUTE_MAX 4096u

typedef struct DebugInputState {
  int override_buttons; /* -1: none */
  int override_frames;  /* reads left; 0 or less: until cleared */
  int axes_valid;
  uint8_t axes[4];
  struct {
    uint32_t frames;
    uint16_t buttons;
  } route[DEBUG_INPUT_ROUTE_MAX];
  uint32_t steps, index, remaining;
  int route_active;
  int turbo;
} DebugInputState;

/* The state (tests read it). */
DebugInputState &debug_input();
void debug_input_reset();

#endif
