// The launcher decision every run goes through. No launcher is built yet:
// a run that would show it says so and takes the no-launcher path.
#ifndef MORV_FRONTEND_LAUNCHER_HANDOFF_H
#define MORV_FRONTEND_LAUNCHER_HANDOFF_H

#include "frontend/command_line.h"

namespace MorvathenV4 {
struct UserSettings;
}

// Skipped with --no-launcher, --headless or PSX_HEADLESS (a headless run,
// also one without a display), PSX_NO_LAUNCHER (set, even empty) or
// [launcher] skip_launcher; --launcher asks for it over the setting.
bool launcher_wanted(const LaunchOptions &options, const MorvathenV4::UserSettings &settings, bool headless);

// The hand-off: logs the no-launcher path when the launcher was wanted.
void launcher_handoff(bool wanted);

#endif
