/*
 * Collects what the media resolvers need from this install, a cached sidecar path and a site
 * record, and hands their answer back to start-up. Both resolvers get the site from one helper, so
 * they agree on directory, headless flag and warning callback.
 */
#include "frontend/launch_media.h"

#include "frontend/bios_not_used.h"
#include "util/exe_dir.h"
#include "frontend/host_warning.h"
#include "media/bios_resolve.h"
#include "media/disc_run.h"

LaunchSite launch_site(const char *argv0) {
  LaunchSite site;
  site.exe_dir = exe_dir_from_argv(argv0);
  site.headless = g_headless != 0;
  site.tell = launcher_warning;
  return site;
}

std::filesystem::path launch_bios(const char *configured, bool explicit_path, const char *argv0) {
  const LaunchSite site = launch_site(argv0);
  const std::filesystem::path bios =
      resolve_bios_for_runtime(configured, explicit_path, read_cached_path(argv0, "bios.cfg"), site);
  // Needs the resolved path, so it follows the resolution; a path not given explicitly brings no
  // notice.
  if (explicit_path) tell_bios_not_used(configured, bios, site.exe_dir);
  return bios;
}

std::filesystem::path launch_disc(const std::filesystem::path &configured, const char *cli_text,
                                  const std::string &game_serial, const char *argv0,
                                  MorvathenV4::DiscIdentity *identity, IsoReaderOwner *reader) {
  return resolve_disc_for_runtime(configured, cli_text, game_serial, read_cached_path(argv0, "disc.cfg"),
                                  launch_site(argv0), identity, reader);
}
