// Entry of a runner executable: the runner with the generated units this
// executable links (the kernel and one program's game units).
#include "tools/runner/runner_run.h"

int main(int argc, char **argv) {
  return runner::runner_main(argc, argv);
}
