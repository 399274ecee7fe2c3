// BIOS image resolution and validation for a run, the launcher's BIOS check
// and netplay's agreed BIOS.
#include "media/bios_resolve.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/psx_bios_backend.h"
#include "media/bios_resolve_hooks.h"
#include "media/upward_search.h"
#include "util/crc32.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

// Images that can be offered although no backend for them is registered, provided modules are
// supported. Their size, 524288 bytes or 512 KB, also counts as plausible in plausible_rom_size.
const PsxKnownBiosImage psx_known_bios_images[2] = {
    {"SCPH1001", "SCPH-1001", 0x37157331u, 524288u},
    {"SCPH5552", "SCPH-5552", 0xD786F0B9u, 524288u},
};

namespace {

const std::string s_bundled_bios_rel = "bios/openbios.bin";
std::string s_picker_game_name = "Morvathen";
bool s_openbios_allowed = true;

// Visits the seeded registry entries in order and skips those that are null or have no image, so
// fn may read b->image without a check of its own.
template <typename Fn>
void for_each_backend(Fn fn) {
  const u32 n = psx_bios_registry_seeded_count();
  for (u32 i = 0; i < n; i++)
    if (const PsxBiosBackend *b = psx_bios_registry_at(i); b && b->image) fn(b);
}

bool is_retail(const PsxBiosBackend *b) {
  return b && b->image && !b->image->bundled;
}

const char *display_name(const PsxBiosBackend *b) {
  return b && b->image && b->image->image_id ? b->image->image_id : "?";
}

// Without an executable directory there is nowhere to ask about, so modules count as unsupported.
bool modules_supported(const fs::path &exe_dir) {
  return !exe_dir.empty() && psx_bios_module_supported(exe_dir.c_str());
}

/* A size worth reading: one of a registered image or of a known retail image. */
bool plausible_rom_size(uint64_t size) {
  bool ok = false;
  for_each_backend([&](const PsxBiosBackend *b) { ok = ok || b->image->size == size; });
  for (const PsxKnownBiosImage &k : psx_known_bios_images) ok = ok || k.size == size;
  return ok;
}

// The error_code form keeps a failed lookup from throwing; it counts as absent. A directory counts
// as present too, so code that needs a file has to test for one.
bool present(const fs::path &p) {
  std::error_code ec;
  return !p.empty() && fs::exists(p, ec);
}

fs::path absolute_or_same(const fs::path &p) {
  std::error_code ec;
  fs::path a = MorvathenV4::host_absolute(p, ec);
  return ec ? p : a;
}

void ask_for_bios(const LaunchSite &site) {
  const std::string a = bios_accepted_images(site.exe_dir);
  const std::string &g = s_picker_game_name;
  const std::string title = g + " \xE2\x80\x94 PlayStation BIOS needed";
  launch_tell(site, title.c_str(),
              g +
                  " requires a PlayStation BIOS.\n\nStep 1 of 2 \xE2\x80\x94 PlayStation BIOS\n\nIn the next "
                  "window, select your PlayStation BIOS dump. This build requires the exact image it was "
                  "compiled from: " +
                  a + ". Usually named " + psx_expected_bios_label() +
                  " and exactly 512 KB. Dump from your own console or otherwise legally obtain it.\n\n(This "
                  "is NOT the game disc \xE2\x80\x94 that is asked for next.)");
  const std::string prompt = g + " \xE2\x80\x94 Step 1 of 2: select PlayStation BIOS (" + a + ")";
  tell_no_prompt(prompt, "--bios", site);
}

// The file must exist, identify as the very backend that psx_bios_bundled returns, and activate. A
// different image under the bundled name is therefore refused, and the result is an empty path
// after the message.
fs::path shipped_route(const LaunchSite &site) {
  const PsxBiosBackend *shipped = psx_bios_bundled();
  const fs::path p = shipped_bios_path(site.exe_dir);
  if (present(p) && shipped && bios_backend_for_file(p, nullptr, nullptr) == shipped && psx_bios_activate(shipped))
    return p;
  launch_tell(site, "Bundled BIOS Missing",
              std::string("This build ships its own BIOS (") + display_name(shipped) +
                  "), but the bundled image is missing or does not match.\n\nExpected next to the "
                  "executable:\n" +
                  (s_bundled_bios_rel.empty() ? std::string("(default path)") : s_bundled_bios_rel) +
                  "\n\nReinstall or rebuild.");
  return {};
}

}  // namespace

