/* The mod runtime, the text translation and the mods' texture banks, as the
   runtime, the GPU and the disc media reach them: one table of hooks the mod
   runtime registers. With no table (or a null member) every call gives the
   neutral answer noted beside it: the game runs unmodified. */
#ifndef MORV_CORE_PSX_MOD_HOOKS_H
#define MORV_CORE_PSX_MOD_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxModHooks {
  /* 1 when a mod replaced the function at target (called while the guard
     flag below is set). */
  int (*function_entry)(CPUState *ctx, u32 target);
  void (*on_dispatch)(u32 target);
  void (*text_on_dispatch)(CPUState *ctx, u32 target);
  void (*on_vblank)(void);
  void (*text_vram_upload)(int x, int y, int w, int h);
  /* Texture bank of a textured polygon packet (0 = the game's own), and its
     perspective weights and precise positions (1 = supplied). */
  u16 (*texture_packet_bank)(u32 packet_address, const u32 *words, int count);
  int (*texture_packet_precision)(u32 packet_address, float w[3], float xy[6]);
  /* The disc image a committed mod plan mounts instead of the user's own
     (null or empty: none), and the patch of each sector read. */
  const char *(*effective_disc_path)(void);
  void (*patch_disc_sector)(u32 lba, int raw, u8 *data, u32 length);
  /* After a save state was loaded: the plan's executable writes again. */
  void (*on_savestate_loaded)(void);
} PsxModHooks;

/* Copies the table; NULL turns mods off. */
void psx_mod_set_hooks(const PsxModHooks *hooks);

/* Set while the mod plan replaces functions: the dispatch path asks
   psx_mod_function_entry only then. */
extern int g_psx_mod_function_entry_hooks;

/* Absent: 0, null. */
int psx_mod_function_entry(CPUState *ctx, u32 target);
u16 psx_mod_texture_packet_bank(u32 packet_address, const u32 *words, int count);
int psx_mod_texture_packet_precision(u32 packet_address, float w[3], float xy[6]);
const char *psx_mod_effective_disc_path(void);
/* 1 when a hook sees guest dispatches (function entry, dispatch or text
   dispatch); absent: 0. */
int psx_mod_dispatch_hooked(void);
/* Absent: nothing. */
void psx_mod_on_dispatch(u32 target);
void psx_mod_text_on_dispatch(CPUState *ctx, u32 target);
void psx_mod_on_vblank(void);
void psx_mod_text_vram_upload(int x, int y, int w, int h);
void psx_mod_patch_disc_sector(u32 lba, int raw, u8 *data, u32 length);
void psx_mod_on_savestate_loaded(void);

#ifdef __cplusplus
}
#endif

#endif
