// Built-in plug-ins "psx.fast-loading" and "psx.cd-speed".
#include "mods/builtin/mod_builtin_options.h"
#include "mods/mod_host_settings.h"
#include "mods/mod_registry.h"

using namespace MorvathenV4;

namespace {

// This id is passed to builtin_option_true and builtin_option_number with every option read, while
// the plug-in itself is registered under the shorter "psx.fast-loading".
constexpr const char *kFastLoading = "psx.enhancement.fast-loading";
constexpr const char *kCdSpeed = "psx.enhancement.cd-speed";

}  // namespace

extern "C" void builtin_fast_loading_activate(void) {
  // Uncapped is passed on as multiplier 0, so the multiplier option is not read at all in that
  // case.
  if (builtin_option_true(kFastLoading, "fast-loading", "uncapped")) {
    psx_mod_set_load_acceleration(0, 0);
    return;
  }
  psx_mod_set_load_acceleration(builtin_option_number(kFastLoading, "fast-loading", "multiplier", 4), 0);
}

extern "C" void builtin_cd_speed_activate(void) {
  // Divisor 0 selects instant mode, where only the budget counts. Otherwise the multiplier option
  // goes in as the divisor; a 0 there would read as instant mode with budget 0 and be refused.
  if (builtin_option_true(kCdSpeed, "cd-speed", "instant")) {
    psx_mod_set_disc_speed(0, builtin_option_number(kCdSpeed, "cd-speed", "instant_budget", 32));
    return;
  }
  psx_mod_set_disc_speed(builtin_option_number(kCdSpeed, "cd-speed", "multiplier", 4), 0);
}

namespace {

// Registration happens while this object is initialised; the sum only joins both calls in one
// initialiser and is not read again.
[[maybe_unused]] const int s_registered =
    psx_mod_register_activation_plugin("psx.fast-loading", builtin_fast_loading_activate) +
    psx_mod_register_activation_plugin("psx.cd-speed", builtin_cd_speed_activate);

}  // namespace
