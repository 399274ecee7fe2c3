/* BIOS backends: the registry of generated BIOS units, the active backend
   and the one door into generated code (psx_dispatch), plus the bridge to the
   game's compiled code. */
#ifndef MORV_CORE_PSX_BIOS_BACKEND_H
#define MORV_CORE_PSX_BIOS_BACKEND_H

#include "core/psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_BIOS_REGISTRY_MAX 8

extern const PsxBiosBackend *psx_bios_active;

/* Back to the compiled-in units alone, none active. */
void psx_bios_registry_reset(void);
int psx_bios_register(const PsxBiosBackend *b);
u32 psx_bios_registry_seeded_count(void);
const PsxBiosBackend *psx_bios_registry_at(u32 index);
const PsxBiosBackend *psx_bios_find(const char *image_id);
const PsxBiosBackend *psx_bios_find_crc(u32 crc32);
const PsxBiosBackend *psx_bios_bundled(void);
int psx_bios_has_selectable(void);
int psx_bios_activate(const PsxBiosBackend *b);
/* The BIOS high-level hooks (core/psx_bios_hle.h): each tier only where the
   active image has its anchor. */
void psx_bios_hle_configure(int call_tier, int boot_skip);

void psx_dispatch(CPUState *ctx, u32 target);
void psx_dispatch_call(CPUState *ctx, u32 target, u32 return_pc);

/* The game tables the build linked, or null. */
const PsxGameTables *psx_game_tables(void);
/* Test hook: use these tables instead of the linked ones (null restores). */
void psx_game_tables_override(const PsxGameTables *t);
int psx_game_is_function_entry(u32 address);
int psx_game_text_native_ok_full(u32 address);
int psx_dispatch_game_compiled(CPUState *ctx, u32 address);
/* The embedded guest program the build linked, or null. */
const PsxEmbeddedExe *psx_embedded_exe(void);

#ifdef __cplusplus
}
#endif

#endif