void tell_no_prompt(const std::string &prompt, const char *flag, const LaunchSite &site) {
  if (site.headless)
    psx_log(PSX_LOG_ERROR,
            "morvathen: headless \xE2\x80\x94 cannot prompt for '%s'.\n  Supply it on the command line:  %s "
            "<path>   (or set it in game.toml).\n",
            prompt.c_str(), flag);
  else
    psx_log(PSX_LOG_INFO,
            "morvathen: no graphical file picker on this platform \xE2\x80\x94 '%s'\n  must be supplied on the "
            "command line:  %s <path>\n  Example:  ./<game-exe> --game game.toml --bios /path/to/SCPH1001.BIN "
            "--disc /path/to/game.cue\n  (or set the path in game.toml). See the game's README, \"Building From "
            "Source\".\n",
            prompt.c_str(), flag);
}

void set_picker_game_name(const std::string &name) {
  s_picker_game_name = name;
}

const std::string &picker_game_name() {
  return s_picker_game_name;
}

// With false, resolve_bios_for_runtime stops falling back on the bundled image and asks for a
// user's BIOS instead.
void bios_resolve_set_openbios_allowed(bool allowed) {
  s_openbios_allowed = allowed;
}

// The result may name a file that does not exist, because resolve_bios_path hands back an
// unresolved path as it is.
fs::path shipped_bios_path(const fs::path &exe_dir) {
  return resolve_bios_path(s_bundled_bios_rel.empty() ? nullptr : s_bundled_bios_rel.c_str(), exe_dir);
}

// Tries the path as given, then the resolver's variant of it, then the directories above exe, and
// last a morvathen-v4 directory above exe. An empty result means only that nothing was configured;
// when every step misses, the configured path itself comes back, so callers must check that it
// exists.
fs::path resolve_bios_path(const char *configured, const fs::path &exe) {
  if (!configured || !*configured) return {};
  const fs::path p(configured);
  if (present(p)) return absolute_or_same(p);
  // The resolver giving back its own input is taken as a miss.
  const fs::path r = MorvathenV4::resolve_bios_rom(p);
  if (r != p) return absolute_or_same(r);
  if (p.is_absolute() || exe.empty()) return p;
  if (fs::path d = find_upward(exe, p); !d.empty()) return d / p;
  std::error_code ec;
  fs::path dir = fs::absolute(exe, ec);
  if (!ec) {
    // Climbs once more, this time letting the resolver offer a variant at each level. From
    // /opt/game with bios/x.bin it tries /opt/game/bios/x.bin, /opt/bios/x.bin and /bios/x.bin.
    // The root is its own parent, which ends the loop.
    for (;;) {
      const fs::path cand = dir / p;
      const fs::path hit = MorvathenV4::resolve_bios_rom(cand);
      if (hit != cand && present(hit)) return hit;
      if (!dir.has_parent_path() || dir.parent_path() == dir) break;
      dir = dir.parent_path();
    }
  }
  if (fs::path d = find_upward(exe, fs::path("morvathen-v4") / p); !d.empty()) return d / "morvathen-v4" / p;
  return p;
}

