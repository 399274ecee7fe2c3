/* What the execution core calls outside itself: the devices, the GPU and the
   CD-ROM controller (through their own headers), and the debug server,
   netplay, native overlays and host hooks that have no header yet. */
#ifndef MORV_CORE_DEVICE_SERVICES_H
#define MORV_CORE_DEVICE_SERVICES_H

#include "core/cpu_state.h"
/* The owning areas' headers; core/pending holds weak stand-ins for builds
   that link the core without them. */
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Debug server hooks (never started in this system) */
extern CPUState *debug_cpu_ptr;
void debug_server_set_cpu(CPUState *ctx);
void debug_server_poll(void);
void debug_server_get_status(int *listening, int *port, int *error);
void psx_unknown_dispatch_record(u32 target, u32 physical, u32 ra, u32 a0, u32 a1);

/* Netplay */
int psx_netplay_active(void);
void psx_netplay_pump(void);
int psx_netplay_rb_recover_null_pc(CPUState *ctx, u32 *pc);

/* Native overlays */
extern s32 g_call_unit_depth;
extern int g_idle_note_suppress;
void overlay_loader_shadow_scheduler_escape_fixup(void);
void overlay_loader_shadow_escape_fixup(u64 epoch);
int overlay_loader_shadow_native_thread_switch_bail(void);
const char *autocompile_degraded_reason(void);
int overlay_loader_dispatch(CPUState *ctx, u32 target);
int overlay_loader_is_candidate(u32 physical);
void overlay_loader_note_code_write(void);
void overlay_loader_active_write_check(u32 address, u32 width);
void overlay_loader_resync_validation_after_restore(void);
u32 psx_overlay_resident_crc_at(u32 address, u32 *flag_out);

/* Mod runtime and text translation: per-dispatch and function-entry hooks. */
extern int g_psx_mod_function_entry_hooks;
int psx_mod_function_entry(CPUState *ctx, u32 target);
void mod_runtime_on_dispatch(u32 target);
void text_xlate_on_dispatch(CPUState *ctx, u32 target);

/* Machine snapshots: the boot-state capture written at game start. */
void boot_state_trigger_capture(CPUState *ctx);

/* Debug server and traces */
void debug_server_wait_if_paused(void);
typedef u32 (*PsxGuestReader)(CPUState *ctx, u32 address);
int parity_trace_is_armed(void);
void parity_trace_record(u32 kind, u32 pc_or_target, u32 ra, u32 sp, u32 value, PsxGuestReader reader, CPUState *ctx);

/* Netplay's determinism self-check. */
int psx_selfcheck_armed(void);

#ifdef __cplusplus
}
#endif

#endif
