// The game medium, the disc set and their verdicts: what the game boots from
// and whether Play may be pressed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <strings.h>
#include <string>

#include "util/small_file.h"
#include "util/exe_dir.h"
#include "launcher/launcher_checksums.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_clamp.h"
#include "launcher/launcher_text.h"
#include "launcher/launcher_verdict_worker.h"

namespace {

// 511 characters and the terminator fill the 512-byte path fields of the model.
constexpr size_t kPathMax = 511;

bool disc_profile(const LauncherModel *m) {
  return m->profile && m->profile->disc_media;
}

/* The profile uses a BIOS: a disc console with memory cards, or a game that offers the choice. */
bool uses_bios(const LauncherModel *m) {
  return (m->profile && m->profile->disc_media) || m->game.bios_offered;
}

bool no_medium(const LauncherModel *m) {
  return !launcher_model_medium_loaded(m);
}

/* A path that does not fit its field is refused, never cut: a cut path may name another file. */
bool path_fits(const char *path) {
  return !path || std::strlen(path) <= kPathMax;
}

std::string g_exe_dir;  // empty: the folder of /proc/self/exe

// readlink writes no terminator, so the string is built from the returned length. An empty result
// means the folder is unknown, and callers then skip their file.
std::string exe_dir_of_self() {
  if (!g_exe_dir.empty()) return g_exe_dir;
  char buf[1024];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, (size_t)n);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

/* Sidecar `name` beside the executable (an absolute name as it is); empty
   when the executable's folder is unknown. Never the working directory. */
std::string sidecar_beside_self(const char *name) {
  if (!name || !*name) return {};
  if (name[0] == '/') return name;
  const std::string dir = exe_dir_of_self();
  return dir.empty() ? std::string() : dir + "/" + name;
}

// The text after the later of the last "/" and the last "\": "a/b\c.bin" gives "c.bin". Without a
// separator it is the whole name, and null gives an empty string.
std::string last_component(const char *path) {
  const char *p = path ? path : "";
  const char *a = std::strrchr(p, '/'), *b = std::strrchr(p, '\\');
  const char *cut = std::max(a ? a : p - 1, b ? b : p - 1);
  return cut + 1;
}

// The lower-case file name without its last extension, cut to 127 characters: "/g/Game (Disc
// 1).CUE" gives "game (disc 1)". A dot in first place is part of the name, so ".bin" stays whole.
std::string lm_path_stem(const char *path) {
  std::string name = last_component(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  for (char &c : name) c = (char)std::tolower((unsigned char)c);
  return name.substr(0, 127);
}

// The roster's own number when it is at least 1, else the position counted from 1, so index 0
// becomes disc 1. The caller checks the index.
int slot_number(const LauncherModel *m, int i) {
  return m->disc_roster && m->disc_roster[i].number >= 1 ? m->disc_roster[i].number : i + 1;
}

// Stores for each slot whether its file opens now. The ready queries read these flags instead of
// opening files again.
void refresh_located(LauncherModel *m) {
  for (int i = 0; i < m->disc_count; i++) m->disc_located[i] = (uint8_t)lm_file_opens(launcher_model_disc_path(m, i));
}

// Verdict 0 stands for "none yet" and keeps a disc game from launching. The generation counter is
// left alone, as verify_disc advances it separately.
void clear_disc_verdict(LauncherModel *m) {
  m->disc_serial[0] = m->disc_region[0] = 0;
  m->disc_header_ok = 0;
  m->disc_verdict = m->disc_track_count = m->disc_netplay_ok = 0;
  m->disc_toc_fingerprint[0] = m->disc_message[0] = 0;
  m->disc_verdict_pending = 0;
}

void take_disc_verdict(LauncherModel *m, const PelmoraLauncherCDiscVerify &v) {
  safe_copy(m->disc_serial, sizeof m->disc_serial, v.serial);
  safe_copy(m->disc_region, sizeof m->disc_region, v.region);
  m->disc_header_ok = v.header_ok ? 1 : 0;
  m->disc_verdict = v.verdict;
  m->disc_track_count = v.track_count;
  m->disc_netplay_ok = v.netplay_ok;
  safe_copy(m->disc_toc_fingerprint, sizeof m->disc_toc_fingerprint, v.toc_fingerprint);
  safe_copy(m->disc_message, sizeof m->disc_message, v.detail);
}

// Fills in a passing verdict when no verifier answers. The netplay flag and the fingerprint stay
// as clear_disc_verdict left them, so such a disc can launch but does not pass
// launcher_model_netplay_disc_ok.
void placeholder_verdict(LauncherModel *m) {
  safe_copy(m->disc_serial, sizeof m->disc_serial, "SLUS-00000");
  const char *region = m->game.region && *m->game.region ? m->game.region : "NTSC-U";
  safe_copy(m->disc_region, sizeof m->disc_region, region);
  m->disc_header_ok = 1;
  m->disc_verdict = 1;
}

/* Judges the medium: the host's callback on the worker, else a placeholder. */
void verify_disc(LauncherModel *m) {
  clear_disc_verdict(m);
  // Advanced on every call, even when no request follows. The number goes out with the request and
  // is given again when the result is fetched, which ties an answer to the medium it was asked
  // for.
  m->disc_verdict_generation++;
  if (m->game.disc_verify && m->medium_selected) {
    if (!m->worker) m->worker = lvw_create();
    lvw_request(m->worker, m->disc_verdict_generation, m->game.disc_verify, m->medium_path);
    // Must be set before the poll, which returns at once when nothing is pending.
    m->disc_verdict_pending = 1;
    launcher_model_poll(m);  // a cached verdict is taken at once
    return;
  }
  if (m->medium_selected) placeholder_verdict(m);
}

// Compares the ROM's content with the hashes the game info lists. It only ever raises the SHA
// flags, so launcher_model_set_rom has to zero them first; an unreadable file leaves all of them
// at 0.
void identify_rom(LauncherModel *m) {
  uint8_t *data = nullptr;
  size_t size = 0;
  if (!lm_read_whole_file(m->medium_path, &data, &size)) return;
  size_t skip = 0;
  // The hashes cover the data behind a file header. An iNES file loses 16 bytes; otherwise a size
  // 512 over a multiple of 1024 loses 512, so 524800 bytes are hashed as 524288. The magic is
  // tested first and so wins over the size rule.
  if (size > 16 && std::memcmp(data, "NES\x1A", 4) == 0) skip = 16;
  else if (size % 1024 == 512) skip = 512;
  const uint8_t *payload = data + skip;
  const size_t n = size - skip;
  const PelmoraLauncherCGameInfo &g = m->game;
  m->medium_crc_ok = g.rom_crc32_known && pelmoraui_crc32_compute(payload, n) == g.rom_crc32;
  if (g.rom_sha256 && g.rom_sha256_count) {
    uint8_t digest[32];
    pelmoraui_sha256_compute(payload, n, digest);
    // The list holds alternatives: one equal digest is enough.
    for (uint64_t i = 0; i < g.rom_sha256_count; i++)
      if (std::memcmp(g.rom_sha256[i], digest, 32) == 0) m->medium_sha256_ok = 1;
  }
  if (g.rom_sha1 && g.rom_sha1_count) {
    uint8_t digest[20];
    pelmoraui_sha1_compute(payload, n, digest);
    pelmoraui_sha1_hex(digest, m->medium_sha1_hex);
    for (uint64_t i = 0; i < g.rom_sha1_count; i++) {
      const char *e = g.rom_sha1[i];
      // The length is checked first, so an entry that is not exactly 40 characters cannot match.
      // Hex digits compare in either case.
      if (e && std::strlen(e) == 40 && strncasecmp(e, m->medium_sha1_hex, 40) == 0) m->medium_sha1_ok = 1;
    }
  }
  std::free(data);
}

// Brings the disc set in line with the current medium. The first slot with the same path or the
// same stem becomes the selected one; a medium that matches no slot is written into the selected
// slot. It needs medium_path and medium_selected to be set already.
void match_disc_set(LauncherModel *m) {
  if (m->disc_count <= 0) {
    m->disc_selected = -1;
    return;
  }
  // From here on the selection is a valid index, which the writes to the slot arrays below depend
  // on.
  if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
  bool matched = false;
  if (m->medium_path[0] && m->disc_roster) {
    const std::string stem = lm_path_stem(m->medium_path);
    for (int i = 0; i < m->disc_count && !matched; i++) {
      const char *p = launcher_model_disc_path(m, i);
      if (!*p) continue;
      const std::string s = lm_path_stem(p);
      // Comparing stems lets "Game (Disc 2).cue" match a slot that names "Game (Disc 2).bin", in
      // any folder. Two empty stems do not count as a match.
      if (std::strcmp(p, m->medium_path) == 0 || (!stem.empty() && stem == s)) {
        m->disc_selected = i;
        matched = true;
      }
    }
  }
  if (!matched && m->medium_selected) {
    safe_copy(m->disc_path[m->disc_selected], 512, m->medium_path);
    m->disc_located[m->disc_selected] = (uint8_t)lm_file_opens(m->medium_path);
  }
  m->settings.disc_number = m->disc_roster ? slot_number(m, m->disc_selected) : 0;
}

/* The verdict a BIOS path gets from the host: 1 filled, 0 refused, -1 no verifier. */
int lm_bios_verify(const LauncherModel *m, const char *path, PelmoraLauncherCBiosVerify *v) {
  // Zeroed first, so that a field the host's callback leaves alone reads as 0 and the message as
  // empty.
  std::memset(v, 0, sizeof *v);
  // The extended callback takes precedence over the plain one and also receives the medium's path,
  // so its answer may change with the medium.
  if (m->game.bios_verify_ex)
    return m->game.bios_verify_ex(m->game.bios_verify_user, path, m->medium_selected ? m->medium_path : "", v) ? 1 : 0;
  if (m->game.bios_verify) return m->game.bios_verify(path, v) ? 1 : 0;
  return -1;
}

// Rebuilds all BIOS flags and the message for `path`. Since everything is cleared first,
// bios_rejected and its text from an earlier refusal go too. A profile that uses no BIOS counts as
// usable.
void bios_status_from(LauncherModel *m, const char *path) {
  m->bios_usable = m->bios_warning = m->bios_needs_regen = m->bios_not_required = m->bios_rejected = 0;
  m->bios_message[0] = 0;
  if (!uses_bios(m)) {
    m->bios_usable = 1;
    return;
  }
  PelmoraLauncherCBiosVerify v;
  const int r = lm_bios_verify(m, path, &v);
  // Without a verifier an empty path stands for OpenBIOS and is usable; a named file only has to
  // open.
  if (r == -1) {
    if (!*path) {
      m->bios_usable = 1;
      safe_copy(m->bios_message, sizeof m->bios_message, "Using OpenBIOS.");
    } else if (lm_file_opens(path)) {
      m->bios_usable = 1;
    } else {
      safe_copy(m->bios_message, sizeof m->bios_message, "BIOS file not found.");
    }
    return;
  }
  if (r == 0) {
    safe_copy(m->bios_message, sizeof m->bios_message, "BIOS verification failed.");
    return;
  }
  m->bios_not_required = v.not_required ? 1 : 0;
  m->bios_usable = v.usable || v.not_required ? 1 : 0;
  m->bios_warning = v.warning ? 1 : 0;
  // Only a named BIOS can need regeneration; the empty setting never does.
  m->bios_needs_regen = *path && v.needs_regen ? 1 : 0;
  // The host filled this buffer, so its end is terminated before it is read as a string.
  v.message[sizeof v.message - 1] = 0;
  safe_copy(m->bios_message, sizeof m->bios_message, v.message);
  if (!*path && !m->bios_message[0] && m->bios_usable && !m->game.required_bios_label)
    safe_copy(m->bios_message, sizeof m->bios_message, "Using OpenBIOS.");
}

// An absolute path with links resolved. When realpath fails, for example because the file does not
// exist, the given text is used as it is.
std::string real_or_given(const char *path) {
  if (!path || !*path) return {};
  char buf[PATH_MAX];
  if (::realpath(path, buf)) return buf;
  return path;
}

// One path per line in slot order, including slots that are not located, so a line's position is
// its slot index. The medium alone is returned for a single disc, without a roster, when no disc
// is located, or when the list exceeds 4159 characters.
std::string disc_list_text(const LauncherModel *m, const std::string &medium) {
  if (m->disc_count <= 1 || !m->disc_roster || launcher_model_discs_ready_count(m) == 0) return medium;
  std::string text;
  for (int i = 0; i < m->disc_count; i++) text += (i ? "\n" : "") + std::string(launcher_model_disc_path(m, i));
  return text.size() > 4159 ? medium : text;
}

}  // namespace

// The size text doubles as the loaded mark: launcher_model_set_rom writes "--" when the file does
// not open or is empty. Changing that text there means changing it here.
extern "C" int launcher_model_medium_loaded(const LauncherModel *m) {
  return m && m->medium_selected && m->medium_path[0] && std::strcmp(m->medium_size_text, "--") != 0 ? 1 : 0;
}

// Null or an empty text returns to the folder found through /proc/self/exe.
extern "C" void launcher_set_exe_dir(const char *dir) {
  g_exe_dir = dir ? dir : "";
}

// The pointer belongs to a buffer of the calling thread and holds until that thread calls again.
extern "C" const char *launcher_exe_dir(void) {
  thread_local std::string dir;
  dir = exe_dir_of_self();
  return dir.c_str();
}

// The descriptor is closed again at once, so the answer describes this moment only.
extern "C" int lm_file_opens(const char *path) {
  if (!path || !*path) return 0;
  std::string error;
  const int fd = MorvathenV4::open_regular_file(path, error);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

// At most 1024 characters of the line are taken, and carriage returns at its end are dropped. An
// empty first line returns 0, just like an unreadable file; `out` is then an empty string.
extern "C" int lm_read_first_line(const char *path, char *out, size_t size) {
  out[0] = 0;
  std::string text, error;
  if (!path || MorvathenV4::read_small_file(path, text, error) != MorvathenV4::SmallFileRead::ok) return 0;
  std::string line = text.substr(0, std::min(text.find('\n'), (size_t)1024));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  safe_copy(out, size, line.c_str());
  return !line.empty();
}

extern "C" int lm_same_cache_name(const char *a, const char *b) {
  return lps_streq_ci(last_component(a).c_str(), last_component(b).c_str());
}

// The sidecar's first line is itself a path, and the call succeeds only if that file opens. `out`
// may already hold the path when 0 is returned, so callers go by the result.
extern "C" int lm_try_cached_rom_name(const char *name, char *out, size_t size) {
  const std::string path = sidecar_beside_self(name);
  return !path.empty() && lm_read_first_line(path.c_str(), out, size) && lm_file_opens(out) ? 1 : 0;
}

// On success the caller owns the buffer and releases it with free. On failure neither output is
// written. An empty file succeeds with size 0.
extern "C" int lm_read_whole_file(const char *path, uint8_t **out, size_t *out_size) {
  std::FILE *f = path ? MorvathenV4::open_regular_stream(path) : nullptr;
  if (!f) return 0;
  struct stat st;
  if (::fstat(fileno(f), &st) != 0 || st.st_size < 0) {
    std::fclose(f);
    return 0;
  }
  const size_t size = (size_t)st.st_size;
  // malloc(0) may return null, which would make an empty file look like a failed allocation.
  uint8_t *buf = (uint8_t *)std::malloc(size ? size : 1);
  // A file that yields fewer bytes than fstat reported counts as a failure.
  const bool ok = buf && std::fread(buf, 1, size, f) == size;
  std::fclose(f);
  if (!ok) {
    std::free(buf);
    return 0;
  }
  *out = buf;
  *out_size = size;
  return 1;
}

extern "C" int lm_write_sidecar_in_dir(const char *dir, const char *name, const char *text) {
  if (!name || !*name) return 0;
  const std::string d = dir ? dir : "";
  if (d.size() + std::strlen(name) + 1 >= 1100) return 0;
  return write_sidecar_in_dir(d, name, text ? text : "") ? 1 : 0;
}

// Hands the current medium, disc list and BIOS to the sidecar files and to the host's callback.
// The two are independent: host_keeps_sidecars stops only the files.
extern "C" void lm_persist_setup_sidecars(LauncherModel *m) {
  if (!m) return;
  const std::string medium = m->medium_path;
  const std::string bios = uses_bios(m) ? m->settings.bios_path : "";
  const std::string discs = disc_list_text(m, medium);
  if (!m->game.host_keeps_sidecars) {
    // The second folder is that of a rebuilt executable, if there is one, so both programs have
    // the same setup beside them. An empty entry is skipped.
    std::string dirs[2] = {exe_dir_of_self(), ""};
    if (m->rebuilt_exe_path[0]) {
      const std::string r = m->rebuilt_exe_path;
      const size_t cut = r.find_last_of("/\\");
      if (cut != std::string::npos) dirs[1] = r.substr(0, cut);
    }
    for (int i = 0; i < 2; i++) {
      if (dirs[i].empty()) continue;
      lm_write_sidecar_in_dir(dirs[i].c_str(), "rom.cfg", medium.c_str());
      lm_write_sidecar_in_dir(dirs[i].c_str(), "disc.cfg", discs.c_str());
      lm_write_sidecar_in_dir(dirs[i].c_str(), "bios.cfg", bios.c_str());
    }
  }
  // The callback for whole sets comes first; a multi-disc game whose host lacks it falls back to
  // the single-medium one. The path pointers are borrowed from the model or its roster, not
  // copied.
  if (m->disc_count > 1 && m->game.persist_setup_discs) {
    const char *paths[LAUNCHER_MAX_DISCS];
    const int n = std::min(m->disc_count, (int)LAUNCHER_MAX_DISCS);
    for (int i = 0; i < n; i++) paths[i] = launcher_model_disc_path(m, i);
    m->game.persist_setup_discs(m->game.persist_user, paths, n, bios.c_str());
  } else if (m->game.persist_setup) {
    m->game.persist_setup(m->game.persist_user, medium.c_str(), bios.c_str());
  }
}

// Remembers a cartridge ROM beside the executable. It does nothing under a setup host, for disc
// games and sets, or when the file does not open.
extern "C" void lm_persist_cart_rom(LauncherModel *m) {
  if (!m || m->game.setup_host || m->disc_count > 1 || disc_profile(m) || !lm_file_opens(m->medium_path)) return;
  const PelmoraLauncherCGameInfo &g = m->game;
  // launcher_model_rom_verified also returns 0 when the game lists no hashes. Without this
  // distinction such a game's ROM would never be remembered.
  const bool expectations = g.rom_crc32_known || (g.rom_sha256 && g.rom_sha256_count) || (g.rom_sha1 && g.rom_sha1_count);
  if (expectations && !launcher_model_rom_verified(m)) return;
  // The resolved path keeps the entry independent of the working directory of a later start.
  const std::string abs = real_or_given(m->medium_path);
  if (abs.size() > 1023) return;
  const char *name = g.rom_cache_name && *g.rom_cache_name ? g.rom_cache_name : "rom.cfg";
  const std::string path = sidecar_beside_self(name);
  // The folder argument is empty because `path` already includes it.
  if (!path.empty()) write_sidecar_in_dir({}, path.c_str(), abs);
}

// Moves a finished verdict from the worker into the model. While no result for the current
// generation is there, the request stays pending, so the caller has to poll again. A result
// without an answer becomes the placeholder.
extern "C" void launcher_model_poll(LauncherModel *m) {
  if (!m || !m->disc_verdict_pending || !m->worker) return;
  LauncherDiscVerdictResult r;
  if (!lvw_take(m->worker, m->disc_verdict_generation, &r)) return;
  m->disc_verdict_pending = 0;
  if (r.answered) take_disc_verdict(m, r.verdict);
  else placeholder_verdict(m);
}

// Returns 1 at once when nothing is pending, and 0 when the time runs out with the verdict still
// pending. The worker exists whenever a verdict is pending, as verify_disc creates it first.
extern "C" int launcher_model_wait_verdict(LauncherModel *m, int timeout_ms) {
  if (!m || !m->disc_verdict_pending) return 1;
  if (!lvw_wait(m->worker, m->disc_verdict_generation, timeout_ms)) return 0;
  launcher_model_poll(m);
  return 1;
}

// The single entry for a new medium: it stores the path, resets what was known of the old one,
// then identifies, matches and judges the file in that order. A path that is too long leaves the
// current medium in place and sets only job_error.
extern "C" void launcher_model_set_rom(LauncherModel *m, const char *path) {
  if (!m) return;
  m->job_error[0] = 0;
  if (!path_fits(path)) {
    safe_copy(m->job_error, sizeof m->job_error, "That path is longer than 511 characters; move the file to a shorter path.");
    return;
  }
  m->medium_selected = path && *path ? 1 : 0;
  m->medium_missing = m->medium_selected && !lm_file_opens(path) ? 1 : 0;
  safe_copy(m->medium_path, sizeof m->medium_path, m->medium_selected ? path : "");
  m->medium_sha1_hex[0] = 0;
  // The patched image was made from the previous medium; left in place,
  // launcher_model_effective_rom_path would still return it.
  m->rom_patch_cache_path[0] = m->rom_patch_sha1_hex[0] = 0;
  safe_copy(m->medium_name, sizeof m->medium_name, m->medium_selected ? last_component(m->medium_path).c_str() : "(none)");
  m->medium_size_text[0] = 0;
  m->medium_crc_ok = m->medium_sha256_ok = m->medium_sha1_ok = 0;
  struct stat st;
  if (m->medium_selected && lm_file_opens(m->medium_path) && ::stat(m->medium_path, &st) == 0 && st.st_size > 0) {
    // One megabit is 131072 bytes, so a file of 524288 bytes reads "0.50 MB (4 Mbit)".
    std::snprintf(m->medium_size_text, sizeof m->medium_size_text, "%.2f MB (%ld Mbit)",
                  (double)st.st_size / 1048576.0, (long)(st.st_size / 131072));
    // Cartridges are read and hashed here; discs are judged by verify_disc below instead.
    if (!disc_profile(m)) identify_rom(m);
  }
  if (!m->medium_size_text[0]) safe_copy(m->medium_size_text, sizeof m->medium_size_text, "--");
  match_disc_set(m);
  if (disc_profile(m)) verify_disc(m);
  // The extended verifier looks at the medium too, so its BIOS status has to be taken again once
  // the new path is stored. The plain one sees only the BIOS path and needs no repeat.
  if (uses_bios(m) && m->game.bios_verify_ex) launcher_model_refresh_bios_status(m);
}

extern "C" void launcher_model_select_disc(LauncherModel *m, int index) {
  if (!m || index < 0 || index >= m->disc_count || index == m->disc_selected) return;
  // Set before the medium changes, because match_disc_set falls back to the selected slot. A slot
  // without a path clears the medium.
  m->disc_selected = index;
  launcher_model_set_rom(m, launcher_model_disc_path(m, index));
}

extern "C" void launcher_model_set_disc_path(LauncherModel *m, int index, const char *path) {
  if (!m || index < 0 || index >= m->disc_count) return;
  if (!path_fits(path)) {
    safe_copy(m->job_error, sizeof m->job_error, "That path is longer than 511 characters; move the file to a shorter path.");
    return;
  }
  safe_copy(m->disc_path[index], 512, path);
  // The effective path is tested, not the argument: with an empty entry the roster's own path
  // applies again.
  m->disc_located[index] = (uint8_t)lm_file_opens(launcher_model_disc_path(m, index));
  if (index == m->disc_selected) launcher_model_set_rom(m, launcher_model_disc_path(m, index));
}

// Takes the first located disc as a pattern and looks for the others by swapping the disc number
// in its path. With disc 1 at "/g/Game (Disc 1).cue", disc 2 is tried as "/g/Game (Disc 2).cue".
// Returns the number of slots filled.
extern "C" int launcher_model_autofill_sibling_discs(LauncherModel *m) {
  if (!m || !m->disc_roster || m->disc_count <= 1) return 0;
  refresh_located(m);
  int src = -1;
  for (int i = 0; i < m->disc_count && src < 0; i++)
    if (m->disc_located[i]) src = i;
  if (src < 0) return 0;
  const std::string s = launcher_model_disc_path(m, src);
  const int n = slot_number(m, src);
  int filled = 0;
  for (int j = 0; j < m->disc_count; j++) {
    const int num = slot_number(m, j);
    // Located slots are kept, and a slot with the pattern's own number would only lead back to the
    // same file.
    if (m->disc_located[j] || num == n) continue;
    for (const char *word : {"disc", "cd"})
      for (const char *sep : {" ", ""}) {
        if (m->disc_located[j]) break;
        // For disc 1 the tokens tried are "disc 1", "disc1", "cd 1" and "cd1", until one leads to
        // a file that opens.
        const std::string token = std::string(word) + sep + std::to_string(n);
        const size_t wl = std::strlen(word);
        std::string out;
        int replaced = 0;
        for (size_t i = 0; i < s.size();) {
          // The word matches in any case, the separator and number exactly. The digit test keeps
          // "disc 1" from matching inside "disc 10".
          bool hit = i + token.size() <= s.size() && strncasecmp(s.c_str() + i, word, wl) == 0 &&
                     s.compare(i + wl, token.size() - wl, token, wl, token.size() - wl) == 0 &&
                     !(i + token.size() < s.size() && std::isdigit((unsigned char)s[i + token.size()]));
          if (hit) {
            // The word is copied from the path, so its upper and lower case survive. Every
            // occurrence is replaced, which covers a folder and a file that both carry the number.
            out += s.substr(i, wl + std::strlen(sep)) + std::to_string(num);
            i += token.size();
            replaced++;
          } else {
            out += s[i++];
          }
        }
        if (!replaced || out.size() > kPathMax || !lm_file_opens(out.c_str())) continue;
        launcher_model_set_disc_path(m, j, out.c_str());
        filled++;
      }
  }
  return filled;
}

extern "C" int launcher_model_disc_count(const LauncherModel *m) {
  return m ? m->disc_count : 0;
}

// -1 without a disc set, otherwise clamped to a valid slot index.
extern "C" int launcher_model_disc_selected(const LauncherModel *m) {
  if (!m || m->disc_count <= 0) return -1;
  return clampi(m->disc_selected, 0, m->disc_count - 1);
}

extern "C" int launcher_model_disc_number(const LauncherModel *m, int index) {
  if (!m || !m->disc_roster || index < 0 || index >= m->disc_count) return 0;
  return slot_number(m, index);
}

// A generated label lives in the slot's own buffer in the model, so the labels of several slots
// can be in use together.
extern "C" const char *launcher_model_disc_label(LauncherModel *m, int index) {
  if (!m || index < 0 || index >= m->disc_count) return "";
  if (m->disc_roster && m->disc_roster[index].label && *m->disc_roster[index].label) return m->disc_roster[index].label;
  std::snprintf(m->disc_label_text[index], sizeof m->disc_label_text[index], "Disc %d", slot_number(m, index));
  return m->disc_label_text[index];
}

// A path set for the slot wins over the roster's. The result is an empty string, not null, when
// neither exists.
extern "C" const char *launcher_model_disc_path(const LauncherModel *m, int index) {
  if (!m || index < 0 || index >= m->disc_count) return "";
  if (m->disc_path[index][0]) return m->disc_path[index];
  if (m->disc_roster && m->disc_roster[index].path) return m->disc_roster[index].path;
  return "";
}

// Uses the roster's path even when the slot has another one set. The result points into the
// roster's string.
extern "C" const char *launcher_model_disc_suggested_name(const LauncherModel *m, int index) {
  if (!m || !m->disc_roster || index < 0 || index >= m->disc_count || !m->disc_roster[index].path) return "";
  const char *p = m->disc_roster[index].path;
  const char *a = std::strrchr(p, '/'), *b = std::strrchr(p, '\\');
  const char *cut = std::max(a ? a : p - 1, b ? b : p - 1);
  return cut + 1;
}

extern "C" int launcher_model_disc_ready(const LauncherModel *m, int index) {
  if (!m || index < 0 || index >= m->disc_count) return 0;
  return m->disc_located[index];
}

extern "C" int launcher_model_discs_ready_count(const LauncherModel *m) {
  int n = 0;
  for (int i = 0; m && i < m->disc_count; i++) n += m->disc_located[i];
  return n;
}

extern "C" const char *launcher_model_rom_path(const LauncherModel *m) {
  return m ? m->medium_path : "";
}

extern "C" const char *launcher_model_effective_rom_path(const LauncherModel *m) {
  if (!m) return "";
  return m->rom_patch_cache_path[0] ? m->rom_patch_cache_path : m->medium_path;
}

// Every kind of hash the game lists has to match: with a CRC and SHA-1 values, both must. With
// none listed the answer is 0, although launcher_model_can_launch still lets such a ROM start.
extern "C" int launcher_model_rom_verified(const LauncherModel *m) {
  if (!m || !m->medium_selected) return 0;
  const PelmoraLauncherCGameInfo &g = m->game;
  const bool crc = g.rom_crc32_known, sha256 = g.rom_sha256 && g.rom_sha256_count, sha1 = g.rom_sha1 && g.rom_sha1_count;
  if (!crc && !sha256 && !sha1) return 0;
  return (!crc || m->medium_crc_ok) && (!sha256 || m->medium_sha256_ok) && (!sha1 || m->medium_sha1_ok);
}

extern "C" void launcher_model_refresh_bios_status(LauncherModel *m) {
  if (m) bios_status_from(m, m->settings.bios_path);
}

extern "C" void launcher_model_set_bios_path(LauncherModel *m, const char *path) {
  if (!m) return;
  if (!path_fits(path)) {
    safe_copy(m->bios_message, sizeof m->bios_message, "That BIOS path is longer than 511 characters; move the file to a shorter path.");
    m->bios_rejected = 1;
    return;
  }
  const std::string p = real_or_given(path);
  // Resolving links can lengthen a path that fitted before, so the limit is tested again.
  if (p.size() > kPathMax) {
    safe_copy(m->bios_message, sizeof m->bios_message, "That BIOS path is longer than 511 characters; move the file to a shorter path.");
    m->bios_rejected = 1;
    return;
  }
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, p.c_str());
  // A direct choice ends any switch in progress; the status is then rebuilt before the setup is
  // saved.
  m->bios_pending_path[0] = m->bios_previous_path[0] = 0;
  m->bios_switch_pending = 0;
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

// Sorts a chosen BIOS into three outcomes: taken at once, refused with a message, or held as
// pending until it is regenerated. Choosing the current path again changes nothing.
extern "C" void launcher_model_request_bios_path(LauncherModel *m, const char *path) {
  if (!m) return;
  const std::string p = real_or_given(path);
  if (p.size() > kPathMax) {
    safe_copy(m->bios_message, sizeof m->bios_message, "That BIOS path is longer than 511 characters; move the file to a shorter path.");
    m->bios_rejected = 1;
    return;
  }
  if (p == m->settings.bios_path) return;
  PelmoraLauncherCBiosVerify v;
  int r = lm_bios_verify(m, p.c_str(), &v);
  if (r == -1) {
    launcher_model_set_bios_path(m, p.c_str());
    return;
  }
  // A refusal by the host is treated as a need to regenerate, so a named file goes on to the
  // pending branch below instead of being rejected.
  if (r == 0) {
    std::memset(&v, 0, sizeof v);
    safe_copy(v.message, sizeof v.message, "BIOS verification failed.");
    v.needs_regen = !p.empty();
  }
  v.message[sizeof v.message - 1] = 0;
  // The empty path is accepted whatever the verifier said, so the way back to OpenBIOS stays open.
  if (p.empty() || (v.usable && !v.needs_regen)) {
    launcher_model_set_bios_path(m, p.c_str());
    return;
  }
  if (!v.usable && !v.needs_regen) {
    safe_copy(m->bios_message, sizeof m->bios_message, v.message[0] ? v.message : "That file is not a usable BIOS.");
    m->bios_rejected = 1;
    return;
  }
  // Only a BIOS that needs regeneration gets this far. An open wizard switches the setting
  // immediately; otherwise it stays unchanged and a confirmation is raised.
  safe_copy(m->bios_pending_path, sizeof m->bios_pending_path, p.c_str());
  safe_copy(m->bios_message, sizeof m->bios_message,
            v.message[0] ? v.message
                         : "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or "
                           "Use OpenBIOS).");
  if (m->setup_wizard_open) {
    // Saved on the first switch only: going from A to B and then to C still keeps A as the
    // previous BIOS.
    if (!m->bios_switch_pending) safe_copy(m->bios_previous_path, 512, m->settings.bios_path);
    safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, p.c_str());
    m->bios_switch_pending = 1;
    // The refresh clears the message, so the text is set aside and put back if the refresh brings
    // none.
    char kept[256];
    safe_copy(kept, sizeof kept, m->bios_message);
    launcher_model_refresh_bios_status(m);
    if (!m->bios_message[0]) safe_copy(m->bios_message, sizeof m->bios_message, kept);
  } else {
    m->bios_switch_confirm = 1;
  }
}

extern "C" void launcher_model_bios_confirm_cancel(LauncherModel *m) {
  if (!m) return;
  m->bios_switch_confirm = 0;
  m->bios_pending_path[0] = 0;
  // A cancelled regeneration request leads back to the wizard.
  if (m->bios_regen_requested) {
    m->bios_regen_requested = 0;
    m->setup_wizard_open = 1;
  }
  launcher_model_refresh_bios_status(m);
}

extern "C" int launcher_model_bios_applies(const LauncherModel *m) {
  return m && uses_bios(m) && !m->bios_not_required ? 1 : 0;
}

extern "C" int launcher_model_bios_missing(const LauncherModel *m) {
  return m && uses_bios(m) && !m->bios_not_required && !m->bios_usable ? 1 : 0;
}

// Tells whether the BIOS is what stops Play. A missing medium, an unaccepted disc or a running job
// gives 0, since those are other reasons. With a required_bios_label only the need to regenerate
// is reported here.
extern "C" int launcher_model_bios_blocks_play(const LauncherModel *m) {
  if (!m || !uses_bios(m) || m->job_running || no_medium(m)) return 0;
  if (disc_profile(m) && (m->disc_verdict == 0 || m->disc_verdict == 3)) return 0;
  if (!m->settings.bios_path[0]) return 0;
  if (m->bios_needs_regen) return 1;
  return !m->game.required_bios_label && !m->bios_usable ? 1 : 0;
}

extern "C" void launcher_model_bios_play_prompt(LauncherModel *m) {
  if (m) m->bios_play_prompt = 1;
}

extern "C" void launcher_model_bios_play_use_openbios(LauncherModel *m) {
  if (!m) return;
  m->bios_play_prompt = 0;
  launcher_model_request_bios_path(m, "");
}

extern "C" void launcher_model_bios_play_cancel(LauncherModel *m) {
  if (m) m->bios_play_prompt = 0;
}

extern "C" int launcher_model_bios_prepare_available(const LauncherModel *m) {
  return m && m->game.setup_host && m->game.bios_prepare ? 1 : 0;
}

extern "C" const char *launcher_model_bios_prepare_title(const LauncherModel *m) {
  return m && m->game.bios_prepare_title ? m->game.bios_prepare_title : "Prepare this BIOS";
}

extern "C" const char *launcher_model_bios_prepare_note(const LauncherModel *m) {
  return m && m->game.bios_prepare_note
             ? m->game.bios_prepare_note
             : "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this "
               "machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";
}

extern "C" const char *launcher_model_bios_prepare_button(const LauncherModel *m) {
  return m && m->game.bios_prepare_button ? m->game.bios_prepare_button : "Prepare BIOS";
}

extern "C" int launcher_model_setup_needs_bios_regen(const LauncherModel *m) {
  return m && m->game.setup_host && uses_bios(m) && m->settings.bios_path[0] && m->bios_needs_regen ? 1 : 0;
}

// Null means either that nothing needs regenerating or that nothing blocks it, so
// launcher_model_can_start_bios_regen asks both questions. The order of the tests decides which
// reason is shown.
extern "C" const char *launcher_model_setup_bios_regen_blocker(const LauncherModel *m) {
  if (!launcher_model_setup_needs_bios_regen(m)) return nullptr;
  if (m->job_running) return "Wait for the current job to finish";
  // With bios_prepare the tests for a generator and for the discs below do not apply.
  if (m->game.bios_prepare) return nullptr;
  if (!m->game.prepare_generate && !m->game.prepare_disc) return "Generate is unavailable (project/SDK not found)";
  if (no_medium(m)) return "Select a disc image first";
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count) return "Locate every disc of the set first";
  if (disc_profile(m) && (m->disc_verdict == 0 || m->disc_verdict == 3)) return "Disc image not accepted";
  return nullptr;
}

