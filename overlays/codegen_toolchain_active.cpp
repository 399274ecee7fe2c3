// Which toolchain pack the generate-and-rebuild host uses, and putting it
// first on the search paths of every program the host starts.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "overlays/codegen_fs.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"

namespace fs = std::filesystem;

namespace {

/* PATH-like `var` becomes `front` before its old value, unless the old
   value already holds it. */
void prepend_env(const char *var, const std::string &front) {
  // Activation runs repeatedly in one process; the check for an existing entry keeps these
  // variables from growing each time.
  const std::string old = codegen_env_text(var);
  if (old.empty()) setenv(var, front.c_str(), 1);
  else if (old.find(front) == std::string::npos) setenv(var, (front + ":" + old).c_str(), 1);
}

// Prefers python3 over python. An empty path means the pack brings no interpreter, and callers
// then leave the python settings alone.
fs::path pack_interpreter(const fs::path &pack) {
  for (const char *name : {"python/bin/python3", "python/bin/python"})
    if (codegen_is_file(pack / name)) return pack / name;
  return {};
}

}  // namespace

// The order of the table is the search order: resolve_toolchain_bin takes the first base with a
// pack, and preferred_toolchain_cache_root the first that fits. Unset variables drop out, so the
// result can be empty.
std::vector<fs::path> collect_toolchain_cache_bases() {
  const std::pair<const char *, const char *> sources[] = {
      {"DUNMERE_TOOLCHAIN_CACHE", ""},
      {"DUNMERE_DATA_HOME", "toolchains/cmake-clang-v1"},
      {"XDG_DATA_HOME", "dunmere/toolchains/cmake-clang-v1"},
      {"XDG_DATA_HOME", "morvathen/toolchains/cmake-clang-v1"},
      {"HOME", ".local/share/dunmere/toolchains/cmake-clang-v1"},
      {"HOME", ".local/share/morvathen/toolchains/cmake-clang-v1"}};
  std::vector<fs::path> bases;
  for (const auto &[var, rel] : sources) {
    const std::string v = codegen_env_text(var);
    if (v.empty()) continue;
    // An empty rel must not be appended: path / "" would add a trailing slash, and the comparison
    // below would miss an equal base.
    const fs::path base = *rel ? fs::path(v) / rel : fs::path(v);
    if (base.string().size() > 1399) continue;
    bool seen = false;
    // With XDG_DATA_HOME set to HOME's .local/share, the XDG and HOME rows give the same paths,
    // and the later ones are dropped.
    for (const fs::path &b : bases) seen = seen || b == base;
    if (!seen) bases.push_back(base);
  }
  return bases;
}

std::optional<fs::path> preferred_toolchain_cache_root() {
  const std::vector<fs::path> bases = collect_toolchain_cache_bases();
  // The match is on the whole path text. With DUNMERE_TOOLCHAIN_CACHE=/opt/tc and HOME=/home/u,
  // installs go below /home/u/.local/share/dunmere, although /opt/tc is searched first.
  for (const fs::path &b : bases)
    if (b.string().find("dunmere") != std::string::npos) return b;
  if (bases.empty()) return std::nullopt;
  return bases.front();
}

// Goes from the most explicit choice to the most general. Each candidate only needs a cmake file;
// whether it runs is left to host_portable_cmake_ready.
std::optional<fs::path> resolve_toolchain_bin() {
  const CodegenHostState &h = codegen_host();
  // Set by activate_installed_pack_root, so a fresh install outranks the environment until
  // forget_active clears it.
  if (!h.cli_toolchain_bin.empty() && codegen_is_file(h.cli_toolchain_bin / "cmake")) return h.cli_toolchain_bin;
  for (const char *var : {"DUNMERE_TOOLCHAIN_DIR", "MORVATHEN_TOOLCHAIN_DIR", "TOOLCHAIN_DIR", "QOR_TOOLCHAIN_DIR"}) {
    const std::string v = codegen_env_text(var);
    if (v.empty()) continue;
    // A variable that names a directory without a pack is passed over, not treated as an error.
    if (auto bin = resolve_toolchain_bin_under(v)) return bin;
  }
  if (!h.project_root.empty()) {
    const std::string stamp = codegen_first_line(h.project_root / "toolchain/.morvathen-bin");
    // A stamp whose pack has since been moved or removed is ignored, and the search goes on.
    if (!stamp.empty() && codegen_is_file(fs::path(stamp) / "cmake")) return fs::path(stamp);
    if (auto bin = resolve_toolchain_bin_under(h.project_root / "toolchain")) return bin;
  }
  for (const fs::path &base : collect_toolchain_cache_bases())
    for (const fs::path &d : {base / "latest", base / "offline", base})
      if (auto bin = resolve_toolchain_bin_under(d)) return bin;
  return std::nullopt;
}

