// The registered widescreen site hooks of the interpreter.
#include "core/psx_ws_hooks.h"

extern "C" {

const PsxWsHooks *g_psx_ws_hooks = nullptr;

void psx_set_ws_hooks(const PsxWsHooks *hooks) {
  g_psx_ws_hooks = hooks;
}

}  // extern "C"
