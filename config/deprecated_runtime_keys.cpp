/*
 * Turns two presence flags of the runtime record into one log line and leaves the logging to the
 * caller; no value of either key is looked at.
 */
#include "config/deprecated_runtime_keys.h"

#include "config/runtime_config.h"

namespace MorvathenV4 {

std::string deprecated_runtime_keys_note(const RuntimeConfig &runtime) {
  if (!runtime.has_turbo_loads && !runtime.has_offer_turbo_loads) return {};
  std::string keys = runtime.has_turbo_loads ? "turbo_loads" : "";
  // The separator needs both keys, giving "turbo_loads / offer_turbo_loads"; a single key stands
  // alone.
  if (runtime.has_turbo_loads && runtime.has_offer_turbo_loads) keys += " / ";
  if (runtime.has_offer_turbo_loads) keys += "offer_turbo_loads";
  return "morvathen: game.toml [runtime] " + keys +
         " is DEPRECATED and ignored; load acceleration is off unless the player enables the \"Fast Loading (host "
         "pacing)\" mod. Remove the key from game.toml.\n";
}

}  // namespace MorvathenV4
