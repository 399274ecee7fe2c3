// Mods in a headless run: the selections of a mods root committed for the
// disc before boot, as the program does on Play.
#ifndef MORV_TOOLS_RUNNER_RUNNER_MODS_H
#define MORV_TOOLS_RUNNER_RUNNER_MODS_H

#include <filesystem>
#include <string>

#include "tools/runner/runner_options.h"

namespace runner {

// Translation tables of --xlate, then the mods: nothing without --mods; false
// with the reason in `error`.
bool mods_commit(const Options &options, const std::filesystem::path &disc, std::string &error);
// After the machine mounted the disc: sector patches may start.
void mods_machine_ready(const Options &options);

}  // namespace runner

#endif
