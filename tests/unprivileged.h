// Checks of what file permissions refuse, run where permissions bind: in a
// forked child that, when the tests run as root, first becomes the user
// "nobody". The child prints its own failures; the caller expects success.
#ifndef MORV_TESTS_UNPRIVILEGED_H
#define MORV_TESTS_UNPRIVILEGED_H

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace morvtest {

// Runs `body` in a child without privileges (its files must be its own, in a
// folder it creates, such as a TempDir made inside `body`); true when the
// child ended normally without a failure.
inline bool run_unprivileged(const std::function<void()> &body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (geteuid() == 0) {
      const struct passwd *nobody = getpwnam("nobody");
      const uid_t uid = nobody ? nobody->pw_uid : 65534;
      const gid_t gid = nobody ? nobody->pw_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) {
        std::fprintf(stderr, "cannot drop privileges to the user nobody\n");
        _exit(2);
      }
    }
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace morvtest

#endif
