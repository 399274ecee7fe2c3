// The start-up note for the [runtime] keys of "game.toml" that are still read
// but no longer act (turbo_loads, offer_turbo_loads).
#ifndef MORV_CONFIG_DEPRECATED_RUNTIME_KEYS_H
#define MORV_CONFIG_DEPRECATED_RUNTIME_KEYS_H

#include <string>

namespace MorvathenV4 {

struct RuntimeConfig;

// The line to log (with its newline), or empty when neither key is present.
std::string deprecated_runtime_keys_note(const RuntimeConfig &runtime);

}  // namespace MorvathenV4

#endif
