/* The machine's frame counter. Its symbol keeps the name the generated-code
   contract gives it (the BIOS dispatch units read it directly); everything
   else reads it through psx_machine_frame_count. */
#include "core/frame_counter.h"

extern "C" {

u64 s_frame_count;

u64 psx_machine_frame_count(void) {
  return s_frame_count;
}

void psx_machine_set_frame_count(u64 frames) {
  s_frame_count = frames;
}

const u64 *psx_machine_frame_counter(void) {
  return &s_frame_count;
}

void psx_machine_frames_tick(void) {
  s_frame_count++;
}

}  // extern "C"
