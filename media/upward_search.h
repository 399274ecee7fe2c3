// Files of an install found from the executable's directory: beside it or in
// one of its ancestors (a build tree below the project, an install below its
// data).
#pragma once

#include <filesystem>
#include <string>

// The nearest of `start` (its directory when it names something else) and its
// ancestors that contains `rel`; an empty path when none does.
std::filesystem::path find_upward(std::filesystem::path start, const std::filesystem::path &rel);

// `text` as an absolute path when it exists as given, beside `exe_dir` or
// upward from it; empty when it exists nowhere (a rooted path is only taken
// as given).
std::filesystem::path resolve_existing_runtime_path(const std::string &text, const std::filesystem::path &exe_dir);
