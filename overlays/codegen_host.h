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
  // The wizard's choices: the retail BIOS (empty for none), whether the user
  // chose explicitly (empty then means the open BIOS), and the discs.
  std::string wizard_bios;
  bool wizard_bios_explicit = false;
  std::vector<std::string> wizard_discs;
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

// Finds the project, its tool, game.toml (then `ready`) and the build paths
// from the working and the executable's directory.
void codegen_host_discover(const CodegenHostConfig &cfg);

// The long jobs; true on success with the disc (generate) or the product
// (rebuild) in `out`, else false with a message in `error`.
bool host_prepare_generate(const std::string &disc, std::string *out, std::string *error, CodegenProgressFn progress,
                           void *ctx);
bool host_rebuild_game_ex(const std::string &disc, bool pgo, std::string *out, std::string *error,
                          CodegenProgressFn progress, void *ctx);
// The wizard's choices into the "bios.cfg" and "disc.cfg" sidecars of the
// project root, the working directory and the build directory; `bios` null
// leaves the BIOS choice, empty means the open BIOS.
int host_persist_setup(void *ctx, const char *disc, const char *bios);
int host_persist_setup_discs(void *ctx, const char *const *discs, int count, const char *bios);
// The [game] table's discs array of game.toml (at most 8, relative paths
// from the project root).
std::vector<std::string> load_game_toml_disc_roster();
// The BIOS a generate works from (empty for the open BIOS); false with a
// message when the wizard's BIOS has gone.
bool codegen_choose_bios(std::string *bios, std::string *error);
// The disc and BIOS sidecars beside the product (else `exe`), in the working
// directory and the project root, for the relaunched program.
void persist_relaunch_sidecars(const std::filesystem::path &exe, const std::string &disc);
// `name` in the directory of `exe`, holding `text` and a line feed (written
// atomically); an empty text removes it.
bool write_sidecar_near_exe(const std::filesystem::path &exe, const char *name, const std::string &text);
// The absolute, normalised form of `path` when it names a regular file.
bool absolutize_existing_file(std::string *out, const std::string &path);
// Why a recent generate did not complete the sources; empty when no note applies.
std::string host_loop_breaker_note();
// Writes the sidecars beside `exe` and replaces the process by `exe`
// "--launcher" from the project root; exits with 1 when `exe` is empty or
// that fails.
[[noreturn]] void codegen_host_relaunch(const std::string &exe, const std::string &disc);

// With "--setup-selfcheck" among the arguments: prints the report and exits
// (0, 2 when the sources are missing, 1 without a configuration or project);
// otherwise returns.
void morvathen_codegen_host_forward_if_built(const CodegenHostConfig &cfg, int argc, char **argv);
void psx_game_codegen_forward_if_built(int argc, char **argv);

#endif
