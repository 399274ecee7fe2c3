// The autocompile tier: the compile child (own process group, nice 10,
// parent-death signal, output into one pipe), its watch thread, the result
// line, completion with a cache rescan, and the failure back-off.
#include "overlays/overlay_autocompile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "overlays/overlay_backend.h"
#include "overlays/overlay_loader.h"
#include "util/psx_log.h"

extern char **environ;

namespace {

constexpr size_t kCmdLimit = 8191;
constexpr int kTail = 8192;
constexpr int kLine = 1024;

// A request moves idle to running, the watch thread running to done, and the main poll done to
// idle. Done still counts as busy, so no new run starts before the last one is accounted for.
enum { IDLE = 0, RUNNING = 1, DONE = 2 };

// out_lock covers what the watch thread and the main thread both touch during a run: the output
// tail, the line being assembled, the shard counts and the child pid. The run and failure
// counters, the retry time and the degraded text are changed by the main-thread functions alone.
// The state and exit code are atomic.
struct Autocompile {
  std::string cmd;                // the text (vector elements joined by blanks)
  std::vector<std::string> argv;  // empty: cmd is a shell line
  std::string cwd, cache_dir, captures;
  bool initialised = false;
  std::mutex out_lock;
  std::atomic<int> state{IDLE};
  std::atomic<int> exit_code{-1};
  pid_t child = 0;
  std::thread watch;
  char out[kTail];
  int out_len = 0;
  char line[kLine];
  int line_len = 0;
  bool line_overflow = false;
  unsigned parse_fail_run = 0;
  unsigned shard_ok = 0, shard_fail = 0, shard_skipped = 0;
  bool result_seen = false;
  unsigned shard_fail_total = 0, runs = 0, fails = 0, consecutive_fails = 0, rescans = 0;
  unsigned long long retry_not_before_ms = 0;
  bool reported_broken = false;
  std::string degraded;
};

Autocompile &A() {
  static Autocompile *a = new Autocompile;  // the watch thread may outlive static destruction
  return *a;
}

bool monotonic_ms(unsigned long long *out) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = (unsigned long long)ts.tv_sec * 1000ull + (unsigned long long)ts.tv_nsec / 1000000ull;
  return true;
}

void set_degraded(const char *fmt, ...) {
  Autocompile &a = A();
  // The first reason stays until a good run or a reset clears it, so a missing interpreter is not
  // hidden by the later message about repeated failures.
  if (!a.degraded.empty()) return;
  char buf[600];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  a.degraded = buf;
}

/* The command's program: a vector's first element, a quoted leading word of
   a shell line, else the text up to the first blank or tab. */
std::string first_word() {
  Autocompile &a = A();
  if (!a.argv.empty()) return a.argv[0].substr(0, 1023);
  const std::string &c = a.cmd;
  if (!c.empty() && (c[0] == '"' || c[0] == '\'')) {
    // Takes the text between the quotes: '/a b/c' -x gives /a b/c. Without a closing quote the
    // rest of the line is taken.
    const size_t end = c.find(c[0], 1);
    return c.substr(1, end == std::string::npos ? std::string::npos : end - 1).substr(0, 1023);
  }
  return c.substr(0, c.find_first_of(" \t")).substr(0, 1023);
}

void report_interpreter() {
  const std::string w = first_word();
  // A bare program name is not checked, since it names no particular file to test.
  if (w.empty() || w.find('/') == std::string::npos) return;
  if (access(w.c_str(), X_OK) != 0) {
    set_degraded("overlay autocompile interpreter \"%s\" is missing or not executable; every compile run will fail "
                 "and overlay execution will stay in the interpreter.",
                 w.c_str());
    std::printf("morvathen: overlay autocompile interpreter '%s' is missing or not executable — every compile run "
                "will fail.\n",
                w.c_str());
    std::fflush(stdout);
  } else {
    std::printf("morvathen: overlay autocompile interpreter: %s\n", w.c_str());
  }
}

