/* The native overlay loader (overlay code compiled outside the program and
   loaded beside it), its capture of loaded overlays and card data, and its
   autocompile toolchain, as the runtime reaches them: one table of hooks the
   loader registers. With no table (or a null member) every call gives the
   neutral answer noted beside it: nothing native, every target interpreted. */
#ifndef MORV_CORE_PSX_OVERLAY_HOOKS_H
#define MORV_CORE_PSX_OVERLAY_HOOKS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The overlay runtime table a native BIOS module receives. */
typedef struct OverlayRuntimeCallbacks OverlayRuntimeCallbacks;

/* The loader's state as the run report shows it. */
typedef struct PsxOverlayLoaderStatus {
  u32 inprogress; /* address of the load in progress, 0 = none */
  int load_freeze;
  int active;
  u32 valid_count, registered, regions_checked;
  u32 last_crc;
  int last_file_found;
  u64 loads, invalidations, revalidations, stale_blocked, disp_native, disp_interp;
} PsxOverlayLoaderStatus;

/* Registers for the fingerprint log: r0 to r31, hi, lo. */
typedef struct PsxOverlayRegs {
  u32 r[34];
} PsxOverlayRegs;

typedef struct PsxOverlayHooks {
  /* Dispatch: 1 when native overlay code ran the target. */
  int (*dispatch)(CPUState *ctx, u32 target);
  /* The interpreter's calls: 1 when native overlay code ran the callee. */
  int (*call_native)(CPUState *ctx, u32 target);
  /* Fingerprint log (only while it is on): 1 when the target is a native
     entry whose registers were taken; the record after the run. */
  int (*fp_snap)(const CPUState *ctx, u32 target, PsxOverlayRegs *out);
  void (*fp_log)(u32 target, const PsxOverlayRegs *in, const CPUState *ctx, int native);
  /* CRC of the overlay resident at an address; flag_out 1 when one is. */
  u32 (*resident_crc_at)(u32 address, u32 *flag_out);
  /* Stores to watched code pages, and RAM restored under the loaded code. */
  void (*note_code_write)(void);
  void (*active_write_check)(u32 address, u32 width);
  void (*resync_after_restore)(void);
  /* Shadow stacks of native code escaping to the scheduler or an exception
     (epoch of the escape), and a thread switch native code must refuse (1). */
  void (*scheduler_escape_fixup)(void);
  void (*escape_fixup)(u64 epoch);
  int (*native_thread_switch_bail)(void);
  /* Capture around CD-ROM transfers into RAM. */
  void (*capture_before_dma)(u32 address, u32 length);
  void (*capture_on_dma)(u32 address, u32 length, const u8 *data);
  /* Memory card data-write watch and card-read summary. */
  void (*card_data_writes_arm)(u32 value, u32 state, u32 index, u32 slot);
  void (*card_read_summary)(u32 slot, u32 command, u32 sector, u32 checksum, u32 count, const u8 *buffer);
  /* Autocompile: why it runs degraded (null when it does not), a usable
     toolchain (1), and the runtime table handed to native BIOS modules. */
  const char *(*degraded_reason)(void);
  int (*toolchain_available)(void);
  const OverlayRuntimeCallbacks *(*runtime_callbacks)(void);
  /* The loader's state for the run report. */
  void (*loader_status)(PsxOverlayLoaderStatus *out);
} PsxOverlayHooks;

/* Copies the table; NULL turns native overlays off. */
void psx_overlay_set_hooks(const PsxOverlayHooks *hooks);

/* Depth of calls into native overlay units in progress: the loader counts
   it, a scheduler switch clears it. */
s32 psx_overlay_unit_depth(void);
void psx_overlay_unit_depth_set(s32 depth);

/* Absent: 0 (flag_out 0), null. */
int psx_overlay_dispatch(CPUState *ctx, u32 target);
int psx_overlay_call_native(CPUState *ctx, u32 target);
int psx_overlay_fp_snap(const CPUState *ctx, u32 target, PsxOverlayRegs *out);
void psx_overlay_fp_log(u32 target, const PsxOverlayRegs *in, const CPUState *ctx, int native);
/* 1 when native overlay code may take a dispatch (absent: 0). */
int psx_overlay_dispatch_hooked(void);
u32 psx_overlay_resident_crc_at(u32 address, u32 *flag_out);
int psx_overlay_native_thread_switch_bail(void);
const char *psx_overlay_degraded_reason(void);
int psx_overlay_toolchain_available(void);
const OverlayRuntimeCallbacks *psx_overlay_runtime_callbacks(void);
/* Absent: every field 0. */
void psx_overlay_loader_status(PsxOverlayLoaderStatus *out);
/* Absent: nothing. */
void psx_overlay_note_code_write(void);
void psx_overlay_active_write_check(u32 address, u32 width);
void psx_overlay_resync_after_restore(void);
void psx_overlay_scheduler_escape_fixup(void);
void psx_overlay_escape_fixup(u64 epoch);
void psx_overlay_capture_before_dma(u32 address, u32 length);
void psx_overlay_capture_on_dma(u32 address, u32 length, const u8 *data);
void psx_overlay_card_data_writes_arm(u32 value, u32 state, u32 index, u32 slot);
void psx_overlay_card_read_summary(u32 slot, u32 command, u32 sector, u32 checksum, u32 count, const u8 *buffer);

#ifdef __cplusplus
}
#endif

#endif
