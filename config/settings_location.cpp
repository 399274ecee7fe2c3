#include "config/settings_location.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "util/atomic_file.h"
#include "util/toml_read.h"
#include "config/user_state_dir.h"

namespace MorvathenV4 {

namespace {

bool can_write(const std::filesystem::path &folder, const std::filesystem::path &file) {
  std::error_code ec;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  return !std::filesystem::exists(file, ec) || ::access(file.c_str(), W_OK) == 0;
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

}  // namespace MorvathenV4
