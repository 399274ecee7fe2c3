// Built-in plug-in "psx.pgxp": geometry and perspective texture correction,
// and optionally the CPU-side tracking of screen coordinates.
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "gpu/gpu.h"
#include "mods/builtin/mod_builtin_options.h"
#include "mods/mod_registry.h"

using namespace MorvathenV4;

extern "C" void builtin_pgxp_activate(void) {
  gte_geometry_correction_set(1);
  gpu_texture_correction_set(1);
  pgxp_set_cpu_mode(builtin_option_true("psx.enhancement.pgxp", "pgxp", "cpu_mode") ? 1 : 0);
}

namespace {

[[maybe_unused]] const int s_registered = psx_mod_register_activation_plugin("psx.pgxp", builtin_pgxp_activate);

}  // namespace
