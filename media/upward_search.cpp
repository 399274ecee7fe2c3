/*
 * Looks for install files as given, then beside the executable, then in each ancestor directory,
 * and reports a miss as an empty path.
 */
#include "media/upward_search.h"

namespace fs = std::filesystem;

namespace {

bool present(const fs::path &p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

}  // namespace

fs::path find_upward(fs::path start, const fs::path &rel) {
  std::error_code ec;
  if (!start.has_root_directory()) {
    fs::path abs = fs::absolute(start, ec);
    start = ec ? fs::current_path(ec) : abs;
  }
  if (!fs::is_directory(start, ec)) start = start.parent_path();
  for (;;) {
    // The link itself is examined, not its target, so a dangling link counts as found.
    const fs::file_type type = fs::symlink_status(start / rel, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::none) return start;
    // A root is its own parent, which ends the climb.
    if (!start.has_parent_path() || start.parent_path() == start) return {};
    start = start.parent_path();
  }
}

fs::path resolve_existing_runtime_path(const std::string &text, const fs::path &exe_dir) {
  if (text.empty()) return {};
  const fs::path p(text);
  std::error_code ec;
  if (present(p)) return fs::absolute(p, ec);
  // Joining a rooted path to `exe_dir` would discard `exe_dir`.
  if (p.is_absolute() || exe_dir.empty()) return {};
  if (present(exe_dir / p)) return fs::absolute(exe_dir / p, ec);
  if (fs::path d = find_upward(exe_dir, p); !d.empty()) return fs::absolute(d / p, ec);
  return {};
}
