/* A hand-made native BIOS module for the loader's checks. Each variant is
   built from this file with one definition changed:
     FIX_ABI, FIX_HASH        what the two identity exports return
     FIX_NO_BACKEND           the backend export is left out
     FIX_INIT_RESULT          what init answers
     FIX_INCOMPLETE           the backend record has no dispatch_call
     FIX_TABLE                0 sound kernel tables, 1 bodies out of order,
                              2 a body outside the window, 3 window past the ROM,
                              4 patch ranges out of order
     FIX_CRC                  the CRC-32 of the image it claims to be built from */
#include "core/psx_generated.h"

#ifndef FIX_ABI
#define FIX_ABI 1u
#endif
#ifndef FIX_HASH
#define FIX_HASH 0xBAA243B3u
#endif
#ifndef FIX_INIT_RESULT
#define FIX_INIT_RESULT 1
#endif
#ifndef FIX_TABLE
#define FIX_TABLE 0
#endif
#ifndef FIX_CRC
#define FIX_CRC 0x0BADF00Du
#endif

#define EXPORT __attribute__((visibility("default")))

static void fix_dispatch(CPUState *ctx, u32 target) {
  ctx->pc = target;
}
static void fix_dispatch_call(CPUState *ctx, u32 target, u32 return_pc) {
  (void)target;
  ctx->pc = return_pc;
}

#if FIX_TABLE == 3
#define FIX_ROM_OFF 0x7F000u
#else
#define FIX_ROM_OFF 0x10000u
#endif
static const PsxBiosImage k_image = {0x500u,      0x4000u, FIX_ROM_OFF, 0x860u,    0u, 0x80000u,
                                     FIX_CRC,     0u,      "",          "FIXTURE", 0u};

static const PsxKernelBody k_bodies[] = {
#if FIX_TABLE == 1
    {0x900u, 0x900u, 0x980u},
    {0x600u, 0x600u, 0x700u},
#elif FIX_TABLE == 2
    {0x600u, 0x600u, 0x700u},
    {0x3F00u, 0x3F00u, 0x4100u},
#else
    {0x600u, 0x600u, 0x700u},
    {0x900u, 0x900u, 0x980u},
#endif
};
static const PsxKernelPatchRange k_patches[] = {
#if FIX_TABLE == 4
    {0x800u, 0x810u},
    {0x700u, 0x710u},
#else
    {0x700u, 0x710u},
    {0x800u, 0x810u},
#endif
};

static const PsxBiosBackend k_backend = {&k_image, fix_dispatch,
#ifdef FIX_INCOMPLETE
                                         0,
#else
                                         fix_dispatch_call,
#endif
                                         k_bodies, 2u,           k_patches, 2u};

static const void *s_bios_table;

EXPORT u32 psx_bios_module_abi(void) {
  return FIX_ABI;
}
EXPORT u32 psx_bios_module_codegen_hash(void) {
  return FIX_HASH;
}
EXPORT int psx_bios_module_init(const void *overlay, const void *bios) {
  (void)overlay;
  s_bios_table = bios;
  return FIX_INIT_RESULT;
}
#ifndef FIX_NO_BACKEND
EXPORT const PsxBiosBackend *psx_bios_module_backend(void) {
  return &k_backend;
}
#endif
/* The table init was given, for the test to inspect. */
EXPORT const void *fixture_bios_table(void) {
  return s_bios_table;
}
