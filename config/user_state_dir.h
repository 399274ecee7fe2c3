// The user's state folder: $XDG_STATE_HOME/morvathen, else
// ~/.local/state/morvathen. Secrets and per-run files live there.
#ifndef MORV_CONFIG_USER_STATE_DIR_H
#define MORV_CONFIG_USER_STATE_DIR_H

#include <filesystem>

namespace MorvathenV4 {

// Empty when neither XDG_STATE_HOME nor HOME names an absolute directory.
std::filesystem::path user_state_dir();

// Creates the missing directories of `dir` owner-only (0700); true when it
// is a directory afterwards.
bool make_private_dirs(const std::filesystem::path &dir);

}  // namespace MorvathenV4

#endif
