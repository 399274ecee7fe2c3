/*
 * Runs the overlay cache's start-up work on a background thread and gives the main program its
 * frame and shutdown hooks. Inputs are resolved first, copied into s_inputs, and then read by the
 * worker. An exception on the worker is kept in s_error and logged by a join that asks for it.
 */
#include "frontend/overlay_startup_host.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "config/overlay_config_hash.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_startup.h"
#include "util/psx_log.h"

namespace {

OverlayStartupInputs s_inputs;
std::thread s_worker;
// Written by the worker and read after the join, which orders the two accesses.
std::exception_ptr s_error;
bool s_started = false;

void worker_main() {
  // An exception leaving a thread's function would end the process.
  try {
    overlay_startup_worker(s_inputs);
  } catch (...) {
    s_error = std::current_exception();
  }
}

}  // namespace

std::optional<OverlayStartupInputs> overlay_startup_inputs_resolve(
    const MorvathenV4::GameConfig &game, const std::filesystem::path &exe_dir,
    const std::optional<std::filesystem::path> &game_toml) {
  const MorvathenV4::RuntimeConfig &r = game.runtime;
  if (!r.overlay_cache) return std::nullopt;
  OverlayStartupInputs in;
  in.exe_dir = exe_dir;
  in.project_root = game.project_root;
  in.game_id = game.id;
  in.capture_history = r.overlay_capture_history;
  in.capture_persist_dir = r.overlay_capture_persist_dir;
  in.overlay_config_hash = MorvathenV4::overlay_codegen_config_hash(game);
  in.native_block = r.overlay_native_block;
  in.backend = r.overlay_backend;
  // A path given by the caller wins over the configuration's own; with neither, the field stays
  // empty.
  if (game_toml) in.game_toml_path = game_toml->string();
  else if (!game.config_path.empty()) in.game_toml_path = game.config_path.string();
  in.has_autocompile_cmd = r.has_overlay_autocompile_cmd;
  in.autocompile_cmd = r.overlay_autocompile_cmd;
  in.has_autocompile_cmd_tcc = r.has_overlay_autocompile_cmd_tcc;
  in.autocompile_cmd_tcc = r.overlay_autocompile_cmd_tcc;
  return in;
}

void overlay_startup_host_start(const OverlayStartupInputs &inputs) {
  // A finished worker stays joinable until joined, so a restart needs a join first. Assigning over
  // a joinable std::thread would terminate the program.
  if (s_worker.joinable()) return;
  s_inputs = inputs;
  s_error = nullptr;
  s_started = true;
  // Registered once, however often start is called. Without the join, an exit that skips shutdown
  // would destroy a joinable thread and terminate.
  static const bool joined_at_exit = std::atexit([] { overlay_startup_host_join(false); }) == 0;
  (void)joined_at_exit;
  s_worker = std::thread(worker_main);
}

bool overlay_startup_host_join(bool check) {
  if (s_worker.joinable()) s_worker.join();
  // With `check` false the error stays stored for a later call. A checking call clears it, so a
  // failure is reported once.
  if (!check || !s_error) return true;
  std::exception_ptr e = s_error;
  s_error = nullptr;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception &ex) {
    psx_log(PSX_LOG_ERROR, "morvathen: overlay cache init failed: %s\n", ex.what());
  } catch (...) {
    psx_log(PSX_LOG_ERROR, "morvathen: overlay cache init failed: %s\n", "unknown error");
  }
  return false;
}

extern "C" {

void overlay_startup_host_frame(void) {
  if (!s_started) return;
  overlay_autocapture_tick();
  code_provider_active()->poll();
}

void overlay_startup_host_shutdown(void) {
  // The worker is joined before the services below are shut down, so it is no longer running while
  // they close.
  overlay_startup_host_join(false);
  if (!s_started) return;
  autocompile_shutdown();
  overlay_autocapture_shutdown();
  overlay_capture_wait_pending();
}

}  // extern "C"
