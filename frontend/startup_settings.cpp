/*
 * Loads the user's settings and warns when the file is malformed or unreadable; either way the run
 * continues with what the loader returned.
 */
#include "frontend/startup_settings.h"

#include "frontend/host_warning.h"

MorvathenV4::UserSettings load_startup_user_settings(const std::filesystem::path &path) {
  MorvathenV4::UserSettings settings = MorvathenV4::load_user_settings(path);
  if (settings.syntax_error) {
    // A syntax error sets the file aside; the read error below leaves it in place.
    const std::string message = MorvathenV4::set_aside_broken_settings(path, !g_headless);
    launcher_warning(MorvathenV4::kSettingsIgnoredTitle, message.c_str());
  } else if (!settings.read_error.empty()) {
    const std::string message = settings.read_error + "; its settings are not used this run and the file is kept";
    launcher_warning(MorvathenV4::kSettingsIgnoredTitle, message.c_str());
  }
  return settings;
}
