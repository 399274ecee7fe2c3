// Option reads shared by the built-in plug-ins.
#ifndef MORV_MODS_BUILTIN_MOD_BUILTIN_OPTIONS_H
#define MORV_MODS_BUILTIN_MOD_BUILTIN_OPTIONS_H

#include <cstdint>

namespace MorvathenV4 {

// The boolean option is "true" (read into a 16-byte buffer).
bool builtin_option_true(const char *package, const char *feature, const char *option);
// The decimal option (read into a 32-byte buffer, the whole text consumed),
// cut to 32 bits; `fallback` when absent, unparsable or below 1.
uint32_t builtin_option_number(const char *package, const char *feature, const char *option, uint32_t fallback);

}  // namespace MorvathenV4

#endif
