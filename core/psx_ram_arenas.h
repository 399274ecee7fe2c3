/* Guest memory beyond the console's: the 2 MiB / 8 MiB main-RAM mode a mod
   plug-in can ask for (it takes effect at the next memory_init), and two
   arenas mods allocate from at addresses the game never uses: 1 MiB at guest
   0x9F000000 (expansion region 1) and 8 MiB right above the RAM window at
   guest 0x80800000, where plug-ins build GPU command lists for DMA. Arenas
   only grow; their used bytes travel with machine states. */
#ifndef MORV_CORE_PSX_RAM_ARENAS_H
#define MORV_CORE_PSX_RAM_ARENAS_H

#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_MOD_MEMORY_SIZE 0x100000u
#define PSX_MOD_MEMORY_BASE 0x1F000000u /* physical; guest 0x9F000000 */
#define PSX_MOD_GPU_DMA_SIZE 0x800000u
#define PSX_MOD_GPU_DMA_BASE 0x00800000u /* physical; guest 0x80800000 */

extern u8 mod_memory[PSX_MOD_MEMORY_SIZE];
extern u32 mod_memory_used;
extern u8 mod_gpu_dma_memory[PSX_MOD_GPU_DMA_SIZE];
extern u32 mod_gpu_dma_memory_used;

int psx_mod_set_main_ram_8mb(int on);
void psx_ram_reset_size_request(void);
void psx_ram_apply_size_request(void);
int psx_ram_8mb_active(void);

u32 psx_mod_memory_alloc(u32 size, u32 alignment);
u32 psx_mod_gpu_dma_memory_alloc(u32 size, u32 alignment);
u32 psx_mod_gpu_dma_resolve_address(u32 address);

/* Host view of a physical address inside an arena's used part (width bytes),
   or null. */
u8 *psx_mod_arena_ptr(u32 physical, u32 width);

size_t psx_mod_memory_snapshot_bytes(void);
u32 psx_mod_memory_layout_cookie(void);
void psx_mod_memory_snapshot_write(void *buf);
int psx_mod_memory_snapshot_validate(const void *buf, size_t len);
int psx_mod_memory_snapshot_read(const void *buf, size_t len);

#ifdef __cplusplus
}
#endif

#endif
