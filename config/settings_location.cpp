/*
 * Picks the paths that settings, run reports and memory cards are written to. Each lookup tests
 * the configured place with access() first and turns to the user's state folder when that test
 * fails; if the state folder cannot be made either, the configured path comes back. A file is
 * copied into the state folder only while no copy is there, so a later lookup finds the user's own
 * saves instead of overwriting them. Paths are worked out afresh on each call, with nothing kept
 * in between.
 */
#include "config/settings_location.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "config/user_state_dir.h"
#include "util/atomic_file.h"
#include "util/small_file.h"
#include "util/toml_read.h"

namespace MorvathenV4 {

namespace {

bool can_write(const std::filesystem::path &folder, const std::filesystem::path &file) {
  std::error_code ec;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  // A missing file passes, since a writable folder can take a new one; an existing read-only file
  // does not.
  return !std::filesystem::exists(file, ec) || ::access(file.c_str(), W_OK) == 0;
}

/* The nearest folder of `folder` that exists: a missing one is made in it. */
std::filesystem::path existing_folder(std::filesystem::path folder) {
  std::error_code ec;
  while (folder.has_parent_path() && folder.parent_path() != folder && !std::filesystem::exists(folder, ec))
    folder = folder.parent_path();
  // A bare card name has an empty parent, which stands for the current folder.
  return folder.empty() ? "." : folder;
}

}  // namespace

SettingsLocation locate_user_settings(const std::filesystem::path &install) {
  const std::filesystem::path beside = install / "settings.toml";
  if (can_write(install.empty() ? "." : install, beside)) return {beside, false, true};
  const std::filesystem::path state = user_state_dir();
  if (state.empty() || !make_private_dirs(state)) return {beside, false, false};
  const std::filesystem::path kept = state / "settings.toml";
  std::error_code ec;
  if (!std::filesystem::exists(kept, ec) && std::filesystem::exists(beside, ec)) {
    std::string text, error;
    if (toml_read::read_text_file(beside, text, error)) write_file_atomically(kept, text);
  }
  return {kept, true, can_write(state, kept)};
}

std::filesystem::path locate_run_reports(const std::filesystem::path &install) {
  const std::filesystem::path folder = install.empty() ? "." : install;
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return install;
  const std::filesystem::path state = user_state_dir();
  return !state.empty() && make_private_dirs(state) ? state : install;
}

std::filesystem::path locate_memory_card(const std::filesystem::path &card) {
  if (card.empty() || !card.has_filename()) return card;
  std::error_code ec;
  /* A link is saved to its target: that file must take the save. */
  std::filesystem::path target = card;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(card, ec))) {
    // weakly_canonical accepts a target that does not exist yet, where canonical would report an
    // error.
    target = std::filesystem::weakly_canonical(card, ec);
    if (ec) return card;
  }
  if (can_write(existing_folder(target.parent_path()), target)) return card;
  const std::filesystem::path state = user_state_dir();
  if (state.empty() || !make_private_dirs(state)) return card;
  const std::filesystem::path kept = state / card.filename();
  if (!std::filesystem::exists(kept, ec)) {
    std::string image, error;
    if (read_small_file(target, image, error) == SmallFileRead::ok) write_file_atomically(kept, image);
  }
  return kept;
}

}  // namespace MorvathenV4
