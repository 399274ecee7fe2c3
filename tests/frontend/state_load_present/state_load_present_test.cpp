// A loaded state (user slot, rewind, rollback, self-check) makes the OpenGL
// presenter forget its caches: the next eight presents are drawn although
// nothing in VRAM looks changed. Each case runs in its own process.
#include <gtest/gtest.h>

#include "frontend/savestate_host.h"
#include "gpu/renderers/gpu_gl_renderer.h"

namespace {
int forced_presents() {
  int force = -1;
  gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &force);
  return force;
}
}  // namespace

TEST(StateLoadPresent, AStateLoadForcesThePresents) {
  ASSERT_EQ(forced_presents(), 0);
  psx_frontend_on_savestate_loaded();
  EXPECT_EQ(forced_presents(), 8);
}

TEST(StateLoadPresent, ARollbackLoadForcesThePresents) {
  ASSERT_EQ(forced_presents(), 0);
  psx_frontend_on_rb_snap_loaded();
  EXPECT_EQ(forced_presents(), 8);
}