// Reports once per streak, at the third failure in a row; the flag is cleared by a good run or a
// reset.
void report_broken_once() {
  Autocompile &a = A();
  if (a.reported_broken || a.consecutive_fails < 3) return;
  a.reported_broken = true;
  const int last = a.exit_code.load();
  set_degraded("overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native "
               "code, so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in "
               "game.toml: every path in it must resolve from the process working directory.",
               a.consecutive_fails, last);
  std::string tail;
  {
    // The output is copied under the lock and printed after its release, so slow console output
    // does not hold up the lock.
    std::lock_guard<std::mutex> lk(a.out_lock);
    const int n = a.out_len < 8191 ? a.out_len : 8191;
    tail.assign(a.out + a.out_len - n, (size_t)n);
  }
  std::printf("morvathen: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
              "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
              "  frame times will be far worse than this build is capable of.\n"
              "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
              "  process working directory, and the recompiler and overlay_toolchain/compile_overlays.py beside\n"
              "  the executable must exist.\n"
              "  Last compiler output:\n%s%s",
              a.consecutive_fails, last, tail.empty() ? "    (no output captured)\n" : tail.c_str(),
              !tail.empty() && tail.back() != '\n' ? "\n" : "");
  std::fflush(stdout);
}

// Counts a failed launch as well as a failed run, so fails can exceed runs: a pipe or fork error
// comes before runs is raised. The streak stops counting at 31, long after the delay has reached
// its ceiling.
void failure_accounting() {
  Autocompile &a = A();
  a.fails++;
  if (a.consecutive_fails < 31) a.consecutive_fails++;
  unsigned long long now = 0;
  monotonic_ms(&now);
  a.retry_not_before_ms = now + autocompile_backoff_ms(a.consecutive_fails);
  report_broken_once();
}

/* Under out_lock. */
void end_line() {
  Autocompile &a = A();
  // An overlong line cannot be judged, so it counts as a parse failure, and that alone keeps the
  // run from passing as good. An ordinary line that is no result line is not counted. If several
  // result lines arrive, the last one holds.
  if (a.line_overflow) {
    a.parse_fail_run++;
  } else {
    a.line[a.line_len] = '\0';
    unsigned ok, failed, skipped;
    if (autocompile_parse_result_line(a.line, &ok, &failed, &skipped)) {
      a.shard_ok = ok;
      a.shard_fail = failed;
      a.shard_skipped = skipped;
      a.result_seen = true;
    }
  }
  a.line_len = 0;
  a.line_overflow = false;
}

// Feeds each byte to the line assembler and keeps the raw chunk in the tail. A line may span
// several chunks, because its partial text stays in the shared state between calls.
void take_output(const char *buf, int n) {
  Autocompile &a = A();
  std::lock_guard<std::mutex> lk(a.out_lock);
  for (int i = 0; i < n; i++) {
    const char c = buf[i];
    if (c == '\r') continue;
    if (c == '\n') {
      // The text buffer holds 1023 characters and the terminator; longer lines set the overflow
      // flag and lose the rest.
      end_line();
    } else if (a.line_len >= kLine - 1) {
      a.line_overflow = true;
    } else {
      a.line[a.line_len++] = c;
    }
  }
  /* The last kTail bytes stay (a chunk is at most 1,024). */
  const int keep = a.out_len + n > kTail ? kTail - n : a.out_len;
  // With 8000 bytes held and 1000 arriving, keep is 7192: the oldest 808 bytes drop out and the
  // tail is exactly 8192 again. The ranges may overlap, hence memmove.
  std::memmove(a.out, a.out + a.out_len - keep, (size_t)keep);
  std::memcpy(a.out + keep, buf, (size_t)n);
  a.out_len = keep + n;
}

