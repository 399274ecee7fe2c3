// Weak stand-in for the execution phase the GPU sets while it processes a
// command, until the core defines it.
#include "gpu/gpu_services.h"

extern "C" {
__attribute__((weak)) int g_exec_phase = 0;
}
