// The headless runner: checks its inputs, boots the machine through the
// program's own start-up functions, runs the guest for N frames, until it
// ends or until the time limit passes, and writes what a test compares.
//
// Exit status: 0 when the guest ended (through the test exit port with code
// 0, too), the frame count was reached or the TTY printed the stop text; 1 on
// a fatal halt or when the time limit passed (the run report's path is
// printed) or at a call the runtime does not provide (BREAK 0x101); 2 on bad arguments or unreadable inputs; 3 when the guest exited
// through the test exit port with a code other than 0.
#ifndef MORV_TOOLS_RUNNER_RUNNER_RUN_H
#define MORV_TOOLS_RUNNER_RUNNER_RUN_H

namespace runner {

int runner_main(int argc, char **argv);

}  // namespace runner

#endif
