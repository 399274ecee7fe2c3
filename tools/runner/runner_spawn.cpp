/*
 * Launches a child through posix_spawn with both output streams in one log, then blocks until it
 * has ended.
 */
#include "tools/runner/runner_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace runner {

bool spawn_and_wait(const std::vector<std::string> &argv, const std::filesystem::path &log, ChildEnd &end,
                    std::string &error) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions apply in order, so descriptor 1 is already the log. Sharing it gives both streams
  // one file offset, and neither overwrites the other.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char *> args;
  for (const std::string &s : argv) args.push_back(const_cast<char *>(s.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    // posix_spawn returns its error number, hence rc here and errno for waitpid.
    error = argv[0] + ": cannot start: " + std::strerror(rc);
    return false;
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0)
    if (errno != EINTR) {
      error = argv[0] + ": " + std::strerror(errno);
      return false;
    }
  end.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  end.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return true;
}

}  // namespace runner
