/*
 * Picks the user's state folder from the environment and creates folders one missing level at a
 * time, parents first.
 */
#include "config/user_state_dir.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <system_error>

namespace MorvathenV4 {

std::filesystem::path user_state_dir() {
  const char *xdg = getenv("XDG_STATE_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "morvathen";
  const char *home = getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".local/state/morvathen";
  return {};
}

bool make_private_dirs(const std::filesystem::path &dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir && !make_private_dirs(dir.parent_path())) return false;
  // EEXIST still counts as success if a directory is there, since another process may create it
  // after the check above.
  return ::mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(dir, ec));
}

}  // namespace MorvathenV4
