/*
 * Makes the random token that debug requests must carry, compares it, and turns the file names in
 * requests into full paths under one folder. debug_token_create puts the token in the state folder
 * and then in s_token, where debug_token_check reads it until debug_token_forget clears both.
 * Paths take a separate route: debug_files_resolve_key pulls the text out of the request line and
 * debug_files_resolve vets it, creating folders on the way. Both halves start from the same user
 * state folder and refuse when there is none.
 */
#include "debug/debug_files.h"

#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/atomic_file.h"
#include "config/user_state_dir.h"
#include "debug/debug_protocol.h"

namespace fs = std::filesystem;

namespace {

std::string s_token;
fs::path s_token_path;

bool random_bytes(unsigned char *out, size_t n) {
  while (n > 0) {
    // getrandom may deliver fewer bytes than asked, so pointer and count advance by what came: 10
    // of 16 leaves 6 for the next pass.
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) return false;
    out += got;
    n -= (size_t)got;
  }
  return true;
}

/* Constant time over the longer text. */
bool same_text(const std::string &a, const char *b, size_t b_len) {
  const size_t n = a.size() > b_len ? a.size() : b_len;
  // A length difference is fed into diff at the start, not returned early; past its end the
  // shorter text counts as 0.
  unsigned diff = a.size() != b_len;
  for (size_t i = 0; i < n; i++) diff |= (unsigned char)(i < a.size() ? a[i] : 0) ^ (unsigned char)(i < b_len ? b[i] : 0);
  return diff == 0;
}

}  // namespace

bool debug_token_create(std::string *error) {
  const fs::path dir = MorvathenV4::user_state_dir();
  if (dir.empty()) {
    if (error) *error = "no state folder (neither XDG_STATE_HOME nor HOME names an absolute folder)";
    return false;
  }
  unsigned char raw[16];
  if (!random_bytes(raw, sizeof raw)) {
    if (error) *error = "no random bytes for the debug token";
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : raw) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  if (!MorvathenV4::make_private_dirs(dir)) {
    if (error) *error = "cannot create the state folder " + dir.string();
    return false;
  }
  const fs::path path = dir / DEBUG_TOKEN_FILE_NAME;
  // The globals change only after the write succeeds, so a failure leaves the earlier token in
  // force. The newline exists only in the file, not in s_token.
  if (!MorvathenV4::write_private_file_atomically(path, token + "\n", error)) return false;
  s_token = token;
  s_token_path = path;
  return true;
}

void debug_token_forget() {
  if (!s_token_path.empty()) {
    std::error_code ec;
    fs::remove(s_token_path, ec);
  }
  s_token.clear();
  s_token_path.clear();
}

int debug_token_check(const char *line) {
  char given[128];
  if (!debug_json_get_str(line, "token", given, sizeof given) || !given[0]) return -1;
  // An empty s_token matches nothing, so before creation and after forgetting, a request that
  // carries a token gets -2.
  if (s_token.empty() || !same_text(s_token, given, strlen(given))) return -2;
  return 0;
}

const std::string &debug_token_value() {
  return s_token;
}

std::string debug_files_dir() {
  const fs::path dir = MorvathenV4::user_state_dir();
  return dir.empty() ? std::string() : (dir / DEBUG_FILES_DIR_NAME).string();
}

bool debug_files_resolve(const char *requested, const char *fallback, std::string *full, const char **reason) {
  const char *name = requested && *requested ? requested : fallback;
  const fs::path base = debug_files_dir();
  const fs::path rel(name ? name : "");
  auto refuse = [&](const char *why) {
    if (reason) *reason = why;
    return false;
  };
  if (base.empty()) return refuse("no state folder for debug files");
  if (rel.empty()) return refuse("path is empty");
  if (rel.native().size() > DEBUG_FILES_PATH_MAX) return refuse("path too long (at most 1023 bytes)");
  if (rel.is_absolute()) return refuse("path must be relative to the debug folder");
  // A ".." is refused wherever it stands, even in a/../b, which would stay inside.
  for (const fs::path &part : rel) {
    if (part == "..") return refuse("path leaves the debug folder");
    if (part.native().size() > 255) return refuse("path has a name longer than 255 bytes");
  }
  if (!rel.has_filename()) return refuse("path names no file");
  if (!MorvathenV4::make_private_dirs(base)) return refuse("cannot create the debug folder");
  std::error_code ec;
  const fs::path real_base = fs::canonical(base, ec);
  if (ec) return refuse("cannot resolve the debug folder");
  /* Every folder that exists is resolved and checked before any is made:
     a linked folder inside must not lead out of it. */
  fs::path at = real_base, missing;
  for (const fs::path &part : rel.parent_path()) {
    if (part == "." || part.empty()) continue;
    if (!missing.empty()) {
      missing /= part;
      continue;
    }
    const fs::path next = at / part;
    // symlink_status doesn't follow links, so a dangling link counts as existing and then fails in
    // canonical, rather than being taken for a folder to create.
    const fs::file_status st = fs::symlink_status(next, ec);
    if (ec || !fs::exists(st)) {
      missing = part;
      continue;
    }
    const fs::path real = fs::canonical(next, ec);
    if (ec) return refuse("cannot resolve the path");
    // Compared name by name, not as text: with base /s/debug, a real path /s/debug2 differs at its
    // last name and is refused.
    const auto mismatch = std::mismatch(real_base.begin(), real_base.end(), real.begin(), real.end());
    if (mismatch.first != real_base.end()) return refuse("path leaves the debug folder");
    if (!fs::is_directory(real, ec)) return refuse("path names a file as a folder");
    at = real;
  }
  if (!missing.empty()) {
    at /= missing;
    if (!MorvathenV4::make_private_dirs(at)) return refuse("cannot create the folder in the debug folder");
  }
  const fs::path target = at / rel.filename();
  if (fs::is_symlink(target, ec)) return refuse("path names a link");
  if (full) *full = target.string();
  return true;
}

bool debug_files_resolve_key(const char *line, const char *key, const char *fallback, std::string *full,
                             const char **reason) {
  // Two spare bytes hold the terminator and one character over the limit, so a 1024-byte text is
  // seen as too long.
  char requested[DEBUG_FILES_PATH_MAX + 2];
  if (debug_json_get_str(line, key, requested, sizeof requested) == 2 || strlen(requested) > DEBUG_FILES_PATH_MAX) {
    if (reason) *reason = "path too long (at most 1023 bytes)";
    return false;
  }
  return debug_files_resolve(requested, fallback, full, reason);
}
