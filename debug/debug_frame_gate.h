/* The frame gate: where the machine stops and resumes for the debug server.
   It only ever holds at a frame boundary (the end of a VBlank), so a paused
   machine shows a whole frame and resumes exactly where it stopped. */
#ifndef MORV_DEBUG_DEBUG_FRAME_GATE_H
#define MORV_DEBUG_DEBUG_FRAME_GATE_H

#include <stdint.h>

void frame_gate_reset();
/* Hold at the next boundary. */
void frame_gate_pause();
/* Resume; any step or target is dropped. */
void frame_gate_continue();
/* Run `frames` boundaries, then hold. */
void frame_gate_step(uint32_t frames);
/* Run until the frame counter reaches `frame`, then hold; 0 when it already
   has. */
int frame_gate_run_to(uint64_t frame);
/* At a boundary: the frame just counted; true when the machine holds here. */
bool frame_gate_at_boundary(uint64_t frame);
bool frame_gate_held();
uint64_t frame_gate_frame();
uint64_t frame_gate_target();

#endif