void activate_toolchain_path() {
  CodegenHostState &h = codegen_host();
  const std::optional<fs::path> bin = resolve_toolchain_bin();
  // Cleared when nothing is found, since other methods read an empty toolchain_bin as "no active
  // pack". The environment then stays as it was.
  h.toolchain_bin = bin ? *bin : fs::path();
  if (!bin) return;
  const fs::path pack = bin->parent_path();
  const fs::path python = pack_interpreter(pack);
  std::string front = bin->string();
  if (!python.empty()) front = python.parent_path().string() + ":" + front;
  const std::string old = codegen_env_text("PATH");
  // Put in front even when PATH already holds it further back, because the first match wins in a
  // lookup.
  setenv("PATH", (old.empty() ? front : front + ":" + old).c_str(), 1);
  if (!python.empty()) setenv("DUNMERE_PYTHON", python.c_str(), 1);
  // Besides informing child programs, this makes the next resolve_toolchain_bin return to the same
  // pack as long as its bin/cmake exists.
  setenv("DUNMERE_TOOLCHAIN_DIR", pack.c_str(), 1);
  setenv("ZLIB_ROOT", pack.c_str(), 1);
  prepend_env("CMAKE_PREFIX_PATH", pack.string());
  if (codegen_is_dir(pack / "lib")) prepend_env("LD_LIBRARY_PATH", (pack / "lib").string());
}

std::string path_lookup(const std::string &name) {
  const std::string path = codegen_env_text("PATH");
  size_t at = 0;
  // The <= lets a trailing colon yield one last empty entry: for "/a:" the loop visits "/a" and
  // then "", which stands for the current directory.
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(at, end - at);
    const fs::path f = fs::path(dir.empty() ? "." : dir) / name;
    if (codegen_is_file(f) && access(f.c_str(), X_OK) == 0) return f.string();
    at = end + 1;
  }
  return {};
}

bool find_on_path(const std::string &name) {
  return !path_lookup(name).empty();
}

std::string find_python() {
  // DUNMERE_PYTHON comes first; activate_toolchain_path sets it to the pack's interpreter when
  // there is one.
  for (const char *var : {"DUNMERE_PYTHON", "PYTHON"}) {
    const std::string v = codegen_env_text(var);
    if (!v.empty() && codegen_is_file(v)) return v;
  }
  const CodegenHostState &h = codegen_host();
  if (!h.toolchain_bin.empty()) {
    const fs::path python = pack_interpreter(h.toolchain_bin.parent_path());
    if (!python.empty()) return python.string();
  }
  for (const char *name : {"python3", "python"})
    if (find_on_path(name)) return name;
  return {};
}

std::string find_cmake() {
  // A CMAKE variable naming a file outranks the active pack's own cmake.
  const std::string v = codegen_env_text("CMAKE");
  if (!v.empty() && codegen_is_file(v)) return v;
  const CodegenHostState &h = codegen_host();
  if (!h.toolchain_bin.empty() && codegen_is_file(h.toolchain_bin / "cmake")) return (h.toolchain_bin / "cmake").string();
  return find_on_path("cmake") ? "cmake" : "";
}

// Needs activate_toolchain_path to have run, since it judges h.toolchain_bin and does not search
// for a pack. The quick checks come before the probe build. As a side effect h.cmake is refreshed
// even when the answer is false.
bool host_portable_cmake_ready() {
  CodegenHostState &h = codegen_host();
  h.cmake = find_cmake();
  if (h.cmake.empty() || h.toolchain_bin.empty()) return false;
  // A bare "cmake" is turned into a path first, because toolchain_run_quiet does not search PATH
  // for the program.
  const fs::path cmake = h.cmake.find('/') == std::string::npos ? fs::path(path_lookup(h.cmake)) : fs::path(h.cmake);
  if (!codegen_is_file(cmake) || toolchain_run_quiet({cmake.string(), "--version"}) != 0) return false;
  if (!toolchain_version_meets_min(toolchain_pack_version(h.toolchain_bin.parent_path()))) return false;
  return toolchain_bin_is_healthy(h.toolchain_bin);
}
