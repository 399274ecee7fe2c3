// The devices the execution core reaches through its hook table.
#include "core/psx_device_hooks.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/sio_diag.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

// Binds each hook to the device function of the same name: register reads and writes, the cycle
// counts until a device's next interrupt or event, the calls that advance device time, the VBlank
// presentation steps and the diagnostic getters. The explicit extern gives the const table
// external linkage, which a namespace-scope const lacks by default in C++. Entries must keep the
// order in which PsxDeviceHooks declares its members, as C++ demands of designated initialisers. A
// hook added to the struct but not listed here would be null unless it has a default, while a
// function whose signature differs stops the build.
extern "C" const PsxDeviceHooks g_psx_devices = {
    .cdrom_read = cdrom_read,
    .cdrom_write = cdrom_write,
    .dma_read = dma_read,
    .dma_write = dma_write,
    .dma_write_masked = dma_write_masked,
    .mdec_read = mdec_read,
    .mdec_write = mdec_write,
    .sio_read = sio_read,
    .sio_write = sio_write,
    .spu_read = spu_read,
    .spu_write = spu_write,
    .spu_ctrl_read = spu_ctrl_read,
    .gpu_read_gpuread = gpu_read_gpuread,
    .gpu_read_gpustat = gpu_read_gpustat,
    .gpu_write_gp0 = gpu_write_gp0,
    .gpu_write_gp1 = gpu_write_gp1,
    .gpu_set_gp0_source = gpu_set_gp0_source,
    .cdrom_cycles_to_irq = cdrom_cycles_to_irq,
    .cdrom_flag_read_sees_only_events = cdrom_flag_read_sees_only_events,
    .dma_cycles_to_irq = dma_cycles_to_irq,
    .dma_cycles_to_deliverable_irq = dma_cycles_to_deliverable_irq,
    .dma_cycles_to_internal_event = dma_cycles_to_internal_event,
    .sio_cycles_to_irq = sio_cycles_to_irq,
    .cdrom_advance = cdrom_advance,
    .dma_advance = dma_advance,
    .sio_advance = sio_advance,
    .sio_tick = sio_tick,
    .sio_card_handoff_on_imask = sio_card_handoff_on_imask,
    .sio_card_protocol_active = sio_card_protocol_active,
    .sio_irq_counts_reads = sio_irq_counts_reads,
    .sio_stat_read_changes_nothing = sio_stat_read_changes_nothing,
    .sio_get_seq = sio_get_seq,
    .gpu_vblank_tick = gpu_vblank_tick,
    .gpu_vblank_clear_deferred_present = gpu_vblank_clear_deferred_present,
    .gpu_vblank_flush_present = gpu_vblank_flush_present,
    .gpu_vblank_present_pending = gpu_vblank_present_pending,
    .gpu_get_crtc_debug = gpu_get_crtc_debug,
    .cdrom_load_in_progress = cdrom_load_in_progress,
    .dma_cdrom_transfer_active = dma_cdrom_transfer_active,
    .cdrom_notify_game_started = cdrom_notify_game_started,
    .sio_get_freeze_diag = sio_get_freeze_diag,
    .sio_get_mc_max_state = sio_get_mc_max_state,
    .sio_get_tx_writes = sio_get_tx_writes,
};