// Reads until end of file, which comes when the last holder of the pipe's write end closes it. A
// helper process that inherited the output therefore keeps the run going even after the child has
// exited.
void watch_thread(int fd, pid_t pid) {
  Autocompile &a = A();
  char buf[1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    take_output(buf, (int)n);
  }
  close(fd);
  // Wait for the exit without reaping: the pid stays the child's until it
  // is cleared under the lock the shutdown signals it under.
  siginfo_t info{};
  while (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lk(a.out_lock);
    // A last line without a newline counts as a parse failure, so such a run is booked as failed
    // even when its exit code is 0.
    if (a.line_len > 0 || a.line_overflow) {
      a.parse_fail_run++;
      a.line_len = 0;
      a.line_overflow = false;
    }
    if (a.child == pid) a.child = 0;
  }
  int status = 0, code = -1;
  pid_t r;
  do r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  // A normal exit keeps its code and death by a signal gives 128 plus the signal number, so
  // SIGTERM reads as 143; -1 means the status could not be fetched.
  if (r == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  a.exit_code.store(code);
  // Stored last: the poll acts on done and must then find the exit code in place.
  a.state.store(DONE);
}

// The negative pid addresses the whole group, so helpers of the compiler are reached too. If the
// group does not exist yet, the child alone gets the signal.
void kill_group(pid_t pid, int sig) {
  if (kill(-pid, sig) != 0) kill(pid, sig);
}

// Inherited copies of the four variables are removed before the new ones are added, so the child
// does not see a name twice. An empty path leaves its variable unset.
std::vector<std::string> child_environment() {
  Autocompile &a = A();
  static const char *kOwn[] = {"PSX_OVERLAY_CACHE_DIR=", "PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_LIVE_AUTOCOMPILE=",
                               "PSX_OVERLAY_FLAVOR="};
  std::vector<std::string> env;
  for (char **e = environ; e && *e; e++) {
    bool own = false;
    for (const char *k : kOwn) own = own || std::strncmp(*e, k, std::strlen(k)) == 0;
    if (!own) env.emplace_back(*e);
  }
  if (!a.cache_dir.empty()) env.push_back("PSX_OVERLAY_CACHE_DIR=" + a.cache_dir);
  if (!a.captures.empty()) env.push_back("PSX_OVERLAY_CAPTURES=" + a.captures);
  env.emplace_back("PSX_OVERLAY_LIVE_AUTOCOMPILE=1");
  env.emplace_back("PSX_OVERLAY_FLAVOR=0");
  return env;
}

// The pointers refer into the strings of v, which must stay alive and unchanged until the exec;
// the null at the end is what execve requires.
std::vector<char *> pointers(std::vector<std::string> &v) {
  std::vector<char *> p;
  for (std::string &s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

/* After fork: only async-signal-safe calls. */
[[noreturn]] void run_child(int write_fd, pid_t parent, const char *cwd, const char *path, char *const *argv,
                            char *const *envp) {
  setpgid(0, 0);
  [[maybe_unused]] const int niceness = nice(10); /* a failed renice leaves normal priority */
  // The signal is sent only for a parent that dies after this call. The check of the parent pid
  // covers one that died earlier, where the child would otherwise run on alone.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(125);
  if (cwd && *cwd && chdir(cwd) != 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0 && in != 0) {
    dup2(in, 0);
    // A descriptor of 1 or 2 is left open here because the dup2 calls below replace it.
    if (in > 2) close(in);
  }
  // The copies made by dup2 stay open across the exec, while the original pipe end is
  // close-on-exec and goes away.
  dup2(write_fd, 1);
  dup2(write_fd, 2);
  execve(path, argv, envp);
  // Reached only if the exec failed. _exit skips the exit handlers and the stdio buffers inherited
  // from the parent, whose text would otherwise be printed twice.
  _exit(127);
}

// Needs at least one digit and moves p past the number. 4294967296 no longer fits 32 bits and is
// refused, with out left untouched.
bool parse_uint(const char *&p, unsigned *out) {
  if (*p < '0' || *p > '9') return false;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (unsigned)(*p - '0');
    if (v > 0xFFFFFFFFull) return false;
    p++;
  }
  *out = (unsigned)v;
  return true;
}

// Moves p only on a match, so calls can be chained with && and stop at the first mismatch.
bool expect(const char *&p, const char *lit) {
  const size_t n = std::strlen(lit);
  if (std::strncmp(p, lit, n) != 0) return false;
  p += n;
  return true;
}

int cfg_configured() {
  return autocompile_configured();
}
int cfg_request() {
  return autocompile_request();
}
int cfg_busy() {
  return autocompile_busy();
}
void cfg_poll() {
  autocompile_poll_main();
}

// Binds the autocompile functions to the provider interface that the capture tick calls, so the
// tick does not depend on this tier directly.
const CodeProvider s_gcc = {"gcc", cfg_configured, cfg_request, cfg_busy, cfg_poll};
const CodeProvider *s_active = &s_gcc;

void store_command(std::string text, std::vector<std::string> argv, const char *cwd) {
  Autocompile &a = A();
  // An overlong command is dropped whole, since a cut one could run something else. With the text
  // empty, autocompile_configured returns 0 and requests are refused.
  if (text.size() > kCmdLimit) {
    psx_log(PSX_LOG_WARN,
            "morvathen: overlay autocompile command is %zu chars, over the %zu-char limit; autocompile DISABLED. "
            "Shorten the command (an @file for long --force-interior lists) instead of relying on truncation.\n",
            text.size(), kCmdLimit);
    a.cmd.clear();
    a.argv.clear();
    a.cwd = cwd ? cwd : "";
    return;
  }
  a.cmd = std::move(text);
  a.argv = std::move(argv);
  a.cwd = cwd ? cwd : "";
  a.initialised = true;
  if (!a.cmd.empty()) report_interpreter();
}

}  // namespace

extern "C" {

// Accepts "PSX_SHARD_RESULT ok=3 failed=1 skipped=2 ms=40" and returns 1 with 3, 1 and 2. The
// outputs are written only after the whole line has passed, so a refused line leaves the caller's
// values alone.
int autocompile_parse_result_line(const char *line, unsigned *ok, unsigned *failed, unsigned *skipped) {
  const char *p = line;
  unsigned o, f, s;
  if (!expect(p, "PSX_SHARD_RESULT ok=") || !parse_uint(p, &o) || !expect(p, " failed=") || !parse_uint(p, &f) ||
      !expect(p, " skipped=") || !parse_uint(p, &s))
    return 0;
  /* Further fields: blanks, then name=digits. */
  for (;;) {
    const char *q = p;
    while (*q == ' ' || *q == '\t' || *q == '\r') q++;
    if (!*q) break;
    // Something other than a blank directly after a number, as in skipped=2x, refuses the line.
    if (q == p) return 0;
    p = q;
    const char *name = p;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') p++;
    if (p == name || *p != '=') return 0;
    p++;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') p++;
  }
  *ok = o;
  *failed = f;
  *skipped = s;
  return 1;
}

// Doubles from 1000 ms: the second failure waits 2000, the ninth 256000, and from the tenth on the
// limit of 300000 holds. The early return also keeps the shift small.
unsigned long long autocompile_backoff_ms(unsigned n) {
  if (n == 0) return 0;
  if (n > 10) return 300000ull;
  const unsigned long long b = 1000ull << (n - 1);
  return b > 300000ull ? 300000ull : b;
}

size_t json_escape_into(char *out, size_t capacity, const char *in) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  // The longest escape takes 6 bytes, so stopping 8 before the end leaves room for it and the
  // terminator. Longer input is cut between escapes, never inside one; a capacity of 8 or less
  // gives an empty string.
  const size_t stop = capacity > 8 ? capacity - 8 : 0;
  for (const unsigned char *p = (const unsigned char *)(in ? in : ""); *p && n < stop; p++) {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      out[n++] = '\\';
      out[n++] = (char)c;
    } else if (c == '\n') {
      out[n++] = '\\';
      out[n++] = 'n';
    } else if (c == '\t') {
      out[n++] = '\\';
      out[n++] = 't';
    } else if (c == '\r') {
      continue;
    } else if (c < 0x20 || c >= 0x80) {
      // Bytes from 0x80 up are escaped one by one, so a two-byte UTF-8 character comes out as two
      // escapes.
      n += (size_t)std::snprintf(out + n, capacity - n, "\\u%04x", c);
    } else {
      out[n++] = (char)c;
    }
  }
  out[n] = '\0';
  return n;
}

