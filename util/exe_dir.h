// The directory beside the executable, where every per-install file lives
// (settings, bindings, sidecars, saves, logs), and the "bios.cfg" / "disc.cfg"
// sidecars there that remember the last BIOS and disc image chosen.
#ifndef MORV_UTIL_EXE_DIR_H
#define MORV_UTIL_EXE_DIR_H

#include <filesystem>
#include <string>

// The AppImage's directory when APPIMAGE is set and not empty, else argv0's
// directory, made absolute but not normalised and without resolving links
// (a bare program name gives the working directory); "." as a last resort.
std::filesystem::path exe_dir_from_argv(const char *argv0);

// `path` relative to `exe_dir` when it lies inside it (so a moved install
// keeps its own files), else `path` unchanged.
std::filesystem::path path_within_install(const std::filesystem::path &path, const std::filesystem::path &exe_dir);
// A path read from the install's files: a relative one is inside `exe_dir`.
std::filesystem::path path_from_install(const std::filesystem::path &path, const std::filesystem::path &exe_dir);

// The first line of sidecar `name` beside the executable (trailing CR/LF
// removed); an empty path when the file is missing, unreadable or empty.
// The path is not checked here; callers validate it.
std::filesystem::path read_cached_path(const char *argv0, const char *name);

// Replaces sidecar `name` with `value` and one LF (an empty value forgets the
// choice). Failures are silent; the old content then stays.
void write_cached_path(const char *argv0, const char *name, const std::filesystem::path &value);
// Sidecar `name` in `dir` (the name alone when `dir` is empty) replaced the
// same way; an empty value deletes it. False when neither worked.
bool write_sidecar_in_dir(const std::filesystem::path &dir, const char *name, const std::string &value);

#endif
