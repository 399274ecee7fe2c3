// The model's disc-verdict worker: the host's disc-verify callback runs on
// one thread of its own, once per selected file (keyed by path, size and
// modification time), so the UI thread never reads a disc image.
#ifndef MORV_LAUNCHER_LAUNCHER_VERDICT_WORKER_H
#define MORV_LAUNCHER_LAUNCHER_VERDICT_WORKER_H

#include <stdint.h>

#include "launcher/launcher_records.h"

struct LauncherVerdictWorker;

typedef int (*LauncherDiscVerifyFn)(const char *path, PelmoraLauncherCDiscVerify *out);

struct LauncherDiscVerdictResult {
  int answered = 0;  // the callback returned non-zero
  PelmoraLauncherCDiscVerify verdict{};
};

LauncherVerdictWorker *lvw_create();
// Waits for a callback that is running, then stops the thread.
void lvw_destroy(LauncherVerdictWorker *worker);
// Asks for the verdict of `path` as request `generation` (a later request
// replaces one not started yet). A cached verdict is ready at once.
void lvw_request(LauncherVerdictWorker *worker, uint64_t generation, LauncherDiscVerifyFn fn, const char *path);
// 1 with the result when request `generation` is done; never blocks.
int lvw_take(LauncherVerdictWorker *worker, uint64_t generation, LauncherDiscVerdictResult *out);
// Waits up to `timeout_ms` for request `generation`; 1 when it is done.
int lvw_wait(LauncherVerdictWorker *worker, uint64_t generation, int timeout_ms);

#endif
