/*
 * Runs a desktop file dialog as a child process and turns its output and exit status into the
 * answer of a pick. launcher_pick_begin lists the installed dialog programs in order of preference
 * and spawn_next starts the first that works. launcher_pick_poll then drains the child's two pipes
 * until both close, and decide reaps the child and judges the result; a failed program makes the
 * poll start the next one. All state lives in the caller's LauncherPickSession, which
 * launcher_pick_begin must fill before it is polled or aborted.
 */
#include "launcher/launcher_files.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "launcher/launcher_text.h"
#include "util/psx_log.h"

extern char **environ;

namespace {

// Each entry ends in '=', so a prefix comparison matches that variable alone and not a longer name
// that starts the same way.
const char *const kLinuxSpawnDropPrefixes[] = {
    "LD_LIBRARY_PATH=", "LD_PRELOAD=", "LD_AUDIT=", "GTK_PATH=", "GTK_EXE_PREFIX=", "GTK_DATA_PREFIX=",
    "GTK_IM_MODULE_FILE=", "GDK_PIXBUF_MODULE_FILE=", "GDK_PIXBUF_MODULEDIR=", "GIO_MODULE_DIR=",
    "GSETTINGS_SCHEMA_DIR=", "GST_PLUGIN_SYSTEM_PATH=", "GST_PLUGIN_SYSTEM_PATH_1_0=", "GST_PLUGIN_PATH=",
    "QT_PLUGIN_PATH=", "QML2_IMPORT_PATH=", "QML_IMPORT_PATH=", "FONTCONFIG_FILE=", "FONTCONFIG_PATH=",
    "PYTHONHOME=", "PYTHONPATH=", "PERLLIB=", "PERL5LIB=", "APPDIR=", "APPIMAGE=", "ARGV0=", "OWD=",
    "PELMORA_HOST_LD_LIBRARY_PATH=",
};

const char *default_title(int kind) {
  return kind == LAUNCHER_PICK_FOLDER ? "Select folder" : kind == LAUNCHER_PICK_SAVE ? "Save file" : "Select file";
}

// `cut` is the longest text in bytes without its terminator: 511 gives a copy size of 512, and 767
// fills the whole slot of 768. Arguments beyond LAUNCHER_PICKER_MAX_ARGS are dropped; the longest
// vector built below, a zenity save without patterns, has 7.
void add_arg(LauncherPickerArgv *a, const char *text, size_t cut) {
  if (a->count >= LAUNCHER_PICKER_MAX_ARGS) return;
  const size_t size = (size_t)LAUNCHER_PICKER_ARG_SIZE;
  safe_copy(a->arg[a->count++], cut + 1 < size ? cut + 1 : size, text);
}

/* `first`, " | " and `second` as one argument. */
void add_pair(LauncherPickerArgv *a, size_t cut, const char *first, const char *second) {
  char buf[LAUNCHER_PICKER_ARG_SIZE * 2];
  std::snprintf(buf, sizeof buf, "%s | %s", first, second);
  add_arg(a, buf, cut);
}

// The cut counts the prefix too: with 639, "--title=" takes 8 bytes and leaves 631 for the title.
void add_prefixed(LauncherPickerArgv *a, size_t cut, const char *prefix, const char *text) {
  char buf[LAUNCHER_PICKER_ARG_SIZE * 2];
  std::snprintf(buf, sizeof buf, "%s%s", prefix, text);
  add_arg(a, buf, cut);
}

void fail_line(const char *program, const char *reason, const char *detail) {
  const bool has = detail && *detail;
  psx_log(PSX_LOG_WARN, "[launcher] file picker: %s %s; falling back to the built-in browser%s%s\n",
          program && *program ? program : "(picker)", reason, has ? " \xe2\x80\x94 " : "", has ? detail : "");
  std::fflush(stderr);
}

// The -1 marks the stream as finished: poll() ignores negative descriptors, and the loop in
// launcher_pick_poll ends when both are -1.
void close_fd(int *fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

/* Starts the session's next program; false when it could not start (the
   failure line is printed). */
bool spawn_next(LauncherPickSession *s) {
  // The index moves on before anything can fail, so a program that does not start is not tried
  // again.
  const int kdialog = s->programs[s->next_program++];
  LauncherPickerArgv a;
  launcher_picker_build_argv(kdialog, s->kind, s->title, s->patterns, s->pattern_count, s->filter_name, &a);
  safe_copy(s->program, sizeof s->program, a.arg[0]);
  // Output left by a program that failed earlier must not be taken for this one's.
  s->out_len = s->err_len = 0;
  s->out[0] = s->err[0] = 0;
  int out[2], err[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child. The copies that dup2 makes at
  // 1 and 2 do not carry the flag, so the child holds just those.
  if (pipe2(out, O_CLOEXEC) != 0) {
    fail_line(s->program, "could not be piped", std::strerror(errno));
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    fail_line(s->program, "could not be piped", std::strerror(errno));
    close(out[0]);
    close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  bool prepared = posix_spawn_file_actions_init(&fa) == 0;
  if (prepared)
    prepared = posix_spawn_file_actions_adddup2(&fa, out[1], 1) == 0 && posix_spawn_file_actions_adddup2(&fa, err[1], 2) == 0;
  int rc = -1;
  if (prepared) {
    // The pointers lead into `a`, which has to outlive the posix_spawnp call; the extra slot holds
    // the closing null.
    char *argv[LAUNCHER_PICKER_MAX_ARGS + 1];
    for (int i = 0; i < a.count; i++) argv[i] = a.arg[i];
    argv[a.count] = nullptr;
    char **env = linux_build_spawn_env(environ);
    // When the filtered copy could not be allocated, the child gets the launcher's own
    // environment. posix_spawnp returns its error number instead of setting errno, hence
    // strerror(rc) below.
    rc = posix_spawnp(&s->pid, argv[0], &fa, nullptr, argv, env ? env : environ);
    linux_free_spawn_env(env);
    posix_spawn_file_actions_destroy(&fa);
  }
  // The parent must give up its write ends: while one stays open, read() never reports end of file
  // and the pick would never finish.
  close(out[1]);
  close(err[1]);
  if (!prepared || rc != 0) {
    close(out[0]);
    close(err[0]);
    if (!prepared) fail_line(s->program, "could not be prepared", nullptr);
    else fail_line(s->program, "could not be started", std::strerror(rc));
    return false;
  }
  s->out_fd = out[0];
  s->err_fd = err[0];
  // Non-blocking reads let drain empty a pipe and return at EAGAIN instead of stalling the
  // caller's frame.
  fcntl(s->out_fd, F_SETFL, O_NONBLOCK);
  fcntl(s->err_fd, F_SETFL, O_NONBLOCK);
  return true;
}

/* Reads what is waiting on one stream; false once it is closed. */
bool drain(int fd, char *buf, size_t cap, size_t *len) {
  char chunk[1024];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      // One byte is reserved for the terminator, so a 512-byte buffer keeps 511. Once it is full,
      // further output is still read but discarded, so the child cannot block on a full pipe.
      const size_t room = *len < cap - 1 ? cap - 1 - *len : 0;
      const size_t take = (size_t)n < room ? (size_t)n : room;
      std::memcpy(buf + *len, chunk, take);
      *len += take;
      buf[*len] = 0;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

/* The answer of a child that closed both streams. */
int decide(LauncherPickSession *s, char *out, size_t size) {
  int status = 0;
  pid_t r;
  // This waits without a time limit, which is why it is called only after both streams are closed.
  do r = waitpid(s->pid, &status, 0);
  while (r < 0 && errno == EINTR);
  // The child is reaped at this point and its process number may be reused, so it must not be
  // signalled later.
  s->pid = -1;
  if (r < 0) {
    fail_line(s->program, "could not be waited on", std::strerror(errno));
    return LAUNCHER_PICK_FAILED;
  }
  while (s->err_len > 0 && std::strchr(" \t\r\n", s->err[s->err_len - 1])) s->err[--s->err_len] = 0;
  char reason[64];
  // Exit status 1 is how both dialogs report a cancel, so it ends the pick quietly. A signal,
  // another status, or status 0 with no path counts as a failure and is logged with the child's
  // error text.
  if (WIFSIGNALED(status)) {
    std::snprintf(reason, sizeof reason, "was killed by signal %d", WTERMSIG(status));
  } else if (WEXITSTATUS(status) == 1) {
    return LAUNCHER_PICK_CANCELLED;
  } else if (WEXITSTATUS(status) != 0) {
    std::snprintf(reason, sizeof reason, "exited %d", WEXITSTATUS(status));
  } else {
    // Only the first line is the path: "/games/a.bin\n" becomes "/games/a.bin".
    s->out[std::strcspn(s->out, "\r\n")] = 0;
    if (s->out[0]) {
      safe_copy(out, size, s->out);
      return LAUNCHER_PICK_CHOSEN;
    }
    safe_copy(reason, sizeof reason, "exited 0 without printing a path");
  }
  fail_line(s->program, reason, s->err);
  return LAUNCHER_PICK_FAILED;
}

}  // namespace

extern "C" int linux_have_cmd(const char *name) {
  const char *path = std::getenv("PATH");
  if (!path || !name || !*name) return 0;
  char dirs[4096];
  // strtok_r writes into its input, so it works on a copy and leaves the environment's own string
  // alone. It also skips empty PATH entries.
  safe_copy(dirs, sizeof dirs, path);
  for (char *save = nullptr, *dir = strtok_r(dirs, ":", &save); dir; dir = strtok_r(nullptr, ":", &save)) {
    char candidate[1024];
    const int n = std::snprintf(candidate, sizeof candidate, "%s/%s", dir, name);
    if (n > 0 && n <= 511 && access(candidate, X_OK) == 0) return 1;
  }
  return 0;
}

extern "C" int linux_desktop_prefers_kdialog(void) {
  const char *name = std::getenv("XDG_SESSION_DESKTOP");
  if (!name || !*name) name = std::getenv("XDG_CURRENT_DESKTOP");
  if (!name || !*name) return 0;
  // The words are looked for at every position and in either case, so "ubuntu:KDE" and
  // "plasmawayland" both match.
  for (const char *p = name; *p; p++)
    for (const char *word : {"KDE", "plasma", "LXQt"})
      if (strncasecmp(p, word, std::strlen(word)) == 0) return 1;
  return 0;
}

extern "C" void linux_append_patterns(const char *const *patterns, int count, char *out, size_t size) {
  char list[256] = "";
  size_t len = 0;
  for (int i = 0; patterns && i < count; i++) {
    const char *p = patterns[i];
    if (!p || !*p) continue;
    // The added 1 is the blank before every pattern but the first: "*.bin" and "*.cue" take 5 + 6
    // = 11 bytes. The list stops at the first pattern that would pass 255, so none is cut in half.
    const size_t n = std::strlen(p) + (len ? 1 : 0);
    if (len + n > 255) break;
    std::snprintf(list + len, sizeof list - len, "%s%s", len ? " " : "", p);
    len += n;
  }
  safe_copy(out, size, len ? list : "*");
}

extern "C" void launcher_picker_build_argv(int kdialog, int kind, const char *title, const char *const *patterns,
                                           int count, const char *filter_name, LauncherPickerArgv *a) {
  a->count = 0;
  const char *t = title && *title ? title : default_title(kind);
  char list[256];
  linux_append_patterns(patterns, count, list, sizeof list);
  const bool named = filter_name && *filter_name;
  const bool none = !patterns || count < 1;
  if (kdialog) {
    add_arg(a, "kdialog", 767);
    add_arg(a, kind == LAUNCHER_PICK_FOLDER ? "--getexistingdirectory"
               : kind == LAUNCHER_PICK_SAVE ? "--getsavefilename"
                                            : "--getopenfilename",
            767);
    // kdialog takes the start folder as a positional argument ahead of the filter, so the order of
    // these calls matters.
    add_arg(a, ".", 767);
    if (kind != LAUNCHER_PICK_FOLDER) {
      // The two programs want the halves in opposite order: kdialog gets "*.bin *.cue | Discs",
      // while zenity below gets "--file-filter=Discs | *.bin *.cue".
      if (named) add_pair(a, 767, list, filter_name);
      else add_arg(a, list, 767);
    }
    add_arg(a, "--title", 767);
    add_arg(a, t, 511);
    return;
  }
  add_arg(a, "zenity", 767);
  add_arg(a, "--file-selection", 767);
  if (kind == LAUNCHER_PICK_FOLDER) add_arg(a, "--directory", 767);
  if (kind == LAUNCHER_PICK_SAVE) {
    add_arg(a, "--save", 767);
    add_arg(a, "--confirm-overwrite", 767);
  }
  add_prefixed(a, 639, "--title=", t);
  if (kind == LAUNCHER_PICK_FOLDER) return;
  char filter[LAUNCHER_PICKER_ARG_SIZE];
  if (named) std::snprintf(filter, sizeof filter, "%s | %s", filter_name, list);
  else safe_copy(filter, sizeof filter, list);
  add_prefixed(a, 767, "--file-filter=", filter);
  if (none) add_arg(a, "--file-filter=All files | *", 767);
}

extern "C" char **linux_build_spawn_env(char *const *env) {
  size_t n = 0;
  while (env && env[n]) n++;
  // Two spare slots: one for the added LD_LIBRARY_PATH and one for the closing null. The zeroed
  // array is null-ended at every stage, so linux_free_spawn_env can release a half-filled copy.
  char **copy = static_cast<char **>(std::calloc(n + 2, sizeof(char *)));
  if (!copy) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    bool drop = false;
    for (const char *prefix : kLinuxSpawnDropPrefixes) drop = drop || std::strncmp(env[i], prefix, std::strlen(prefix)) == 0;
    if (!drop && !(copy[k++] = strdup(env[i]))) {
      linux_free_spawn_env(copy);
      return nullptr;
    }
  }
  // The value is read from the launcher's own environment, not from `env`, whose entry of that
  // name was dropped above along with the old LD_LIBRARY_PATH.
  const char *host = env_text::env_value(env_key("PELMORA_HOST_LD_LIBRARY_PATH"));
  if (host && *host) {
    // sizeof counts the literal's terminator, so "/usr/lib" needs 8 + 17 = 25 bytes.
    const size_t size = std::strlen(host) + sizeof "LD_LIBRARY_PATH=";
    copy[k] = static_cast<char *>(std::malloc(size));
    if (!copy[k]) {
      linux_free_spawn_env(copy);
      return nullptr;
    }
    std::snprintf(copy[k], size, "LD_LIBRARY_PATH=%s", host);
  }
  return copy;
}

extern "C" void linux_free_spawn_env(char **env) {
  for (size_t i = 0; env && env[i]; i++) std::free(env[i]);
  std::free(env);
}

extern "C" int launcher_pick_type_allowed(const char *path, const char *const *patterns, int count) {
  if (!patterns || count < 1) return 1;
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  const char *name = slash ? slash + 1 : path ? path : "";
  // Searching the name after the last slash keeps a dot in a folder from counting: "/a.b/game" has
  // no extension and passes only "*" or "*.*".
  const char *ext = std::strrchr(name, '.');
  for (int i = 0; i < count; i++) {
    const char *p = patterns[i];
    if (!p) continue;
    if (!std::strcmp(p, "*") || !std::strcmp(p, "*.*")) return 1;
    // p + 1 skips the star, so "*.BIN" is compared as ".BIN" with ".bin" and matches. Since just
    // the last extension is taken, "*.tar.gz" does not match "x.tar.gz".
    if (ext && p[0] == '*' && p[1] == '.' && p[2] && strcasecmp(p + 1, ext) == 0) return 1;
  }
  return 0;
}

extern "C" int launcher_native_file_picker_available(void) {
  return linux_have_cmd("zenity") || linux_have_cmd("kdialog") ? 1 : 0;
}

extern "C" int launcher_pick_begin(LauncherPickSession *s, int kind, const char *title, const char *const *patterns,
                                   int count, const char *filter_name) {
  std::memset(s, 0, sizeof *s);
  // Zero is a valid descriptor, so the cleared fields need -1 to mean none.
  s->pid = -1;
  s->out_fd = s->err_fd = -1;
  s->kind = kind;
  safe_copy(s->title, sizeof s->title, title);
  safe_copy(s->filter_name, sizeof s->filter_name, filter_name);
  s->patterns = patterns;
  s->pattern_count = count;
  const bool k = linux_have_cmd("kdialog"), z = linux_have_cmd("zenity");
  // kdialog goes first only on a desktop that prefers it; otherwise zenity leads. The other one,
  // if installed, stays as the second try.
  if (linux_desktop_prefers_kdialog() && k) {
    s->programs[s->program_count++] = 1;
    if (z) s->programs[s->program_count++] = 0;
  } else {
    if (z) s->programs[s->program_count++] = 0;
    if (k) s->programs[s->program_count++] = 1;
  }
  while (s->next_program < s->program_count)
    if (spawn_next(s)) {
      s->active = 1;
      return LAUNCHER_PICK_RUNNING;
    }
  return LAUNCHER_PICK_FAILED;
}

extern "C" int launcher_pick_poll(LauncherPickSession *s, char *out, size_t size, int timeout_ms) {
  if (out && size) out[0] = 0;
  if (!s->active) return LAUNCHER_PICK_FAILED;
  for (;;) {
    while (s->out_fd >= 0 || s->err_fd >= 0) {
      // A stream already closed has descriptor -1 here, which poll() skips with revents 0.
      pollfd fds[2] = {{s->out_fd, POLLIN, 0}, {s->err_fd, POLLIN, 0}};
      const int n = poll(fds, 2, timeout_ms);
      // The timeout applies to each wait, not to the whole call, so output that arrives starts a
      // new one.
      if (n == 0) return LAUNCHER_PICK_RUNNING;
      if (n < 0) {
        if (errno == EINTR) continue;
        close_fd(&s->out_fd);
        close_fd(&s->err_fd);
        break;
      }
      // Any event leads to a drain, including a hang-up, so the last bytes are read before end of
      // file closes the stream.
      if (s->out_fd >= 0 && fds[0].revents && !drain(s->out_fd, s->out, sizeof s->out, &s->out_len)) close_fd(&s->out_fd);
      if (s->err_fd >= 0 && fds[1].revents && !drain(s->err_fd, s->err, sizeof s->err, &s->err_len)) close_fd(&s->err_fd);
    }
    char chosen[4096];
    int r = decide(s, chosen, sizeof chosen);
    // Only open picks are checked against the patterns; a save name or a folder is passed on as
    // chosen.
    if (r == LAUNCHER_PICK_CHOSEN && s->kind == LAUNCHER_PICK_OPEN &&
        !launcher_pick_type_allowed(chosen, s->patterns, s->pattern_count))
      r = LAUNCHER_PICK_WRONG_TYPE;
    if (r == LAUNCHER_PICK_CHOSEN) safe_copy(out, size, chosen);
    // Cancel and wrong type are final answers. Only a failure goes on to the next program, whose
    // pipes the outer loop then polls.
    if (r != LAUNCHER_PICK_FAILED) {
      s->active = 0;
      return r;
    }
    bool started = false;
    while (!started && s->next_program < s->program_count) started = spawn_next(s);
    if (!started) {
      s->active = 0;
      return LAUNCHER_PICK_FAILED;
    }
  }
}

extern "C" void launcher_pick_abort(LauncherPickSession *s) {
  if (!s->active) return;
  close_fd(&s->out_fd);
  close_fd(&s->err_fd);
  if (s->pid > 0) {
    // The wait after SIGTERM blocks until the dialog has ended, so no zombie process stays behind.
    kill(s->pid, SIGTERM);
    while (waitpid(s->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  s->pid = -1;
  s->active = 0;
}

extern "C" int launcher_file_picker_selftest(void) {
  const char *v = env_text::env_value(env_key("PELMORA_UI_PICKER_SELFTEST"));
  // Unset, empty, "0" and "false" in lower case leave the test off; any other value runs it.
  if (!v || !*v || !std::strcmp(v, "0") || !std::strcmp(v, "false")) return 0;
  const int available = launcher_native_file_picker_available();
  std::printf("[picker-selftest] native_available=%d\n", available);
  char path[4096] = "";
  int r = LAUNCHER_PICK_FAILED;
  if (available) {
    LauncherPickSession s;
    r = launcher_pick_begin(&s, LAUNCHER_PICK_OPEN, "Select game file", nullptr, 0, nullptr);
    // The timeout of -1 makes a single poll call last until the dialog has been answered, so no
    // loop is needed.
    if (r == LAUNCHER_PICK_RUNNING) r = launcher_pick_poll(&s, path, sizeof path, -1);
  }
  std::printf("[picker-selftest] result=%d path=[%s]\n", r, path);
  std::printf("[picker-selftest] builtin_fallback=%s\n", r == LAUNCHER_PICK_FAILED ? "yes" : "no");
  std::fflush(stdout);
  return 1;
}
