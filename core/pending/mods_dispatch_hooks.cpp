// Weak stand-ins for the mod runtime's and the text translation's dispatch
// hooks until mods/ provides them: no hooks registered.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) int g_psx_mod_function_entry_hooks = 0;
}
WEAK int psx_mod_function_entry(CPUState *, u32) { return 0; }
WEAK void mod_runtime_on_dispatch(u32) {}
WEAK void text_xlate_on_dispatch(CPUState *, u32) {}
