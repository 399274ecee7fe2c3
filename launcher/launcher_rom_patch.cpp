// The user's ROM patch (IPS, IPS32 or BPS) of the cartridge profiles: applied
// to the verified ROM before Play and kept in a cache of patched ROMs named
// by the two digests, published whole (temporary file, flush, rename).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "util/atomic_file.h"
#include "launcher/ips_patch.h"
#include "launcher/launcher_checksums.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_text.h"

namespace {

// Only the model's record of the last prepared patch is emptied; a patched ROM already written to
// the cache directory stays there.
void forget_cache(LauncherModel *m) {
  m->rom_patch_cache_path[0] = m->rom_patch_sha1_hex[0] = 0;
}

// Stores the text and hands `answer` back, so a caller can set the message and return its result
// in one statement.
int say(LauncherModel *m, const char *text, int answer) {
  safe_copy(m->rom_patch_message, sizeof m->rom_patch_message, text);
  return answer;
}

// Each kind of digest the game lists must have matched, not just one of them. With a CRC and SHA-1
// list but no SHA-256 list, the first two flags must be set and the third is ignored. A game that
// lists no digest never verifies.
bool medium_verified(const LauncherModel *m) {
  const PelmoraLauncherCGameInfo &g = m->game;
  const bool crc = g.rom_crc32_known, sha1 = g.rom_sha1 && g.rom_sha1_count,
             sha256 = g.rom_sha256 && g.rom_sha256_count;
  // The SHA-1 text is required even when the game lists only a CRC, because it becomes part of the
  // cache file's name.
  if (!m->medium_selected || !m->medium_sha1_hex[0] || (!crc && !sha1 && !sha256)) return false;
  return (!crc || m->medium_crc_ok) && (!sha1 || m->medium_sha1_ok) && (!sha256 || m->medium_sha256_ok);
}

/* The medium's extension from its last "." after the last separator, or
   ".rom" when it has none or one longer than 12 characters. */
std::string cache_extension(const char *medium) {
  const char *name = medium;
  for (const char *p = medium; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  // The search starts at the file name, so a dot in a directory does not count: "roms.v2/game"
  // gives ".rom", while "roms.v2/game.sfc" gives ".sfc".
  const char *dot = std::strrchr(name, '.');
  return dot && std::strlen(dot) <= 12 ? dot : ".rom";
}

std::string hex_sha1(const uint8_t *data, size_t size) {
  uint8_t digest[20];
  char hex[41];
  pelmoraui_sha1_compute(data, size, digest);
  pelmoraui_sha1_hex(digest, hex);
  return hex;
}

}  // namespace

extern "C" void launcher_model_set_rom_patch(LauncherModel *m, const char *path) {
  if (!m || !m->game.rom_patch_offered) return;
  safe_copy(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, path);
  // An empty path also switches the patch off.
  m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] ? 1 : 0;
  forget_cache(m);
  m->rom_patch_message[0] = 0;
}

extern "C" void launcher_model_clear_rom_patch(LauncherModel *m) {
  if (!m) return;
  PelmoraLauncherCSettings &s = m->settings;
  s.rom_patch_enabled = 0;
  s.rom_patch_path[0] = s.rom_patch_source[0] = s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = 0;
  forget_cache(m);
  m->rom_patch_message[0] = 0;
}

extern "C" void launcher_model_toggle_rom_patch(LauncherModel *m) {
  if (!m || !m->game.rom_patch_offered) return;
  if (!m->settings.rom_patch_path[0]) {
    m->settings.rom_patch_enabled = 0;
    say(m, "Select a patch file first.", 0);
    return;
  }
  // Either direction drops the prepared result, so launcher_model_prepare_rom_patch has to run
  // again before there is a cache path.
  m->settings.rom_patch_enabled = !m->settings.rom_patch_enabled;
  forget_cache(m);
}

