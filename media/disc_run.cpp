// Disc resolution and validation for a run.
#include "media/disc_run.h"

#include <cstdio>

#include "core/psx_mod_hooks.h"
#include "media/bios_resolve.h"
#include "media/disc_identity.h"
#include "media/disc_path.h"
#include "media/upward_search.h"

namespace fs = std::filesystem;

// An empty map and a missing key mean different things. With the map empty,
// expected_serial_for_disc falls back to the caller's game serial; once it holds an entry, a disc
// without one has no expected serial at all.
std::unordered_map<std::string, std::string> g_disc_serials;
std::unordered_map<std::string, std::string> g_disc_netplay_fps;
MorvathenV4::NetplayDiscExpect g_netplay_disc_expect;

namespace {

// Converts by byte range, so the result does not depend on the locale and bytes outside a-z stay
// as they are.
std::string upper_ascii(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Drops folder and extension, so "/a/Game.cue" and "/b/GAME.bin" share the key "GAME". Two discs
// with the same stem cannot be told apart by the lookups built on this key.
std::string stem_key(const fs::path &p) {
  return upper_ascii(p.stem().string());
}

// The error_code overload keeps a file system error from throwing; such an error counts as absent.
bool present(const fs::path &p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

// The file to mount for an existing candidate, telling what its resolution
// has to say about what gets mounted: a substitute for the chosen sheet or
// the sheet's own warnings as a warning, a redirect to the sheet of a
// chosen BIN as a line. (An unusable sheet left as it is fails validation,
// which shows the notice.)
MorvathenV4::DiscPathResolution resolution_telling(const fs::path &path, const LaunchSite &site) {
  MorvathenV4::DiscPathResolution r = MorvathenV4::resolve_disc_path(path);
  // A missing file stays silent here, because the caller either moves on to its next candidate or
  // lets validation report it.
  if (r.notice.empty() || !present(r.requested_path)) return r;
  if (r.fell_back_to_bin || !r.sheet_warnings.empty())
    launch_tell(site, "Disc Image Warning", r.notice);
  else if (r.cue_mounted)
    std::printf("morvathen: %s\n", r.notice.c_str());
  return r;
}

void ask_for_disc(const LaunchSite &site) {
  const std::string prompt = "Select " + picker_game_name() + " disc image (.cue / .bin / .img / .iso / .car / .chd)";
  tell_no_prompt(prompt, "--disc", site);
}

}  // namespace

void disc_run_configure(const std::vector<fs::path> &roster, const std::vector<std::string> &serials,
                        const std::vector<std::string> &fingerprints, const MorvathenV4::NetplayDiscExpect &expect) {
  g_netplay_disc_expect = expect;
  // Both maps are emptied first, so a second call leaves no entry of an earlier roster behind.
  g_disc_serials.clear();
  g_disc_netplay_fps.clear();
  // The lists may be shorter than the roster: with three discs and one serial, discs 1 and 2
  // simply get no entry. When two discs share a stem, the later non-empty item replaces the
  // earlier one.
  for (size_t i = 0; i < roster.size(); i++) {
    const std::string key = stem_key(roster[i]);
    if (i < serials.size() && !serials[i].empty()) g_disc_serials[key] = serials[i];
    if (i < fingerprints.size() && !fingerprints[i].empty()) g_disc_netplay_fps[key] = fingerprints[i];
  }
}

fs::path normalize_disc_path_for_launch(const fs::path &path) {
  return MorvathenV4::resolve_disc_path(path).mount_path;
}

fs::path session_disc_path(const fs::path &path) {
  const char *mod = psx_mod_effective_disc_path();
  if (!mod || !*mod) return path;
  std::printf("morvathen: stock disc remains %s; mounting private mod cache %s\n", path.string().c_str(), mod);
  // The derived path goes through the same resolution as a user's path, so what comes back may be
  // a sheet and not the file named by the hook.
  return normalize_disc_path_for_launch(mod);
}

int roster_index_for_disc(const std::vector<std::string> &roster, const fs::path &path) {
  if (path.empty()) return -1;
  // Comparing stems lets a roster entry match whichever of its sheet or BIN is mounted, as long as
  // both have the same stem. The first match wins.
  const std::string key = stem_key(path);
  for (size_t i = 0; i < roster.size(); i++)
    if (stem_key(roster[i]) == key) return int(i);
  return -1;
}

std::string region_label_from_serial(const std::string &serial) {
  if (serial.size() <= 2) return {};
  // The prefix tests below use capitals, so "slus_005.94" has to be raised first; it then yields
  // "(USA)". An unknown prefix yields an empty label.
  const std::string s = upper_ascii(serial);
  auto starts = [&s](const char *p) { return s.rfind(p, 0) == 0; };
  if (starts("SCUS") || starts("SLUS") || starts("LSP")) return "(USA)";
  if (starts("SCES") || starts("SLES")) return "(Europe)";
  if (starts("SCPS") || starts("SLPS") || starts("SLPM")) return "(Japan)";
  return {};
}

std::string expected_serial_for_disc(const fs::path &path, const std::string &game_serial) {
  if (g_disc_serials.empty()) return game_serial;
  const auto it = g_disc_serials.find(stem_key(path));
  // The empty string returned for an unlisted disc makes check_resolved skip the serial test.
  return it == g_disc_serials.end() ? std::string() : it->second;
}

MorvathenV4::NetplayDiscExpect netplay_expect_for_disc(const fs::path &path) {
  // Works on a copy: the shared expectation keeps its own fingerprint, and just that one field is
  // replaced for a listed disc.
  MorvathenV4::NetplayDiscExpect e = g_netplay_disc_expect;
  if (!g_disc_netplay_fps.empty())
    if (const auto it = g_disc_netplay_fps.find(stem_key(path)); it != g_disc_netplay_fps.end())
      e.required_disc_fp = it->second;
  return e;
}

namespace {

// The check of the image `res` chose, mounted once in `reader`.
DiscImageCheck check_resolved(const MorvathenV4::DiscPathResolution &res, const std::string &game_serial,
                              IsoReaderHandle *reader) {
  PS1::ISOReader &r = iso_handle_reader(reader);
  MorvathenV4::open_resolved_disc(r, res);
  // Looked up by the path to be mounted, not the one the user picked, so the roster stem has to
  // match the mounted file.
  const std::string expected = expected_serial_for_disc(res.mount_path, game_serial);
  const MorvathenV4::DiscIdentity id = MorvathenV4::identify_open_disc(r, res, expected, 0, false, false, nullptr);
  DiscImageCheck c;
  c.opened = id.opened;
  c.iso9660 = id.iso9660;
  // Without an expected serial there is nothing to compare, so the disc passes whatever the
  // identification says.
  c.serial_ok = expected.empty() ? true : id.serial_match;
  c.message = id.error;
  c.identity = id;
  // Fills in a text for a serial mismatch when identification left none; an error it did report is
  // kept.
  if (c.opened && c.iso9660 && !c.serial_ok && c.message.empty())
    c.message = "The disc header is readable, but it does not contain the expected game ID " + upper_ascii(expected) +
                " in the early disc metadata.";
  return c;
}

// Whether the image `res` chose (the user's `path`) can be launched, telling
// the user what is wrong with it; `reader` keeps it mounted when it mounts.
bool validate_resolved(const fs::path &path, const MorvathenV4::DiscPathResolution &res, const std::string &game_serial,
                       const LaunchSite &site, MorvathenV4::DiscIdentity *identity, IsoReaderOwner *reader) {
  IsoReaderOwner opened = iso_handle_new();
  const DiscImageCheck c = check_resolved(res, game_serial, opened.get());
  // Written before the verdict, so a rejected image fills it too and a later candidate overwrites
  // it.
  if (identity) *identity = c.identity;
  // Ownership passes to the caller when the image is mounted; otherwise the caller's old reader is
  // dropped and becomes null. `opened` may be empty from here on and must not be used below.
  if (reader) *reader = iso_handle_reader(opened.get()).IsOpen() ? std::move(opened) : nullptr;
  // A wrong serial or a missing ISO volume is a warning and not a refusal. Only an image that did
  // not open makes this function return false.
  if (c.opened && (!c.iso9660 || !c.serial_ok)) {
    const std::string text =
        c.message + "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it anyway.";
    launch_tell(site, "Disc Image Warning", text);
    return true;
  }
  if (c.opened) return true;
  const std::string text = c.message + "\n\nSelected path:\n" + path.string();
  launch_tell(site, "Disc Image Not Found", text);
  return false;
}

}  // namespace

DiscImageCheck validate_disc_image(const fs::path &path, const std::string &game_serial) {
  // The temporary handle lives until the end of this full expression, which covers the whole
  // check; the result carries no reader.
  return check_resolved(MorvathenV4::resolve_disc_path(path), game_serial, iso_handle_new().get());
}

bool validate_disc_for_launch(const fs::path &path, const std::string &game_serial, const LaunchSite &site,
                              MorvathenV4::DiscIdentity *identity) {
  return validate_resolved(path, MorvathenV4::resolve_disc_path(path), game_serial, site, identity, nullptr);
}

fs::path resolve_disc_for_runtime(const fs::path &configured, const char *cli_text, const std::string &game_serial,
                                  const fs::path &cached, const LaunchSite &site, MorvathenV4::DiscIdentity *identity,
                                  IsoReaderOwner *reader) {
  // A command-line disc is final: if it fails, the result is empty and neither the configured nor
  // the cached disc is tried. There is no present() test here, so validation reports a missing
  // file.
  if (cli_text && *cli_text) {
    const MorvathenV4::DiscPathResolution r = resolution_telling(cli_text, site);
    return validate_resolved(r.mount_path, r, game_serial, site, identity, reader) ? r.mount_path : fs::path();
  }
  if (!configured.empty()) {
    fs::path p = configured;
    // When the upward search finds nothing, `p` keeps its relative form and is resolved as it
    // stands.
    if (p.is_relative())
      if (fs::path found = resolve_existing_runtime_path(p.string(), site.exe_dir); !found.empty()) p = found;
    const MorvathenV4::DiscPathResolution r = resolution_telling(p, site);
    // The present() test comes first so that a missing configured disc falls through to the cached
    // one without an error message. One that exists but does not open is reported, then falls
    // through as well.
    if (present(r.mount_path) && validate_resolved(r.mount_path, r, game_serial, site, identity, reader))
      return r.mount_path;
  }
  if (!cached.empty()) {
    const MorvathenV4::DiscPathResolution r = resolution_telling(cached, site);
    if (present(r.mount_path) && validate_resolved(r.mount_path, r, game_serial, site, identity, reader))
      return r.mount_path;
  }
  // Reached when no configured or cached candidate opened.
  ask_for_disc(site);
  return {};
}
