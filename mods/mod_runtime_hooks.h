// Inside the mod runtime: the active function-entry hook table and the hook
// table the execution core, the GPU and the disc reader call through.
#ifndef MORV_MODS_MOD_RUNTIME_HOOKS_H
#define MORV_MODS_MOD_RUNTIME_HOOKS_H

#include <cstdint>
#include <vector>

#include "mods/mod_registry.h"
#include "mods/mod_runtime.h"

namespace MorvathenV4 {

struct ActiveFunctionEntryHook {
  uint32_t address = 0;
  ModFunctionEntryFn entry = nullptr;
  ModFunctionFilterFn filter = nullptr;
  const ModResolution::Plugin *plugin = nullptr;
};

// Sorted by address; equal addresses keep plan and registration order.
std::vector<ActiveFunctionEntryHook> &active_function_entry_hooks();
void mods_runtime_clear_function_entry_hooks();
// Points the machine's mod hooks at this runtime.
void mods_runtime_register_hooks();

}  // namespace MorvathenV4

#endif
