// Where settings.toml and the memory cards are kept: where they are
// configured, or in the user's state folder when that place cannot be
// written (a read-only install).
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

// The folder the run's reports and traces go to: `install` when it can be
// written, else the user's state folder (made when missing; `install` when
// it cannot be).
std::filesystem::path locate_run_reports(const std::filesystem::path &install);

// The file a memory card is kept in: `card` itself when a save can replace it
// there, else the file of its name in the user's state folder, filled from
// `card` the first time so the saves on it carry over; `card` when the state
// folder cannot be made either.
std::filesystem::path locate_memory_card(const std::filesystem::path &card);

}  // namespace MorvathenV4

#endif
