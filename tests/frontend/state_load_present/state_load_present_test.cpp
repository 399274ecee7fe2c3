// A loaded state (user slot, rewind, rollback, self-check) makes the OpenGL
// presenter forget its caches: the next eight presents are drawn although
// nothing in VRAM looks changed. Each hook runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/savestate_host.h"
#include "gpu/renderers/gpu_gl_renderer.h"

namespace {
int forced_presents() {
  int force = -1;
  gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &force);
  return force;
}
// Exits 0 when the hook, run from a fresh presenter, forced eight presents.
[[noreturn]] void run_hook(void (*hook)()) {
  const int before = forced_presents();
  hook();
  std::exit(before == 0 && forced_presents() == 8 ? 0 : 1);
}
}  // namespace

TEST(StateLoadPresent, StateAndRollbackLoadsForceThePresents) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(run_hook(psx_frontend_on_savestate_loaded), ::testing::ExitedWithCode(0), "") << "state load";
  EXPECT_EXIT(run_hook(psx_frontend_on_rb_snap_loaded), ::testing::ExitedWithCode(0), "") << "rollback load";
}