// Identifies a file by size and CRC32, not by name. A null result with both outputs written means
// a readable file that no registered backend matches. If the file cannot be opened or read to its
// end, crc_out stays untouched, so callers set it to 0 first.
const PsxBiosBackend *bios_backend_for_file(const fs::path &path, uint32_t *crc_out, uint64_t *size_out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;  // a FIFO or device would block or never end
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  // The file was opened at its end, so this position is its size; a failed tellg is negative and
  // becomes size 0.
  const std::streamoff end = in.tellg();
  const uint64_t size = end > 0 ? uint64_t(end) : 0;
  if (size_out) *size_out = size;
  if (size < 1) return nullptr;
  in.seekg(0);
  /* The sum of the whole file, and of the ROM's worth at its start: memory
     takes the first 512 KiB of a longer file as the ROM. */
  constexpr uint64_t kRomBytes = 524288;
  std::vector<char> chunk(1 << 16);
  uint32_t sum = 0xFFFFFFFFu, rom_crc = 0;
  for (uint64_t done = 0; done < size;) {
    uint64_t want = std::min<uint64_t>(chunk.size(), size - done);
    // Makes one read end exactly at kRomBytes, which the equality test below depends on. With 64
    // KiB chunks that is the eighth read.
    if (done < kRomBytes) want = std::min(want, kRomBytes - done);
    if (!in.read(chunk.data(), std::streamsize(want))) return nullptr;
    sum = crc32_update(sum, chunk.data(), size_t(want));
    done += want;
    // Takes the finished CRC of the first 512 KiB while sum itself runs on over the rest of the
    // file.
    if (done == kRomBytes) rom_crc = ~sum;
  }
  const uint32_t crc = ~sum;
  if (crc_out) *crc_out = crc;
  const PsxBiosBackend *found = nullptr;
  // A match of the whole file comes first, and the test on found keeps the earliest registry
  // entry.
  for_each_backend([&](const PsxBiosBackend *b) {
    if (!found && b->image->size == size && b->image->crc32 == crc) found = b;
  });
  // A 1 MiB file whose first 512 KiB equal a registered image gets that image's backend here.
  // crc_out still holds the CRC of the whole file, so it can differ from the backend's own.
  if (!found && size > kRomBytes)
    for_each_backend([&](const PsxBiosBackend *b) {
      if (!found && b->image->size == kRomBytes && b->image->crc32 == rom_crc) found = b;
    });
  return found;
}

// Like bios_backend_for_file, but an unregistered image with a known id is also looked up as a
// module. It shows no message and activates nothing: a failed acquire simply gives null, and the
// text in err is dropped.
const PsxBiosBackend *bios_backend_prepared_for_file(const fs::path &path, const fs::path &exe_dir,
                                                     uint32_t *crc_out) {
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(path, &crc, &size);
  if (crc_out) *crc_out = crc;
  if (b || !psx_bios_module_known_id(crc, static_cast<uint32_t>(size))) return b;
  PsxError err{};
  return psx_bios_module_acquire(path.string().c_str(), exe_dir.string().c_str(), 0, &err);
}

std::string bios_accepted_images(const fs::path &module_dir) {
  std::string text;
  for_each_backend([&](const PsxBiosBackend *b) {
    // The bundled image is left out, since the list tells users which dumps of their own they can
    // supply.
    if (!is_retail(b)) return;
    if (!text.empty()) text += ", ";
    text += std::string(display_name(b)) + " (" + std::to_string(b->image->size / 1024) + " KB)";
  });
  if (modules_supported(module_dir)) {
    for (const PsxKnownBiosImage &k : psx_known_bios_images) {
      // An image whose display name already stands in the text is not listed a second time as one
      // to be built.
      if (text.find(k.display_name) != std::string::npos) continue;
      if (!text.empty()) text += ", ";
      text += std::string(k.display_name) + " (" + std::to_string(k.size / 1024) + " KB, built on first use)";
    }
  }
  return text.empty() ? "(this build ships its own BIOS)" : text;
}

// The string is static so that the returned pointer stays valid after the call.
const char *psx_expected_bios_label() {
  static const std::string label = "SCPH1001.BIN";
  return label.c_str();
}

