/* The active BIOS image as the bus, the kernel blessing and the high-level
   hooks see it: the identity record of its generated unit, with the kernel
   bodies and the patch ranges the unit lists. The BIOS registry sets it when
   it activates a backend. */
#ifndef MORV_CORE_PSX_BIOS_IMAGE_H
#define MORV_CORE_PSX_BIOS_IMAGE_H

#include "core/psx_unit_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxActiveBiosImage {
  PsxBiosImage image; /* all zero while no backend is active */
  const PsxKernelBody *kernel_bodies;
  u32 kernel_body_count;
  const PsxKernelPatchRange *kernel_patch_ranges;
  u32 kernel_patch_range_count;
} PsxActiveBiosImage;

const PsxActiveBiosImage *psx_bios_image_active(void);
/* Takes the image of a backend (null: none active). */
void psx_bios_image_set(const PsxBiosBackend *b);

#ifdef __cplusplus
}
#endif

#endif