void autocompile_set_cache_paths(const char *cache_dir, const char *captures) {
  A().cache_dir = std::string(cache_dir ? cache_dir : "").substr(0, 511);
  A().captures = std::string(captures ? captures : "").substr(0, 511);
}

void autocompile_configure(const char *command, const char *cwd) {
  store_command(command ? command : "", {}, cwd);
}

// The vector runs directly, without a shell, so its elements need no quoting. The joined text
// serves the length limit and the test for a configured command; a null element becomes an empty
// string.
void autocompile_configure_argv(const char *const *argv, int argc, const char *cwd) {
  std::vector<std::string> v;
  std::string text;
  for (int i = 0; i < argc; i++) {
    v.emplace_back(argv[i] ? argv[i] : "");
    if (i) text += ' ';
    text += v.back();
  }
  store_command(std::move(text), std::move(v), cwd);
}

int autocompile_configured(void) {
  return A().cmd.empty() ? 0 : 1;
}

int autocompile_busy(void) {
  return A().state.load() != IDLE ? 1 : 0;
}

// Starts one compile run and returns 1 once both the child and its watch thread exist. It returns
// 0 without a command, while a run is unfinished or unpolled, during the back-off, or when
// launching fails; launch failures lengthen the back-off.
int autocompile_request(void) {
  Autocompile &a = A();
  if (a.cmd.empty() || a.state.load() != IDLE) return 0;
  unsigned long long now;
  if (!monotonic_ms(&now)) return 0;
  if (a.retry_not_before_ms && now < a.retry_not_before_ms) return 0;
  {
    std::lock_guard<std::mutex> lk(a.out_lock);
    a.parse_fail_run = 0;
    a.line_len = 0;
    a.line_overflow = false;
    a.out_len = 0;
    a.shard_ok = a.shard_fail = a.shard_skipped = 0;
    a.result_seen = false;
  }
  a.exit_code.store(-1);
  // Everything the child needs is built before the fork, because allocating memory afterwards
  // could block on a lock held by another thread at that moment.
  std::vector<std::string> env = child_environment();
  /* A shell line runs as "/bin/sh" "sh" "-c" line. */
  std::vector<std::string> args = a.argv.empty() ? std::vector<std::string>{"sh", "-c", a.cmd} : a.argv;
  // execve does not search PATH, so the first vector element must be a path. A relative one is
  // resolved after the child has changed to its directory.
  const std::string exec_path = a.argv.empty() ? "/bin/sh" : a.argv[0];
  std::vector<char *> envp = pointers(env), argv = pointers(args);
  int fds[2];
  // Close-on-exec keeps the pipe out of other programs started meanwhile; a stray write end would
  // delay the end of file the watch thread waits for.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure_accounting();
    return 0;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) run_child(fds[1], parent, a.cwd.c_str(), exec_path.c_str(), argv.data(), envp.data());
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    failure_accounting();
    return 0;
  }
  // Parent and child both set the group, so it exists whichever of them runs first.
  setpgid(pid, pid);
  // The parent's copy must go, or the reads would never reach end of file.
  close(fds[1]);
  {
    std::lock_guard<std::mutex> lk(a.out_lock);
    a.child = pid;
  }
  // Set before the thread starts, so a quick finish cannot have its done state overwritten by
  // running.
  a.state.store(RUNNING);
  a.runs++;
  try {
    a.watch = std::thread(watch_thread, fds[0], pid);
  } catch (const std::system_error &) {
    // Without a watch thread nobody would drain the pipe or reap the child, so both are dealt with
    // here and the run is booked as failed.
    kill_group(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    {
      std::lock_guard<std::mutex> lk(a.out_lock);
      a.child = 0;
    }
    a.state.store(IDLE);
    failure_accounting();
    return 0;
  }
  return 1;
}

