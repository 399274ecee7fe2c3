// The registered precise-geometry CPU hooks.
#include "core/psx_pgxp_hooks.h"

extern "C" {

const PgxpHooks *g_psx_pgxp_hooks = nullptr;

void psx_set_pgxp_hooks(const PgxpHooks *hooks) {
  g_psx_pgxp_hooks = hooks;
}

}  // extern "C"
