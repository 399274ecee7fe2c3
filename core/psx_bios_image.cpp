/*
 * Keeps the single record of the active BIOS image. Setting it clears the old record first, so a
 * missing backend or image leaves zeros; the table pointers still belong to the backend.
 */
#include "core/psx_bios_image.h"

/* configuration: the active image, set at each activation. */
namespace {
PsxActiveBiosImage s_active;
}  // namespace

extern "C" const PsxActiveBiosImage *psx_bios_image_active(void) {
  return &s_active;
}

extern "C" void psx_bios_image_set(const PsxBiosBackend *b) {
  s_active = PsxActiveBiosImage{};
  if (!b || !b->image) return;
  s_active.image = *b->image;
  s_active.kernel_bodies = b->kernel_bodies;
  s_active.kernel_body_count = b->kernel_body_count;
  s_active.kernel_patch_ranges = b->kernel_patch_ranges;
  s_active.kernel_patch_range_count = b->kernel_patch_range_count;
}
