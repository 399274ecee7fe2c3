// The wizard's disc and BIOS choices in their sidecar files, the disc roster
// of game.toml and the BIOS a generate works from.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "overlays/codegen_fs.h"
#include "overlays/codegen_host.h"
#include "util/crc32.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace {

// Gives the working directory, or an empty path on failure, as one of the places where the
// wizard's disc and BIOS choices are kept. The host_persist functions store a choice in the shared
// state and in disc.cfg or bios.cfg, and persist_relaunch_sidecars puts the files beside the
// product before a relaunch. codegen_choose_bios prefers the wizard's choice, then a saved
// bios.cfg, then a retail image found by searching, and otherwise settles on the open BIOS.
// Writing an empty text removes the file, so clearing a choice takes the same path as saving one.
// Project and build folders are known only after codegen_host_discover.
fs::path cwd() {
  std::error_code ec;
  return fs::current_path(ec);
}

/* The three places of a sidecar: project root, working directory, beside the product. */
std::vector<fs::path> sidecar_dirs() {
  const CodegenHostState &h = codegen_host();
  std::vector<fs::path> dirs;
  for (const fs::path &d : {h.project_root, cwd(), h.build_dir})
    if (!d.empty()) dirs.push_back(d);
  return dirs;
}

void write_sidecars(const char *name, const std::string &text) {
  // Each place is tried whatever happened at the others, and a failed write is not reported.
  for (const fs::path &d : sidecar_dirs()) codegen_write_line_file(d / name, text);
}

bool is_retail_bios(const fs::path &p) {
  std::error_code ec;
  // The size, 512 * 1024 bytes, is tested first so that only files of exactly that length are read
  // and checksummed.
  if (!codegen_is_file(p) || fs::file_size(p, ec) != 524288) return false;
  std::ifstream in(p, std::ios::binary);
  std::vector<char> data(524288);
  if (!in.read(data.data(), (std::streamsize)data.size())) return false;
  return crc32_compute(data.data(), data.size()) == 0x37157331u;
}

/* The retail image searched from `start` and up to 5 of its parents. */
std::string search_retail_bios(const fs::path &start) {
  static const char *const kNames[] = {"SCPH1001.BIN", "scph1001.bin", "SCPH-1001.BIN", "scph-1001.bin"};
  static const char *const kSubdirs[] = {"bios", ".", "system", "firmware", "morvathen/bios", "morvathen-v4/bios"};
  fs::path d = start;
  // Step 0 is `start` itself, so at most six folders are searched, each with 6 subfolders and 4
  // names: 144 candidates at the most.
  for (int up = 0; up <= 5 && !d.empty(); up++) {
    for (const char *sub : kSubdirs)
      for (const char *name : kNames) {
        const fs::path c = (std::string(sub) == "." ? d : d / sub) / name;
        if (is_retail_bios(c)) return c.string();
      }
    if (d.parent_path() == d) break;
    d = d.parent_path();
  }
  return {};
}

}  // namespace

bool absolutize_existing_file(std::string *out, const std::string &path) {
  // On false `out` is left untouched, so a caller must clear an old value itself, as
  // host_persist_setup does.
  if (!codegen_is_file(path)) return false;
  std::error_code ec;
  const fs::path a = fs::absolute(path, ec);
  *out = ec ? path : a.lexically_normal().string();
  return true;
}

bool write_sidecar_near_exe(const fs::path &exe, const char *name, const std::string &text) {
  return codegen_write_line_file(exe.parent_path() / name, text);
}

int host_persist_setup(void *, const char *disc, const char *bios) {
  CodegenHostState &h = codegen_host();
  // A null `bios` leaves the choice alone. Any other value counts as explicit, and one that names
  // no file clears wizard_bios, which removes the bios.cfg files.
  if (bios) {
    h.wizard_bios_explicit = true;
    if (!absolutize_existing_file(&h.wizard_bios, bios)) h.wizard_bios.clear();
    write_sidecars("bios.cfg", h.wizard_bios);
  }
  // Unlike the BIOS, an empty disc changes nothing: the existing disc.cfg files stay.
  if (disc && *disc) write_sidecars("disc.cfg", disc);
  return 0;
}

int host_persist_setup_discs(void *ctx, const char *const *discs, int count, const char *bios) {
  host_persist_setup(ctx, nullptr, bios);
  CodegenHostState &h = codegen_host();
  h.wizard_discs.clear();
  std::string text;
  bool any = false;
  // Takes at most eight discs. A null entry becomes an empty line to hold its place, so "a", null,
  // "c" gives "a", a blank line, then "c".
  for (int i = 0; i < count && i < 8; i++) {
    const std::string d = discs && discs[i] ? discs[i] : "";
    h.wizard_discs.push_back(d);
    any = any || !d.empty();
    text += (i ? "\n" : "") + d;
  }
  while (!h.wizard_discs.empty() && h.wizard_discs.back().empty()) h.wizard_discs.pop_back();
  // With no disc named, or a text over 8238 bytes, the files are left as they were, though the
  // roster in the state has already changed.
  if (any && text.size() <= 8238) write_sidecars("disc.cfg", text);
  return 0;
}