// Completes a finished run on the caller's thread: joins the watcher, settles the shard counts,
// rescans the cache and books success or failure. After the join no other thread writes the output
// fields, so they are read without the lock.
void autocompile_poll_main(void) {
  Autocompile &a = A();
  if (!a.initialised || a.state.load() != DONE) return;
  if (a.watch.joinable()) a.watch.join();
  if (!a.result_seen) {
    const std::string tail(a.out, (size_t)a.out_len);
    // The line parser wants the marker at the start of a line. This second look finds one that
    // follows other text on the same line, starting from the last marker in the tail.
    const size_t at = tail.rfind("PSX_SHARD_RESULT");
    if (at != std::string::npos) {
      std::string line = tail.substr(at, tail.find('\n', at) == std::string::npos ? std::string::npos
                                                                                   : tail.find('\n', at) - at);
      line = line.substr(0, 255);
      unsigned o, f, s;
      if (autocompile_parse_result_line(line.c_str(), &o, &f, &s)) {
        a.shard_ok = o;
        a.shard_fail = f;
        a.shard_skipped = s;
        a.result_seen = true;
      }
    }
  }
  if (a.result_seen && a.shard_fail > 0) a.shard_fail_total += a.shard_fail;
  a.state.store(IDLE);
  // Runs after failed runs as well, so shards that did compile can still be picked up.
  overlay_loader_rescan();
  a.rescans++;
  // A good run needs a result line, no failed shards, no unparsed lines and exit code 0; missing
  // one of them counts as a failure.
  if (a.result_seen && a.shard_fail == 0 && a.parse_fail_run == 0 && a.exit_code.load() == 0) {
    a.consecutive_fails = 0;
    a.retry_not_before_ms = 0;
    /* A working run ends the degraded state; a later streak reports again. */
    a.degraded.clear();
    a.reported_broken = false;
  } else {
    failure_accounting();
  }
}

