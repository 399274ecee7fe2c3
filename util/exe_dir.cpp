#include "util/exe_dir.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "util/atomic_file.h"
#include "util/small_file.h"

namespace {

std::filesystem::path parent_of_absolute(const char *text) {
  const std::filesystem::path p(text);
  if (p.has_root_directory()) return p.parent_path();
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(p, ec);
  return ec ? std::filesystem::path() : abs.parent_path();
}

}  // namespace

std::filesystem::path exe_dir_from_argv(const char *argv0) {
  if (const char *appimage = std::getenv("APPIMAGE"); appimage && *appimage) {
    std::filesystem::path dir = parent_of_absolute(appimage);
    if (!dir.empty()) return dir;
  }
  if (argv0 && *argv0) {
    std::filesystem::path dir = parent_of_absolute(argv0);
    if (!dir.empty()) return dir;
  }
  return ".";
}

std::filesystem::path path_within_install(const std::filesystem::path &path, const std::filesystem::path &exe_dir) {
  if (path.is_relative() || exe_dir.empty()) return path;
  const std::filesystem::path rel = path.lexically_normal().lexically_relative(exe_dir.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") return path;
  return rel;
}

std::filesystem::path path_from_install(const std::filesystem::path &path, const std::filesystem::path &exe_dir) {
  if (path.empty() || !path.is_relative()) return path;
  const std::filesystem::path p = (exe_dir / path).lexically_normal();
  return p.has_filename() ? p : p.parent_path();  // "." is the install itself, without a trailing slash
}

std::filesystem::path read_cached_path(const char *argv0, const char *name) {
  std::string text, error;
  if (MorvathenV4::read_small_file(exe_dir_from_argv(argv0) / name, text, error) != MorvathenV4::SmallFileRead::ok)
    return {};
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

void write_cached_path(const char *argv0, const char *name, const std::filesystem::path &value) {
  MorvathenV4::write_file_atomically(exe_dir_from_argv(argv0) / name, value.string() + "\n");
}

bool write_sidecar_in_dir(const std::filesystem::path &dir, const char *name, const std::string &value) {
  if (!name || !*name) return false;
  const std::filesystem::path path = dir.empty() ? std::filesystem::path(name) : dir / name;
  if (value.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !ec;
  }
  return MorvathenV4::write_file_atomically(path, value + "\n");
}
