// The note a run gives when the BIOS named on the command line is not the one
// it boots (an image no backend of this build runs and no native module can
// be built for, say): the given file, why, and what boots instead.
#ifndef MORV_FRONTEND_BIOS_NOT_USED_H
#define MORV_FRONTEND_BIOS_NOT_USED_H

#include <filesystem>

// Says on standard error why `given` (the --bios text) is not `chosen` (the
// file start-up settled on; empty when none). Nothing when it is.
void tell_bios_not_used(const char *given, const std::filesystem::path &chosen, const std::filesystem::path &exe_dir);

#endif
