// Installing a toolchain pack from an archive into the shared cache, and
// downloading the latest release's archive, verified before it is unpacked.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "config/env_variables.h"
#include "overlays/codegen_fs.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"
#include "util/psx_sha256.h"

namespace fs = std::filesystem;

namespace {

// Names both the release file in the download URL and the local copy; the digest's name is this
// plus ".sha256".
constexpr const char *kArchiveName = "cmake-clang-v1-linux-x64.zip";

bool fail(std::string *error, const std::string &message) {
  if (error) *error = message;
  return false;
}

void report(CodegenProgressFn progress, void *ctx, const char *text, float fraction) {
  if (progress) progress(ctx, text, fraction);
}

// Errors are dropped, so callers that depend on the removal must notice through their next step. A
// symbolic link is removed without touching its target.
void remove_tree(const fs::path &p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

/* The pack root at dir or one directory below it. */
std::optional<fs::path> unwrap_pack_root(const fs::path &dir) {
  const std::optional<fs::path> bin = resolve_toolchain_bin_under(dir);
  if (!bin) return std::nullopt;
  return bin->parent_path();
}

/* Any pack at most three levels down (to tell a badly packed archive from
   one without cmake at all). */
bool holds_pack_somewhere(const fs::path &dir) {
  std::error_code ec;
  if (codegen_is_file(dir / "bin/cmake")) return true;
  // Errors end the walk and count as "not found" instead of throwing.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Direct children have depth 0, so depth 2 is the third level: a/b/c/bin/cmake is found,
    // a/b/c/d/bin/cmake is not.
    if (it.depth() >= 2) it.disable_recursion_pending();
    if (it->is_directory(ec) && codegen_is_file(it->path() / "bin/cmake")) return true;
  }
  return false;
}

std::string tag_for(const std::string &version) {
  std::string tag = version.empty() ? "offline" : version;
  for (char &c : tag)
    if (!std::isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') c = '_';
  // "latest" is reserved for the link in the cache root, so a pack with that version gets
  // "offline" instead, a name resolve_toolchain_bin also looks for.
  return tag.empty() || tag == "latest" ? "offline" : tag;
}

/* A rename, or across file systems a copy of the tree and its removal. */
bool move_tree(const fs::path &from, const fs::path &to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Links inside the pack are copied as links, not as second copies of their targets.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) return false;
  // The source goes only after a complete copy; when the copy fails it is still there.
  remove_tree(from);
  return true;
}

bool same_file(const fs::path &a, const fs::path &b) {
  std::error_code ec;
  // With ec a missing path gives false, which is what the first install into an empty cache needs.
  return fs::equivalent(a, b, ec);
}

// Unlike a strict "inside" test, p equal to dir counts too; the cleanup after an install depends
// on that to spare the new pack.
bool contains(const fs::path &dir, const fs::path &p) {
  const std::string d = dir.lexically_normal().string(), s = p.lexically_normal().string();
  return s == d || (s.size() > d.size() && s.compare(0, d.size(), d) == 0 && s[d.size()] == '/');
}

std::string env_or(const char *name, const char *fallback) {
  const char *v = env_text::env_value(name);
  // A variable set to an empty string counts as unset.
  return v && *v ? v : fallback;
}

}  // namespace

CodegenReleaseSettings codegen_release_settings() {
  return {env_or("DUNMERE_TOOLCHAIN_RELEASE_REPO", "dunmere/cmake-clang-v1"),
          env_or("DUNMERE_TOOLCHAIN_RELEASE_API", "https://api.releases.dunmere.example"),
          env_or("DUNMERE_TOOLCHAIN_RELEASE_WEB", "https://releases.dunmere.example")};
}

std::string codegen_file_sha256(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  PsxSha256Ctx ctx;
  psx_sha256_init(&ctx);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), (std::streamsize)buf.size());
    // The last read usually comes up short and ends the loop, but its bytes still count, so gcount
    // decides and not the stream state.
    if (in.gcount() > 0) psx_sha256_update(&ctx, buf.data(), (size_t)in.gcount());
  }
  uint8_t d[32];
  psx_sha256_final(&ctx, d);
  std::string hex;
  char b[3];
  for (uint8_t x : d) {
    // Two digits per byte keep leading zeros (10 gives "0a"), so the result has 64 characters and
    // can be compared as text.
    std::snprintf(b, sizeof b, "%02x", x);
    hex += b;
  }
  return hex;
}

// Stores the bin directory, not the pack root, because resolve_toolchain_bin looks for cmake
// directly under the stamped path. False without a project.
bool write_project_toolchain_stamp(const fs::path &bin) {
  const fs::path root = codegen_host().project_root;
  if (root.empty()) return false;
  std::error_code ec;
  fs::create_directories(root / "toolchain", ec);
  return codegen_write_line_file(root / "toolchain/.morvathen-bin", bin.string());
}

void clear_project_toolchain_stamp() {
  const fs::path root = codegen_host().project_root;
  std::error_code ec;
  if (!root.empty()) fs::remove(root / "toolchain/.morvathen-bin", ec);
}

