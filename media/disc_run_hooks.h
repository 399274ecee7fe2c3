// What disc resolution calls of the mod runtime: the derived disc image a
// committed mod plan mounts instead of the user's own (empty when none).
// core/pending holds a stand-in until the mod runtime provides it.
#pragma once

#include <filesystem>

namespace MorvathenV4 {
const std::filesystem::path &mod_runtime_effective_disc_path();
}
