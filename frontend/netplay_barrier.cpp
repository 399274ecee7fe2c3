#include "frontend/netplay_barrier.h"

#include <cstdio>

#include "config/host_options.h"
#include "util/psx_log.h"

extern "C" uint32_t netplay_barrier_timeout_ms(void) {
  return psx_host_options()->net_start_timeout_ms;
}

extern "C" int netplay_start_barrier_wait(const NetplayBarrierOps *ops, uint32_t timeout_ms) {
  HostEvent e;
  if (ops->poll_event)
    while (ops->poll_event(&e)) {
    }
  std::printf("morvathen: netplay waiting for peer START + tick-0 admit\xE2\x80\xA6 (up to %u s)\n",
              unsigned(timeout_ms / 1000));
  const uint64_t start = ops->ticks_ms();
  for (;;) {
    if (ops->admit_poll(ops->user)) return NETPLAY_BARRIER_ADMITTED;
    while (ops->poll_event && ops->poll_event(&e)) {
      if (e.type == HOST_EVENT_QUIT) return NETPLAY_BARRIER_CLOSED;
      if (e.type == HOST_EVENT_KEY_DOWN && e.key == HOST_KEY_ESCAPE) return NETPLAY_BARRIER_ESCAPE;
    }
    if (ops->ticks_ms() - start >= timeout_ms) {
      psx_log(PSX_LOG_INFO, "morvathen: netplay peer did not start within %u ms; giving up\n", unsigned(timeout_ms));
      return NETPLAY_BARRIER_TIMED_OUT;
    }
    ops->sleep_ms(5);
  }
}
