// Weak stand-in for the host's frame counter, for builds without the front end.
#include "core/device_services.h"

extern "C" {
__attribute__((weak)) u64 s_frame_count = 0;
}
