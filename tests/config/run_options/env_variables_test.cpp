// The run-time options from the environment, the machine's and the host's,
// in one table of rows: every variable's reading, and that an unset
// environment leaves each record at its defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/host_options.h"
#include "config/run_options_env.h"

namespace {

// One check: set the variable to the value, read a whole record, and compare one member of it.
// Rows do not depend on each other, so a variable may have many of them, and one value may be
// checked against several members, as "300-400" is for the bisect switch and its two bounds.
template <class Record>
struct EnvRow {
  // Also the list that the fixture clears. A variable without a row here is not unset before the
  // tests, and a value exported by the calling shell would then reach the reader.
  const char *variable;
  // Handed straight to setenv, so it must not be null. "" means set but empty, which is often read
  // differently from unset: PSX_AUDIO_SHADOW gives 0 when empty, while its default is -1.
  const char *value;
  // A plain function pointer, which works because the lambdas that fill it capture nothing. It
  // keeps fields of different types in one table.
  long long (*member)(const Record &);
  // Wide enough for both -1 and unsigned 32-bit values such as 4294967295 without a change of
  // sign. A field that kept 0xFFFFFFFF as a signed 32-bit number would widen to -1 and fail its
  // row.
  long long expected;
};
// Builds the accessor for one field, with m used as the member name after "o.". A misspelt field
// is a compile error, not a row that checks nothing.
#define RUN(m) [](const PsxRunOptions &o) { return (long long)o.m; }
// The parameter type ties the row to its table: a HOST accessor does not convert to the pointer
// type that the run rows hold, so a row placed in the wrong table does not compile.
#define HOST(m) [](const PsxHostOptions &o) { return (long long)o.m; }

// Switches do not share one rule, so copy a row only after checking its neighbours.
// PSX_FNTRACE_ALL takes "x" as on, while PSX_IDLE_SKIP takes only "1" of the values tried. "10"
// turns PSX_PRECISE_SLICE on but leaves PSX_SIO_PAD_SYNC_RX off. "00" is off for
// PSX_FAIL_FAST_UNKNOWN_DISPATCH and on for PSX_SPU_SAMPLE_EVENTS. Numbers may be clamped: a
// recursion limit of 10 becomes 32, 2000000 becomes 1000000, and "abc" ends at the lower bound.
// The bisect window instead drops a bad range whole: "400-300" gives 150 and 250, not the two
// numbers swapped.
const EnvRow<PsxRunOptions> kRunRows[] = {
    {"PSX_BIOS_HLE", "0", RUN(bios_hle), 0},
    {"PSX_BIOS_HLE", "yes", RUN(bios_hle), 1},
    {"PSX_BIOS_HLE", "", RUN(bios_hle), -1},
    {"PSX_BIOS_HLE_KEEP_INTRO", "1", RUN(bios_hle_keep_intro), 1},
    {"PSX_BIOS_HLE_KEEP_INTRO", "0x", RUN(bios_hle_keep_intro), 0},
    {"PSX_BIOS_HLE_KEEP_INTRO", "", RUN(bios_hle_keep_intro), -1},
    {"PSX_HLE_SCHEDULER", "0", RUN(hle_scheduler), 0},
    {"PSX_HLE_SCHEDULER", "no", RUN(hle_scheduler), 1},
    {"PSX_HLE_SCHEDULER", "", RUN(hle_scheduler), 1},
    {"PSX_FIBER_STACK_KB", "", RUN(fiber_stack_kb), 1024},
    {"PSX_FIBER_STACK_KB", "16", RUN(fiber_stack_kb), 256},
    {"PSX_FIBER_STACK_KB", "2048", RUN(fiber_stack_kb), 2048},
    {"PSX_FIBER_STACK_KB", "4194305", RUN(fiber_stack_kb), 1048576},  // 4 GiB + 1 KiB would wrap 32 bits
    {"PSX_FIBER_STACK_KB", "99999999999999999999", RUN(fiber_stack_kb), 1048576},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", RUN(fail_fast_unknown_dispatch), 0},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "00", RUN(fail_fast_unknown_dispatch), 0},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "", RUN(fail_fast_unknown_dispatch), 1},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "no", RUN(fail_fast_unknown_dispatch), 1},
    {"PSX_RECURSION_LIMIT", "", RUN(recursion_limit), 256},
    {"PSX_RECURSION_LIMIT", "10", RUN(recursion_limit), 32},
    {"PSX_RECURSION_LIMIT", "500", RUN(recursion_limit), 500},
    {"PSX_RECURSION_LIMIT", "2000000", RUN(recursion_limit), 1000000},
    {"PSX_RECURSION_LIMIT", "abc", RUN(recursion_limit), 32},
    {"PSX_DIRTY_ENTRY_POLL", "", RUN(dirty_entry_poll), 1},
    {"PSX_DIRTY_ENTRY_POLL", "0", RUN(dirty_entry_poll), 0},
    {"PSX_DIRTY_ENTRY_POLL", "0ff", RUN(dirty_entry_poll), 0},
    {"PSX_DIRTY_ENTRY_POLL", "off", RUN(dirty_entry_poll), 1},
    {"PSX_FNTRACE_ALL", "1", RUN(fntrace_all), 1},
    {"PSX_FNTRACE_ALL", "x", RUN(fntrace_all), 1},
    {"PSX_FNTRACE_ALL", "0", RUN(fntrace_all), 0},
    {"PSX_FNTRACE_ALL", "", RUN(fntrace_all), 0},
    {"PSX_RUN_DIGEST", "1", RUN(run_digest), 1},
    {"PSX_RUN_DIGEST", "0", RUN(run_digest), 0},
    {"PSX_RUN_DIGEST", "", RUN(run_digest), 0},
    {"PSX_XPROBE_FRAME_TRIP", "40", RUN(xprobe_frame_trip), 40},
    {"PSX_XPROBE_FRAME_TRIP", "0x10", RUN(xprobe_frame_trip), 0},  // decimal only
    {"PSX_XPROBE_FRAME_TRIP", "", RUN(xprobe_frame_trip), 0},
    {"PSX_XPROBE_STK_KB", "256", RUN(xprobe_stk_kb), 256},
    {"PSX_XPROBE_STK_KB", "", RUN(xprobe_stk_kb), 0},
    {"PSX_XPROBE_WARMUP", "300", RUN(xprobe_warmup), 300},
    {"PSX_XPROBE_WARMUP", "", RUN(xprobe_warmup), 0},
    {"PSX_DATA_SHARDS", "1", RUN(data_shards), 1},
    {"PSX_DATA_SHARDS", "0", RUN(data_shards), 0},
    {"PSX_DATA_SHARDS", "", RUN(data_shards), 0},
    {"PSX_OVERLAY_REGION_FLOOR", "0x80100000", RUN(overlay_region_floor), 0x80100000},
    {"PSX_OVERLAY_REGION_FLOOR", "1048576", RUN(overlay_region_floor), 0x100000},
    {"PSX_OVERLAY_REGION_FLOOR", "0400000", RUN(overlay_region_floor), 0x20000},  // octal
    {"PSX_OVERLAY_REGION_FLOOR", "", RUN(overlay_region_floor), 0},
    {"PSX_FORCE_INTERP", "1", RUN(force_interp), 1},
    {"PSX_FORCE_INTERP", "2", RUN(force_interp), 1},
    {"PSX_FORCE_INTERP", "0", RUN(force_interp), 0},
    {"PSX_FORCE_INTERP", "", RUN(force_interp), 0},
    {"PSX_SHELLWIN_INTERP", "1", RUN(shellwin_interp), 1},
    {"PSX_SHELLWIN_INTERP", "0", RUN(shellwin_interp), 0},
    {"PSX_PRECISE_SLICE", "1", RUN(precise_slice), 1},
    {"PSX_PRECISE_SLICE", "10", RUN(precise_slice), 1},
    {"PSX_PRECISE_SLICE", "2", RUN(precise_slice), 0},
    {"PSX_PRECISE_ALWAYS", "1", RUN(precise_always), 1},
    {"PSX_PRECISE_ALWAYS", "y", RUN(precise_always), 0},
    {"PSX_PRECISE_MARGIN", "100", RUN(precise_margin), 100},
    {"PSX_PRECISE_MARGIN", "-5", RUN(precise_margin), 0},
    {"PSX_PRECISE_MARGIN", "9999999999", RUN(precise_margin), 0x7FFFFFFF},
    {"PSX_PRECISE_MARGIN", "", RUN(precise_margin), 0},
    {"PSX_KERNEL_BLESS", "0", RUN(kernel_bless), 0},
    {"PSX_KERNEL_BLESS", "1", RUN(kernel_bless), 1},
    {"PSX_KERNEL_BLESS", "", RUN(kernel_bless), 1},
    {"PSX_KERNEL_PATCH_RANGES", "0", RUN(kernel_patch_ranges), 0},
    {"PSX_KERNEL_PATCH_RANGES", "no", RUN(kernel_patch_ranges), 1},
    {"PSX_VARN_CARD_EVCB_PROTECT", "1", RUN(varn_card_evcb_protect), 1},
    {"PSX_VARN_CARD_EVCB_PROTECT", "yes", RUN(varn_card_evcb_protect), 0},
    {"PSX_EVENT_STEP_CONSERVATIVE", "1", RUN(event_step_conservative), 1},
    {"PSX_EVENT_STEP_CONSERVATIVE", "true", RUN(event_step_conservative), 0},
    {"PSX_LOAD_DELAY", "0", RUN(load_delay), 0},
    {"PSX_LOAD_DELAY", "", RUN(load_delay), 1},
    {"PSX_MMIO_WAIT", "0", RUN(mmio_wait), 0},
    {"PSX_MMIO_WAIT", "off", RUN(mmio_wait), 1},
    {"PSX_POLL_PROOF", "16", RUN(poll_proof), 16},
    {"PSX_POLL_PROOF", "-1", RUN(poll_proof), 0},
    {"PSX_POLL_PROOF", "70000", RUN(poll_proof), 0xFFFF},
    {"PSX_POLL_PROOF", "", RUN(poll_proof), 0},
    {"PSX_ICACHE", "0", RUN(icache), 0},
    {"PSX_ICACHE", "", RUN(icache), 1},
    {"PSX_POLL_SKIP", "0", RUN(poll_skip), 0},
    {"PSX_POLL_SKIP", "", RUN(poll_skip), 1},
    {"PSX_IDLE_SKIP", "1", RUN(idle_skip), 1},
    {"PSX_IDLE_SKIP", "2", RUN(idle_skip), 0},
    {"PSX_IDLE_SKIP", "yes", RUN(idle_skip), 0},
    {"PSX_IDLE_SKIP", "", RUN(idle_skip_given), 1},  // set, even empty
    {"PSX_IDLE_SKIP", "0", RUN(idle_skip_given), 1},
    {"PSX_SPU_SAMPLE_EVENTS", "0", RUN(spu_sample_events), 0},
    {"PSX_SPU_SAMPLE_EVENTS", "00", RUN(spu_sample_events), 1},
    {"PSX_SPU_SAMPLE_EVENTS", "", RUN(spu_sample_events), 1},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "0", RUN(exc_clear_resume_latch), 0},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "abc", RUN(exc_clear_resume_latch), 0},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "2", RUN(exc_clear_resume_latch), 1},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "", RUN(exc_clear_resume_latch), 1},
    {"PSX_SAME_THREAD_RESTORE", "2", RUN(same_thread_restore), 2},
    {"PSX_SAME_THREAD_RESTORE", "0", RUN(same_thread_restore), 0},
    {"PSX_SAME_THREAD_RESTORE", "4", RUN(same_thread_restore), -1},
    {"PSX_SAME_THREAD_RESTORE", "-2", RUN(same_thread_restore), -1},
    {"PSX_SAME_THREAD_RESTORE", "", RUN(same_thread_restore), -1},
    {"PSX_DEFER_SWITCH", "0", RUN(defer_switch), 0},
    {"PSX_DEFER_SWITCH", "", RUN(defer_switch), 1},
    {"PSX_POLLHACK_VBLANK", "1", RUN(pollhack_vblank), 1},
    {"PSX_POLLHACK_VBLANK", "yes", RUN(pollhack_vblank), 0},
    {"PSX_SCREEN", "raw", RUN(screen), 0},
    {"PSX_SCREEN", "crt", RUN(screen), 1},
    {"PSX_SCREEN", "composite", RUN(screen), 2},
    {"PSX_SCREEN", "trinitron", RUN(screen), 3},
    {"PSX_SCREEN", "CRT", RUN(screen), -1},
    {"PSX_SCREEN", "", RUN(screen), -1},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "1", RUN(net_vram_dirty_verify), 1},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "0", RUN(net_vram_dirty_verify), 0},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "", RUN(net_vram_dirty_verify), 0},
    {"PSX_GL_INTERP_DIAG", "1", RUN(gl_interp_diag), 1},
    {"PSX_GL_INTERP_DIAG", "yes", RUN(gl_interp_diag), 1},
    {"PSX_GL_INTERP_DIAG", "0", RUN(gl_interp_diag), 0},
    {"PSX_GL_INTERP_DIAG", "", RUN(gl_interp_diag), 0},
    {"PSX_SIO_PAD_SYNC_RX", "1", RUN(sio_pad_sync_rx), 1},
    {"PSX_SIO_PAD_SYNC_RX", "10", RUN(sio_pad_sync_rx), 0},
    {"PSX_AUDIO_SHADOW", "1", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "On", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "true", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "yes", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "Y", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "o", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "T", RUN(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "0", RUN(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "no", RUN(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "false", RUN(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "", RUN(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "2", RUN(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "x1", RUN(audio_shadow), 0},
    {"PSX_CD_DMA_TRACE", "1", RUN(cd_dma_trace), 1},
    {"PSX_CD_DMA_TRACE", "", RUN(cd_dma_trace), 0},
    {"PSX_POST_LOAD_PROBE", "1", RUN(post_load_probe), 1},
    {"PSX_POST_LOAD_PROBE", "y", RUN(post_load_probe), 0},
    {"PSX_RB_CD_BISECT", "yes", RUN(rb_cd_bisect), 1},
    {"PSX_RB_CD_BISECT", "0", RUN(rb_cd_bisect), 0},
    {"PSX_RB_CD_BISECT", "1", RUN(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT", "1", RUN(rb_cd_bisect_hi), 250},
    {"PSX_RB_CD_BISECT", "300-400", RUN(rb_cd_bisect), 1},
    {"PSX_RB_CD_BISECT", "300-400", RUN(rb_cd_bisect_lo), 300},
    {"PSX_RB_CD_BISECT", "300-400", RUN(rb_cd_bisect_hi), 400},
    {"PSX_RB_CD_BISECT", "400-300", RUN(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT", "400-300", RUN(rb_cd_bisect_hi), 250},
    {"PSX_RB_CD_BISECT", "-5", RUN(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT_ARM", "5", RUN(rb_cd_bisect_arm), 5},
    {"PSX_RB_CD_BISECT_ARM", "4095", RUN(rb_cd_bisect_arm), 4095},
    {"PSX_RB_CD_BISECT_ARM", "5000", RUN(rb_cd_bisect_arm), 48},
    {"PSX_RB_CD_BISECT_ARM", "0", RUN(rb_cd_bisect_arm), 48},
};

// Out-of-range numbers go one of two ways. Some return to a fixed value: a render pass budget of 4
// or 101 becomes 80. Others are clamped: PSX_NET_DIAG_HZ turns 0 into 1 and 31 into 30. Empty can
// differ from both: PSX_REWIND_INTERVAL gives 0 for "", 1 for "0" and 60 for "-3". Fields ending
// in _given tell a real value from none: "-1" for PSX_VSYNC reads as -1 with the flag at 1, while
// "on" leaves the flag at 0. What sets a flag varies too, since "" sets it for PSX_BENCH_WINDOW
// but not for PSX_VSYNC.
const EnvRow<PsxHostOptions> kHostRows[] = {
    {"PSX_RENDER_PASS_VERIFY", "1", HOST(render_pass_verify), 1},
    {"PSX_RENDER_PASS_VERIFY", "yes", HOST(render_pass_verify), 1},
    {"PSX_RENDER_PASS_VERIFY", "0", HOST(render_pass_verify), 0},
    {"PSX_RENDER_PASS_VERIFY", "", HOST(render_pass_verify), 0},
    {"PSX_RENDER_PASS_REFUSE", "1", HOST(render_pass_refuse), 1},
    {"PSX_RENDER_PASS_REFUSE", "00", HOST(render_pass_refuse), 1},  // only "0" itself is off
    {"PSX_RENDER_PASS_REFUSE", "0", HOST(render_pass_refuse), 0},
    {"PSX_RENDER_PASS_REFUSE", "", HOST(render_pass_refuse), 0},
    {"PSX_RENDER_PASS_BUDGET", "5", HOST(render_pass_budget), 5},
    {"PSX_RENDER_PASS_BUDGET", "100", HOST(render_pass_budget), 100},
    {"PSX_RENDER_PASS_BUDGET", "4", HOST(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "101", HOST(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "50%", HOST(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "", HOST(render_pass_budget), 80},
    {"PSX_RENDER_PASS_WATCHDOG", "1000", HOST(render_pass_watchdog), 1000},
    {"PSX_RENDER_PASS_WATCHDOG", "7999999", HOST(render_pass_watchdog), 7999999},
    {"PSX_RENDER_PASS_WATCHDOG", "8000000", HOST(render_pass_watchdog), 0},
    {"PSX_RENDER_PASS_WATCHDOG", "999", HOST(render_pass_watchdog), 0},
    {"PSX_RENDER_PASS_WATCHDOG", "20000x", HOST(render_pass_watchdog), 0},
    {"PSX_GL_MAX_DIM", "2048", HOST(gl_max_dim), 2048},
    {"PSX_GL_MAX_DIM", "0", HOST(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "-4", HOST(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "2k", HOST(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "", HOST(gl_max_dim), 0},
    {"PSX_GL_VRAM_BUDGET_MB", "16", HOST(gl_vram_budget_mb), 16},
    {"PSX_GL_VRAM_BUDGET_MB", "0", HOST(gl_vram_budget_mb), 0},
    {"PSX_GL_VRAM_BUDGET_MB", "16777216", HOST(gl_vram_budget_mb), 16777216},  // 16 TiB
    {"PSX_GL_VRAM_BUDGET_MB", "16777217", HOST(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "abc", HOST(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "-1", HOST(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "", HOST(gl_vram_budget_mb), 2048},
    {"PSX_GL_PRESENT_PROBE", "1", HOST(gl_present_probe), 1},
    {"PSX_GL_PRESENT_PROBE", "yes", HOST(gl_present_probe), 0},
    {"PSX_GL_HIRES_WINDOW", "0", HOST(gl_hires_window), 0},
    {"PSX_GL_HIRES_WINDOW", "1", HOST(gl_hires_window), 1},
    {"PSX_GL_HIRES_WINDOW", "2", HOST(gl_hires_window), -1},
    {"PSX_GL_HIRES_WINDOW", "", HOST(gl_hires_window), -1},
    {"PSX_WS_FORCE_2D", "1", HOST(ws_force_2d), 1},
    {"PSX_WS_FORCE_2D", "on", HOST(ws_force_2d), 0},
    {"PSX_RUNTIME_PERF_DIAG", "1", HOST(runtime_perf_diag), 1},
    {"PSX_RUNTIME_PERF_DIAG", "0", HOST(runtime_perf_diag), 0},
    {"PSX_RUNTIME_PERF_DIAG", "", HOST(runtime_perf_diag), 0},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "0", HOST(net_starvation_enter_frames), 0},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "64", HOST(net_starvation_enter_frames), 64},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "65", HOST(net_starvation_enter_frames), 4},
    {"PSX_NET_STARVATION_EXIT_FRAMES", "x", HOST(net_starvation_exit_frames), 3},
    {"PSX_NET_STARVATION_EXIT_HR_LEAD", "2", HOST(net_starvation_exit_hr_lead), 2},
    {"PSX_NET_STARVATION_RECOVERY_BURST", "-1", HOST(net_starvation_recovery_burst), 0},
    {"PSX_NET_CATCHUP_CAP", "1", HOST(net_catchup_cap), 1},
    {"PSX_NET_CATCHUP_CAP", "0", HOST(net_catchup_cap), 0},
    {"PSX_NET_CATCHUP_CAP", "65", HOST(net_catchup_cap), 0},
    {"PSX_RB_CHAIN_MIN_AHEAD", "64", HOST(rb_chain_min_ahead), 64},
    {"PSX_RB_CHAIN_MIN_AHEAD", "0", HOST(rb_chain_min_ahead), -1},
    {"PSX_RB_CHAIN_MAX_HOPS", "0", HOST(rb_chain_max_hops), 0},
    {"PSX_RB_CHAIN_MAX_HOPS", "", HOST(rb_chain_max_hops), -1},
    {"PSX_RB_CHAIN_MAX_TICKS", "512", HOST(rb_chain_max_ticks), 512},
    {"PSX_RB_CHAIN_MAX_TICKS", "513", HOST(rb_chain_max_ticks), -1},
    {"PSX_RB_CHAIN_SUPPRESS_TICKS", "257", HOST(rb_chain_suppress_ticks), 48},
    {"PSX_RB_CHAIN_SUPPRESS_MS", "5000", HOST(rb_chain_suppress_ms), 5000},
    {"PSX_NET_SNAP_INTERVAL", "32", HOST(net_snap_interval), 32},
    {"PSX_NET_SNAP_INTERVAL", "0", HOST(net_snap_interval), 16},
    {"PSX_NET_SNAP_DENSE", "0", HOST(net_snap_dense), 0},
    {"PSX_NET_SNAP_DENSE", "25", HOST(net_snap_dense), 8},
    {"PSX_NET_FMV_MEDIA_KF", "0", HOST(net_fmv_media_kf), 0},
    {"PSX_NET_FMV_MEDIA_KF", "", HOST(net_fmv_media_kf), 1},
    {"PSX_NET_FMV_SNAP_INTERVAL", "16", HOST(net_fmv_snap_interval), 16},
    {"PSX_NET_FMV_SNAP_INTERVAL", "17", HOST(net_fmv_snap_interval), 4},
    {"PSX_NET_FMV_SNAP_INTERVAL", "", HOST(net_fmv_snap_interval), 0},
    {"PSX_RB_SELFCHECK", "1", HOST(rb_selfcheck), 1},
    {"PSX_RB_SELFCHECK", "0", HOST(rb_selfcheck), 0},
    {"PSX_RB_SELFCHECK_INTERVAL", "120", HOST(rb_selfcheck_interval), 120},
    {"PSX_RB_SELFCHECK_INTERVAL", "x", HOST(rb_selfcheck_interval), 0},
    {"PSX_RB_SELFCHECK_INTERVAL", "", HOST(rb_selfcheck_interval), 600},
    {"PSX_RB_SELFCHECK_MASH_SEED", "99999999999", HOST(rb_selfcheck_mash_seed), 0xFFFFFFFF},
    {"PSX_RB_SELFCHECK_MASH_SEED", "", HOST(rb_selfcheck_mash_seed), 12648430},
    {"PSX_RB_PAD_TRACE", "1", HOST(rb_pad_trace), 1},
    {"PSX_RB_PAD_TRACE", "11", HOST(rb_pad_trace), 0},
    {"PSX_START_CONSUMER", "yes", HOST(start_consumer), 0},
    {"PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "1", HOST(start_bisect_no_gc_update_in_admit), 1},
    {"PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "true", HOST(start_bisect_no_gc_update_in_admit), 0},
    {"PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "1", HOST(start_bisect_no_tiphold_capture), 1},
    {"PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "01", HOST(start_bisect_no_tiphold_capture), 0},
    {"PSX_START_BISECT_NO_REPLAY_PRODUCE", "1", HOST(start_bisect_no_replay_produce), 1},
    {"PSX_START_BISECT_NO_REPLAY_PRODUCE", "1 ", HOST(start_bisect_no_replay_produce), 0},
    {"PSX_START_BISECT_SPIN", "1", HOST(start_bisect_spin), 1},
    {"PSX_START_BISECT_SPIN", "yes", HOST(start_bisect_spin), 0},
    {"PSX_NET_DIAG_HZ", "0", HOST(net_diag_hz), 1},
    {"PSX_NET_DIAG_HZ", "31", HOST(net_diag_hz), 30},
    {"PSX_NET_DIAG_HZ", "", HOST(net_diag_hz), 2},
    {"PSX_NET_DELAY_SYNC_DIAG", "0", HOST(net_delay_sync_diag), 0},
    {"PSX_NET_DELAY_SYNC_DIAG", "", HOST(net_delay_sync_diag), -1},
    {"PSX_NET_PLANT_DESYNC", "300", HOST(net_plant_desync), 300},
    {"PSX_NET_PLANT_DESYNC", "", HOST(net_plant_desync), -1},
    {"PSX_NET_STUN_PORT", "3479", HOST(net_stun_port), 3479},
    {"PSX_NET_STUN_PORT", "70000", HOST(net_stun_port), 0},
    {"PSX_NET_STUN_PORT", "", HOST(net_stun_port), -1},
    {"PSX_NET_TURN_PORT", "0", HOST(net_turn_port), 0},
    {"PSX_NET_ALLOW_STUN_ONLY", "1", HOST(net_allow_stun_only), 1},
    {"PSX_NET_FORCE_TURN", "1", HOST(net_force_turn), 1},
    {"PSX_NET_FORCE_TURN", "0x", HOST(net_force_turn), 0},
    {"PSX_NET_FORCE_TURN", "yes", HOST(net_force_turn), 2},
    {"PSX_NET_FORCE_TURN", "", HOST(net_force_turn), -1},
    {"PSX_OVERLAY_NATIVE_OFF", "1", HOST(overlay_native_off), 1},
    {"PSX_OVERLAY_NATIVE_OFF", "0", HOST(overlay_native_off), 0},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "0x10", HOST(overlay_irq_ratelimit), 16},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "0x10", HOST(overlay_irq_ratelimit_given), 1},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "", HOST(overlay_irq_ratelimit_given), 0},
    {"PSX_OVERLAY_IRQ_BUDGET", "0", HOST(overlay_irq_budget_given), 1},
    {"PSX_OVERLAY_IRQ_BUDGET", "20000", HOST(overlay_irq_budget), 20000},
    {"PSX_OVERLAY_UNIT_DEFER", "no", HOST(overlay_unit_defer), 0},
    {"PSX_OVERLAY_UNIT_DEFER", "N", HOST(overlay_unit_defer), 0},
    {"PSX_OVERLAY_UNIT_DEFER", "yes", HOST(overlay_unit_defer), 1},
    {"PSX_OVERLAY_UNIT_DEFER", "", HOST(overlay_unit_defer), 1},
    {"PSX_OVERLAY_DIFF_ADDR", "0x80012345", HOST(overlay_diff_addr), 0x00012345},  // the physical address
    {"PSX_OVERLAY_DIFF_ADDR", "", HOST(overlay_diff_addr_given), 0},
    {"PSX_OVERLAY_FP_LOG", "1", HOST(overlay_fp_log), 1},
    {"PSX_CYC_WATCH_N", "0x20", HOST(cyc_watch_n), 32},
    {"PSX_CYC_WATCH_N", "", HOST(cyc_watch_n), 16},
    {"PSX_DISPLAY_RING", "1", HOST(display_ring), 1},
    {"PSX_RECORD_FRAME", "120", HOST(record_frame), 120},
    {"PSX_RECORD_FRAME", "", HOST(record_frame), -1},
    {"PSX_PARITY_TCB", "0x8000E000", HOST(parity_tcb), 0x8000E000},
    {"PSX_PARITY_TCB", "", HOST(parity_tcb), 0xA000E35C},
    {"PSX_PARITY_TRIGGER", "", HOST(parity_trigger), 0x800CD3F8},
    {"PSX_DEVTRACE", "0", HOST(devtrace), 0},
    {"PSX_DEBUG_START_HELD", "1", HOST(debug_start_held), 1},
    {"PSX_DEBUG_PICTURE_LIMIT_MB", "64", HOST(debug_picture_limit_mb), 64},
    {"PSX_DEBUG_PICTURE_LIMIT_MB", "", HOST(debug_picture_limit_mb), 0},
    {"PSX_REWIND", "1", HOST(rewind), 1},
    {"PSX_REWIND", "0", HOST(rewind), 0},
    {"PSX_REWIND", "", HOST(rewind), -1},
    {"PSX_REWIND_INTERVAL", "-3", HOST(rewind_interval), 60},  // a negative one counts as the most
    {"PSX_REWIND_INTERVAL", "0", HOST(rewind_interval), 1},
    {"PSX_REWIND_INTERVAL", "", HOST(rewind_interval), 0},
    {"PSX_REWIND_FMV_INTERVAL", "20", HOST(rewind_fmv_interval), 16},
    {"PSX_REWIND_DEPTH", "2", HOST(rewind_depth), 4},
    {"PSX_REWIND_DEPTH", "300", HOST(rewind_depth), 200},
    {"PSX_XLATE_CAPTURE", "0", HOST(xlate_capture), 0},
    {"PSX_XLATE_CAPTURE", "1", HOST(xlate_capture), 1},
    {"PSX_XLATE_CAPTURE", "yes", HOST(xlate_capture), -1},
    {"PSX_XLATE_ALLOW_NUL", "1", HOST(xlate_allow_nul), 1},
    {"PSX_XLATE_LE", "true", HOST(xlate_le), 0},
    {"PSX_HEADLESS", "1", HOST(headless), 1},
    {"PSX_HEADLESS", "0", HOST(headless), 0},
    {"PSX_NO_LAUNCHER", "", HOST(no_launcher), 1},  // set, even empty
    {"PSX_DEV_INPUT", " Yes ", HOST(dev_input), 1},
    {"PSX_DEV_INPUT", "ON", HOST(dev_input), 1},
    {"PSX_DEV_INPUT", "2", HOST(dev_input), 0},
    {"PSX_PRESENT_CAPTURE_FRAME", "120", HOST(present_capture_frame), 120},
    {"PSX_PRESENT_CAPTURE_FRAME", "120f", HOST(present_capture_frame), 0},
    {"PSX_PRESENT_CAPTURE_FRAME", "", HOST(present_capture_frame), 0},
    {"PSX_LOW_LATENCY_INPUT", "0", HOST(low_latency_input), 0},
    {"PSX_LOW_LATENCY_INPUT", "7", HOST(low_latency_input), 1},
    {"PSX_LOW_LATENCY_INPUT", "on", HOST(low_latency_input), -1},  // not a decimal: the settings decide
    {"PSX_FRAME_INTERPOLATION", "1", HOST(frame_interpolation), 1},
    {"PSX_FRAME_INTERPOLATION", "0", HOST(frame_interpolation), 0},
    {"PSX_FRAME_INTERPOLATION", "1x", HOST(frame_interpolation), -1},
    {"PSX_NET_START_TIMEOUT_MS", "2500", HOST(net_start_timeout_ms), 2500},
    {"PSX_NET_START_TIMEOUT_MS", "4294967295", HOST(net_start_timeout_ms), 4294967295},
    {"PSX_NET_START_TIMEOUT_MS", "4294967296", HOST(net_start_timeout_ms), 60000},
    {"PSX_NET_START_TIMEOUT_MS", "0", HOST(net_start_timeout_ms), 60000},
    {"PSX_NET_START_TIMEOUT_MS", "5s", HOST(net_start_timeout_ms), 60000},
    {"PSX_DEBUG_BUSY_MS", "250", HOST(debug_busy_ms), 250},
    {"PSX_PRESENT_CAPTURE_FRAME", "90", HOST(present_capture_frame), 90},
    {"PSX_PRESENT_CAPTURE_FRAME", "90x", HOST(present_capture_frame), 0},
    {"PSX_GEOMETRY_CORRECTION", "", HOST(geometry_correction), 0},  // set but empty: off
    {"PSX_GEOMETRY_CORRECTION", "1", HOST(geometry_correction), 1},
    {"PSX_PGXP_CPU_MODE", "0", HOST(pgxp_cpu_mode), 0},
    {"PSX_LOAD_SLOT", "0", HOST(load_slot), 0},
    {"PSX_LOAD_SLOT", "11", HOST(load_slot), 11},
    {"PSX_LOAD_SLOT", "011", HOST(load_slot), 11},
    {"PSX_LOAD_SLOT", "0011", HOST(load_slot), -1},  // at most three digits
    {"PSX_LOAD_SLOT", "12", HOST(load_slot), -1},
    {"PSX_LOAD_SLOT", "-1", HOST(load_slot), -1},
    {"PSX_LOAD_SLOT", "1a", HOST(load_slot), -1},
    {"PSX_LOAD_SLOT", "", HOST(load_slot), -1},
    {"PSX_LOW_LATENCY_INPUT", "0", HOST(low_latency_input), 0},
    {"PSX_LOW_LATENCY_INPUT", "2", HOST(low_latency_input), 1},
    {"PSX_LOW_LATENCY_INPUT", "on", HOST(low_latency_input), -1},
    {"PSX_LOW_LATENCY_INPUT", "", HOST(low_latency_input), -1},
    {"PSX_VSYNC", "-1", HOST(vsync), -1},
    {"PSX_VSYNC", "-1", HOST(vsync_given), 1},
    {"PSX_VSYNC", "0", HOST(vsync_given), 1},
    {"PSX_VSYNC", "on", HOST(vsync_given), 0},
    {"PSX_VSYNC", "", HOST(vsync_given), 0},
    {"PSX_FRAME_INTERPOLATION", "1", HOST(frame_interpolation), 1},
    {"PSX_FRAME_INTERPOLATION", "0", HOST(frame_interpolation), 0},
    {"PSX_FRAME_INTERPOLATION", "1x", HOST(frame_interpolation), -1},
    {"PSX_FRAME_INTERPOLATION_FPS", "90", HOST(frame_interpolation_fps), 90},
    {"PSX_FRAME_INTERPOLATION_FPS", "0", HOST(frame_interpolation_fps_given), 1},
    {"PSX_FRAME_INTERPOLATION_FPS", "89", HOST(frame_interpolation_fps_given), 0},
    {"PSX_FRAME_INTERPOLATION_FPS", "120fps", HOST(frame_interpolation_fps_given), 0},
    {"PSX_FRAME_REPORT_MS", "1000", HOST(frame_report_ms), 1000},
    {"PSX_FRAME_REPORT_MS", "250", HOST(frame_report_ms), 250},
    {"PSX_FRAME_REPORT_MS", "0", HOST(frame_report_ms), 0},
    {"PSX_FRAME_REPORT_MS", "-5", HOST(frame_report_ms), 0},
    {"PSX_FRAME_REPORT_MS", "10x", HOST(frame_report_ms), 0},
    {"PSX_FRAME_REPORT_MS", "", HOST(frame_report_ms), 0},
    {"PSX_SMOOTH_60FPS", "1", HOST(smooth_60fps), 1},
    {"PSX_SMOOTH_60FPS", "-1", HOST(smooth_60fps), 1},
    {"PSX_SMOOTH_60FPS", "00", HOST(smooth_60fps), 0},
    {"PSX_SMOOTH_60FPS", "1x", HOST(smooth_60fps), 0},
    {"PSX_SMOOTH_60FPS", "yes", HOST(smooth_60fps), 0},
    {"PSX_SMOOTH_60FPS", "", HOST(smooth_60fps), 0},
    {"PSX_FRAME_BLEND", "1", HOST(frame_blend), 1},
    {"PSX_FRAME_BLEND", "10", HOST(frame_blend), 1},
    {"PSX_FRAME_BLEND", "yes", HOST(frame_blend), 0},
    {"PSX_FRAME_BLEND", "", HOST(frame_blend), 0},
    {"PSX_FLASH_GUARD", "12", HOST(flash_guard), 12},
    {"PSX_FLASH_GUARD", "255", HOST(flash_guard), 255},
    {"PSX_FLASH_GUARD", "256", HOST(flash_guard), 0},
    {"PSX_FLASH_GUARD", "-1", HOST(flash_guard), 0},
    {"PSX_FLASH_GUARD", "on", HOST(flash_guard), 0},
    {"PSX_FAST_FORWARD_SPEED", "2", HOST(fast_forward_speed), 2},
    {"PSX_FAST_FORWARD_SPEED", "16", HOST(fast_forward_speed), 16},
    {"PSX_FAST_FORWARD_SPEED", "08", HOST(fast_forward_speed), 8},
    {"PSX_FAST_FORWARD_SPEED", "1", HOST(fast_forward_speed), 4},
    {"PSX_FAST_FORWARD_SPEED", "17", HOST(fast_forward_speed), 4},
    {"PSX_FAST_FORWARD_SPEED", "-4", HOST(fast_forward_speed), 4},
    {"PSX_FAST_FORWARD_SPEED", "3x", HOST(fast_forward_speed), 4},
    {"PSX_FAST_FORWARD_SPEED", "0", HOST(fast_forward_speed), -1},  // as fast as it goes
    {"PSX_FAST_FORWARD_SPEED", "max", HOST(fast_forward_speed), -1},
    {"PSX_FAST_FORWARD_SPEED", "MAX", HOST(fast_forward_speed), -1},
    {"PSX_FAST_FORWARD_SPEED", "Max", HOST(fast_forward_speed), 4},
    {"PSX_FAST_FORWARD_SPEED", "", HOST(fast_forward_speed), 4},
    {"PSX_TRUST_DRIVER_VSYNC", "1", HOST(trust_driver_vsync), 1},
    {"PSX_TRUST_DRIVER_VSYNC", "yes", HOST(trust_driver_vsync), 1},
    {"PSX_TRUST_DRIVER_VSYNC", "0", HOST(trust_driver_vsync), 0},
    {"PSX_TRUST_DRIVER_VSYNC", "", HOST(trust_driver_vsync), 0},
    {"PSX_RUNTIME_PERF_DIAG_MS", "", HOST(runtime_perf_diag_ms_given), 1},  // set, even empty: checked at use
    {"PSX_BENCH_WINDOW", "", HOST(bench_window_given), 1},
};

// Each record's defaults, its reader and its rows.
template <class Record>
struct Reading;
// Gives the typed fixture one set of names for this record. The primary template is only declared,
// so using the fixture with a record that has no specialization fails to compile.
template <>
struct Reading<PsxRunOptions> {
  // Fills the whole record. It has to run before from_env, which is called on a record that
  // already holds the defaults.
  static void defaults(PsxRunOptions *o) { psx_run_options_defaults(o); }
  // Reads the process environment as it stands at the call, so a test has to set its variable
  // first.
  static void from_env(PsxRunOptions *o) { psx_run_options_from_env(o); }
  // A reference to the array, not a pointer, keeps its length, which the range-based loops need.
  // New rows are picked up with no count to update.
  static constexpr const auto &rows = kRunRows;
};
// The same three names for the host's record. Another options record would need a specialization
// like this one and an entry in the Records type list.
template <>
struct Reading<PsxHostOptions> {
  static void defaults(PsxHostOptions *o) { psx_host_options_defaults(o); }
  static void from_env(PsxHostOptions *o) { psx_host_options_from_env(o); }
  // The host table holds its own variables only, so the host's tests neither set nor clear those
  // of the run options.
  static constexpr const auto &rows = kHostRows;
};

// Fixture for both records. The environment belongs to the whole process, so it is cleared on both
// sides of each test. The members are protected, not private, because each typed test is a class
// derived from this one.
template <class Record>
class EnvVariables : public ::testing::Test {
 protected:
  // Drops what the calling shell may have exported. With PSX_HEADLESS=1 left in place, for
  // example, the test of an unset environment would see a record that differs from its defaults.
  void SetUp() override { clear(); }
  // Runs after a failed assertion as well, so a test that stops early leaves nothing set for those
  // that follow in the same process.
  void TearDown() override { clear(); }
  static void clear() {
    // Most names occur in several rows and are unset again each time. That does no harm, as
    // unsetenv succeeds for a name that is not there.
    for (const EnvRow<Record> &r : Reading<Record>::rows) unsetenv(r.variable);
  }
  // Returns a fresh record by value on each call, so nothing read for one row can carry over into
  // the next. The caller decides what is in the environment; this neither sets nor clears a
  // variable.
  static Record from_env() {
    Record o;
    // Comes first so that a variable that is not set leaves a known value behind. In the other
    // order the defaults would overwrite everything read from the environment.
    Reading<Record>::defaults(&o);
    Reading<Record>::from_env(&o);
    return o;
  }
};

using Records = ::testing::Types<PsxRunOptions, PsxHostOptions>;
// Has to stand before the typed tests. Each of them is then built once per record, so the two
// bodies below make four tests.
TYPED_TEST_SUITE(EnvVariables, Records);

// Walks the table with one variable set at a time. Because the rest are unset, a row states what
// its variable does on its own, and a combination of two variables is not covered by adding rows.
TYPED_TEST(EnvVariables, EveryVariableIsReadAsItsSwitchReadsIt) {
  for (const EnvRow<TypeParam> &r : Reading<TypeParam>::rows) {
    // The last argument allows overwriting. Without it, a value already present would stay and the
    // row would be checked against the wrong text.
    setenv(r.variable, r.value, 1);
    // The row's accessor picks its field from a complete read: "4194305" for PSX_FIBER_STACK_KB
    // goes through the whole reader and must come out as 1048576. The expectation is not fatal, so
    // one wrong row does not hide the others, and the variable and value are printed because all
    // rows share this line. "this->" is required since from_env belongs to a base class that
    // depends on the type parameter.
    EXPECT_EQ(r.member(this->from_env()), r.expected) << r.variable << "=\"" << r.value << "\"";
    // Clears the row's variable before the next row, which may name another one. Otherwise
    // "400-300" or "-5" for PSX_RB_CD_BISECT would still be set while the PSX_RB_CD_BISECT_ARM
    // rows are read.
    unsetenv(r.variable);
  }
}

// Relies on SetUp having cleared the listed variables. It compares the reader with the defaults
// function and says nothing about the values themselves; those are pinned in the test after it.
TYPED_TEST(EnvVariables, AnUnsetEnvironmentGivesTheDefaults) {
  TypeParam defaults;
  // Uses the same function that from_env() starts with, so a difference between the two records
  // can only come from the reading step.
  Reading<TypeParam>::defaults(&defaults);
  const TypeParam read = this->from_env();
  // Compares raw bytes, so a field with no row in the table is covered too, as is a _given flag
  // that was set without cause. Padding counts as well, and a pointer field would be compared by
  // address and not by the text behind it.
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);
}

// Pins actual numbers, because the test above would pass with any defaults as long as the reader
// left them alone. It needs no fixture, since it calls only the defaults functions and never the
// readers. A deliberate change of one of these defaults has to be made here too.
TEST(EnvVariablesDefaults, AreTheDocumentedOnes) {
  PsxRunOptions run;
  psx_run_options_defaults(&run);
  EXPECT_EQ(run.hle_scheduler, 1);
  // The same as the row for an empty PSX_FIBER_STACK_KB, so unset and empty agree for this one.
  // The recursion limit below agrees with its empty row in the same way.
  EXPECT_EQ(run.fiber_stack_kb, 1024u);
  EXPECT_EQ(run.recursion_limit, 256);
  // -1 keeps "not set" apart from the two answers that the variable can give, 0 and 1. An empty
  // value counts as an answer here and reads as 0.
  EXPECT_EQ(run.audio_shadow, -1);
  // 0 cannot stand for "no choice", because it is what "raw" reads as. An unknown name such as
  // "CRT" in capitals gives this same -1.
  EXPECT_EQ(run.screen, -1);
  // Values that are refused, such as "4" and "-2", also end at -1, so the field does not tell a
  // bad value from an unset variable. 0 is a valid setting.
  EXPECT_EQ(run.same_thread_restore, -1);
  // Becomes 1 as soon as the variable exists, even when it is empty. It is therefore what tells an
  // explicit "0" from no setting at all.
  EXPECT_EQ(run.idle_skip_given, 0);
  PsxHostOptions host;
  psx_host_options_defaults(&host);
  // Also the result for values outside 5 to 100 and for text such as "50%", so a change of this
  // default affects those rows as well.
  EXPECT_EQ(host.render_pass_budget, 80);
  // 0 is an accepted budget that is kept as 0, so a value that cannot be used falls back to this
  // number and not to zero.
  EXPECT_EQ(host.gl_vram_budget_mb, 2048u);
  // Only "0" and "1" count as a choice in the rows. "2" and an empty value read as -1, the same as
  // unset.
  EXPECT_EQ(host.gl_hires_window, -1);
}

}  // namespace
