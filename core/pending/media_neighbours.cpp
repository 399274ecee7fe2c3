// Weak stand-ins for what the BIOS and disc resolution call of the front end,
// for builds of the disc media without it: no host front end.
#include <filesystem>
#include <string>

#include "core/cpu_state.h"
#include "frontend/exe_dir.h"
#include "frontend/host_warning.h"

#define WEAK_C extern "C" __attribute__((weak))

WEAK_C void launcher_warning(const char *, const char *) {}
extern "C" {
__attribute__((weak)) int g_headless = 1;
}
__attribute__((weak)) std::filesystem::path exe_dir_from_argv(const char *) {
  return {};
}
__attribute__((weak)) std::filesystem::path find_upward(std::filesystem::path, const std::filesystem::path &) {
  return {};
}
__attribute__((weak)) std::filesystem::path read_cached_path(const char *, const char *) {
  return {};
}
