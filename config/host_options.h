/* Run-time switches of the host side (renderers, netplay, overlays, debug
   server, front end) as one record, beside the machine's PsxRunOptions. The
   start-up fills it from the environment; modules read their members here
   instead of the environment. Each member names the variable it is filled
   from; the default is what an unset variable gives. */
#ifndef MORV_CONFIG_HOST_OPTIONS_H
#define MORV_CONFIG_HOST_OPTIONS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxHostOptions {
  /* Render passes (render_pass_run, the OpenGL pass and its plan) */
  int render_pass_verify;        /* PSX_RENDER_PASS_VERIFY: state hashes around each pass; 0 */
  int render_pass_refuse;        /* PSX_RENDER_PASS_REFUSE: the backend refuses every pass; 0 */
  int render_pass_budget;        /* PSX_RENDER_PASS_BUDGET: percent of a frame, 5..100; 80 */
  unsigned render_pass_watchdog; /* PSX_RENDER_PASS_WATCHDOG: guest cycles, 1000..7999999, 0 the built-in; 0 */
  /* OpenGL backend (gpu_gl_renderer, its diagnostics, widescreen scenes) */
  int gl_max_dim;             /* PSX_GL_MAX_DIM: lowers the card's surface limit, 0 none; 0 */
  unsigned gl_vram_budget_mb; /* PSX_GL_VRAM_BUDGET_MB: 0 no budget; 2048 */
  int gl_present_probe;       /* PSX_GL_PRESENT_PROBE; 0 */
  int gl_hires_window;        /* PSX_GL_HIRES_WINDOW: 0 forbids, 1 forces, -1 when it goes further; -1 */
  int ws_force_2d;            /* PSX_WS_FORCE_2D: every widescreen scene 2D; 0 */
  int runtime_perf_diag;      /* PSX_RUNTIME_PERF_DIAG: performance lines; 0 */
  /* Netplay admission and catch-up (psx_netplay_admit): 0..64 frames */
  int net_starvation_enter_frames;   /* PSX_NET_STARVATION_ENTER_FRAMES; 4 */
  int net_starvation_exit_frames;    /* PSX_NET_STARVATION_EXIT_FRAMES; 3 */
  int net_starvation_exit_hr_lead;   /* PSX_NET_STARVATION_EXIT_HR_LEAD; 0 */
  int net_starvation_recovery_burst; /* PSX_NET_STARVATION_RECOVERY_BURST; 0 */
  int net_catchup_cap;               /* PSX_NET_CATCHUP_CAP: 1..64 ticks, 0 none; 0 */
  /* Rollback chains, snapshots and movies (psx_netplay_rb_owner, _rb_snap, _rb_media) */
  int rb_chain_min_ahead;      /* PSX_RB_CHAIN_MIN_AHEAD: 1..64, -1 as the delay says; -1 */
  int rb_chain_max_hops;       /* PSX_RB_CHAIN_MAX_HOPS: 0..64, -1 as the movie says; -1 */
  int rb_chain_max_ticks;      /* PSX_RB_CHAIN_MAX_TICKS: 1..512, -1 as the movie says; -1 */
  int rb_chain_suppress_ticks; /* PSX_RB_CHAIN_SUPPRESS_TICKS: 0..256; 48 */
  int rb_chain_suppress_ms;    /* PSX_RB_CHAIN_SUPPRESS_MS: 0..5000; 800 */
  int net_snap_interval;       /* PSX_NET_SNAP_INTERVAL: 1..32 ticks; 16 */
  int net_snap_dense;          /* PSX_NET_SNAP_DENSE: 0..24; 8 */
  int net_fmv_media_kf;        /* PSX_NET_FMV_MEDIA_KF: off when it starts with 0; 1 */
  int net_fmv_snap_interval;   /* PSX_NET_FMV_SNAP_INTERVAL: 1..16, 4 when bad, 0 as the keyframes say; 0 */
  /* Rollback self-check (psx_selfcheck): decimals, 0 when not one; the check clamps them */
  int rb_selfcheck;                /* PSX_RB_SELFCHECK; 0 */
  unsigned rb_selfcheck_interval;  /* PSX_RB_SELFCHECK_INTERVAL; 600 */
  unsigned rb_selfcheck_span;      /* PSX_RB_SELFCHECK_SPAN; 32 */
  unsigned rb_selfcheck_fault;     /* PSX_RB_SELFCHECK_FAULT; 0 */
  unsigned rb_selfcheck_prime;     /* PSX_RB_SELFCHECK_PRIME; 1 */
  unsigned rb_selfcheck_mash;      /* PSX_RB_SELFCHECK_MASH; 0 */
  unsigned rb_selfcheck_mash_rate; /* PSX_RB_SELFCHECK_MASH_RATE; 75 */
  unsigned rb_selfcheck_mash_seed; /* PSX_RB_SELFCHECK_MASH_SEED; 12648430 */
  /* Match start traces (psx_netplay_start_trace): on for exactly "1" */
  int rb_pad_trace;            /* PSX_RB_PAD_TRACE; 0 */
  int rb_pad_log;              /* PSX_RB_PAD_LOG; 0 */
  int start_bisect;            /* PSX_START_BISECT; 0 */
  int start_bisect_no_catchup; /* PSX_START_BISECT_NO_CATCHUP; 0 */
  int start_bisect_no_gc_update_in_admit; /* PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT; 0 */
  int start_bisect_no_tiphold_capture;    /* PSX_START_BISECT_NO_TIPHOLD_CAPTURE; 0 */
  int start_bisect_no_replay_produce;     /* PSX_START_BISECT_NO_REPLAY_PRODUCE; 0 */
  int start_bisect_spin;       /* PSX_START_BISECT_SPIN; 0 */
  int start_consumer;          /* PSX_START_CONSUMER; 0 */
  /* Netplay diagnostics (psx_netplay_diag) */
  int net_diag;              /* PSX_NET_DIAG; 0 */
  int net_diag_hz;           /* PSX_NET_DIAG_HZ: 1..30; 2 */
  int net_delay_sync_diag;   /* PSX_NET_DELAY_SYNC_DIAG: 0 or 1, -1 as PSX_NET_STARVATION_DIAG; -1 */
  int net_starvation_diag;   /* PSX_NET_STARVATION_DIAG; 0 */
  long net_plant_desync;     /* PSX_NET_PLANT_DESYNC: the tick, -1 none; -1 */
  char net_digest_log[4096]; /* PSX_NET_DIGEST_LOG: the file to write; "" */
  char net_script[4096];     /* PSX_NET_SCRIPT: the match script; "" */
  /* ICE servers over the lobby's (psx_netplay_lobby) */
  char net_stun_host[128]; /* PSX_NET_STUN_HOST; "" */
  int net_stun_port;       /* PSX_NET_STUN_PORT: 1..65535, 0 when bad, -1 unset; -1 */
  char net_turn_host[128]; /* PSX_NET_TURN_HOST (used with the user and password); "" */
  char net_turn_user[192]; /* PSX_NET_TURN_USER; "" */
  char net_turn_pass[128]; /* PSX_NET_TURN_PASS; "" */
  int net_turn_port;       /* PSX_NET_TURN_PORT: 1..65535, 0 the default; 0 */
  int net_allow_stun_only; /* PSX_NET_ALLOW_STUN_ONLY; 0 */
  int net_force_turn;      /* PSX_NET_FORCE_TURN's first character: 1 or 0, 2 another, -1 unset or empty; -1 */
  /* Native overlays (overlay_dispatch, overlay_shadow, overlay_loader, overlay_fingerprint, overlay_backend) */
  char native_block[1024];                  /* PSX_NATIVE_BLOCK: guest addresses never run natively; "" */
  int overlay_native_off;                   /* PSX_OVERLAY_NATIVE_OFF; 0 */
  int overlay_irq_suppress;                 /* PSX_OVERLAY_IRQ_SUPPRESS; 0 */
  int overlay_irq_ratelimit_given;          /* PSX_OVERLAY_IRQ_RATELIMIT is set; 0 */
  unsigned long long overlay_irq_ratelimit; /* calls between interrupt checks, 0 as 1; 0 */
  int overlay_irq_budget_given;             /* PSX_OVERLAY_IRQ_BUDGET is set; 0 */
  unsigned long long overlay_irq_budget;    /* guest cycles between interrupt checks; 0 */
  int overlay_irq_no_cdrom;                 /* PSX_OVERLAY_IRQ_NO_CDROM; 0 */
  int overlay_irq_defer_cdrom;              /* PSX_OVERLAY_IRQ_DEFER_CDROM; 0 */
  int overlay_irq_post_pump;                /* PSX_OVERLAY_IRQ_POST_PUMP; 0 */
  int overlay_unit_defer;                   /* PSX_OVERLAY_UNIT_DEFER: off when it starts with 0, n or N; 1 */
  int overlay_diff;                         /* PSX_OVERLAY_DIFF: native/interpreter shadow diff; 0 */
  int overlay_diff_addr_given;              /* PSX_OVERLAY_DIFF_ADDR is set; 0 */
  unsigned overlay_diff_addr;               /* the physical address the diff is restricted to; 0 */
  int overlay_cache_inventory;              /* PSX_OVERLAY_CACHE_INVENTORY; 0 */
  int overlay_fp_log;                       /* PSX_OVERLAY_FP_LOG; 0 */
  char overlay_backend[32];                 /* PSX_OVERLAY_BACKEND: a backend name over the game's; "" */
  /* Debug probes and traces (debug_probe_commands, debug_frame_record, debug_write_trace, parity_trace) */
  char qv_intro_probe[32];       /* PSX_QV_INTRO_PROBE: a probe preset, off when empty or 0...; "" */
  char pc_probe[2048];           /* PSX_PC_PROBE: guest addresses; "" */
  char cyc_watch[64];            /* PSX_CYC_WATCH: PC or PC-STOP; "" */
  long cyc_watch_n;              /* PSX_CYC_WATCH_N: hits, clamped to the ring; 16 */
  int display_ring;              /* PSX_DISPLAY_RING; 0 */
  char read_watch[64];           /* PSX_READ_WATCH: LOW,HIGH; "" */
  long long record_frame;        /* PSX_RECORD_FRAME: the frame whose reads are kept, -1 none; -1 */
  char wtrace_boot_ranges[2048]; /* PSX_WTRACE_BOOT_RANGES: hex LOW-HIGH ranges; "" */
  char fntrace_arm[2048];        /* PSX_FNTRACE_ARM: dispatch targets or "all"; "" */
  char fn_filter[64];            /* PSX_FN_FILTER: LOW:HIGH, the function-trace window; "" */
  int parity_trace;              /* PSX_PARITY_TRACE; 0 */
  char parity_watch[2048];       /* PSX_PARITY_WATCH: guest addresses, "" the built-in six; "" */
  unsigned parity_tcb;           /* PSX_PARITY_TCB; 0xA000E35C */
  unsigned parity_trigger;       /* PSX_PARITY_TRIGGER; 0x800CD3F8 */
  int devtrace;                  /* PSX_DEVTRACE; 0 */
  /* Debug server (debug_server, debug_shot_write) */
  int debug_start_held;                      /* PSX_DEBUG_START_HELD: hold at the first frame; 0 */
  unsigned long long debug_picture_limit_mb; /* PSX_DEBUG_PICTURE_LIMIT_MB: 0 none; 0 */
  /* Rewind (psx_rewind): over the settings' choices when set */
  int rewind;              /* PSX_REWIND: 0 or 1, -1 as the settings say; -1 */
  int rewind_interval;     /* PSX_REWIND_INTERVAL: 1..60 frames (a negative one 60), 0 unset; 0 */
  int rewind_fmv_interval; /* PSX_REWIND_FMV_INTERVAL: 1..16 frames; 4 */
  int rewind_depth;        /* PSX_REWIND_DEPTH: 4..200 states, 0 unset; 0 */
  /* Translation and mods (text_xlate, text_xlate_runtime, mod_disc_patches) */
  char lang[32];       /* PSX_LANG: a language code over the game's; "" */
  int xlate_capture;   /* PSX_XLATE_CAPTURE: 0 or 1, -1 as the tables say; -1 */
  int xlate_allow_nul; /* PSX_XLATE_ALLOW_NUL; 0 */
  int xlate_le;        /* PSX_XLATE_LE; 0 */
  char xdelta3[4096];  /* MORVATHEN_XDELTA3: the decoder, "" the one beside the mods; "" */
  /* Front end (command_line, launcher_handoff, lan_start, audio_output, pad_sampling, run_exit,
     netplay_barrier, debug_server_host, fps_readout, host_media, startup_pgxp) */
  int headless;                             /* PSX_HEADLESS; 0 */
  int no_launcher;                          /* PSX_NO_LAUNCHER: set, even empty; 0 */
  int lan_lose_first_start;                 /* PSX_LAN_LOSE_FIRST_START: the first START datagram is dropped; 0 */
  int audio_legacy;                         /* MORVATHEN_AUDIO_LEGACY; 0 */
  int dev_input;                            /* PSX_DEV_INPUT: 1, true, yes or on; 0 */
  int exit_halt;                            /* PSX_EXIT_HALT: a returning boot halts; 0 */
  unsigned net_start_timeout_ms;            /* PSX_NET_START_TIMEOUT_MS: 1..4294967295; 60000 */
  int debug_busy_ms;                        /* PSX_DEBUG_BUSY_MS: a request's wait for the emulation thread; 0 */
  int fps_telemetry;                        /* PSX_FPS_TELEMETRY; 0 */
  unsigned long long present_capture_frame; /* PSX_PRESENT_CAPTURE_FRAME: 0 none; 0 */
  int geometry_correction;                  /* PSX_GEOMETRY_CORRECTION: 0 or 1, -1 as the settings say; -1 */
  int perspective_texturing;                /* PSX_PERSPECTIVE_TEXTURING: 0 or 1, -1 as the settings say; -1 */
  int pgxp_cpu_mode;                        /* PSX_PGXP_CPU_MODE: 0 or 1, -1 as the game says; -1 */
  int load_slot;                            /* PSX_LOAD_SLOT: 0..11 loaded at the first safe point, -1 none; -1 */
  /* Start-up video choices over the settings (startup_video, startup_scale): whole decimals */
  int low_latency_input;             /* PSX_LOW_LATENCY_INPUT: 0 off, else on, -1 as the settings say; -1 */
  int vsync_given;                   /* PSX_VSYNC is a whole decimal; 0 */
  int vsync;                         /* 1 on, 0 off, -1 adaptive; 0 */
  int frame_interpolation;           /* PSX_FRAME_INTERPOLATION: 0 off, else on, -1 as the settings say; -1 */
  int frame_interpolation_fps_given; /* PSX_FRAME_INTERPOLATION_FPS is 0 or at least 90; 0 */
  int frame_interpolation_fps;       /* 0 or 90 and above; 0 */
  char internal_resolution[256];     /* PSX_INTERNAL_RESOLUTION: as [video] internal_resolution, checked at use; "" */
  /* Presentation, pacing and their reports (frame_report, presenter, frame_trail, fast_forward,
     present_cadence, runtime_perf) */
  int frame_report_ms;            /* PSX_FRAME_REPORT_MS: 1..0x7FFFFFFF, 0 off; 0 */
  int smooth_60fps;               /* PSX_SMOOTH_60FPS: a whole decimal other than 0; 0 */
  int frame_blend;                /* PSX_FRAME_BLEND: on when it starts with 1; 0 */
  int flash_guard;                /* PSX_FLASH_GUARD: the flash guard's limit 1..255, 0 off; 0 */
  int fast_forward_speed;         /* PSX_FAST_FORWARD_SPEED: 2..16, -1 ("max", "MAX" or "0") unbounded; 4 */
  int trust_driver_vsync;         /* PSX_TRUST_DRIVER_VSYNC: set, not 0; 0 */
  int runtime_perf_diag_ms_given; /* PSX_RUNTIME_PERF_DIAG_MS is set, even empty; 0 */
  char runtime_perf_diag_ms[256]; /* its text, checked at use; "" */
  int bench_window_given;         /* PSX_BENCH_WINDOW is set, even empty; 0 */
  char bench_window[256];         /* its text START:END, checked at use; "" */
} PsxHostOptions;

/* Every member at its default (what an unset environment gives). */
void psx_host_options_defaults(PsxHostOptions *options);
/* The options in force: the record last set, else the defaults with the
   environment over them, read at the first call after a reset. */
const PsxHostOptions *psx_host_options(void);
/* Copies the record; NULL forgets it, so the next psx_host_options reads the
   environment again. */
void psx_host_options_set(const PsxHostOptions *options);

#ifdef __cplusplus
}
#endif

#endif
