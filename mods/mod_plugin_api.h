/* What a plug-in's hooks may do to the game: plan queries, guest memory and
   the widescreen and display operations, as flat functions on plain
   integers and caller buffers. The registrations are in mod_registry.h, the
   texture banks in mod_texture_banks.h, the host settings in
   mod_host_settings.h, the render passes in gpu/render_pass.h. */
#ifndef MORV_MODS_MOD_PLUGIN_API_H
#define MORV_MODS_MOD_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int psx_mod_game_started(void);
/* 1 and the effective option value of the committed plan (NUL-terminated);
   0 and an empty buffer otherwise (also when it does not fit). */
int psx_mod_option_value(const char *package, const char *feature, const char *option, char *buf, uint32_t size);
/* 1 and the chosen file of the running plug-in feature's resource. */
int psx_mod_current_resource_path(const char *resource, char *buf, uint32_t size);

uint32_t psx_mod_read_byte(uint32_t address);
uint32_t psx_mod_read_half(uint32_t address);
uint32_t psx_mod_read_word(uint32_t address);
void psx_mod_write_byte(uint32_t address, uint32_t value);
void psx_mod_write_half(uint32_t address, uint32_t value);
void psx_mod_write_word(uint32_t address, uint32_t value);
/* The word store, then the dispatcher re-validates code at the word. */
void psx_mod_write_code_word(uint32_t address, uint32_t value);
uint32_t psx_mod_alloc_guest_memory(uint32_t size, uint32_t alignment);
uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t size, uint32_t alignment);

int psx_mod_widescreen_x_margin(void);
void psx_mod_tag_hud_primitive(uint32_t address, int side);
void psx_mod_tag_world_primitive(uint32_t address, int flag);
void psx_mod_set_adaptive_backdrop_preload(int on);
uint32_t psx_mod_display_width(void);
uint32_t psx_mod_display_height(void);

#ifdef __cplusplus
}
#endif

#endif
