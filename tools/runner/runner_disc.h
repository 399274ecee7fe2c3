// A PS-X EXE wrapped into a temporary disc: a CUE/BIN image whose root holds
// SYSTEM.CNF (BOOT = cdrom:\PSX.EXE;1) and the program as PSX.EXE, so the
// guest kernel boots it from the drive as it boots any disc.
#ifndef MORV_TOOLS_RUNNER_RUNNER_DISC_H
#define MORV_TOOLS_RUNNER_RUNNER_DISC_H

#include <filesystem>
#include <string>

namespace runner {

extern const char *const kSystemCnf;

// Writes the disc into a new folder below `scratch` and returns its CUE
// sheet; on failure returns an empty path with a sentence in `error`.
std::filesystem::path write_exe_disc(const std::filesystem::path &exe, const std::filesystem::path &scratch,
                                     std::string &error);

}  // namespace runner

#endif