// Asks the child to stop, waits up to 3 seconds in steps of 100 ms, then kills its group and joins
// the watcher. The state goes straight to idle, so the stopped run is neither rescanned nor
// counted as a failure.
void autocompile_shutdown(void) {
  Autocompile &a = A();
  if (!a.initialised) return;
  // Signalled under the lock: a child that has been reaped is no longer named.
  const auto signal_child = [&a](int sig) {
    std::lock_guard<std::mutex> lk(a.out_lock);
    if (a.child > 0) kill_group(a.child, sig);
    return a.child > 0;
  };
  if (signal_child(SIGTERM)) {
    for (int i = 0; i < 30 && a.state.load() == RUNNING; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (a.state.load() == RUNNING) signal_child(SIGKILL);
  }
  if (a.watch.joinable()) a.watch.join();
  a.state.store(IDLE);
}

void autocompile_status_json(char *buffer, size_t size) {
  if (!buffer || size == 0) return;
  Autocompile &a = A();
  char reason[720], tail[2048];
  json_escape_into(reason, sizeof reason, a.degraded.c_str());
  std::string t;
  if (a.initialised) {
    std::lock_guard<std::mutex> lk(a.out_lock);
    // The last 900 bytes are taken; escaping can make them longer, and what exceeds the tail
    // buffer is cut at the end.
    const int n = a.out_len < 900 ? a.out_len : 900;
    t.assign(a.out + a.out_len - n, (size_t)n);
  }
  json_escape_into(tail, sizeof tail, t.c_str());
  unsigned long long now = 0, retry = 0;
  // Reports the time left of the back-off, or 0 once it has passed.
  if (a.retry_not_before_ms && monotonic_ms(&now) && now < a.retry_not_before_ms) retry = a.retry_not_before_ms - now;
  static const char *kState[] = {"idle", "running", "done"};
  const int st = a.state.load();
  std::snprintf(buffer, size,
                "{\"degraded\":%d,\"degraded_reason\":\"%s\",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,"
                "\"fails\":%u,\"rescans\":%u,\"last_exit\":%d,\"consecutive_fails\":%u,\"retry_ms\":%llu,"
                "\"shard_ok\":%u,\"shard_fail\":%u,\"shard_skipped\":%u,\"shard_fail_total\":%u,"
                "\"shard_result_seen\":%d,\"publish_ready\":%u,\"publish_ready_highwater\":%u,"
                "\"publish_preparing\":%u,\"publish_prepare_count\":%u,\"publish_prepare_fail\":%u,"
                "\"publish_prepare_retry\":%u,\"publish_prepare_giveup\":%u,\"publish_prepare_total_us\":%llu,"
                "\"publish_prepare_max_us\":%llu,\"publish_prepare_last_us\":%llu,\"output_tail\":\"%s\"}",
                a.degraded.empty() ? 0 : 1, reason, autocompile_configured(), kState[st >= 0 && st <= 2 ? st : 0],
                a.runs, a.fails, a.rescans, a.exit_code.load(), a.consecutive_fails, retry, a.shard_ok, a.shard_fail,
                a.shard_skipped, a.shard_fail_total, a.result_seen ? 1 : 0, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0ull, 0ull,
                0ull, tail);
}

// The pointer refers to the stored text and is valid only until that text changes or is cleared.
const char *autocompile_degraded_reason(void) {
  return A().degraded.empty() ? nullptr : A().degraded.c_str();
}

int autocompile_toolchain_available(void) {
  // Worked out once and kept for the life of the process, so later changes to PATH are not
  // noticed.
  static const int answer = [] {
    const char *path = std::getenv("PATH");
    if (!path) return 0;
    std::string p = path;
    size_t at = 0;
    while (at <= p.size()) {
      // The last entry has no colon and ends at the string's end; at then passes the size and the
      // loop stops. Empty entries are skipped.
      const size_t end = p.find(':', at) == std::string::npos ? p.size() : p.find(':', at);
      const std::string dir = p.substr(at, end - at);
      at = end + 1;
      if (dir.empty() || dir.size() > 479) continue;
      for (const char *name : {"gcc", "cc", "clang"}) {
        FILE *f = std::fopen((dir + "/" + name).c_str(), "rb");
        if (f) {
          std::fclose(f);
          return 1;
        }
      }
    }
    return 0;
  }();
  return answer;
}

void autocompile_retry_now(void) {
  // Lifts the current wait but keeps the streak, so another failure continues with the longer
  // delay.
  A().retry_not_before_ms = 0;
}

void autocompile_reset(void) {
  // Shutdown comes before the lock is taken: it joins the watch thread, which needs that lock to
  // finish.
  autocompile_shutdown();
  Autocompile &a = A();
  std::lock_guard<std::mutex> lk(a.out_lock);
  a.cmd.clear();
  a.argv.clear();
  a.cwd.clear();
  a.cache_dir.clear();
  a.captures.clear();
  a.initialised = false;
  a.state.store(IDLE);
  a.exit_code.store(-1);
  a.child = 0;
  a.out_len = a.line_len = 0;
  a.line_overflow = a.result_seen = a.reported_broken = false;
  a.parse_fail_run = a.shard_ok = a.shard_fail = a.shard_skipped = 0;
  a.shard_fail_total = a.runs = a.fails = a.consecutive_fails = a.rescans = 0;
  a.retry_not_before_ms = 0;
  a.degraded.clear();
}

void code_provider_init(const char *backend, int gcc_available) {
  overlay_backend_resolve(backend, gcc_available);
  s_active = &s_gcc;
}

const CodeProvider *code_provider_active(void) {
  return s_active;
}

}  // extern "C"