// On true the matching backend has already been activated, so the caller can go straight on to
// start the machine. An image that is not registered may still be accepted through a module built
// from it, which can make this call slow.
bool validate_bios_for_launch(const fs::path &path, const LaunchSite &site) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    char text[512];
    std::snprintf(text, sizeof text, "The BIOS file %s was not found.\n\nThis build accepts: %s", path.string().c_str(),
                  bios_accepted_images(site.exe_dir).c_str());
    launch_tell(site, "BIOS Not Found", text);
    return false;
  }
  uint32_t crc = 0;
  uint64_t size = 0;
  if (const PsxBiosBackend *b = bios_backend_for_file(path, &crc, &size)) return psx_bios_activate(b) != 0;
  // Stays null when modules are unsupported, and a known image then ends in the mismatch message
  // like any other.
  const char *known = modules_supported(site.exe_dir) ? psx_bios_module_known_id(crc, uint32_t(size)) : nullptr;
  if (known) {
    // The notice appears only when there is no cached module, because only then does the user have
    // to wait for a build.
    if (!psx_bios_module_is_cached(path.string().c_str(), site.exe_dir.c_str()))
      launch_tell(site, "Preparing your BIOS",
                  std::string(known) +
                      " is not part of this build, so it will be compiled from your own image now. "
                      "This happens once and can take a minute; the game starts when it finishes.");
    PsxError err{};
    const PsxBiosBackend *b = psx_bios_module_acquire(path.string().c_str(), site.exe_dir.c_str(), 1, &err);
    if (b) return psx_bios_activate(b) != 0;
    launch_tell(site, "BIOS Not Prepared",
                std::string("Could not build a backend for this BIOS: ") + err.text +
                    "\n\nSee the log beside the executable. Clear the BIOS field to play on the bundled "
                    "OpenBIOS.");
    return false;
  }
  char text[512];
  // A wrong size and a wrong content get different texts. A 524288-byte file always reaches the
  // second one, since the known images have that size.
  if (!plausible_rom_size(size))
    std::snprintf(text, sizeof text,
                  "That BIOS (%llu bytes, CRC32 %08X) does not have the size of any image this build was compiled "
                  "from, so it was not loaded.\n\nThis build accepts: %s",
                  (unsigned long long)size, crc, bios_accepted_images(site.exe_dir).c_str());
  else
    std::snprintf(text, sizeof text,
                  "That BIOS (%llu bytes, CRC32 %08X) is not an image this build was compiled from.\n\nThis build "
                  "accepts: %s\n\nThe compiled-in code would execute against mismatched data and crash.",
                  (unsigned long long)size, crc, bios_accepted_images(site.exe_dir).c_str());
  launch_tell(site, "BIOS Mismatch", text);
  return false;
}

// Chooses the BIOS for a run and activates its backend on the way. An empty path means that the
// run has no BIOS and must not start.
fs::path resolve_bios_for_runtime(const char *configured, bool explicit_path, const fs::path &cached,
                                  const LaunchSite &site) {
  const bool prefer_shipped = s_openbios_allowed && psx_bios_bundled() != nullptr;
  // False only when the bundled image is allowed and present, no backend is selectable and modules
  // are unsupported. The configured and cached paths are then ignored.
  const bool user_route = psx_bios_has_selectable() || modules_supported(site.exe_dir) || !prefer_shipped;
  // With no seeded backend there is no guest code to pair with any BIOS, so this is settled before
  // a path is looked at.
  if (psx_bios_registry_seeded_count() == 0) {
    launch_tell(
        site, "Setup host \xE2\x80\x94 finish Generate & rebuild",
        "This executable is the first-run setup host (no game/BIOS code linked).\n\nUse Generate & rebuild in the "
        "launcher. After that succeeds, open this same shortcut again \xE2\x80\x94 it starts the game from "
        "build-release/ (where bios/, mods/, and settings live).\n\nOr run build-release/<game>.exe directly.");
    return {};
  }
  if (!user_route) return shipped_route(site);
  fs::path candidate;
  // An explicit path replaces the cached one even when it is not found; the cached path is then
  // not tried, and the choice falls to the bundled image or the request below.
  if (explicit_path && configured && *configured) {
    candidate = resolve_bios_path(configured, site.exe_dir);
    if (!present(candidate))
      psx_log(PSX_LOG_ERROR, "morvathen: BIOS file %s not found; looking for another BIOS\n", configured);
  } else {
    candidate = present(cached) ? cached : fs::path();
  }
  if (present(candidate)) {
    if (validate_bios_for_launch(candidate, site)) return candidate;
    // A rejected image falls through to the bundled one only if that is preferred; otherwise the
    // run ends here without a second request.
    if (!prefer_shipped) return {};
  }
  if (prefer_shipped) return shipped_route(site);
  // This only shows messages and yields no path, so the result is empty.
  ask_for_bios(site);
  return {};
}

