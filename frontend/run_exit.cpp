/*
 * Runs the guest to the end of its top-level dispatch, tells the caller whether to boot again for
 * another match, and carries out the final teardown. run_guest can serve each match in turn, while
 * finish_run belongs after the last one because it shuts down both the runtime services and the
 * machine.
 */
#include "frontend/run_exit.h"

#include "frontend/shutdown_status.h"

#include <cstdio>

#include "config/host_options.h"
#include "core/crash_trace.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_precise_slice.h"
#include "frontend/exit_trace.h"
#include "frontend/host_media.h"
#include "frontend/netplay_admit.h"
#include "frontend/runtime_shutdown.h"
#include "machine/machine.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"

bool rematch_wanted(bool lobby_requested, bool from_lobby) {
  return lobby_requested && from_lobby;
}

bool run_guest(bool from_lobby) {
  psx_machine_run();
  // A lobby's match that played to its end goes back to the lobby too.
  if (from_lobby && !psx_machine_return_to_lobby_requested() && psx_netplay_active()) netplay_soft_exit("netplay_match_end");
  // Asked again after the soft exit above, so a request raised by it counts too.
  return rematch_wanted(psx_machine_return_to_lobby_requested() != 0, from_lobby);
}

int finish_run(const std::filesystem::path &out_dir) {
  const CPUState *cpu = psx_machine_cpu();
  // The trace and the lines logged below read the machine's CPU state and counters, so they come
  // before psx_machine_shutdown.
  write_exit_trace(out_dir, *cpu);
  if (psx_host_options()->exit_halt) psx_fatal_halt("top-level dispatch returned PC=0 (abnormal boot exit — inspect live)");
  std::printf("morvathen runtime: execution completed, PC=0x%08X\n", psx_machine_exit_pc());
  const PsxSliceDiag &d = *psx_slice_diag();
  std::printf(
      "morvathen runtime: [slice diag] slice_fired=%llu slice_irq_taken=%llu dirty_insns=%llu exit_pc=0x%08X "
      "reason=%u iter=%u dispatchable=%u dirty=%u in_text=%u want=%u\n",
      (unsigned long long)d.fired, (unsigned long long)d.irq_taken, (unsigned long long)psx_machine_interpreted_insns(), d.exit_pc,
      d.exit_reason, d.iterations, d.exit_dispatchable, d.exit_dirty, d.exit_in_text, d.wanted);
  shutdown_runtime();
  psx_machine_shutdown();
  host_media_close();
  return shutdown_exit_status();
}
