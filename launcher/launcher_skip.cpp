/*
 * Switches the skip setting off directly, but on only through a confirmation flag that the confirm
 * and cancel calls both clear.
 */
#include "launcher/launcher_skip.h"

extern "C" void launcher_model_request_skip_toggle(LauncherModel *m) {
  if (!m) return;
  if (m->settings.skip_launcher) m->settings.skip_launcher = 0;
  else m->skip_launcher_confirm = 1;
}

extern "C" void launcher_model_skip_confirm(LauncherModel *m) {
  if (!m) return;
  m->settings.skip_launcher = 1;
  m->skip_launcher_confirm = 0;
}

extern "C" void launcher_model_skip_cancel(LauncherModel *m) {
  if (m) m->skip_launcher_confirm = 0;
}
