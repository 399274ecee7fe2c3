#include "core/cpu_state.h"

/* diagnostics: where the guest is (set by the dispatchers and generated
   code, saved and put back around nested runs). */
extern "C" {
u32 g_debug_current_func_addr;
u32 g_debug_last_store_pc;
}
