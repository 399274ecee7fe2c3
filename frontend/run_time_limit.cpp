#include "frontend/run_time_limit.h"

#include <unistd.h>

#include <cstdio>

#include "core/crash_trace.h"
#include "frontend/host_warning.h"
#include "machine/machine.h"
#include "machine/run_deadline.h"
#include "util/psx_log.h"

namespace {

/* A guest that stops producing frames ends this long after the limit. */
constexpr double kStuckGrace = 5.0;

void (*s_next_frame)(void *user);

void limit_frame(void *user) {
  if (s_next_frame) s_next_frame(user);
  if (psx_deadline_passed()) psx_machine_stop();
}

/* The watchdog's end of the run: no frame came to stop it. */
void on_stuck() {
  char reason[128];
  std::snprintf(reason, sizeof reason, "time limit of %g s passed %s", psx_deadline_seconds(),
                launcher_warning_showing() ? "while a message box waited for its OK" : "without a frame");
  launcher_warning_dismiss();
  std::fflush(stdout);
  psx_log(PSX_LOG_ERROR, "FATAL: %s \xE2\x80\x94 the run was ended\n", reason);
  psx_crash_trace_dump(reason);
  _exit(1);
}

}  // namespace

void launch_start_time_limit(double seconds) {
  if (seconds > 0) psx_deadline_arm(seconds, kStuckGrace, on_stuck);
}

void launch_arm_time_limit(PsxHost &host) {
  if (psx_deadline_seconds() <= 0) return;
  s_next_frame = host.frame;
  host.frame = limit_frame;
}
