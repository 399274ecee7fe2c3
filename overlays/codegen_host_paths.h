// The generate-and-rebuild host's configuration and discovery: the project
// the outside recompiler works in, its command-line tool, its game.toml, the
// build directory and the built product, for one game bound by a constant
// configuration record.
#ifndef MORV_OVERLAYS_CODEGEN_HOST_PATHS_H
#define MORV_OVERLAYS_CODEGEN_HOST_PATHS_H

#include <filesystem>
#include <optional>
#include <string>

struct CodegenHostConfig {
  const char *display_name;
  const char *project_root_env;
  const char *build_dir_env;
  const char *force_setup_env;
  const char *cli_relpath;
  const char *root_marker;
  const char *config_file;
  const char *game_dispatch_relpath;
  const char *build_dir_name;
  const char *cmake_target;
  const char *exe_basename;
  const char *note_inline_rebuild;
  const char *note_helper_rebuild;
  const char *note_manual_rebuild;
};

extern const CodegenHostConfig kCodegenConfig;

struct CodegenBuildPaths {
  std::filesystem::path build_dir;
  std::string exe_basename;
  std::filesystem::path exe_path;
};

// Field values with their fallbacks (fields 0 to 8 also fall back when empty).
std::string codegen_cfg_text(const CodegenHostConfig &cfg, int field);

std::optional<std::filesystem::path> resolve_cli_path(const CodegenHostConfig &cfg, const std::filesystem::path &root);
bool looks_like_project_root(const CodegenHostConfig &cfg, const std::filesystem::path &dir);
// The variable, then the working directory's and the executable directory's
// ancestors and release layouts.
std::optional<std::filesystem::path> discover_project_root(const CodegenHostConfig &cfg,
                                                           const std::filesystem::path &cwd,
                                                           const std::filesystem::path &exe_dir);
std::optional<CodegenBuildPaths> resolve_build_paths(const CodegenHostConfig &cfg, const std::filesystem::path &root);
// The force-setup switch: set, not empty and not starting with "0".
bool codegen_force_setup(const CodegenHostConfig &cfg);
// APPIMAGE's directory when it names a regular file, else /proc/self/exe's.
std::filesystem::path resolve_host_exe_dir();

// Writes `text` and a line feed to a temporary file beside `path`, then
// renames it over `path`; an empty text removes the file.
bool codegen_write_line_file(const std::filesystem::path &path, const std::string &text);

#endif
