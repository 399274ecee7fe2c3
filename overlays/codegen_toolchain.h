// Toolchain packs of the generate-and-rebuild host: a directory with
// bin/cmake, bin/clang and bin/ld.lld (and optionally python/ and lib/),
// versioned by "dunmere-toolchain.json". Finding a pack, its version and
// whether it really compiles and links.
#ifndef MORV_OVERLAYS_CODEGEN_TOOLCHAIN_H
#define MORV_OVERLAYS_CODEGEN_TOOLCHAIN_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// <0 when a is older than b, 0 when equal, >0 when newer ("v1.0.14" equals
// "1.0.14"; "1.0.0" is newer than "1.0").
int version_cmp(const char *a, const char *b);
// The "version" member of the pack's dunmere-toolchain.json (at most `limit`
// bytes are read); empty when there is none.
std::string toolchain_pack_version(const std::filesystem::path &pack_root, size_t limit = 4095);
// 1 when the minimum-version check is off (DUNMERE_TOOLCHAIN_MIN_VERSION "0",
// "off" or "none") or the version is present and not older than the minimum
// (default "1.0.14").
bool toolchain_version_meets_min(const std::string &version);
// dir/bin when it holds bin/cmake, else the first such subdirectory's bin
// (names starting with "." and packs set aside as ".broken" skipped).
std::optional<std::filesystem::path> resolve_toolchain_bin_under(const std::filesystem::path &dir);
// cmake and clang answer --version and clang links a probe program with
// lld; `why` says what failed.
bool toolchain_bin_is_healthy(const std::filesystem::path &bin, std::string *why = nullptr);
// TMPDIR when it names a directory, else /tmp.
std::filesystem::path codegen_temp_dir();
// Runs a program (no shell) with its output discarded (standard output into
// the existing file `stdout_file` when given) and `path_front` before PATH
// when given; its exit status, -1 when it could not start.
int toolchain_run_quiet(const std::vector<std::string> &argv, const std::string &path_front = {},
                        const std::string &stdout_file = {});

// The directories that hold packs (DUNMERE_TOOLCHAIN_CACHE, DUNMERE_DATA_HOME,
// XDG_DATA_HOME, HOME), duplicates dropped.
std::vector<std::filesystem::path> collect_toolchain_cache_bases();
// Where installs go: the first base naming "dunmere", else the first base.
std::optional<std::filesystem::path> preferred_toolchain_cache_root();
// The active pack's bin directory for the host (the tool's report, the
// variables, the project's stamp and toolchain link, the cache bases).
std::optional<std::filesystem::path> resolve_toolchain_bin();
// Resolves the active pack into the host state and puts it first on PATH
// (with its interpreter, library and prefix variables).
void activate_toolchain_path();
// An executable file of that name in a PATH directory: its path, or empty.
std::string path_lookup(const std::string &name);
bool find_on_path(const std::string &name);
// The interpreter and cmake for the project's jobs; empty when none.
std::string find_python();
std::string find_cmake();
// cmake answers --version, the active pack meets the minimum version and
// passes the health test.
bool host_portable_cmake_ready();

// Progress callback of the long jobs: (context, text or null, fraction 0..1
// or -1 for none).
typedef void (*CodegenProgressFn)(void *ctx, const char *text, float fraction);

// Where releases come from: DUNMERE_TOOLCHAIN_RELEASE_REPO (owner/name),
// DUNMERE_TOOLCHAIN_RELEASE_API and DUNMERE_TOOLCHAIN_RELEASE_WEB (bases).
struct CodegenReleaseSettings {
  std::string repository, api_base, web_base;
};
CodegenReleaseSettings codegen_release_settings();
// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string codegen_file_sha256(const std::filesystem::path &file);

bool write_project_toolchain_stamp(const std::filesystem::path &bin);
void clear_project_toolchain_stamp();
// Makes the pack at dir (or one level below) the reported and active one;
// true when its cmake runs and it passes the health test.
bool activate_installed_pack_root(const std::filesystem::path &dir);
// Unpacks the archive into the preferred cache root, links "latest" and the
// project to it and activates it; false with a message in `error`.
bool host_install_toolchain_from_zip(const std::filesystem::path &archive, CodegenProgressFn progress, void *ctx,
                                     std::string *error);
// Downloads the latest release's archive with its published SHA-256 digest
// (the archive's URL plus ".sha256") and installs it only when they match.
bool host_download_and_install_toolchain(CodegenProgressFn progress, void *ctx, std::string *error);
// The latest release's tag, from the API's "tag_name" or the web redirect.
bool host_remote_toolchain_version(std::string *out);

// A pack at the older morvathen cache location becomes the preferred cache
// root's "latest" (a link, else a copy) when that holds no pack.
void migrate_legacy_morvathen_toolchain();
// Repair: cache "latest" entries that are no healthy pack are removed (the
// repair note says so); an unhealthy active pack in a cache is set aside.
bool heal_broken_toolchain_pointers();
void discard_unhealthy_active_toolchain();
// Launcher callbacks. Modes: 0 repair or install the given archive, 1 also
// download, 2 update (archive or download even when a pack works).
bool host_toolchain_is_ready();
const char *host_toolchain_repair_note();
bool host_ensure_toolchain_with_progress(int mode, const char *archive, std::string *error, CodegenProgressFn progress,
                                         void *ctx);
bool host_toolchain_update_available(std::string *local, std::string *remote);

#endif
