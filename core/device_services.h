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

/* Host front end: presented frames. */
extern u64 s_frame_count;

/* Native overlays */
extern s32 g_call_unit_depth;
void overlay_loader_shadow_scheduler_escape_fixup(void);
void overlay_loader_shadow_escape_fixup(u64 epoch);
int overlay_loader_shadow_native_thread_switch_bail(void);
const char *autocompile_degraded_reason(void);

#ifdef __cplusplus
}
#endif

#endif
