// The start-up overlay worker: prepares the capture store and its history,
// the native overlay loader, the compiler tier, the overlay compile command
// with the autocompile tier, automatic capture and the code provider, once,
// on a thread of its own while the launcher is open.
#ifndef MORV_OVERLAYS_OVERLAY_STARTUP_H
#define MORV_OVERLAYS_OVERLAY_STARTUP_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the entry hands to the worker; read-only while the worker runs.
struct OverlayStartupInputs {
  std::filesystem::path exe_dir;  // the directory beside the executable
  std::filesystem::path project_root;
  std::string game_id;
  bool capture_history = false;
  std::string capture_persist_dir;
  uint32_t overlay_config_hash = 0;
  std::vector<uint32_t> native_block;
  std::string backend;
  std::optional<std::string> game_toml_path;
  bool has_autocompile_cmd = false;
  bool has_autocompile_cmd_tcc = false;
  std::string autocompile_cmd_tcc;
  std::string autocompile_cmd;
};

struct OverlayCompileInputs {
  std::string interpreter;
  std::filesystem::path toolchain_root;
  std::string captures;
  std::optional<std::string> game_toml;
  std::string recompiler = "morvathen-game";
  std::filesystem::path exe_dir;
  std::string gcc;
  std::string tcc = "tcc";
};

// The whole job; failures leave as exceptions.
void overlay_startup_worker(const OverlayStartupInputs &inputs);
// The compile command for "gcc" or "tcc" as an argument vector.
std::vector<std::string> build_overlay_compile_command(const OverlayCompileInputs &inputs, const std::string &compiler);
// The capture store the worker would choose (environment, then the
// environment files beside the project and the executable).
std::filesystem::path overlay_startup_capture_store(const OverlayStartupInputs &inputs);

#endif