extern "C" int launcher_model_can_start_bios_regen(const LauncherModel *m) {
  return launcher_model_setup_needs_bios_regen(m) && !launcher_model_setup_bios_regen_blocker(m) ? 1 : 0;
}

extern "C" int launcher_model_setup_media_confirm_only(const LauncherModel *m) {
  return m && m->game.setup_host && !m->game.sources_required && (m->game.prepare_generate || m->game.prepare_disc)
             ? 1
             : 0;
}

// Verdicts 0 and 3 stop a disc, so Play waits while a verdict is pending. A cartridge is held only
// to the hashes the game lists.
extern "C" int launcher_model_can_launch(const LauncherModel *m) {
  if (!m || no_medium(m)) return 0;
  // A patch that is switched on but has no file blocks the start.
  if (m->game.rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return 0;
  const PelmoraLauncherCGameInfo &g = m->game;
  if (disc_profile(m)) {
    if (m->disc_verdict == 0 || m->disc_verdict == 3) return 0;
  } else {
    if (g.rom_crc32_known && !m->medium_crc_ok) return 0;
    if (g.rom_sha256 && g.rom_sha256_count && !m->medium_sha256_ok) return 0;
    if (g.rom_sha1 && g.rom_sha1_count && !m->medium_sha1_ok) return 0;
  }
  if (uses_bios(m) && !m->bios_usable) return 0;
  return m->job_running ? 0 : 1;
}

// Stricter than launching for disc sets: every disc must be located, and required sources must be
// ready.
extern "C" int launcher_model_can_finish_setup(const LauncherModel *m) {
  if (!m || m->job_running || !m->medium_selected || !m->medium_path[0]) return 0;
  if (uses_bios(m) && !m->bios_usable) return 0;
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count) return 0;
  if (m->game.sources_required && !m->sources_ready) return 0;
  if (disc_profile(m)) {
    if (m->disc_verdict == 0 || m->disc_verdict == 3) return 0;
    // A placeholder verdict does not get past this, because it leaves the netplay flag at 0.
    if (m->game.netplay_available && !m->disc_netplay_ok) return 0;
  }
  return 1;
}

