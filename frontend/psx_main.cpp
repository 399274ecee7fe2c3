/*
 * Makes both output streams line-buffered before anything prints, lets the code-generation host
 * act first, then plans and runs the launch.
 */
#include "frontend/psx_main.h"

#include <cstdio>

#include "frontend/launch_plan.h"
#include "overlays/codegen_host.h"

extern "C" int psx_main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  psx_game_codegen_forward_if_built(argc, argv); /* "--setup-selfcheck" reports and exits */
  return run_plan(plan_launch(argc, argv));
}
