/*
 * Keeps two process-wide tables, one of plug-in callbacks and one of built-in resolvers, both
 * keyed by id. Registration checks the id and the callback and refuses to replace an existing one,
 * so the first registration wins. A plug-in's entry appears with its first successful registration
 * and gathers its activation, vblank and function hooks. The invoke and query functions look the
 * id up and do nothing, or return an empty result, when it is unknown. The C functions at the end
 * forward to the C++ ones and turn the outcome into 1 or 0.
 */
#include "mods/mod_registry.h"

#include "mods/mod_values.h"

namespace MorvathenV4 {
namespace {

// Same physical address in KUSEG, KSEG0 or KSEG1.
bool same_hook_address(uint32_t a, uint32_t b) { return ((a ^ b) & 0x1FFFFFFFu) == 0; }

// One plug-in may hook an address once, whether by entry or by filter, but different plug-ins may
// share it. 0x80010000 and 0xA0010000 differ only in the top three bits, so the second counts as a
// repeat and is refused.
bool add_hook(const std::string &id, const ModFunctionEntryHook &hook) {
  if (!valid_id(id) || hook.address == 0 || (!hook.entry && !hook.filter)) return false;
  auto &plugins = registered_plugins();
  // Uses find, because operator[] would leave an empty entry behind for a registration that is
  // then refused.
  if (const auto it = plugins.find(id); it != plugins.end())
    for (const ModFunctionEntryHook &h : it->second.function_entry_hooks)
      if (same_hook_address(h.address, hook.address)) return false;
  plugins[id].function_entry_hooks.push_back(hook);
  return true;
}

// The member pointer picks the callback to fill, so activation and vblank share the same checks.
// An occupied slot is not overwritten, even by the same function.
bool set_slot(const std::string &id, ModPluginFn fn, ModPluginFn RegisteredPlugin::*slot) {
  if (!valid_id(id) || !fn) return false;
  auto &plugins = registered_plugins();
  if (const auto it = plugins.find(id); it != plugins.end() && it->second.*slot) return false;
  plugins[id].*slot = fn;
  return true;
}

}  // namespace

std::map<std::string, RegisteredPlugin> &registered_plugins() {
  // Built on the first call, so registrations made from static initialisers in other source files
  // work in whatever order those run.
  static std::map<std::string, RegisteredPlugin> registry;
  return registry;
}

std::map<std::string, ModBuiltinResolver> &builtin_resolvers() {
  static std::map<std::string, ModBuiltinResolver> registry;
  return registry;
}

bool mod_register_activation_plugin(const std::string &id, ModPluginFn activation) {
  return set_slot(id, activation, &RegisteredPlugin::activation);
}

bool mod_register_vblank_plugin(const std::string &id, ModPluginFn vblank) {
  return set_slot(id, vblank, &RegisteredPlugin::vblank);
}

bool mod_register_function_entry_plugin(const std::string &id, uint32_t address, ModFunctionEntryFn entry) {
  // Exactly one of entry and filter is set in a stored hook, which lets a reader tell the two
  // kinds apart.
  return entry && add_hook(id, {address, entry, nullptr});
}

bool mod_register_function_filter_plugin(const std::string &id, uint32_t address, ModFunctionFilterFn filter) {
  return filter && add_hook(id, {address, nullptr, filter});
}

bool mod_register_builtin_resolver(const std::string &id, ModBuiltinResolver resolver) {
  if (!valid_id(id) || !resolver) return false;
  // emplace leaves an existing resolver untouched and reports false in second.
  return builtin_resolvers().emplace(id, std::move(resolver)).second;
}

bool mod_plugin_registered(const std::string &id) {
  const auto &plugins = registered_plugins();
  const auto it = plugins.find(id);
  return it != plugins.end() &&
         (it->second.activation || it->second.vblank || !it->second.function_entry_hooks.empty());
}

void mod_invoke_activation_plugin(const std::string &id) {
  const auto &plugins = registered_plugins();
  // An entry may exist with hooks or vblank alone, so the slot is tested as well as the id.
  if (const auto it = plugins.find(id); it != plugins.end() && it->second.activation) it->second.activation();
}

void mod_invoke_vblank_plugin(const std::string &id) {
  const auto &plugins = registered_plugins();
  if (const auto it = plugins.find(id); it != plugins.end() && it->second.vblank) it->second.vblank();
}

// Returns a copy, so a later registration or clearing of the table does not disturb a caller that
// is still walking the list.
std::vector<ModFunctionEntryHook> mod_function_entry_hooks(const std::string &id) {
  const auto &plugins = registered_plugins();
  const auto it = plugins.find(id);
  return it == plugins.end() ? std::vector<ModFunctionEntryHook>() : it->second.function_entry_hooks;
}

void mod_clear_plugins_for_tests() { registered_plugins().clear(); }
void mod_clear_builtin_resolvers_for_tests() { builtin_resolvers().clear(); }

}  // namespace MorvathenV4

extern "C" int psx_mod_register_activation_plugin(const char *id, void (*activation)(void)) {
  // id is tested before the call, because building a std::string from a null pointer is undefined
  // behaviour.
  return id && MorvathenV4::mod_register_activation_plugin(id, activation) ? 1 : 0;
}

extern "C" int psx_mod_register_vblank_plugin(const char *id, void (*vblank)(void)) {
  return id && MorvathenV4::mod_register_vblank_plugin(id, vblank) ? 1 : 0;
}

extern "C" int psx_mod_register_function_entry_plugin(const char *id, uint32_t address,
                                                      void (*entry)(CPUState *, uint32_t)) {
  if (!id || address == 0 || !entry) return 0;
  return MorvathenV4::mod_register_function_entry_plugin(id, address, entry) ? 1 : 0;
}

extern "C" int psx_mod_register_function_filter_plugin(const char *id, uint32_t address,
                                                       int (*filter)(CPUState *, uint32_t)) {
  if (!id || address == 0 || !filter) return 0;
  return MorvathenV4::mod_register_function_filter_plugin(id, address, filter) ? 1 : 0;
}
