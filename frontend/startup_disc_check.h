// The disc a run mounts, checked before the machine starts: a disc that
// cannot boot stops start-up with the reason (the guest would otherwise
// start something else); damage the disc still boots with is a warning.
#ifndef MORV_FRONTEND_STARTUP_DISC_CHECK_H
#define MORV_FRONTEND_STARTUP_DISC_CHECK_H

#include <filesystem>

namespace PS1 {
class ISOReader;
}

// False when the disc cannot boot (the user has been told why); `reader`,
// when given, holds `disc` mounted.
bool startup_disc_bootable(const std::filesystem::path &disc, PS1::ISOReader *reader, const char *argv0);

#endif
