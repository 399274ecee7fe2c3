/* The guest memory bus: main RAM (8 MiB block, 2 or 8 MiB in use), the 1 KiB
   scratchpad, the 512 KiB BIOS ROM, memory and cache control, and routing of
   the device window to the devices. */
#ifndef MORV_CORE_MEMORY_H
#define MORV_CORE_MEMORY_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/memory_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_RAM_STORAGE 0x800000u
#define PSX_SCRATCH_SIZE 0x400u
#define PSX_BIOS_SIZE 0x80000u
/* An embedded guest program (a PS-X EXE file) is readable here, inside
   expansion region 1, when a build provides one. */
#define PSX_EMBEDDED_EXE_BASE 0x1F400000u
#define PSX_EMBEDDED_EXE_MAX 0x400000u
/* The debug TTY: transmit holding register of DUART channel A (expansion 2). */
#define PSX_TTY_PORT 0x1F802023u

/* Resets the bus and loads the first 512 KiB of the BIOS file; a missing or
   short file ends the process with status 1. */
void memory_init(const char *bios_path);
/* The same without exiting: 1 on success, 0 with a message in err. */
int memory_load_bios(const char *bios_path, PsxError *err);
void memory_reset(void);

u32 psx_read_word(u32 address);
u32 psx_read_half(u32 address);
u32 psx_read_byte(u32 address);
void psx_write_word(u32 address, u32 value);
void psx_write_half(u32 address, u32 value);
void psx_write_byte(u32 address, u32 value);
void psx_host_write_word(u32 address, u32 value);
void psx_host_write_half(u32 address, u32 value);
void psx_host_write_byte(u32 address, u32 value);
u32 psx_read_word_raw(u32 address);
u32 psx_read_half_raw(u32 address);
u32 psx_read_byte_raw(u32 address);
void psx_write_word_raw(u32 address, u32 value);
void psx_write_half_raw(u32 address, u32 value);
void psx_write_byte_raw(u32 address, u32 value);
u32 psx_guest_read_word(u32 address);
u32 psx_guest_read_half(u32 address);
u32 psx_guest_read_byte(u32 address);
void mmio_write32(u32 address, u32 value);
void mmio_write16(u32 address, u32 value);
void interrupt_write_mask_masked(u32 bits, u32 mask, u32 width);

u8 *memory_get_ram_ptr(void);
u8 *memory_get_scratchpad_ptr(void);
const u8 *memory_get_bios_ptr(void);
u32 memory_get_ram_bytes(void);
void memory_clear_low_boot_scratch(void);
void memory_set_sr_ptr(u32 *sr);
u32 memory_get_sr(void);
u32 memory_get_bios_checksum(void);
u32 memory_get_cache_ctrl(void);
/* Maps a guest program image at PSX_EMBEDDED_EXE_BASE (null unmaps). */
void memory_set_embedded_exe(const u8 *data, u32 size);

/* While a render pass runs (g_psx_cyc.render_pass_active) with a pass store set,
   every store, guest or host, goes to it instead of the bus; `isolated`:
   the cache was isolated and the store has already reached the cache.
   RAM stores leave the fast path only while g_psx_mem.overlay_flush_pending_cycles
   is set: the pass sets it too. NULL: stores take their normal paths. */
typedef void (*PsxPassStoreFn)(u32 address, u32 value, int width, int isolated);
void memory_set_pass_store(PsxPassStoreFn fn);
/* A device-window store (physical address) by its width's routing: the
   stores a render pass lets through. */
void memory_device_write(u32 physical, u32 value, int width);

/* The watchers of CPU loads and stores: the data-shard recorder while
   g_ds.recording is set and the lockstep shadow while g_psx_cyc.ls_mode is set; each
   installs its functions before it raises its flag. The lockstep read gets
   the loaded value (0 in replay mode 2, where it answers from its trace) and
   returns the value the CPU sees; its write returns 1 when the store is
   absorbed. */
typedef struct PsxBusWatch {
  void (*shard_read)(u32 address, u32 size);
  void (*shard_write)(u32 address, u32 size);
  u32 (*lockstep_read)(u32 address, u32 size, u32 value);
  int (*lockstep_write)(u32 address, u32 size, u32 value);
} PsxBusWatch;
void memory_watch_shards(void (*read)(u32 address, u32 size), void (*write)(u32 address, u32 size));
void memory_watch_lockstep(u32 (*read)(u32 address, u32 size, u32 value), int (*write)(u32 address, u32 size, u32 value));

/* Fills the six bus callbacks of a CPU record. */
void memory_bind_cpu(CPUState *ctx);

#ifdef __cplusplus
}
#endif

#endif
