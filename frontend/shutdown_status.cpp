#include "frontend/shutdown_status.h"

#include <cstdio>

#include "core/crash_trace.h"
#include "core/report_file.h"
#include "devices/memcard.h"
#include "machine/run_deadline.h"
#include "util/psx_log.h"

namespace {

/* False, with the loss told, when the slot's file lacks sectors of this run. */
bool card_saved(int slot) {
  const char *path = "", *why = "";
  const int lost = memcard_unsaved_sectors(slot, &path, &why);
  if (lost == 0) return true;
  psx_log(PSX_LOG_ERROR,
          "morvathen: memory card %d was not saved to \"%s\" (%s): %d of its sectors written this run are lost\n",
          slot + 1, path, *why ? why : "no file bound", lost);
  return false;
}

}  // namespace

int shutdown_exit_status(void) {
  const bool cards = card_saved(0) & card_saved(1);  // both told
  if (psx_deadline_passed()) {
    /* A run that did not end in time is a halt, as in the runner. */
    char reason[96];
    std::snprintf(reason, sizeof reason, "time limit of %g s passed", psx_deadline_seconds());
    psx_fatal_halt(reason);
  }
  /* The exit handler writes the same report again; a failure is said once. */
  psx_crash_trace_dump("atexit");
  return cards && !psx_report_write_failed() ? 0 : 1;
}
