/* The devices as the execution core reaches them: register reads and writes
   on the bus, their next events and interrupts, and the few answers the
   interrupt controller, the timers and the reports ask of them. The machine
   defines the one table, every member set, so the core never includes a
   device. */
#ifndef MORV_CORE_PSX_DEVICE_HOOKS_H
#define MORV_CORE_PSX_DEVICE_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxDeviceHooks {
  /* Register access on the bus (full bus addresses). */
  u32 (*cdrom_read)(u32 address);
  void (*cdrom_write)(u32 address, u32 value);
  u32 (*dma_read)(u32 address);
  void (*dma_write)(u32 address, u32 value);
  void (*dma_write_masked)(u32 address, u32 value, u32 mask);
  u32 (*mdec_read)(u32 address);
  void (*mdec_write)(u32 address, u32 value);
  u32 (*sio_read)(u32 address);
  void (*sio_write)(u32 address, u32 value);
  u32 (*spu_read)(u32 address);
  void (*spu_write)(u32 address, u32 value);
  u32 (*spu_ctrl_read)(void);
  u32 (*gpu_read_gpuread)(void);
  u32 (*gpu_read_gpustat)(void);
  void (*gpu_write_gp0)(u32 word);
  void (*gpu_write_gp1)(u32 word);
  void (*gpu_set_gp0_source)(u32 guest_address);

  /* Time: each device's cycles to its next interrupt among `irq_mask`, and
     its catch-up by elapsed cycles. */
  u32 (*cdrom_cycles_to_irq)(u32 irq_mask);
  int (*cdrom_flag_read_sees_only_events)(void);
  u32 (*dma_cycles_to_irq)(u32 irq_mask);
  u32 (*dma_cycles_to_deliverable_irq)(u32 irq_mask);
  u32 (*dma_cycles_to_internal_event)(void);
  u32 (*sio_cycles_to_irq)(u32 irq_mask);
  void (*cdrom_advance)(u32 cycles);
  void (*dma_advance)(u32 cycles);
  void (*sio_advance)(u32 cycles);
  void (*sio_tick)(u32 cycles);

  /* The serial port's card protocol and its interrupt reads. */
  void (*sio_card_handoff_on_imask)(u32 old_mask, u32 new_mask);
  int (*sio_card_protocol_active)(void);
  int (*sio_irq_counts_reads)(void);
  int (*sio_stat_read_changes_nothing)(void);
  u32 (*sio_get_seq)(void);

  /* VBlank: the GPU's frame step and its presentation of a finished frame. */
  void (*gpu_vblank_tick)(void);
  void (*gpu_vblank_clear_deferred_present)(void);
  void (*gpu_vblank_flush_present)(void);
  int (*gpu_vblank_present_pending)(void);
  /* The display's ranges and widths (any pointer may be NULL). */
  void (*gpu_get_crtc_debug)(u32 *x1, u32 *x2, u32 *y1, u32 *y2, u32 *hres1, u32 *hres2);

  /* The CD-ROM drive's load state, and the game's start. */
  int (*cdrom_load_in_progress)(void);
  int (*dma_cdrom_transfer_active)(void);
  void (*cdrom_notify_game_started)(void);

  /* Serial port diagnostics for the freeze heartbeat. */
  void (*sio_get_freeze_diag)(u32 *irq_pending, u32 *irq_countdown, u16 *stat, u16 *ctrl, u32 *card_active);
  u32 (*sio_get_mc_max_state)(void);
  u32 (*sio_get_tx_writes)(void);
} PsxDeviceHooks;

extern const PsxDeviceHooks g_psx_devices;

#ifdef __cplusplus
}
#endif

#endif
