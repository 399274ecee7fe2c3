// The BIOS and disc a program run boots: the media rules fed with this
// install (the executable's directory, the "bios.cfg" / "disc.cfg" sidecars
// beside it) and told to show their problems as the front end's warnings.
#ifndef MORV_FRONTEND_LAUNCH_MEDIA_H
#define MORV_FRONTEND_LAUNCH_MEDIA_H

#include <filesystem>
#include <string>

#include "media/disc_identity.h"
#include "media/launch_site.h"

// The executable's directory, the run's headless flag and launcher_warning.
LaunchSite launch_site(const char *argv0);

// The BIOS file with its backend active, or empty (the user has been told).
std::filesystem::path launch_bios(const char *configured, bool explicit_path, const char *argv0);

// The disc image to mount, or empty (the user has been told); `identity`
// receives what its check read of it, `reader` the image it mounted.
std::filesystem::path launch_disc(const std::filesystem::path &configured, const char *cli_text,
                                  const std::string &game_serial, const char *argv0,
                                  MorvathenV4::DiscIdentity *identity = nullptr, IsoReaderOwner *reader = nullptr);

#endif
