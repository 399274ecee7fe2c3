// File-system and environment questions of the overlay tooling, answered
// without throwing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline bool codegen_is_file(const std::filesystem::path &p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

inline bool codegen_is_dir(const std::filesystem::path &p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

/* The variable's value; empty when it is not set. */
inline std::string codegen_env_text(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "";
}
