/* What the execution core calls of the devices, the GPU and the CD-ROM
   controller. Each owning area defines these; core/pending holds weak
   stand-ins until it does. */
#ifndef MORV_CORE_DEVICE_SERVICES_H
#define MORV_CORE_DEVICE_SERVICES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* SIO0/SIO1 */
u32 sio_read(u32 address);
void sio_write(u32 address, u32 value);
void sio_tick(u32 unused);
void sio_advance(u32 cycles);
u32 sio_cycles_to_irq(u32 irq_mask);
int sio_card_protocol_active(void);
void sio_card_handoff_on_imask(u32 old_mask, u32 new_mask);
u32 sio_get_seq(void);
void sio_get_freeze_diag(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active);
u32 sio_get_tx_writes(void);
u32 sio_get_mc_max_state(void);

/* DMA */
extern s32 g_dma_exec_depth;
extern u32 g_dma_initiator_pc;
u32 dma_read(u32 address);
void dma_write(u32 address, u32 value);
void dma_write_masked(u32 address, u32 bits, u32 mask);
void dma_advance(u32 cycles);
u32 dma_cycles_to_irq(u32 irq_mask);
u32 dma_cycles_to_internal_event(void);

/* MDEC */
u32 mdec_read(u32 address);
void mdec_write(u32 address, u32 value);

/* SPU */
u32 spu_read(u32 address);
void spu_write(u32 address, u32 value);
u32 spu_ctrl_read(void);

/* CD-ROM */
u32 cdrom_read(u32 address);
void cdrom_write(u32 address, u32 value);
void cdrom_advance(u32 cycles);
u32 cdrom_cycles_to_irq(u32 irq_mask);
void cdrom_notify_game_started(void);

/* GPU */
void gpu_set_gp0_source(u32 guest_address);
void gpu_write_gp0(u32 word);
void gpu_write_gp1(u32 word);
u32 gpu_read_gpuread(void);
u32 gpu_read_gpustat(void);
void gpu_vblank_tick(void);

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
