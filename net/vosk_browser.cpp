/*
 * Opens a URL by trying opener programs found on PATH, one after another, until one succeeds. The
 * environment is prepared once and shared by the attempts. For each attempt a detached helper
 * process starts the opener, waits for it and sends its exit code back through a pipe, while the
 * caller waits only a limited time for that answer.
 */
#include "net/vosk_browser.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "util/psx_log.h"

extern char **environ;

namespace {

// Milliseconds for each opener tried. An opener that fails later than this has already been
// counted as a success.
constexpr int kAnswerWaitMs = 2000;

// Dropped only in an AppImage run, where they could point host programs at bundled libraries and
// modules. LD_LIBRARY_PATH is listed too, so that the host's value can be appended without leaving
// two entries.
const char *const kAppImageVariables[] = {
    "LD_LIBRARY_PATH", "LD_PRELOAD",       "LD_AUDIT",        "GTK_PATH",
    "GTK_EXE_PREFIX",  "GTK_DATA_PREFIX",  "GTK_IM_MODULE_FILE", "GDK_PIXBUF_MODULE_FILE",
    "GDK_PIXBUF_MODULEDIR", "GIO_MODULE_DIR", "GSETTINGS_SCHEMA_DIR", "GST_PLUGIN_SYSTEM_PATH",
    "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_PATH", "QT_PLUGIN_PATH", "QML2_IMPORT_PATH",
    "QML_IMPORT_PATH", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "PYTHONHOME",
    "PYTHONPATH",      "PERLLIB",          "PERL5LIB",        "APPDIR",
    "APPIMAGE",        "ARGV0",            "OWD",             "PELMORA_HOST_LD_LIBRARY_PATH"};

void log_unreachable(const char *url) {
  psx_log(PSX_LOG_ERROR, "vosk_account: could not launch a browser; visit:\n  %s\n", url);
  fflush(stderr);
}

bool set(const char *name) { return env_text::env_value(name) != nullptr; }

bool listed(const char *entry) {
  for (const char *name : kAppImageVariables) {
    const size_t n = strlen(name);
    // Asking for '=' right after the name keeps longer names: APPDIR does not match "APPDIR_X=1".
    if (strncmp(entry, name, n) == 0 && entry[n] == '=') return true;
  }
  return false;
}

/* The opener's environment: the process's own, or in an AppImage run a copy
   without the AppImage's variables and with the host's library path. */
std::vector<std::string> opener_environment() {
  std::vector<std::string> env;
  const bool appimage = set("APPIMAGE") || set("APPDIR") || set("PELMORA_HOST_LD_LIBRARY_PATH");
  for (char **e = environ; e && *e; e++)
    if (!appimage || !listed(*e)) env.push_back(*e);
  // Without a host value the opener gets no LD_LIBRARY_PATH at all, because the copy above has
  // left it out.
  const char *host = env_text::env_value(env_key("PELMORA_HOST_LD_LIBRARY_PATH"));
  if (appimage && host && *host) env.push_back(std::string("LD_LIBRARY_PATH=") + host);
  return env;
}

/* The first executable directory/name along PATH, or empty. */
std::string find_program(const char *name) {
  const char *path = getenv("PATH");
  std::string search = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= search.size()) {
    size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    const std::string dir = search.substr(start, end - start);
    // Empty PATH parts, which a shell would read as the current directory, are skipped.
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (candidate.size() <= 4095 && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// A signal handler can interrupt waitpid, so EINTR means trying again; other errors come back as
// -1.
pid_t wait_child(pid_t pid, int *status) {
  for (;;) {
    const pid_t r = waitpid(pid, status, 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

void write_status(int fd, int status) {
  while (write(fd, &status, sizeof status) < 0 && errno == EINTR) {
  }
}

/* Runs one opener detached (double fork); true when it exited with 0 within
   the answer wait, or is still running then. */
bool run_opener(const std::string &program, const char *name, const char *url,
                const std::vector<std::string> &env) {
  // The argument and environment arrays are finished before the fork, since allocating memory is
  // not async-signal-safe in the child. They point into program, url and env, which must outlive
  // this call.
  std::vector<const char *> argv = {program.c_str()};
  if (strcmp(name, "gio") == 0) argv.push_back("open");
  argv.push_back(url);
  argv.push_back(nullptr);
  std::vector<const char *> envp;
  for (const std::string &e : env) envp.push_back(e.c_str());
  envp.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t first = fork();
  if (first < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (first == 0) {
    /* Only async-signal-safe calls from here on. */
    close(fds[0]);
    // The middle process exits at once, which orphans the helper. The system then reaps the
    // helper, and this program is left with no zombie to collect.
    const pid_t second = fork();
    if (second < 0) {
      write_status(fds[1], -1);
      _exit(127);
    }
    if (second > 0) _exit(0);
    const pid_t opener = fork();
    if (opener == 0) {
      /* The browser inherits none of the program's descriptors. */
      close_range(3, ~0u, 0);
      execve(argv[0], const_cast<char *const *>(argv.data()), const_cast<char *const *>(envp.data()));
      // Reached only when execve fails; the helper passes on 127 and the next opener gets its
      // turn.
      _exit(127);
    }
    int status = 0, result = -1;
    // An opener ended by a signal has no exit code, so result stays -1 and counts as failed.
    if (opener > 0 && wait_child(opener, &status) == opener && WIFEXITED(status)) result = WEXITSTATUS(status);
    write_status(fds[1], result);
    _exit(0);
  }
  // With the write end closed here, a helper that dies without answering makes poll report a
  // hang-up and read return 0, a failure. Left open, it would look like an opener that is still
  // running.
  close(fds[1]);
  int status = 0;
  if (wait_child(first, &status) != first || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    close(fds[0]);
    return false;
  }
  pollfd p{fds[0], POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, kAnswerWaitMs);
  } while (ready < 0 && errno == EINTR);
  bool ok = true; /* no answer in time: the opener is still running */
  if (ready > 0) {
    int answer = -1;
    ssize_t n;
    do {
      n = read(fds[0], &answer, sizeof answer);
    } while (n < 0 && errno == EINTR);
    ok = n == (ssize_t)sizeof answer && answer == 0;
  }
  close(fds[0]);
  return ok;
}

}  // namespace

extern "C" int vosk_open_url(const char *url) {
  if (!url || (strncmp(url, "http://", 7) != 0 && strncmp(url, "https://", 8) != 0)) {
    psx_log(PSX_LOG_ERROR, "vosk_account: refusing to open a non-http(s) URL\n");
    fflush(stderr);
    return 0;
  }
  std::vector<std::string> env;
  try {
    env = opener_environment();
  } catch (const std::bad_alloc &) {
    log_unreachable(url);
    return 0;
  }
  std::vector<const char *> order;
  // Under WSL wslview goes first, and the loop below leaves it out so that it is not tried twice;
  // elsewhere it is the last choice.
  if (set("WSL_INTEROP")) order.push_back("wslview");
  for (const char *name : {"xdg-open", "gio", "sensible-browser", "wslview"})
    if (!set("WSL_INTEROP") || strcmp(name, "wslview") != 0) order.push_back(name);
  for (const char *name : order) {
    const std::string program = find_program(name);
    if (program.empty()) continue;
    if (run_opener(program, name, url, env)) return 1;
    psx_log(PSX_LOG_ERROR, "vosk_account: %s failed; trying another browser opener\n", name);
    fflush(stderr);
  }
  log_unreachable(url);
  return 0;
}