// Reads only the first `discs` array of the [game] table, line by line, and returns at most eight
// paths.
std::vector<std::string> load_game_toml_disc_roster() {
  const CodegenHostState &h = codegen_host();
  std::vector<std::string> discs;
  std::ifstream in(h.game_toml);
  bool in_game = false, in_array = false;
  for (std::string raw; std::getline(in, raw) && discs.size() < 8;) {
    if (raw.size() > 1599) raw.resize(1599);
    const size_t start = raw.find_first_not_of(" \t");
    const std::string line = start == std::string::npos ? "" : raw.substr(start);
    size_t from = 0;
    if (!in_array) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        // Any other header, [game.extra] included, turns this off again.
        in_game = line.rfind("[game]", 0) == 0;
        continue;
      }
      if (!in_game || line.rfind("discs", 0) != 0) continue;
      const size_t eq = line.find_first_not_of(" \t", 5);
      if (eq == std::string::npos || line[eq] != '=') continue;
      in_array = true;
      // Scanning starts after the "=", so entries on the key's own line are read and the opening
      // bracket is simply passed over.
      from = eq + 1;
    }
    for (size_t i = from; i < line.size() && discs.size() < 8; i++) {
      if (line[i] == '#') break;
      if (line[i] == ']') {
        in_array = false;
        break;
      }
      if (line[i] != '"') continue;
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) break; /* not closed on its line: dropped */
      std::string path = line.substr(i + 1, close - i - 1);
      // A leading slash, a backslash or a drive such as "C:" counts as absolute. Other paths are
      // joined to the project root.
      const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                                              (path.size() > 1 && std::isalpha((unsigned char)path[0]) && path[1] == ':'));
      discs.push_back(absolute ? path : (h.project_root / path).string());
      // Jumping to the closing quote keeps a "#" or "]" inside a path from being taken for a
      // comment or the end of the array.
      i = close;
    }
    if (!in_array) break;
  }
  return discs;
}

/* The BIOS a generate uses: true with `bios` (empty for the open BIOS),
   false when the wizard's choice has gone. */
bool codegen_choose_bios(std::string *bios, std::string *error) {
  CodegenHostState &h = codegen_host();
  bios->clear();
  if (!h.wizard_bios.empty()) {
    // Joining an absolute path to a folder yields that same path, so the second and third tries
    // matter only for a relative choice.
    for (const fs::path &c : {fs::path(h.wizard_bios), h.project_root / h.wizard_bios, h.build_dir / h.wizard_bios})
      if (codegen_is_file(c)) {
        *bios = c.string();
        return true;
      }
    *error = "Staged BIOS not found: " + h.wizard_bios;
    return false;
  }
  // An explicit choice with no path means the open BIOS, so neither the saved files nor the search
  // may override it.
  if (h.wizard_bios_explicit) return true;
  bool any_cfg = false;
  for (const fs::path &d : {h.project_root, h.build_dir, cwd()}) {
    if (d.empty() || !codegen_is_file(d / "bios.cfg")) continue;
    any_cfg = true;
    const std::string named = codegen_first_line(d / "bios.cfg");
    // A bios.cfg that names a missing file is passed over, and the next folder's is tried.
    if (codegen_is_file(named)) {
      *bios = named;
      return true;
    }
  }
  // Some bios.cfg exists but none leads to a file: the open BIOS is used, and no image is searched
  // for.
  if (any_cfg) return true;
  for (const fs::path &start : {h.project_root, h.build_dir}) {
    if (start.empty()) continue;
    const std::string found = search_retail_bios(start);
    if (found.empty()) continue;
    *bios = found;
    // Saved so that the next run finds the image through bios.cfg without searching again.
    write_sidecars("bios.cfg", found);
    psx_log(PSX_LOG_INFO, "morvathen-codegen: setup adopted retail BIOS %s\n", found.c_str());
    return true;
  }
  return true;
}

void persist_relaunch_sidecars(const fs::path &exe, const std::string &disc) {
  const CodegenHostState &h = codegen_host();
  // The resolved product path takes precedence over the caller's `exe`, which is used only when
  // none is known.
  const fs::path target = h.exe_path.empty() ? exe : h.exe_path;
  std::vector<fs::path> places = {cwd()};
  if (!h.project_root.empty()) places.push_back(h.project_root);
  const auto put = [&](const char *name, const std::string &text) {
    write_sidecar_near_exe(target, name, text);
    for (const fs::path &d : places) codegen_write_line_file(d / name, text);
  };
  if (!disc.empty()) put("disc.cfg", disc);
  // The open BIOS was chosen, so old bios.cfg files must go; one left behind could bring back the
  // earlier BIOS on the next start.
  if (h.wizard_bios_explicit && h.wizard_bios.empty()) {
    if (!h.build_dir.empty()) codegen_write_line_file(h.build_dir / "bios.cfg", "");
    put("bios.cfg", "");
    return;
  }
  // The wizard's file comes first, then the first bios.cfg in `places` that yields a name. If
  // neither gives one, the existing files are left alone.
  std::string bios = codegen_is_file(h.wizard_bios) ? h.wizard_bios : "";
  for (const fs::path &d : places)
    if (bios.empty() && codegen_is_file(d / "bios.cfg")) bios = codegen_first_line(d / "bios.cfg");
  if (!bios.empty()) put("bios.cfg", bios);
}
