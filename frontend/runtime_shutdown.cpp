/*
 * Stops the debug server and the netplay session before it flushes the memory cards, then shuts
 * down the overlay start-up host; host_orderly_exit records the origin first and ends the process
 * afterwards.
 */
#include "frontend/runtime_shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "core/crash_trace.h"
#include "debug/debug_server.h"
#include "devices/memcard.h"
#include "frontend/overlay_startup_host.h"
#include "netplay/psx_netplay.h"

extern "C" void shutdown_runtime(void) {
  debug_server_shutdown();
  psx_netplay_shutdown();
  memcard_flush_all();
  overlay_startup_host_shutdown();
}

extern "C" void host_orderly_exit(const char *origin) {
  psx_crash_trace_set_exit_origin(origin);
  psx_crash_trace_request_quit();
  std::printf("morvathen: orderly exit (%s)\n", origin);
  shutdown_runtime();
  std::exit(0);
}
