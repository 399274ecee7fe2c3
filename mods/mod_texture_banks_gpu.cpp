// The texture banks as the GPU reaches them: the OpenGL backend reads the
// banks' words from the table, and the GPU's service hooks ask that backend
// whether banks can be drawn and select them per primitive.
#include "gpu/gpu_services.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "mods/mod_texture_banks.h"

namespace {

int bank_words(u16 bank, const u16 **pixels, int *width, int *height) {
  int32_t w = 0, h = 0;
  const void *words = mod_texture_bank_pixels(bank, &w, &h);
  if (!words) return 0;
  *pixels = static_cast<const u16 *>(words);
  *width = w;
  *height = h;
  return 1;
}

}  // namespace

extern "C" void mod_texture_banks_register_gpu(void) {
  gl_renderer_set_bank_source(bank_words);
  GpuServiceHooks hooks{};
  gpu_get_service_hooks(&hooks);
  hooks.texture_banks_supported = gl_renderer_texture_banks_supported;
  hooks.select_texture_bank = gl_renderer_select_texture_bank;
  gpu_set_service_hooks(&hooks);
}
