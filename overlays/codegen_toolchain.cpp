// Toolchain pack version, discovery and health test.
#include "overlays/codegen_toolchain.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "overlays/codegen_fs.h"

// Compares dotted versions, finds a pack's bin directory on disk and tests that its compiler and
// linker work. Version text goes from the pack's JSON file through the minimum check into the
// comparison. Programs start through one helper that builds the child's environment from environ,
// waits for the child and turns the outcome into one integer; the health test uses it for the
// --version calls and the probe build. No result is kept between calls, so each answer holds only
// for the disk and environment of that moment.
extern char **environ;

namespace fs = std::filesystem;

namespace {

/* A decimal number at p (advanced past it); false when there is none. */
bool read_number(const char *&p, unsigned long long *out) {
  if (*p < '0' || *p > '9') return false;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (unsigned)(*p++ - '0');
  *out = v;
  return true;
}

}  // namespace

int version_cmp(const char *a, const char *b) {
  const char *p = a ? a : "", *q = b ? b : "";
  if ((*p == 'v' || *p == 'V') && p[1] >= '0' && p[1] <= '9') p++;
  if ((*q == 'v' || *q == 'V') && q[1] >= '0' && q[1] <= '9') q++;
  // Fields are compared as numbers, so 1.0.9 is older than 1.0.14 (9 < 14). After equal fields,
  // text other than a dot ends the comparison: 1.0.14-rc1 equals 1.0.14.
  for (;;) {
    unsigned long long x = 0, y = 0;
    const bool hx = read_number(p, &x), hy = read_number(q, &y);
    if (!hx && !hy) return 0;
    if (x != y) return x < y ? -1 : 1;
    // The values are equal here, so this is a field of 0 against a missing one: 1.0.0 beats 1.0.
    if (hx != hy) return hx ? 1 : -1;
    const bool dp = *p == '.', dq = *q == '.';
    if (dp) p++;
    if (dq) q++;
    if (!dp && !dq) return 0;
  }
}

std::string toolchain_pack_version(const fs::path &pack_root, size_t limit) {
  std::ifstream in(pack_root / "dunmere-toolchain.json", std::ios::binary);
  if (!in) return {};
  std::string text(limit, '\0');
  in.read(text.data(), (std::streamsize)limit);
  text.resize((size_t)in.gcount());
  const size_t at = text.find("\"version\"");
  if (at == std::string::npos) return {};
  // The key with its quotes is 9 characters long, so the search starts behind it and stops at the
  // quote that opens the value.
  const size_t open = text.find('"', at + 9);
  if (open == std::string::npos) return {};
  const size_t close = text.find('"', open + 1);
  if (close == std::string::npos) return {};
  return text.substr(open + 1, close - open - 1).substr(0, 63);
}

bool toolchain_version_meets_min(const std::string &version) {
  const char *env = env_text::env_value(env_key("DUNMERE_TOOLCHAIN_MIN_VERSION"));
  const std::string min = env && *env ? env : "1.0.14";
  if (min == "0" || strcasecmp(min.c_str(), "off") == 0 || strcasecmp(min.c_str(), "none") == 0) return true;
  // An empty version fails unless the check is off; min_check_off relies on exactly that.
  return !version.empty() && version_cmp(version.c_str(), min.c_str()) >= 0;
}

std::optional<fs::path> resolve_toolchain_bin_under(const fs::path &dir) {
  if (codegen_is_file(dir / "bin" / "cmake")) return dir / "bin";
  std::error_code ec;
  // With ec, a missing directory gives an empty loop instead of an exception. Entries come in no
  // defined order, so among several packs side by side the choice does not follow the version.
  for (const auto &e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    /* Packs set aside as broken are never picked again. */
    if (name.empty() || name[0] == '.' || (name.size() > 7 && name.ends_with(".broken"))) continue;
    if (codegen_is_file(e.path() / "bin" / "cmake")) return e.path() / "bin";
  }
  return std::nullopt;
}

int toolchain_run_quiet(const std::vector<std::string> &argv, const std::string &path_front,
                        const std::string &stdout_file) {
  std::vector<std::string> env;
  // The inherited PATH is left out when path_front is given, because a rebuilt one is added below.
  for (char **e = environ; e && *e; e++)
    if (path_front.empty() || std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
  if (!path_front.empty()) {
    const char *old = std::getenv("PATH");
    env.push_back("PATH=" + path_front + (old && *old ? std::string(":") + old : std::string()));
  }
  std::vector<char *> av, ev;
  for (const std::string &a : argv) av.push_back(const_cast<char *>(a.c_str()));
  av.push_back(nullptr);
  // Pointers are taken only once env is complete; a later push_back could move the strings they
  // point into.
  for (std::string &e : env) ev.push_back(e.data());
  ev.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Without O_CREAT a named output file must already exist, as mkstemp leaves it in
  // host_remote_toolchain_version. O_NOFOLLOW refuses a symbolic link in its place.
  posix_spawn_file_actions_addopen(&fa, 1, stdout_file.empty() ? "/dev/null" : stdout_file.c_str(),
                                   O_WRONLY | O_TRUNC | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] has to be a path; callers reach curl, unzip and
  // tar through /usr/bin/env.
  const int rc = posix_spawn(&pid, av[0], &fa, nullptr, av.data(), ev.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  pid_t r;
  do r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r != pid) return -1;
  // A child ended by a signal is reported as a shell does it: signal 9 gives 137, so it still
  // counts as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

fs::path codegen_temp_dir() {
  std::error_code ec;
  const fs::path d = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : d;
}

/* The probe compiles in a private directory (mkdtemp) so no other user can
   put a link or a file where the probe writes. */
bool toolchain_bin_is_healthy(const fs::path &bin, std::string *why) {
  std::string scratch;
  const auto fail = [&](const std::string &w) {
    if (why) *why = w;
    return false;
  };
  for (const char *tool : {"cmake", "clang", "ld.lld"})
    if (!codegen_is_file(bin / tool)) return fail((bin / tool).string() + " is missing");
  if (toolchain_run_quiet({(bin / "cmake").string(), "--version"}) != 0)
    return fail((bin / "cmake").string() + " --version failed");
  if (toolchain_run_quiet({(bin / "clang").string(), "--version"}) != 0)
    return fail((bin / "clang").string() + " --version failed");
  std::string tmpl = (codegen_temp_dir() / "morvathen-tc-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return fail(std::string("cannot make a probe directory: ") + std::strerror(errno));
  const fs::path dir = tmpl, src = dir / "probe.c", out = dir / "probe";
  bool ok;
  {
    // The temporary stream closes at the end of this statement, so clang finds the source fully
    // written.
    std::ofstream(src) << "int main(void){return 0;}\n";
    // The pack's bin leads the child's PATH so that lookups there meet the pack's own tools first.
    ok = toolchain_run_quiet({(bin / "clang").string(), "-fuse-ld=lld", src.string(), "-o", out.string()},
                             bin.string()) == 0;
  }
  std::error_code ec;
  // Cleaning up before the verdict covers a failed build as well as a good one.
  fs::remove_all(dir, ec);
  return ok ? true : fail((bin / "clang").string() + " could not compile and link a probe program with lld");
}
