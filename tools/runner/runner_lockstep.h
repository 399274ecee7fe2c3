// The lockstep modes of a headless run, switched on from the environment:
//   PSX_LOCKSTEP_FUNC_FRAMES=LO-HI    per-function lockstep in frames LO..HI
//   PSX_LOCKSTEP_BLOCK_FRAMES=LO-HI   per-block lockstep in frames LO..HI
// At the end of the run each mode switched on prints its report:
//   psxrun: lockstep function {...}
//   psxrun: lockstep block {...}
#ifndef MORV_TOOLS_RUNNER_RUNNER_LOCKSTEP_H
#define MORV_TOOLS_RUNNER_RUNNER_LOCKSTEP_H

#include <string>

namespace runner {

// Sets the windows the environment names (after the machine's power-on);
// false with a sentence naming the variable in `error` on bad text.
bool lockstep_from_env(std::string &error);
// Prints the report of each mode lockstep_from_env switched on.
void lockstep_print_reports();

}  // namespace runner

#endif
