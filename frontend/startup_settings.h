// Reading "settings.toml" at start-up: a file that does not parse is moved
// aside (".bad" appended) and the user is told; the run goes on with no
// settings from it.
#ifndef MORV_FRONTEND_STARTUP_SETTINGS_H
#define MORV_FRONTEND_STARTUP_SETTINGS_H

#include <filesystem>

#include "config/user_settings.h"

MorvathenV4::UserSettings load_startup_user_settings(const std::filesystem::path &path);

#endif
