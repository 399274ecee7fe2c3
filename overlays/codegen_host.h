// The generate-and-rebuild host's process-wide state and its entry hooks:
// the project tool runs with their JSON progress lines, the generated-sources
// check and the "--setup-selfcheck" report.
#ifndef MORV_OVERLAYS_CODEGEN_HOST_H
#define MORV_OVERLAYS_CODEGEN_HOST_H

#include <filesystem>
#include <string>
#include <vector>

#include "overlays/codegen_host_paths.h"
#include "overlays/codegen_toolchain.h"

struct CodegenHostState {
  const CodegenHostConfig *cfg = nullptr;
  bool ready = false;
  std::filesystem::path project_root, cli_path, game_toml, build_dir, exe_path;
  std::string python, cmake, cmake_target, exe_basename;
  std::filesystem::path toolchain_bin, cli_toolchain_bin;
  std::string repair_note;  // at most 319 characters; empty when none
};

CodegenHostState &codegen_host(void);
void codegen_host_reset(void);

// Runs the project tool (argv[0] searched on PATH, no shell) with its output
// read as progress lines; true on exit status 0, else false with `error`.
bool run_cli_posix(const std::vector<std::string> &argv, CodegenProgressFn progress, void *progress_ctx,
                   std::string *error, const std::string &label);
// The value of a string member of a one-line JSON object ("name":"value",
// backslash makes the next character literal), cut to `limit` characters.
bool codegen_json_string(const std::string &line, const char *name, size_t limit, std::string *out);
// The number after "name": and optional blanks.
bool codegen_json_number(const std::string &line, const char *name, double *out);

bool bios_backends_missing(const std::filesystem::path &root);
bool morvathen_codegen_host_sources_missing(const CodegenHostConfig &cfg, const std::filesystem::path &root);
// The last line of game.toml reading "overlay_cache = true" (blanks allowed).
bool codegen_overlay_cache_configured(const std::filesystem::path &game_toml);
// A JSON string body: quote and backslash get a backslash, every other
// control character an escape of its own; other bytes pass unchanged.
std::string codegen_json_escape(const std::string &text);

// With "--setup-selfcheck" among the arguments: prints the report and exits
// (0, 2 when the sources are missing, 1 without a configuration or project);
// otherwise returns.
void morvathen_codegen_host_forward_if_built(const CodegenHostConfig &cfg, int argc, char **argv);
void psx_game_codegen_forward_if_built(int argc, char **argv);

#endif
