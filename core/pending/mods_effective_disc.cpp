// Weak stand-in for the mod runtime's derived disc path until mods/ provides
// it: no mod derives a disc.
#include "media/disc_run_hooks.h"

namespace MorvathenV4 {
__attribute__((weak)) const std::filesystem::path &mod_runtime_effective_disc_path() {
  static const std::filesystem::path none;
  return none;
}
}  // namespace MorvathenV4
