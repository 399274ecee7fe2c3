/*
 * Collects pause, step and run-to requests and turns them into a hold only when
 * frame_gate_at_boundary next runs, while continue releases at once.
 */
#include "debug/debug_frame_gate.h"

namespace {

struct Gate {
  bool held = false;
  bool pause_wanted = false;
  uint32_t steps = 0;
  uint64_t target = 0;
  uint64_t frame = 0;
};

Gate s_gate;

}  // namespace

void frame_gate_reset() {
  s_gate = Gate{};
}

void frame_gate_pause() {
  s_gate.pause_wanted = true;
}

void frame_gate_continue() {
  s_gate.held = s_gate.pause_wanted = false;
  s_gate.steps = 0;
  s_gate.target = 0;
}

// Releases the hold first; 0 frames counts as 1.
void frame_gate_step(uint32_t frames) {
  frame_gate_continue();
  s_gate.steps = frames ? frames : 1;
}

int frame_gate_run_to(uint64_t frame) {
  // A refused target leaves the present hold untouched.
  if (frame <= s_gate.frame) return 0;
  frame_gate_continue();
  s_gate.target = frame;
  return 1;
}

bool frame_gate_at_boundary(uint64_t frame) {
  s_gate.frame = frame;
  if (s_gate.target && frame >= s_gate.target) {
    s_gate.target = 0;
    s_gate.held = true;
  }
  // With steps 2, the first boundary leaves 1 and the second reaches 0 and holds.
  if (s_gate.steps && --s_gate.steps == 0) s_gate.held = true;
  if (s_gate.pause_wanted) {
    s_gate.pause_wanted = false;
    s_gate.held = true;
  }
  return s_gate.held;
}

bool frame_gate_held() {
  return s_gate.held;
}

uint64_t frame_gate_frame() {
  return s_gate.frame;
}

uint64_t frame_gate_target() {
  return s_gate.target;
}