bool activate_installed_pack_root(const fs::path &dir) {
  const std::optional<fs::path> pack = unwrap_pack_root(dir);
  if (!pack) return false;
  const fs::path bin = *pack / "bin";
  CodegenHostState &h = codegen_host();
  // The first place resolve_toolchain_bin looks, so the activation below picks this pack whatever
  // the other sources say. The settings remain even when the checks at the end fail.
  h.cli_toolchain_bin = bin;
  setenv("DUNMERE_TOOLCHAIN_DIR", pack->c_str(), 1);
  setenv("MORVATHEN_TOOLCHAIN_DIR", pack->c_str(), 1);
  write_project_toolchain_stamp(bin);
  activate_toolchain_path();
  h.cmake = find_cmake();
  // h.cmake may come from the CMAKE variable, so the pack's own bin/cmake is run separately.
  return !h.cmake.empty() && codegen_is_file(bin / "cmake") && toolchain_run_quiet({(bin / "cmake").string(), "--version"}) == 0 &&
         toolchain_bin_is_healthy(bin);
}

bool host_install_toolchain_from_zip(const fs::path &archive, CodegenProgressFn progress, void *ctx,
                                     std::string *error) {
  const std::optional<fs::path> cache = preferred_toolchain_cache_root();
  if (!cache) return fail(error, "Cannot resolve shared toolchain directory.");
  std::error_code ec;
  fs::create_directories(*cache, ec);
  // Inside the cache root the final move can be a plain rename. The leading dot hides a
  // half-unpacked tree from resolve_toolchain_bin_under and from the cleanup loop.
  const fs::path staging = *cache / ".staging-host";
  if (staging.string().size() > 1399) return fail(error, "Staging path too long.");
  report(progress, ctx, "Extracting portable cmake/clang…", 0.45f);
  if (!codegen_is_file(archive)) return fail(error, "Toolchain zip not found: " + archive.string());
  fs::create_directories(staging.parent_path(), ec);
  if (ec) return fail(error, "Bad extract destination.");
  // Content left by an interrupted run would mix with the new files; create_directory also returns
  // false for a directory that exists, which ends the install.
  remove_tree(staging);
  if (!fs::create_directory(staging, ec)) return fail(error, "Bad extract destination.");
  // tar is the second try, for a system without unzip or an archive that unzip rejects.
  if (toolchain_run_quiet({"/usr/bin/env", "unzip", "-q", archive.string(), "-d", staging.string()}) != 0 &&
      toolchain_run_quiet({"/usr/bin/env", "tar", "-xf", archive.string(), "-C", staging.string()}) != 0)
    return fail(error, "Failed to extract toolchain zip.");
  if (!holds_pack_somewhere(staging)) return fail(error, "Toolchain zip missing bin/cmake.");
  // Accepts bin/ at the top of the archive or below a single level of folders; deeper packs passed
  // the test above but are refused here with their own message.
  const std::optional<fs::path> pack = unwrap_pack_root(staging);
  if (!pack) {
    remove_tree(staging);
    return fail(error, "Extracted toolchain but cmake was not found.");
  }
  // Version 1.0.14 installs to <cache>/1.0.14, a pack without a version to <cache>/offline.
  const fs::path dest = *cache / tag_for(toolchain_pack_version(*pack, 2047));
  if (dest.string().size() > 1399) {
    remove_tree(staging);
    return fail(error, "Install path too long.");
  }
  report(progress, ctx, "Installing into shared toolchain cache…", 0.7f);
  // Reinstalling a version replaces it whole; files of the old copy would otherwise block the
  // rename or mix with the new ones.
  remove_tree(dest);
  const bool moved = move_tree(*pack, dest);
  remove_tree(staging);
  if (!moved || !codegen_is_file(dest / "bin/cmake")) return fail(error, "Installed toolchain missing bin/cmake.");
  const fs::path latest = *cache / "latest";
  // A "latest" that already leads to dest is kept. Otherwise the old entry must go before the link
  // can be made, and a copy stands in where links cannot be created.
  if (!same_file(latest, dest)) {
    remove_tree(latest);
    fs::create_directory_symlink(dest, latest, ec);
    if (ec) fs::copy(dest, latest, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  }
  report(progress, ctx, "Activating toolchain…", 0.85f);
  const fs::path project_tc = codegen_host().project_root / "toolchain";
  // The project gets a link only when it has no pack and no directory there, so an existing
  // toolchain folder is not replaced.
  if (!codegen_host().project_root.empty() && !resolve_toolchain_bin_under(project_tc) && !fs::is_directory(project_tc, ec))
    fs::create_directory_symlink(dest, project_tc, ec);
  write_project_toolchain_stamp(dest / "bin");
  // The second try goes through "latest", which can be a separate copy when linking was not
  // possible.
  if (!activate_installed_pack_root(dest) && !activate_installed_pack_root(latest))
    return fail(error, "Extracted toolchain but cmake is missing or will not run (bin/cmake --version failed).");
  report(progress, ctx, "Removing older toolchain installs…", 0.92f);
  // Reached only after a successful activation, so a failed install does not cost the older packs.
  if (contains(*cache, dest)) {
    for (const auto &e : fs::directory_iterator(*cache, ec)) {
      const std::string name = e.path().filename().string();
      // With 1.0.9, 1.0.13.broken, 1.0.14 and latest in the cache and 1.0.14 just installed, the
      // first two are removed. Plain files and dot names stay.
      if (name == "latest" || name.empty() || name[0] == '.' || contains(e.path(), dest)) continue;
      if (e.is_directory(ec) || e.is_symlink(ec)) remove_tree(e.path());
    }
  }
  return true;
}

/* The archive and its published digest go into a private directory
   (mkdtemp), so nobody can swap them between download and verification. */
bool host_download_and_install_toolchain(CodegenProgressFn progress, void *ctx, std::string *error) {
  report(progress, ctx, "Downloading portable cmake/clang…", 0.1f);
  std::string tmpl = (codegen_temp_dir() / "morvathen-tc-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return fail(error, "Bad download destination.");
  const fs::path dir = tmpl, archive = dir / kArchiveName, digest = dir / (std::string(kArchiveName) + ".sha256");
  const CodegenReleaseSettings rel = codegen_release_settings();
  const std::string url = rel.web_base + "/" + rel.repository + "/releases/latest/download/" + kArchiveName;
  bool ok = false;
  // curl's -f turns an HTTP error into a failing exit status, so an error page is not taken for
  // the archive.
  if (toolchain_run_quiet({"/usr/bin/env", "curl", "-fsSL", "--retry", "3", "--retry-delay", "2", "-o",
                           archive.string(), url}) != 0) {
    fail(error, "Toolchain download failed (curl).");
  } else {
    const int got = toolchain_run_quiet({"/usr/bin/env", "curl", "-fsSL", "--retry", "3", "--retry-delay", "2", "-o",
                                         digest.string(), url + ".sha256"});
    std::string want;
    // Reads the first word only, so a digest file of the form "digest  name" works as well as a
    // bare digest.
    if (got == 0) std::ifstream(digest) >> want;
    for (char &c : want) c = (char)std::tolower((unsigned char)c);
    // The length test is needed besides the comparison: a missing digest and an unreadable archive
    // would both be empty strings and compare equal.
    if (want.size() != 64 || want != codegen_file_sha256(archive))
      fail(error, "Toolchain download could not be verified: the archive's SHA-256 digest is missing from the release "
                  "or does not match.");
    else
      ok = host_install_toolchain_from_zip(archive, progress, ctx, error);
  }
  // Runs after failure and success alike; an installed pack no longer needs the archive, as it
  // lives in the cache.
  remove_tree(dir);
  return ok;
}

bool host_remote_toolchain_version(std::string *out) {
  const CodegenReleaseSettings rel = codegen_release_settings();
  std::string tmpl = (codegen_temp_dir() / "morvathen-tc-latest-XXXXXX").string();
  // The file must exist before the web request, because toolchain_run_quiet opens its output file
  // without creating it.
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  close(fd);
  const fs::path file = tmpl;
  const std::string api = rel.api_base + "/repos/" + rel.repository + "/releases/latest";
  const std::string web = rel.web_base + "/" + rel.repository + "/releases/latest";
  // The API's JSON is asked for first. If that fails, a header-only request follows the redirects
  // and curl prints the final address into the same file, so one parser below serves both answers.
  if (toolchain_run_quiet({"/usr/bin/env", "curl", "-fsSL", "--connect-timeout", "5", "--max-time", "15", "-A",
                           "morvathen-codegen", "-H", "Accept: application/json", "-o", file.string(), api}) != 0)
    toolchain_run_quiet({"/usr/bin/env", "curl", "-fsSIL", "--connect-timeout", "5", "--max-time", "15", "-A",
                         "morvathen-codegen", "-o", "/dev/null", "-w", "%{url_effective}", web},
                        {}, file.string());
  std::string text(8191, '\0');
  {
    std::ifstream in(file, std::ios::binary);
    in.read(text.data(), (std::streamsize)text.size());
    // Cut to what was read, at most 8191 bytes; a tag further into the answer is not seen.
    text.resize((size_t)in.gcount());
  }
  std::error_code ec;
  fs::remove(file, ec);
  std::string v;
  const size_t tag = text.find("\"tag_name\"");
  if (tag != std::string::npos) {
    // The quoted key is 10 characters, so the next quote opens the value.
    const size_t open = text.find('"', tag + 10);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close != std::string::npos) v = text.substr(open + 1, close - open - 1);
  } else {
    const size_t at = text.find("/releases/tag/");
    if (at != std::string::npos) {
      const size_t from = at + 14;
      // The 14 characters of the marker are skipped: an address ending in /releases/tag/v1.0.14
      // gives v1.0.14. With no delimiter after it, substr simply runs to the end of the text.
      v = text.substr(from, text.find_first_of("\"\n\r #'?", from) - from);
    }
  }
  // Covers failed requests and answers without a tag alike; out is left unchanged.
  if (v.empty()) return false;
  *out = v;
  return true;
}