// Answers 1 when Play may go on: at once if no patch is wanted, otherwise only after the patched
// ROM was written to the cache. Each 0 leaves its reason in rom_patch_message.
extern "C" int launcher_model_prepare_rom_patch(LauncherModel *m) {
  if (!m) return 0;
  PelmoraLauncherCSettings &s = m->settings;
  const PelmoraLauncherCGameInfo &g = m->game;
  if (!g.rom_patch_offered || !s.rom_patch_enabled) {
    forget_cache(m);
    // With no patch in use the source is the plain medium and both patched digests are empty.
    safe_copy(s.rom_patch_source, sizeof s.rom_patch_source, m->medium_path);
    s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = 0;
    return 1;
  }
  if (!medium_verified(m)) return say(m, "The source ROM must verify before applying a patch.", 0);
  if (!s.rom_patch_path[0] || !g.rom_patch_cache_dir || !*g.rom_patch_cache_dir)
    return say(m, "Patch file or cache directory is unavailable.", 0);
  // All three start null because any step below may fail before filling them; the frees at the end
  // then serve every outcome.
  uint8_t *rom = nullptr, *patch = nullptr, *out = nullptr;
  size_t rom_size = 0, patch_size = 0, out_size = 0;
  const bool read =
      lm_read_whole_file(m->medium_path, &rom, &rom_size) && lm_read_whole_file(s.rom_patch_path, &patch, &patch_size);
  int answer = 0;
  if (!read) {
    answer = say(m, "Could not read the source ROM or patch file.", 0);
  } else if (!rom_patch_apply(rom, rom_size, patch, patch_size, &out, &out_size)) {
    answer = say(m, "Patch rejected: wrong source, invalid data, or checksum failure.", 0);
  } else {
    const std::string patch_sha1 = hex_sha1(patch, patch_size), patched_sha1 = hex_sha1(out, out_size);
    const std::string dir = g.rom_patch_cache_dir;
    const bool sep = dir.back() == '/' || dir.back() == '\\';
    // Both digests are in the name, so another ROM or another patch gets its own file. With
    // directory "cache" and medium "game.sfc" the result is "cache/", the ROM's SHA-1, "-", the
    // patch's SHA-1 and ".sfc". The longest name let through below is 511 characters, 512 bytes
    // with its NUL.
    const std::string name =
        dir + (sep ? "" : "/") + m->medium_sha1_hex + "-" + patch_sha1 + cache_extension(m->medium_path);
    // This is an exact string comparison, so the host's digest must use the same letter case as
    // pelmoraui_sha1_hex.
    if (g.rom_patch_expected && *g.rom_patch_expected && patched_sha1 != g.rom_patch_expected) {
      answer = say(m, "This executable was built for a different patch release.", 0);
    } else if (name.size() >= 512) {
      answer = say(m, "The patched-ROM cache path is too long.", 0);
    } else if (!MorvathenV4::write_file_atomically(name, std::string_view((const char *)out, out_size))) {
      answer = say(m, "Could not write the patched-ROM cache.", 0);
    } else {
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", pelmoraui_crc32_compute(out, out_size));
      // The digests, source and cache path are recorded only now that the file is in place, so
      // they never describe a ROM that failed to be written.
      safe_copy(s.rom_patch_crc32, sizeof s.rom_patch_crc32, crc);
      safe_copy(m->rom_patch_cache_path, sizeof m->rom_patch_cache_path, name.c_str());
      safe_copy(m->rom_patch_sha1_hex, sizeof m->rom_patch_sha1_hex, patched_sha1.c_str());
      safe_copy(s.rom_patch_sha1, sizeof s.rom_patch_sha1, patched_sha1.c_str());
      safe_copy(s.rom_patch_source, sizeof s.rom_patch_source, m->medium_path);
      answer = say(m, "Patch prepared and checksum-verified.", 1);
    }
  }
  std::free(rom);
  std::free(patch);
  std::free(out);
  return answer;
}
