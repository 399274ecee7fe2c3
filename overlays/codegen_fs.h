// File-system and environment questions of the overlay tooling, answered
// without throwing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "config/env_variables.h"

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
  const char *v = env_text::env_value(name);
  return v ? v : "";
}

/* The file's first line without trailing blanks; empty when unreadable. */
inline std::string codegen_first_line(const std::filesystem::path &p) {
  std::ifstream in(p);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  return line;
}
