#include "frontend/netplay_barrier.h"

#include "config/host_options.h"

extern "C" uint32_t netplay_barrier_timeout_ms(void) {
  return psx_host_options()->net_start_timeout_ms;
}
