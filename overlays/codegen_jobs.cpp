// The generate-and-rebuild host's long jobs over the project tool: generate
// the sources from the user's disc, rebuild or optimise the product, and
// relaunch the rebuilt product; the note that breaks a generate loop.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "overlays/codegen_fs.h"
#include "overlays/codegen_host.h"
#include "util/psx_log.h"

namespace fs = std::filesystem;

namespace {

// Runs the project's command-line tool to generate sources and rebuild the product, then replaces
// this process with the program it is asked to relaunch. codegen_host_discover comes first, since
// it fills the shared state that the generate and rebuild jobs check before they start. A
// successful generate leaves a time stamp in the project root, and host_loop_breaker_note reads it
// later to tell whether sources are still missing soon after. A rebuild resolves the product's
// path again once the tool is done, because the build can change its name.
constexpr const char *kNoPython =
    "No usable Python. Install the portable toolchain step (includes CPython under python/), or set DUNMERE_PYTHON.";

// Always returns false, so a job can store its message and leave in one statement. A null `error`
// just drops the message.
bool fail(std::string *error, const std::string &message) {
  if (error) *error = message;
  return false;
}

/* A user's path as the value of an option: one starting with "-" cannot be
   taken for another option. */
std::string path_arg(const std::string &path) {
  // For example "-a.cue" becomes "./-a.cue", which still names the same file.
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

void say(CodegenProgressFn progress, void *ctx, const char *text, float f) {
  if (progress) progress(ctx, text, f);
}

bool folder_writable(const fs::path &root) {
  const fs::path probe = root / ".morvathen_write_probe";
  // Creating a file also catches a read-only mount, which permission bits would not show. O_EXCL
  // makes the open fail on an existing entry, so the unlink below removes only the file made here.
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Best effort: it returns nothing, and a failed run is only mentioned as progress, so the generate
// goes on with the boot disc. Sets of fewer than two discs are skipped.
void record_disc_set(const std::string &python, CodegenProgressFn progress, void *ctx) {
  const CodegenHostState &h = codegen_host();
  const fs::path script = h.cli_path.parent_path() / "tools/new_project_layout/update_disc_set.py";
  if (h.wizard_discs.size() < 2 || python.empty() || h.game_toml.empty() || !codegen_is_file(script)) return;
  std::vector<std::string> argv = {python, script.string(), "--game-toml", h.game_toml.string()};
  size_t length = 0;
  for (const std::string &d : h.wizard_discs) {
    // A gap in the set cancels the whole step. Leaving the gap out would move later discs to a
    // lower place in the argument list.
    if (d.empty()) return;
    argv.push_back(path_arg(d));
  }
  // Each argument is counted with its terminating zero, and a total of 4096 bytes or more skips
  // the step.
  for (const std::string &a : argv) length += a.size() + 1;
  if (length >= 4096) return;
  say(progress, ctx, "Recording the disc set…", 0.03f);
  std::string error;
  if (!run_cli_posix(argv, nullptr, nullptr, &error, "update_disc_set"))
    say(progress, ctx, "Could not record every disc — continuing with the boot disc.", 0.03f);
}

// The toolchain is set up only if no Python is found at first, and then the search runs once more.
// The set-up's own message is dropped, so an empty result is the caller's only sign of failure.
std::string interpreter_with_toolchain() {
  activate_toolchain_path();
  std::string python = find_python();
  if (!python.empty()) return python;
  std::string ignored;
  host_ensure_toolchain_with_progress(1, nullptr, &ignored, nullptr, nullptr);
  return find_python();
}

}  // namespace

void codegen_host_discover(const CodegenHostConfig &cfg) {
  // The whole state is replaced, so the wizard's earlier disc and BIOS choices go too. Call this
  // before they are recorded, not after.
  codegen_host_reset();
  CodegenHostState &h = codegen_host();
  h.cfg = &cfg;
  // Each early return keeps what was found so far but does not set `ready`. project_root can
  // therefore be known while the jobs still refuse to run.
  if (!cfg.cmake_target || !cfg.exe_basename) return;
  h.cmake_target = cfg.cmake_target;
  h.exe_basename = cfg.exe_basename;
  std::error_code ec;
  const std::optional<fs::path> root = discover_project_root(cfg, fs::current_path(ec), resolve_host_exe_dir());
  if (!root) return;
  h.project_root = *root;
  const std::optional<fs::path> cli = resolve_cli_path(cfg, *root);
  if (!cli) return;
  h.cli_path = *cli;
  if (!codegen_is_file(*root / codegen_cfg_text(cfg, 6))) return;
  h.game_toml = *root / codegen_cfg_text(cfg, 6);
  // `ready` stands for the root, the tool and the game's configuration file, which is enough to
  // generate. The build paths may still be unresolved, so host_rebuild_game_ex tests build_dir
  // itself.
  h.ready = true;
  if (const std::optional<CodegenBuildPaths> b = resolve_build_paths(cfg, *root)) {
    h.build_dir = b->build_dir;
    h.exe_path = b->exe_path;
  }
}

// The order matters: the disc set is recorded before the tool is handed game.toml, the choices are
// saved before the long run, and the time stamp is written only after the tool has succeeded.
bool host_prepare_generate(const std::string &disc, std::string *out, std::string *error, CodegenProgressFn progress,
                           void *ctx) {
  CodegenHostState &h = codegen_host();
  if (!h.ready || !h.cfg) return fail(error, "Local codegen tools are not available.");
  if (disc.empty()) return fail(error, "No disc selected.");
  if (!folder_writable(h.project_root))
    return fail(error, "The install folder is not writable: " + h.project_root.string() +
                           ". Move the game folder somewhere writable (e.g. your user folder) or fix its permissions, "
                           "then retry.");
  const std::string python = interpreter_with_toolchain();
  if (python.empty()) return fail(error, kNoPython);
  say(progress, ctx, "Starting morvathen generate…", 0.02f);
  record_disc_set(python, progress, ctx);
  std::string bios;
  // True with an empty `bios` is a valid result and means the open BIOS. In that case no --bios
  // option is passed below.
  if (!codegen_choose_bios(&bios, error)) return false;
  // Passing the BIOS, even as an empty string, marks it as an explicit choice. A later generate in
  // this process then keeps to it instead of searching again.
  host_persist_setup(nullptr, disc.c_str(), bios.c_str());
  psx_log(PSX_LOG_INFO, "morvathen-codegen: generate disc=%s bios=%s\n", disc.c_str(),
          bios.empty() ? "(OpenBIOS)" : bios.c_str());
  std::vector<std::string> argv = {python, h.cli_path.string(), "generate", "--project-root", h.project_root.string(),
                                   "--config", h.game_toml.string(), "--disc", path_arg(disc)};
  if (!bios.empty()) {
    argv.push_back("--bios");
    argv.push_back(path_arg(bios));
  }
  argv.push_back("--gen-marker");
  // Only the file name is passed: generated/SLUS_007.43_dispatch.c becomes SLUS_007.43_dispatch.c.
  argv.push_back(fs::path(codegen_cfg_text(*h.cfg, 7)).filename().string());
  argv.push_back("--json-progress");
  if (!run_cli_posix(argv, progress, ctx, error, "morvathen generate")) return false;
  // Seconds since the epoch, as host_loop_breaker_note expects. The result is ignored, so a stamp
  // that cannot be written does not fail a finished generate.
  codegen_write_line_file(h.project_root / ".morvathen_last_generate", std::to_string((long long)std::time(nullptr)));
  if (out) *out = disc;
  say(progress, ctx, "Generate complete", 1.0f);
  return true;
}

bool host_rebuild_game_ex(const std::string &disc, bool pgo, std::string *out, std::string *error,
                          CodegenProgressFn progress, void *ctx) {
  CodegenHostState &h = codegen_host();
  if (!h.ready || !h.cfg || h.build_dir.empty()) return fail(error, "CMake build environment is not available.");
  // Only the optimising build checks the generated sources and the disc here. A plain rebuild
  // accepts an empty disc and leaves missing sources to the tool.
  if (pgo && morvathen_codegen_host_sources_missing(*h.cfg, h.project_root))
    return fail(error, "Generated game C is missing — finish Generate & rebuild in the setup wizard first.");
  if (pgo && !codegen_is_file(disc)) return fail(error, "Select a playable disc image before optimizing FMV.");
  std::string ignored;
  // Unlike interpreter_with_toolchain, this asks for the toolchain even when a Python is already
  // present. The outcome is not tested; only a missing Python stops the job.
  host_ensure_toolchain_with_progress(1, nullptr, &ignored, nullptr, nullptr);
  activate_toolchain_path();
  const std::string python = find_python();
  if (python.empty()) return fail(error, kNoPython);
  say(progress, ctx, pgo ? "Starting FMV PGO optimize…" : "Starting rebuild (cmake)…", 0.05f);
  std::vector<std::string> argv = {python,         h.cli_path.string(),  "rebuild",
                                   "--project-root", h.project_root.string(), "--config",
                                   h.game_toml.string(), "--build-dir", h.build_dir.string(),
                                   "--target",     h.cmake_target,       "--exe-basename",
                                   h.exe_basename};
  if (!disc.empty()) {
    argv.push_back("--disc");
    argv.push_back(path_arg(disc));
  }
  if (pgo) argv.insert(argv.end(), {"--force-pgo", "--pgo-video", "--json-progress"});
  else argv.insert(argv.end(), {"--no-pgo", "--prune-after", "build-intermediates", "--json-progress"});
  if (!run_cli_posix(argv, progress, ctx, error, pgo ? "morvathen PGO optimize" : "morvathen rebuild")) return false;
  /* The tool may have named another product. */
  if (const std::optional<CodegenBuildPaths> b = resolve_build_paths(*h.cfg, h.project_root)) h.exe_path = b->exe_path;
  // Success from the tool is not enough: the product must exist at the path just resolved, since
  // that path is handed to the caller.
  if (!codegen_is_file(h.exe_path)) return fail(error, "Build succeeded but binary missing: " + h.exe_path.string());
  if (out) *out = h.exe_path.string();
  say(progress, ctx, pgo ? "FMV optimize complete" : "Build complete", 1.0f);
  return true;
}

// An empty string means there is nothing to warn about: no project, no readable stamp, a stamp
// outside the time window, or all sources present.
std::string host_loop_breaker_note() {
  const CodegenHostState &h = codegen_host();
  if (!h.cfg || h.project_root.empty()) return {};
  std::ifstream in(h.project_root / ".morvathen_last_generate");
  long long stamp = 0;
  if (!(in >> stamp)) return {};
  const long long age = (long long)std::time(nullptr) - stamp;
  // The window is 21600 seconds, or six hours. A negative age means the stamp lies in the future,
  // for example after the clock was set back, and is ignored.
  if (age < 0 || age > 21600) return {};
  const std::string dispatch = codegen_cfg_text(*h.cfg, 7);
  const bool game_missing = !codegen_is_file(h.project_root / dispatch), bios_missing = bios_backends_missing(h.project_root);
  if (!game_missing && !bios_missing) return {};
  std::string listing;
  std::error_code ec;
  // With `ec` given, a missing generated/ folder yields an empty loop instead of an exception, and
  // the listing gets its "no *_dispatch.c at all" text.
  for (const auto &e : fs::directory_iterator(h.project_root / "generated", ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 11 || !name.ends_with("_dispatch.c")) continue;
    const std::string next = listing.empty() ? name : listing + ", " + name;
    // Stops before the name that would take the listing past 511 bytes, so no name is cut in the
    // middle.
    if (next.size() > 511) break;
    listing = next;
  }
  if (listing.empty()) listing = "no *_dispatch.c at all";
  const std::string backends = "the BIOS backends under morvathen/generated/";
  std::string what, advice;
  // A missing game file decides the advice even when the BIOS backends are missing as well; both
  // are then named in `what`.
  if (game_missing) {
    what = dispatch + (bios_missing ? " and " + backends : "");
    advice = "please report this to the port maintainer: the project's boot-EXE names disagree";
  } else {
    what = backends;
    advice = "Generate produced the game code but no BIOS backend, which normally means it had no retail BIOS to work "
             "from. Select the PlayStation BIOS dump this port requires (named in the README; it must be exactly 512 "
             "KB) in the launcher, then run Generate again";
  }
  std::string note = "A Generate completed here recently, yet the launcher still cannot find " + what +
                     ". generated/ contains: " + listing + ". Running Generate again will very likely loop — " + advice +
                     ".";
  if (note.size() > 1023) note.resize(1023);
  psx_log(PSX_LOG_INFO, "morvathen-codegen: %s\n", note.c_str());
  return note;
}

// Does not return: either execv replaces the process or it exits with status 1.
void codegen_host_relaunch(const std::string &exe, const std::string &disc) {
  if (exe.empty() || exe.size() > 511) {
    psx_log(PSX_LOG_INFO, "morvathen-codegen: relaunch requested but no path\n");
    std::exit(1);
  }
  // Must come before the chdir, because the working directory is one of the places these files are
  // written to.
  persist_relaunch_sidecars(exe, disc);
  const CodegenHostState &h = codegen_host();
  if (!h.project_root.empty() && chdir(h.project_root.c_str()) != 0)
    psx_log(PSX_LOG_ERROR, "morvathen-codegen: chdir(%s) failed: %s\n", h.project_root.c_str(), std::strerror(errno));
  psx_log(PSX_LOG_INFO, "morvathen-codegen: relaunching %s\n", exe.c_str());
  // execv discards whatever is still in the stdio buffers, so log lines not flushed here would be
  // lost.
  std::fflush(stdout);
  std::fflush(stderr);
  const char *argv[] = {exe.c_str(), "--launcher", nullptr};
  execv(exe.c_str(), const_cast<char **>(argv));
  // Reached only on failure, since a successful execv does not come back.
  psx_log(PSX_LOG_ERROR, "morvathen-codegen: execv failed: %s\n", std::strerror(errno));
  std::exit(1);
}
