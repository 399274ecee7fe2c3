// Runs the project's command-line tool and reads its one-line JSON progress
// objects ("event", "message", "phase", "pct", "toolchain_bin").
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "overlays/codegen_host.h"

// Handed to the child, so it inherits what json_line put in the environment during an earlier run.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Leaving out the first letter lets one pattern match both "Error" and "error".
bool names_a_failure(const std::string &line) {
  for (const char *w : {"rror", "ailed", "FAILED", "Traceback", "fatal", "Fatal"})
    if (line.find(w) != std::string::npos) return true;
  return false;
}

// Keeps the newest line and, separately, the newest one naming a failure, so ordinary output after
// an error does not hide the cause.
struct LineState {
  std::string last, error;

  void take(const std::string &line) {
    last = line;
    if (names_a_failure(line)) error = line;
  }
};

void json_line(const std::string &line, CodegenProgressFn progress, void *ctx, LineState &st) {
  std::string event, message;
  codegen_json_string(line, "event", 63, &event);
  if (event == "result") {
    std::string bin;
    std::error_code ec;
    // Only a directory that exists is taken. The variable gets its parent: "/t/bin" sets "/t".
    if (codegen_json_string(line, "toolchain_bin", 1399, &bin) && !bin.empty() && fs::is_directory(bin, ec)) {
      codegen_host().cli_toolchain_bin = bin;
      setenv("MORVATHEN_TOOLCHAIN_DIR", fs::path(bin).parent_path().c_str(), 1);
    }
  }
  if (progress && event == "phase") {
    std::string text, phase;
    double pct = -1;
    // -1 tells the callback that no percentage is known.
    if (!codegen_json_number(line, "pct", &pct)) pct = -1;
    // The phase name stands in when the message is absent or empty.
    if (!codegen_json_string(line, "message", 239, &text) || text.empty()) codegen_json_string(line, "phase", 63, &text);
    progress(ctx, text.empty() ? nullptr : text.c_str(), (float)pct);
  } else if (progress && (event == "log" || event == "error")) {
    std::string text;
    if (codegen_json_string(line, "message", 239, &text) && !text.empty()) progress(ctx, text.c_str(), -1.0f);
  }
  // Objects without a message leave the failure state as it was.
  if (!codegen_json_string(line, "message", 479, &message) || message.empty()) return;
  if (event == "error") {
    // An error event counts as a failure whatever its wording, so it bypasses the word search in
    // take.
    st.last = message;
    st.error = message;
  } else {
    st.take(message);
  }
}

}  // namespace

// The opening quote must follow the colon directly. Text beyond the limit is scanned but dropped,
// and an escape yields the bare next character, so \n becomes n.
bool codegen_json_string(const std::string &line, const char *name, size_t limit, std::string *out) {
  const std::string key = std::string("\"") + name + "\":\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  std::string v;
  for (size_t i = at + key.size(); i < line.size() && line[i] != '"'; i++) {
    if (line[i] == '\\' && i + 1 < line.size()) i++;
    if (v.size() < limit) v += line[i];
  }
  *out = v;
  return true;
}

bool codegen_json_number(const std::string &line, const char *name, double *out) {
  const std::string key = std::string("\"") + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char *p = line.c_str() + at + key.size();
  while (*p == ' ' || *p == '\t') p++;
  char *end = nullptr;
  const double v = std::strtod(p, &end);
  // strtod consumed nothing, so there is no number and out stays untouched.
  if (end == p) return false;
  *out = v;
  return true;
}

bool run_cli_posix(const std::vector<std::string> &argv, CodegenProgressFn progress, void *progress_ctx,
                   std::string *error, const std::string &label) {
  const auto fail = [&](const std::string &m) {
    if (error) *error = m;
    return false;
  };
  if (argv.empty()) return fail("Failed to spawn " + label + ": no program");
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 on 1 and
  // 2 stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe() failed: ") + std::strerror(errno));
  std::vector<char *> av;
  for (const std::string &a : argv) av.push_back(const_cast<char *>(a.c_str()));
  av.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end, or fgets would never see end of file after the child
  // exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return fail("Failed to spawn " + label + ": " + std::strerror(rc));
  }
  FILE *in = fdopen(fds[0], "r");
  if (!in) close(fds[0]);
  LineState st;
  if (in) {
    // A line longer than 16,383 bytes arrives in pieces, each handled as a line of its own.
    std::vector<char> buf(16384);
    while (std::fgets(buf.data(), (int)buf.size(), in)) {
      std::string line = buf.data();
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty() && line[0] == '{') json_line(line, progress, progress_ctx, st);
      else if (!line.empty()) st.take(line);
    }
    std::fclose(in);
  }
  int status = 0;
  pid_t r;
  // A signal can interrupt the wait, so it is repeated until the child is reaped. This also runs
  // when fdopen failed, so no zombie is left.
  do r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r != pid) return fail(std::string("waitpid failed: ") + std::strerror(errno));
  if (!in) return fail("fdopen failed.");
  // A child ended by a signal has no exit status and is reported as 1.
  const long code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (code == 0) return true;
  // A line naming a failure is preferred; otherwise the last output has to explain the exit.
  const std::string &why = st.error.empty() ? st.last : st.error;
  // Exit status 3 is reported as a failed disc verification, without the label or the number.
  if (code == 3)
    return fail(why.empty() ? std::string("Disc verification failed (wrong dump).") : "Disc verification failed: " + why);
  return fail(label + " failed (exit " + std::to_string(code) + ")" + (why.empty() ? std::string(".") : ": " + why));
}
