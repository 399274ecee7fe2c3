#include "frontend/launcher_handoff.h"

#include <cstdio>
#include <cstdlib>

#include "config/user_settings.h"

bool launcher_wanted(const LaunchOptions &o, const MorvathenV4::UserSettings &s, bool headless) {
  if (headless || o.skip_launcher || std::getenv("PSX_NO_LAUNCHER")) return false;
  if (o.force_launcher) return true;
  return !(s.skip_launcher.present && s.skip_launcher.value);
}

void launcher_handoff(bool wanted) {
  if (wanted) std::printf("morvathen: no launcher in this build; starting the game\n");
}
