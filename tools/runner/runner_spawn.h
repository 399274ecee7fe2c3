// Starts a runner executable as a child process with its standard output and
// error going to one log file, and waits for it.
#ifndef MORV_TOOLS_RUNNER_RUNNER_SPAWN_H
#define MORV_TOOLS_RUNNER_RUNNER_SPAWN_H

#include <filesystem>
#include <string>
#include <vector>

namespace runner {

struct ChildEnd {
  int status = -1;  // exit status; -1 when ended by a signal
  int signal = 0;
};

// argv[0] is the executable's path. False with a sentence in `error` when it
// could not be started or waited for.
bool spawn_and_wait(const std::vector<std::string> &argv, const std::filesystem::path &log, ChildEnd &end,
                    std::string &error);

}  // namespace runner

#endif
