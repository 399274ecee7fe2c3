// Which disc image a run mounts: the command line, the configuration and
// the disc the "disc.cfg" sidecar remembers (the front end reads it), in that
// order, each candidate checked (it opens, has an ISO 9660 volume, carries
// the expected serial) with warnings for the user; the per-disc serial and netplay expectations; a mod's derived disc;
// the disc's position in the multi-disc roster; the region label.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/disc_identity.h"
#include "media/iso_reader.h"
#include "media/launch_site.h"

// Filled by start-up from game.toml before any function below runs; keyed by
// the upper-cased file stem of each roster disc.
extern std::unordered_map<std::string, std::string> g_disc_serials;
extern std::unordered_map<std::string, std::string> g_disc_netplay_fps;
extern MorvathenV4::NetplayDiscExpect g_netplay_disc_expect;

// Sets the expectation and refills both maps: the roster paired by position
// with `serials` and `fingerprints`, an entry for every non-empty item.
void disc_run_configure(const std::vector<std::filesystem::path> &roster, const std::vector<std::string> &serials,
                        const std::vector<std::string> &fingerprints, const MorvathenV4::NetplayDiscExpect &expect);

struct DiscImageCheck {
  bool opened = false;
  bool iso9660 = false;
  bool serial_ok = false;
  std::string message;
  MorvathenV4::DiscIdentity identity;  // what the check read of the image
};

std::filesystem::path normalize_disc_path_for_launch(const std::filesystem::path &path);
// The mod runtime's derived disc when a committed mod makes one (the sheet
// beside it that lays out its tracks, when there is one), else `path`.
std::filesystem::path session_disc_path(const std::filesystem::path &path);
// 0-based position of the disc in the roster (matched by stem key), or -1.
int roster_index_for_disc(const std::vector<std::string> &roster, const std::filesystem::path &path);
std::string region_label_from_serial(const std::string &serial);
std::string expected_serial_for_disc(const std::filesystem::path &path, const std::string &game_serial);
MorvathenV4::NetplayDiscExpect netplay_expect_for_disc(const std::filesystem::path &path);
DiscImageCheck validate_disc_image(const std::filesystem::path &path, const std::string &game_serial);
// True when the image opened (it may still have warned); `identity`, when
// given, receives what the check read.
bool validate_disc_for_launch(const std::filesystem::path &path, const std::string &game_serial,
                              const LaunchSite &site, MorvathenV4::DiscIdentity *identity = nullptr);
// The image to boot, or empty when there is none (the user has been told).
// A relative configured path is looked for upward from the executable;
// `cached` is the disc the sidecar remembers (empty: none). `identity`, when
// given, receives the chosen image's identity; `reader`, when given, the
// image mounted by the check (each file of it opened once), for the drive.
std::filesystem::path resolve_disc_for_runtime(const std::filesystem::path &configured, const char *cli_text,
                                               const std::string &game_serial, const std::filesystem::path &cached,
                                               const LaunchSite &site, MorvathenV4::DiscIdentity *identity = nullptr,
                                               IsoReaderOwner *reader = nullptr);
