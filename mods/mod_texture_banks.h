/* Texture banks: artwork outside VRAM that plug-ins define as blocks of
   16-bit pixels (banks 1 to 65,535) and draw through shaded textured
   triangle packets placed in texture-packet arenas; the bank number rides in
   packet bytes the GPU ignores, and an optional footer behind the packet
   carries precise positions and perspective factors. */
#ifndef MORV_MODS_MOD_TEXTURE_BANKS_H
#define MORV_MODS_MOD_TEXTURE_BANKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Footer tag at packet offset 36. */
#define MOD_TEXTURE_PACKET_FOOTER_TAG 0x48545031u
#define MOD_TEXTURE_BANK_BYTES_MAX 0x10000000u
#define MOD_TEXTURE_PACKET_ARENAS_MAX 16u

/* For plug-ins. */
void psx_mod_set_texture_bank_batching(int on);
void psx_mod_set_texture_bank_resolver(void (*resolver)(uint32_t bank));
/* 1 when the bank holds exactly these pixels afterwards. */
int psx_mod_define_texture_bank(uint32_t index, uint32_t width, uint32_t height, const void *pixels);
/* DMA address of a new zero-filled packet arena (at least 40 bytes), 0 on failure. */
uint32_t psx_mod_alloc_texture_packet_memory(uint32_t size, uint32_t alignment);

/* For the GPU and the renderers. */
uint32_t mod_texture_packet_bank(uint32_t address, const uint32_t *words, uint32_t count);
int mod_texture_packet_precision(uint32_t address, float factors[3], float positions[6]);
const void *mod_texture_bank_pixels(uint32_t index, int32_t *width, int32_t *height);
int mod_texture_bank_batchable(int bank_selected, int mask_check, int blend_mode);
uint32_t mod_texture_bank_bytes(void);
/* The OpenGL backend draws the banks: it reads their words from this table
   and the GPU's service hooks select them (the hooks' other members stay). */
void mod_texture_banks_register_gpu(void);

/* Before a plug-in activation: no resolver, no batching (banks stay). */
void mod_texture_banks_reset_plugin_settings(void);
/* Frees every bank and forgets the arenas; the OpenGL backend drops the
   textures it made of them. */
void mod_texture_banks_reset(void);

#ifdef __cplusplus
}
#endif

#endif
