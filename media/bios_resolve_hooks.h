/* What BIOS resolution calls of the execution core's native BIOS modules
   (modules built from a user's retail dump and cached beside the program). */
#ifndef MORV_MEDIA_BIOS_RESOLVE_HOOKS_H
#define MORV_MEDIA_BIOS_RESOLVE_HOOKS_H

#include "core/psx_error.h"
#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

int psx_bios_module_supported(const char *exe_dir);
/* "SCPH-1001" / "SCPH-5552" for the known retail images, else null. */
const char *psx_bios_module_known_id(u32 crc32, u32 size);
int psx_bios_module_is_cached(const char *image_path, const char *exe_dir);
const PsxBiosBackend *psx_bios_module_acquire(const char *image_path, const char *exe_dir, int build_allowed,
                                              PsxError *error);

#ifdef __cplusplus
}
#endif

#endif
