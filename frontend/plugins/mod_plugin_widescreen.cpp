// Plug-in "demo.widescreen": the demo's widescreen mod selects a 16:9
// display; with its "follow_window" option the aspect follows the window's
// shape from 4:3 up to 16:9.
#include "frontend/display_aspect.h"
#include "mods/builtin/mod_builtin_options.h"
#include "mods/mod_registry.h"

extern "C" void demo_widescreen_activate(void) {
  psx_mod_set_fixed_display_aspect(16, 9);
  if (MorvathenV4::builtin_option_true("demo-widescreen", "widescreen", "follow_window"))
    psx_mod_set_adaptive_display_aspect(16, 9);
}

namespace {

[[maybe_unused]] const int s_registered =
    psx_mod_register_activation_plugin("demo.widescreen", demo_widescreen_activate);

}  // namespace
