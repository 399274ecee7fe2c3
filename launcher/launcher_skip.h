/* Skipping the launcher on later starts: a toggle that asks first. */
#ifndef MORV_LAUNCHER_LAUNCHER_SKIP_H
#define MORV_LAUNCHER_LAUNCHER_SKIP_H

#include "launcher/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Skip on: switched off at once. Skip off: opens "Skip the launcher on boot?". */
void launcher_model_request_skip_toggle(LauncherModel *model);
/* The confirmation's answers: skip on and close, or close. */
void launcher_model_skip_confirm(LauncherModel *model);
void launcher_model_skip_cancel(LauncherModel *model);

#ifdef __cplusplus
}
#endif

#endif
