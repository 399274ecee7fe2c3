/*
 * Keeps registered callbacks in one list and calls them in order.
 */
#include "frontend/mod_frame_hooks.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<ModFrameHook> &mod_frame_hooks() {
  static std::vector<ModFrameHook> hooks;
  return hooks;
}

}  // namespace

extern "C" {

void mod_register_frame_hook(ModFrameHook hook) {
  if (hook) mod_frame_hooks().push_back(hook);
}

void mod_frame_hooks_run(void) {
  std::vector<ModFrameHook> &hooks = mod_frame_hooks();
  const std::size_t n = hooks.size();  // a hook may register another
  // Indexed because a registration inside a hook may move the vector's storage.
  for (std::size_t i = 0; i < n; ++i) hooks[i]();
}

}  // extern "C"
