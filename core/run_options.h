/* Run-time options of the machine as one record. The front end fills it from
   the command line, the environment and the settings files and hands it to
   the machine at init; modules take what they need at their init and reset
   (never from the environment themselves), so a reset with other options
   leaves no trace of the earlier ones. */
#ifndef MORV_CORE_RUN_OPTIONS_H
#define MORV_CORE_RUN_OPTIONS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_RUN_WARM_ROUTES_MAX 16
#define PSX_RUN_WARM_ROUTE_LBAS_MAX 64

/* A CD read pattern the drive serves at `rate` sectors per frame once the
   Setloc target arm_lba is followed by lbas[0..count). */
typedef struct PsxRunWarmRoute {
  s32 arm_lba;
  s32 lbas[PSX_RUN_WARM_ROUTE_LBAS_MAX];
  s32 count;
  s32 rate;
} PsxRunWarmRoute;

/* Switches are 0 or 1. Each member names the variable (and setting) it is
   filled from; the default is what an unset variable gives. */
typedef struct PsxRunOptions {
  /* BIOS high-level emulation plan (machine/bios_hle_startup); -1: as the
     start-up's game.toml / settings.toml choice says */
  int bios_hle;            /* PSX_BIOS_HLE: the kernel-call tier; -1 */
  int bios_hle_keep_intro; /* PSX_BIOS_HLE_KEEP_INTRO; -1 */
  /* Guest threads (psx_scheduler) */
  int hle_scheduler;  /* PSX_HLE_SCHEDULER, game.toml [runtime] hle_scheduler; 1 */
  u32 fiber_stack_kb; /* PSX_FIBER_STACK_KB: host stack per guest thread, 256..1048576; 1024 */
  /* Dispatch and traps (traps, dirty_ram_dispatch, fntrace, psx_run_digest) */
  int fail_fast_unknown_dispatch; /* PSX_FAIL_FAST_UNKNOWN_DISPATCH; 1 */
  int recursion_limit;            /* PSX_RECURSION_LIMIT: dispatch nesting, 32..1000000; 256 */
  int dirty_entry_poll;           /* PSX_DIRTY_ENTRY_POLL: interrupt poll at interpreter entries; 1 */
  int fntrace_all;                /* PSX_FNTRACE_ALL: record every dispatch; 0 */
  int run_digest;                 /* PSX_RUN_DIGEST: end-of-run digest on stdout; 0 */
  /* Mixed-depth probe (dirty_ram_xprobe) */
  char xprobe_watch[512]; /* PSX_XPROBE_WATCH: the guest call targets it watches; "" */
  int xprobe_frame_trip;  /* PSX_XPROBE_FRAME_TRIP: crossings in a frame that stop the run, 0 never; 0 */
  int xprobe_stk_kb;      /* PSX_XPROBE_STK_KB: host stack KiB threshold; 0 */
  int xprobe_warmup;      /* PSX_XPROBE_WARMUP: the first frame the threshold applies to; 0 */
  /* Game addresses the misaligned-access note reads (traps): the callback
     table (0 = none) and its mask word; 0x800DFEE0, 11 words, 0x800DFF0C */
  u32 trap_callback_table;
  u32 trap_callback_count;
  u32 trap_callback_mask;
  /* Data shards (data_shards) */
  int data_shards; /* PSX_DATA_SHARDS: memoise the calls of sharded functions; 0 */
  /* Generated code and the interpreter (psx_game_image, dirty_ram, psx_precise_slice) */
  u32 game_overlay_region_floor; /* game.toml [runtime] overlay_region_floor, same rule, applied first; 0 */
  u32 overlay_region_floor;      /* PSX_OVERLAY_REGION_FLOOR: replaces the floor when it has a bit of 0x1FFF0000; 0 */
  int force_interp;              /* PSX_FORCE_INTERP: no RAM above 0xFFFF runs generated code; 0 */
  int shellwin_interp;           /* PSX_SHELLWIN_INTERP: 0x30000..0x5AFFF always interpreted; 0 */
  int precise_slice;             /* PSX_PRECISE_SLICE; 0 */
  int precise_always;            /* PSX_PRECISE_ALWAYS: slice every generated block; 0 */
  u32 precise_margin;            /* PSX_PRECISE_MARGIN: cycles added to a block's count, 0..0x7FFFFFFF; 0 */
  /* Kernel code and store filters (psx_kernel_bless, psx_store_filter) */
  int kernel_bless;           /* PSX_KERNEL_BLESS; 1 */
  int kernel_patch_ranges;    /* PSX_KERNEL_PATCH_RANGES; 1 */
  int varn_card_evcb_protect; /* PSX_VARN_CARD_EVCB_PROTECT; 0 */
  /* Cycle core (psx_cycles, psx_cyc_loads, psx_icache, psx_idle_skip, psx_poll_skip) */
  int event_step_conservative; /* PSX_EVENT_STEP_CONSERVATIVE; 0 */
  int load_delay;              /* PSX_LOAD_DELAY: load timing; 1 */
  int mmio_wait;               /* PSX_MMIO_WAIT: device wait states; 1 */
  u32 poll_proof;              /* PSX_POLL_PROOF: extra cycles per RAM load, 0..0xFFFF; 0 */
  int icache;                  /* PSX_ICACHE; 1 */
  int idle_skip;               /* PSX_IDLE_SKIP, game.toml [runtime] idle_skip; 0 */
  int idle_skip_given;         /* PSX_IDLE_SKIP is set, even empty: it overrides the game's; 0 */
  int poll_skip;               /* PSX_POLL_SKIP: interpreter poll-loop skip; 1 */
  /* Interrupts (interrupts, psx_irq_check) */
  int spu_sample_events;      /* PSX_SPU_SAMPLE_EVENTS; 1 */
  int exc_clear_resume_latch; /* PSX_EXC_CLEAR_RESUME_LATCH; 1 */
  int same_thread_restore;    /* PSX_SAME_THREAD_RESTORE: policy -1..3; -1 */
  int defer_switch;           /* PSX_DEFER_SWITCH; 1 */
  /* GPU (gpu_display, gpu_vram_dirty, the OpenGL frame blending) */
  int pollhack_vblank;       /* PSX_POLLHACK_VBLANK; 0 */
  int screen;                /* PSX_SCREEN: colour model 0..3 over the configured one, -1 none; -1 */
  int net_vram_dirty_verify; /* PSX_NET_VRAM_DIRTY_VERIFY; 0 */
  int gl_interp_diag;        /* PSX_GL_INTERP_DIAG: OpenGL frame blending's cadence line every 5 s; 0 */
  /* Devices (sio, spu_shadow) */
  int sio_pad_sync_rx; /* PSX_SIO_PAD_SYNC_RX; 0 */
  int audio_shadow;    /* PSX_AUDIO_SHADOW: 0 or 1 over the configured switch, -1 none; -1 */
  /* CD-ROM (cdrom_read, cdrom_warm, cdrom_diag) */
  int cd_dma_trace;    /* PSX_CD_DMA_TRACE; 0 */
  int post_load_probe; /* PSX_POST_LOAD_PROBE; 0 */
  int rb_cd_bisect;    /* PSX_RB_CD_BISECT; 0 */
  int rb_cd_bisect_lo; /* PSX_RB_CD_BISECT "low-high" (high not below low): a match's tick window; 150 */
  int rb_cd_bisect_hi; /* 250 */
  int rb_cd_bisect_arm; /* PSX_RB_CD_BISECT_ARM, 1..4095: ticks logged after a rollback load; 48 */
  /* CD-ROM speed and warm routes, set after the drive's power-on (cdrom_read,
     cdrom_warm); the game's divisor takes effect when its executable starts */
  int cd_game_divisor;     /* game.toml [runtime] disc_speed: "instant" 0, "2x" 2, "4x" 4, else 1; 1 */
  int cd_instant_rate;     /* game.toml [runtime] instant_max_per_frame: instant-mode sectors per frame, 1..4096; 32 */
  int cd_warm_route_count; /* game.toml [[runtime.warm_cd_routes]]; 0 */
  PsxRunWarmRoute cd_warm_routes[PSX_RUN_WARM_ROUTES_MAX];
} PsxRunOptions;

/* Every member at its default (what an unset environment gives). */
void psx_run_options_defaults(PsxRunOptions *options);
/* The options in force; defaults until psx_run_options_set. */
const PsxRunOptions *psx_run_options(void);
/* Copies the record (NULL: the defaults); modules see it at their next init
   or reset. */
void psx_run_options_set(const PsxRunOptions *options);

#ifdef __cplusplus
}
#endif

#endif
