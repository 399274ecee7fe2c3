#include "machine/machine_inspect.h"

#include "core/psx_video_timing.h"

extern "C" int psx_machine_video_pal(void) {
  return psx_video_timing_is_pal();
}

extern "C" uint32_t psx_machine_video_generation(void) {
  return psx_video_timing_generation();
}
