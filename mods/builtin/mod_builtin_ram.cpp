// Built-in plug-in "psx.8mb-ram": 8 MiB of main RAM from the next memory set-up.
#include "core/psx_ram_arenas.h"
#include "mods/mod_registry.h"

extern "C" void builtin_8mb_ram_activate(void) { psx_mod_set_main_ram_8mb(1); }

namespace {

[[maybe_unused]] const int s_registered = psx_mod_register_activation_plugin("psx.8mb-ram", builtin_8mb_ram_activate);

}  // namespace
