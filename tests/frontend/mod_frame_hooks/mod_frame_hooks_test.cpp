// Frame hooks run in registration order, a repeated hook runs each time it
// was registered, and a hook registered by a hook first runs on the next frame.
#include <gtest/gtest.h>

#include <string>

#include "frontend/mod_frame_hooks.h"

namespace {

std::string g_calls;
void hook_a() { g_calls += 'a'; }
void hook_b() { g_calls += 'b'; }
void hook_c() { g_calls += 'c'; }
void hook_registers_c() {
  g_calls += 'r';
  static bool once = false;
  if (!once) mod_register_frame_hook(hook_c);
  once = true;
}

TEST(ModFrameHooks, OrderRepeatsAndLateRegistration) {
  mod_frame_hooks_run();
  EXPECT_EQ(g_calls, "");
  mod_register_frame_hook(hook_a);
  mod_register_frame_hook(nullptr);
  mod_register_frame_hook(hook_b);
  mod_register_frame_hook(hook_a);
  mod_register_frame_hook(hook_registers_c);
  mod_frame_hooks_run();
  EXPECT_EQ(g_calls, "abar");
  g_calls.clear();
  mod_frame_hooks_run();
  EXPECT_EQ(g_calls, "abarc");
}

}  // namespace
