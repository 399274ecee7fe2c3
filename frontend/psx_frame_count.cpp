/* The host frame counter on its own, so that code reading it links without
   the whole machine start-up. */
#include "frontend/psx_machine.h"

extern "C" {
u64 s_frame_count;
}
