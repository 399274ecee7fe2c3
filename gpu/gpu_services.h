/* What the GPU uses of the other areas (core, devices, mods, netplay,
   overlays, the OpenGL renderer) that they do not yet declare themselves.
   core/pending holds neutral stand-ins until their owners define them. */
#ifndef MORV_GPU_GPU_SERVICES_H
#define MORV_GPU_GPU_SERVICES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Execution core: 4 while the GPU processes a command. */
extern int g_exec_phase;

/* GTE precision and precise-geometry tracking */
int gte_geometry_correction_enabled(void);
int gte_precision_load_word(u32 address, u32 word, int *x, int *y, u16 *z);
void pgxp_set_enabled(int on);
int pgxp_get_precise_vertex(u32 guest_address_or_minus_1, u32 vertex_word, int x, int y, int *fx, int *fy, s16 *z);

/* Memory card: presents held while a card transfer makes progress. */
int sio_hold_present_for_card(void);

/* Mod runtime and text translation */
void mod_runtime_on_vblank(void);
u16 mod_texture_packet_bank(u32 packet_address, const u32 *words, int count);
int mod_texture_packet_precision(u32 packet_address, float w[3], float xy[6]);
void text_xlate_vram_upload(int x, int y, int w, int h);

/* Netplay rollback: last known good block address. */
u32 psx_netplay_rb_sticky_bb_pc(void);

/* Diagnostic event ring */
void event_ring_record_aux(u32 kind, u32 source_or_detail, u32 value_or_aux);

/* OpenGL renderer texture banks */
int gl_renderer_texture_banks_supported(void);
int gl_renderer_select_texture_bank(u16 bank);

#ifdef __cplusplus
}
#endif

#endif
