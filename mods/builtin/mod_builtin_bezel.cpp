// Built-in plug-in "psx.bezel": the bezel artwork its feature's resource names.
#include <cstdio>

#include "mods/mod_host_settings.h"
#include "mods/mod_plugin_api.h"
#include "mods/mod_registry.h"

extern "C" void builtin_bezel_activate(void) {
  char path[1024];
  if (psx_mod_current_resource_path("artwork", path, sizeof path))
    psx_mod_set_bezel_artwork(path);
  else
    std::printf("morvathen: bezel artwork enabled with no image selected\n");
}

namespace {

[[maybe_unused]] const int s_registered = psx_mod_register_activation_plugin("psx.bezel", builtin_bezel_activate);

}  // namespace