extern "C" void launcher_model_finish_setup(LauncherModel *m) {
  if (!launcher_model_can_finish_setup(m)) return;
  // Saved first, while the wizard still counts as open.
  lm_persist_setup_sidecars(m);
  m->setup_wizard_open = 0;
  m->job_status[0] = m->job_error[0] = 0;
}

extern "C" int launcher_model_netplay_disc_ok(const LauncherModel *m) {
  if (!m || !m->game.netplay_available) return 0;
  if (!disc_profile(m)) return 1;
  // Only verdict 1 with a fingerprint will do, while launching accepts other verdicts besides 0
  // and 3.
  return m->medium_selected && m->disc_verdict == 1 && m->disc_netplay_ok && m->disc_toc_fingerprint[0] ? 1 : 0;
}

extern "C" void launcher_model_set_memcard_path(LauncherModel *m, int slot, const char *path) {
  // Slots 0 and 1 exist, and only for profiles whose save_kind is 2; other calls are ignored.
  if (!m || slot < 0 || slot > 1 || !m->profile || m->profile->save_kind != 2) return;
  if (!path_fits(path)) {
    safe_copy(m->job_error, sizeof m->job_error, "That path is longer than 511 characters; move the file to a shorter path.");
    return;
  }
  safe_copy(m->settings.memcard_path[slot], 512, path);
  lm_inspect_memcard(m, slot);
}
