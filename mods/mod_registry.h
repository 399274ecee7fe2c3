// Trusted plug-ins compiled into the program and built-in resolvers, each
// registered by id before the program's main routine runs.
#ifndef MORV_MODS_MOD_REGISTRY_H
#define MORV_MODS_MOD_REGISTRY_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/cpu_state.h"
#include "mods/mod_records.h"

namespace MorvathenV4 {

using ModPluginFn = void (*)();
using ModFunctionEntryFn = void (*)(CPUState *, uint32_t address);
using ModFunctionFilterFn = int (*)(CPUState *, uint32_t address);

// Either pointer may be null: mod_runtime_function_entry tests each before calling it, entry first
// and then filter. Activation masks the address with 0x1FFFFFFF, so 0x80010000 and 0x00010000 hook
// the same function.
struct ModFunctionEntryHook {
  uint32_t address = 0;
  ModFunctionEntryFn entry = nullptr;
  ModFunctionFilterFn filter = nullptr;
};

struct RegisteredPlugin {
  ModPluginFn activation = nullptr;
  ModPluginFn vblank = nullptr;
  std::vector<ModFunctionEntryHook> function_entry_hooks;
};

// Holds references, not copies, so a resolver must not keep it past its call; assemble builds it
// on the stack from the active packages and effective selections of one resolve.
struct ModBuiltinResolverContext {
  const std::map<std::string, const ModPackage *> &packages;
  const ModSelections &selections;
};

using ModBuiltinResolver =
    std::function<bool(const ModPackage &, const ModSelection &, const ModBuiltinResolverContext &,
                       std::vector<ModResolution::Write> &writes, std::vector<std::string> &errors)>;

std::map<std::string, RegisteredPlugin> &registered_plugins();
// Keyed by what follows "builtin:" in a package's resolver, so "builtin:foo" is looked up as
// "foo".
std::map<std::string, ModBuiltinResolver> &builtin_resolvers();

bool mod_register_activation_plugin(const std::string &id, ModPluginFn activation);
bool mod_register_vblank_plugin(const std::string &id, ModPluginFn vblank);
bool mod_register_function_entry_plugin(const std::string &id, uint32_t address, ModFunctionEntryFn entry);
bool mod_register_function_filter_plugin(const std::string &id, uint32_t address, ModFunctionFilterFn filter);
// A resolver fails by returning false, by appending to its errors argument, or both. One that
// returns false while the plan holds no error at all gets a generic message from assemble, so a
// failure cannot pass unnoticed.
bool mod_register_builtin_resolver(const std::string &id, ModBuiltinResolver resolver);

bool mod_plugin_registered(const std::string &id);
void mod_invoke_activation_plugin(const std::string &id);
void mod_invoke_vblank_plugin(const std::string &id);
std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string &id);
void mod_clear_plugins_for_tests();
void mod_clear_builtin_resolvers_for_tests();

}  // namespace MorvathenV4

extern "C" {
int psx_mod_register_activation_plugin(const char *id, void (*activation)(void));
int psx_mod_register_vblank_plugin(const char *id, void (*vblank)(void));
// 0 for a null id, address 0 or a null hook, else the registry's answer.
int psx_mod_register_function_entry_plugin(const char *id, uint32_t address, void (*entry)(CPUState *, uint32_t));
int psx_mod_register_function_filter_plugin(const char *id, uint32_t address, int (*filter)(CPUState *, uint32_t));
}

#endif
