// The outside toolchain of native BIOS modules: finding it beside the
// executable and running its build script as a child process (an argument
// vector, never a shell), with its output lines turned into progress.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/psx_bios_module.h"

// Probing fills a PsxBiosToolchain with the paths of the interpreter, script and compiler, and the
// build turns that record into the child's argument list. The child's standard output comes back
// through a pipe, is echoed line by line and is matched against a table of stage prefixes to give
// progress. The two entry points report differently: the probe returns 0 on success and -1 on
// failure, the build 1 on success and 0 on failure.
extern char **environ;

namespace {

constexpr size_t kMaxCommand = 6143;
constexpr size_t kLineMax = 1024; /* up to 1,023 characters a line */

bool regular_file(const std::string &path) {
  // stat follows symbolic links, so a link to a regular file passes, while a directory does not.
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool copy_path(char *dst, size_t size, const std::string &src) {
  // The terminator needs a byte too: a 10-byte field takes at most 9 characters, and a longer path
  // is refused, not cut.
  if (src.size() >= size) return false;
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

/* First line of compiler.txt without trailing blanks and line ends. */
std::string full_compiler_path(const std::string &dir) {
  FILE *f = std::fopen((dir + "/compiler.txt").c_str(), "r");
  if (!f) return {};
  char line[1100] = "";
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!got) return {};
  size_t n = std::strlen(line);
  while (n && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
  // A missing, empty or stale compiler.txt gives an empty string, which the probe takes as no
  // recorded path.
  return regular_file(line) ? std::string(line) : std::string();
}

struct Stage {
  const char *prefix;
  float fraction;
  const char *text; /* null: the line itself */
};
constexpr Stage kStages[] = {
    {"dump:", 0.05f, nullptr},
    {"emit:", 0.15f, "Recompiling your BIOS image\xE2\x80\xA6"},
    {"compile:", 0.3f, "Compiling the BIOS backend (this is the long step)\xE2\x80\xA6"},
    {"self-check:", 0.9f, "Checking the built backend\xE2\x80\xA6"},
    {"PSX_BIOS_MODULE_PUBLISHED", 1.0f, "BIOS backend ready."},
};

void report_line(char *line) {
  // The echo comes before the trimming and filtering below, so lines that give no progress still
  // reach the log.
  std::fputs(line, stdout);
  size_t n = std::strlen(line);
  if (!n || line[n - 1] != '\n') std::fputc('\n', stdout);
  while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  const char *s = line;
  while (*s == ' ' || *s == '\t') s++;
  if (!*s || std::strstr(s, "opcode 0x2F")) return;
  // The prefix must start the trimmed line: "compile: x.c" reports 0.3 with the fixed text, "dump:
  // x" reports 0.05 with the line itself.
  for (const Stage &st : kStages) {
    if (std::strncmp(s, st.prefix, std::strlen(st.prefix)) != 0) continue;
    if (st.text) {
      psx_bios_module_progress(st.text, st.fraction);
    } else {
      char shown[200];
      std::snprintf(shown, sizeof shown, "%.*s", (int)sizeof shown - 1, s);  // cut to the line shown
      psx_bios_module_progress(shown, st.fraction);
    }
    return;
  }
  // A line of no known stage is passed on with a negative fraction, outside the table's range of
  // 0.05 to 1.
  psx_bios_module_progress(s, -1.0f);
}

}  // namespace

extern "C" int psx_bios_toolchain_probe(const char *exe_dir, PsxBiosToolchain *out) {
  if (!exe_dir || !*exe_dir || !out) return -1;
  *out = PsxBiosToolchain{};
  const std::string t = std::string(exe_dir) + "/overlay_toolchain";
  const std::string python = t + "/python/bin/python3", script = t + "/bios_module_build.py";
  if (!regular_file(python) || !regular_file(script) || !regular_file(t + "/morvathen-bios")) return -1;
  const std::string tcc = t + "/tcc/tcc";
  const std::string gcc = full_compiler_path(t);
  std::string compiler;
  // gcc is preferred over the tcc in the toolchain directory. It can be chosen with an empty path,
  // and the build then leaves out --gcc.
  if (!gcc.empty() || psx_overlay_toolchain_available()) {
    out->use_gcc = 1;
    compiler = gcc;
  } else if (regular_file(tcc)) {
    compiler = tcc;
  } else {
    return -1;
  }
  if (!copy_path(out->dir, sizeof out->dir, t) || !copy_path(out->python, sizeof out->python, python) ||
      !copy_path(out->script, sizeof out->script, script) || !copy_path(out->compiler, sizeof out->compiler, compiler))
    return -1;
  return 0;
}

extern "C" int psx_bios_toolchain_build(const PsxBiosToolchain *t, const char *bios_path, const char *stem,
                                        const char *module_path, PsxError *err) {
  // Returns 0 so that a failing path can set the error and leave in one statement.
  auto exited = [&](int status) {
    psx_error_set(err, "bios_module_build.py exited %d (see log above)", status);
    return 0;
  };
  std::vector<std::string> args = {
      t->python, t->script, "--dump",    bios_path,  "--toolchain", t->dir,       "--stem",
      stem,      "--out",   module_path, "--flavor", "0",           "--compiler", t->use_gcc ? "gcc" : "tcc"};
  if (t->use_gcc && t->compiler[0]) {
    args.push_back("--gcc");
    args.push_back(t->compiler);
  } else if (!t->use_gcc) {
    args.push_back("--tcc");
    args.push_back(t->compiler);
  }
  std::string line;
  for (const std::string &a : args) line += (line.empty() ? "" : " ") + a;
  // The joined line serves only this limit and the log; the child receives the separate arguments,
  // so spaces in a path need no quoting.
  if (line.size() > kMaxCommand) {
    psx_error_set(err, "build command too long");
    return 0;
  }
  psx_bios_module_note("building %s backend from %s with %s (one-time; this can take a while)", stem, bios_path,
                       t->use_gcc ? "gcc" : "tcc");
  psx_bios_module_progress("Starting the BIOS build\xE2\x80\xA6", 0.02f);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);

  std::vector<char *> argv;
  // These pointers go into the strings of args, which must stay unchanged until the spawn.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipefd[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes on
  // standard output stays open.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return exited(-1);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or the read loop would never see end of file after the
  // child exits.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return exited(-1);
  }
  if (FILE *out = fdopen(pipefd[0], "r")) {
    char buf[kLineMax];
    while (std::fgets(buf, sizeof buf, out)) report_line(buf);
    std::fclose(out);
  } else {
    close(pipefd[0]);
  }
  std::fflush(stdout);
  int status = 0;
  // A signal can interrupt the wait, so it is repeated until the child is collected.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and is reported as -1.
  if (!WIFEXITED(status)) return exited(-1);
  if (WEXITSTATUS(status) != 0) return exited(WEXITSTATUS(status));
  return 1;
}
