// Where settings.toml is kept: beside the program, or in the user's state
// folder when the program's folder cannot be written (a read-only install).
#ifndef MORV_CONFIG_SETTINGS_LOCATION_H
#define MORV_CONFIG_SETTINGS_LOCATION_H

#include <filesystem>

namespace MorvathenV4 {

struct SettingsLocation {
  std::filesystem::path file;  // the settings.toml to read and write
  bool in_state_dir = false;   // the program's folder is read-only: `file` is the state folder's
  bool writable = true;        // false: neither folder takes the file
};

// The first time the state folder is used, the program's settings.toml (when
// there is one) is copied there, so its choices carry over.
SettingsLocation locate_user_settings(const std::filesystem::path &install);

}  // namespace MorvathenV4

#endif