// Searches exe_dir and then each directory above it, so the nearest accepted file wins; within one
// directory the order of kSubdirs and then of kNames decides. Nothing is activated and no message
// is shown.
fs::path discover_retail_bios_near(const fs::path &exe_dir) {
  // Upper and lower case are both listed because some file systems tell them apart.
  static const char *const kNames[] = {"SCPH1001.BIN", "scph1001.bin", "SCPH-1001.BIN", "scph-1001.bin"};
  static const char *const kSubdirs[] = {"bios", "", "system", "firmware", "morvathen/bios", "morvathen-v4/bios"};
  bool any_backend = false;
  for_each_backend([&](const PsxBiosBackend *) { any_backend = true; });
  auto accepted = [&](const fs::path &f) {
    uint32_t crc = 0;
    uint64_t size = 0;
    const PsxBiosBackend *b = bios_backend_for_file(f, &crc, &size);
    // With no backend registered there is nothing to match against, so only the size and CRC of
    // the first known image pass.
    if (!any_backend) return size == 524288 && crc == 0x37157331u;
    if (b) return is_retail(b);
    // An unregistered image still counts if a module can be made for it.
    return modules_supported(exe_dir) && psx_bios_module_known_id(crc, uint32_t(size)) != nullptr;
  };
  if (exe_dir.empty()) return {};
  std::error_code ec;
  fs::path dir = fs::absolute(exe_dir, ec);
  if (ec) return {};
  for (;;) {
    for (const char *sub : kSubdirs) {
      for (const char *name : kNames) {
        // The empty entry in kSubdirs stands for the directory itself.
        const fs::path f = (*sub ? dir / sub : dir) / name;
        std::error_code e;
        if (!fs::is_regular_file(f, e) || !accepted(f)) continue;
        fs::path c = fs::weakly_canonical(f, e);
        // If the canonical form cannot be had, the plain absolute path of the same file is
        // returned.
        return e ? fs::absolute(f, e) : c;
      }
    }
    if (!dir.has_parent_path() || dir.parent_path() == dir) return {};
    dir = dir.parent_path();
  }
}

// True means that the token was understood, not that a file was found: for "scph1001" the path in
// out may be empty, and the caller has to check it. For "openbios" it is empty by design, as that
// token names no file of the user's.
bool resolve_match_session_bios_path(const char *token, uint32_t required_crc, const fs::path &given,
                                     const char *configured, const fs::path &cached, const fs::path &exe_dir,
                                     fs::path *out, std::string *display) {
  if (display) display->clear();
  if (!token || !*token) return false;
  const std::string t = token;
  if (t == "openbios") {
    if (out) out->clear();
    return true;
  }
  if (t != "scph1001") return false;
  // Stricter than the search in discover_retail_bios_near: the file needs a registered retail
  // backend, so one that a module could still be built for does not pass. A required_crc of 0
  // takes any retail image. The CRC compared is the backend's, so a longer file that matched by
  // its first 512 KiB can qualify.
  auto qualifies = [&](const fs::path &f) {
    if (!present(f)) return false;
    const PsxBiosBackend *b = bios_backend_for_file(f, nullptr, nullptr);
    if (!is_retail(b) || (required_crc != 0 && b->image->crc32 != required_crc)) return false;
    if (display) *display = display_name(b);
    return true;
  };
  fs::path chosen;
  // The order is the given file, the configured path, the cached one and then the search near the
  // executable. A candidate that fails is passed over silently, and display is filled in by the
  // one that qualifies.
  if (!given.empty() && qualifies(given))
    chosen = given;
  else if (configured && *configured && qualifies(resolve_bios_path(configured, exe_dir)))
    chosen = resolve_bios_path(configured, exe_dir);
  else if (qualifies(cached))
    chosen = cached;
  else if (fs::path d = discover_retail_bios_near(exe_dir); qualifies(d))
    chosen = d;
  if (out) *out = chosen;
  return true;
}
