// The host's run-time switches from the environment: every variable's
// reading, what an unset variable leaves, and when the record is read.
#include "config/host_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "config/run_options_env.h"

namespace {

using Get = long long (*)(const PsxHostOptions &);
#define MEMBER(m) [](const PsxHostOptions &o) { return (long long)o.m; }

struct Row {
  const char *variable;
  const char *value;
  Get member;
  long long expected;
};

const Row kRows[] = {
    {"PSX_RENDER_PASS_VERIFY", "1", MEMBER(render_pass_verify), 1},
    {"PSX_RENDER_PASS_VERIFY", "yes", MEMBER(render_pass_verify), 1},
    {"PSX_RENDER_PASS_VERIFY", "0", MEMBER(render_pass_verify), 0},
    {"PSX_RENDER_PASS_VERIFY", "", MEMBER(render_pass_verify), 0},
    {"PSX_RENDER_PASS_REFUSE", "1", MEMBER(render_pass_refuse), 1},
    {"PSX_RENDER_PASS_REFUSE", "00", MEMBER(render_pass_refuse), 1},  // only "0" itself is off
    {"PSX_RENDER_PASS_REFUSE", "0", MEMBER(render_pass_refuse), 0},
    {"PSX_RENDER_PASS_REFUSE", "", MEMBER(render_pass_refuse), 0},
    {"PSX_RENDER_PASS_BUDGET", "5", MEMBER(render_pass_budget), 5},
    {"PSX_RENDER_PASS_BUDGET", "100", MEMBER(render_pass_budget), 100},
    {"PSX_RENDER_PASS_BUDGET", "4", MEMBER(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "101", MEMBER(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "50%", MEMBER(render_pass_budget), 80},
    {"PSX_RENDER_PASS_BUDGET", "", MEMBER(render_pass_budget), 80},
    {"PSX_RENDER_PASS_WATCHDOG", "1000", MEMBER(render_pass_watchdog), 1000},
    {"PSX_RENDER_PASS_WATCHDOG", "7999999", MEMBER(render_pass_watchdog), 7999999},
    {"PSX_RENDER_PASS_WATCHDOG", "8000000", MEMBER(render_pass_watchdog), 0},
    {"PSX_RENDER_PASS_WATCHDOG", "999", MEMBER(render_pass_watchdog), 0},
    {"PSX_RENDER_PASS_WATCHDOG", "20000x", MEMBER(render_pass_watchdog), 0},
    {"PSX_GL_MAX_DIM", "2048", MEMBER(gl_max_dim), 2048},
    {"PSX_GL_MAX_DIM", "0", MEMBER(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "-4", MEMBER(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "2k", MEMBER(gl_max_dim), 0},
    {"PSX_GL_MAX_DIM", "", MEMBER(gl_max_dim), 0},
    {"PSX_GL_VRAM_BUDGET_MB", "16", MEMBER(gl_vram_budget_mb), 16},
    {"PSX_GL_VRAM_BUDGET_MB", "0", MEMBER(gl_vram_budget_mb), 0},
    {"PSX_GL_VRAM_BUDGET_MB", "16777216", MEMBER(gl_vram_budget_mb), 16777216},  // 16 TiB
    {"PSX_GL_VRAM_BUDGET_MB", "16777217", MEMBER(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "abc", MEMBER(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "-1", MEMBER(gl_vram_budget_mb), 2048},
    {"PSX_GL_VRAM_BUDGET_MB", "", MEMBER(gl_vram_budget_mb), 2048},
    {"PSX_GL_PRESENT_PROBE", "1", MEMBER(gl_present_probe), 1},
    {"PSX_GL_PRESENT_PROBE", "yes", MEMBER(gl_present_probe), 0},
    {"PSX_GL_HIRES_WINDOW", "0", MEMBER(gl_hires_window), 0},
    {"PSX_GL_HIRES_WINDOW", "1", MEMBER(gl_hires_window), 1},
    {"PSX_GL_HIRES_WINDOW", "2", MEMBER(gl_hires_window), -1},
    {"PSX_GL_HIRES_WINDOW", "", MEMBER(gl_hires_window), -1},
    {"PSX_WS_FORCE_2D", "1", MEMBER(ws_force_2d), 1},
    {"PSX_WS_FORCE_2D", "on", MEMBER(ws_force_2d), 0},
    {"PSX_RUNTIME_PERF_DIAG", "1", MEMBER(runtime_perf_diag), 1},
    {"PSX_RUNTIME_PERF_DIAG", "0", MEMBER(runtime_perf_diag), 0},
    {"PSX_RUNTIME_PERF_DIAG", "", MEMBER(runtime_perf_diag), 0},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "0", MEMBER(net_starvation_enter_frames), 0},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "64", MEMBER(net_starvation_enter_frames), 64},
    {"PSX_NET_STARVATION_ENTER_FRAMES", "65", MEMBER(net_starvation_enter_frames), 4},
    {"PSX_NET_STARVATION_EXIT_FRAMES", "x", MEMBER(net_starvation_exit_frames), 3},
    {"PSX_NET_STARVATION_EXIT_HR_LEAD", "2", MEMBER(net_starvation_exit_hr_lead), 2},
    {"PSX_NET_STARVATION_RECOVERY_BURST", "-1", MEMBER(net_starvation_recovery_burst), 0},
    {"PSX_NET_CATCHUP_CAP", "1", MEMBER(net_catchup_cap), 1},
    {"PSX_NET_CATCHUP_CAP", "0", MEMBER(net_catchup_cap), 0},
    {"PSX_NET_CATCHUP_CAP", "65", MEMBER(net_catchup_cap), 0},
    {"PSX_RB_CHAIN_MIN_AHEAD", "64", MEMBER(rb_chain_min_ahead), 64},
    {"PSX_RB_CHAIN_MIN_AHEAD", "0", MEMBER(rb_chain_min_ahead), -1},
    {"PSX_RB_CHAIN_MAX_HOPS", "0", MEMBER(rb_chain_max_hops), 0},
    {"PSX_RB_CHAIN_MAX_HOPS", "", MEMBER(rb_chain_max_hops), -1},
    {"PSX_RB_CHAIN_MAX_TICKS", "512", MEMBER(rb_chain_max_ticks), 512},
    {"PSX_RB_CHAIN_MAX_TICKS", "513", MEMBER(rb_chain_max_ticks), -1},
    {"PSX_RB_CHAIN_SUPPRESS_TICKS", "257", MEMBER(rb_chain_suppress_ticks), 48},
    {"PSX_RB_CHAIN_SUPPRESS_MS", "5000", MEMBER(rb_chain_suppress_ms), 5000},
    {"PSX_NET_SNAP_INTERVAL", "32", MEMBER(net_snap_interval), 32},
    {"PSX_NET_SNAP_INTERVAL", "0", MEMBER(net_snap_interval), 16},
    {"PSX_NET_SNAP_DENSE", "0", MEMBER(net_snap_dense), 0},
    {"PSX_NET_SNAP_DENSE", "25", MEMBER(net_snap_dense), 8},
    {"PSX_NET_FMV_MEDIA_KF", "0", MEMBER(net_fmv_media_kf), 0},
    {"PSX_NET_FMV_MEDIA_KF", "", MEMBER(net_fmv_media_kf), 1},
    {"PSX_NET_FMV_SNAP_INTERVAL", "16", MEMBER(net_fmv_snap_interval), 16},
    {"PSX_NET_FMV_SNAP_INTERVAL", "17", MEMBER(net_fmv_snap_interval), 4},
    {"PSX_NET_FMV_SNAP_INTERVAL", "", MEMBER(net_fmv_snap_interval), 0},
    {"PSX_RB_SELFCHECK", "1", MEMBER(rb_selfcheck), 1},
    {"PSX_RB_SELFCHECK", "0", MEMBER(rb_selfcheck), 0},
    {"PSX_RB_SELFCHECK_INTERVAL", "120", MEMBER(rb_selfcheck_interval), 120},
    {"PSX_RB_SELFCHECK_INTERVAL", "x", MEMBER(rb_selfcheck_interval), 0},
    {"PSX_RB_SELFCHECK_INTERVAL", "", MEMBER(rb_selfcheck_interval), 600},
    {"PSX_RB_SELFCHECK_MASH_SEED", "99999999999", MEMBER(rb_selfcheck_mash_seed), 0xFFFFFFFF},
    {"PSX_RB_SELFCHECK_MASH_SEED", "", MEMBER(rb_selfcheck_mash_seed), 12648430},
    {"PSX_RB_PAD_TRACE", "1", MEMBER(rb_pad_trace), 1},
    {"PSX_RB_PAD_TRACE", "11", MEMBER(rb_pad_trace), 0},
    {"PSX_START_CONSUMER", "yes", MEMBER(start_consumer), 0},
    {"PSX_NET_DIAG_HZ", "0", MEMBER(net_diag_hz), 1},
    {"PSX_NET_DIAG_HZ", "31", MEMBER(net_diag_hz), 30},
    {"PSX_NET_DIAG_HZ", "", MEMBER(net_diag_hz), 2},
    {"PSX_NET_DELAY_SYNC_DIAG", "0", MEMBER(net_delay_sync_diag), 0},
    {"PSX_NET_DELAY_SYNC_DIAG", "", MEMBER(net_delay_sync_diag), -1},
    {"PSX_NET_PLANT_DESYNC", "300", MEMBER(net_plant_desync), 300},
    {"PSX_NET_PLANT_DESYNC", "", MEMBER(net_plant_desync), -1},
    {"PSX_NET_STUN_PORT", "3479", MEMBER(net_stun_port), 3479},
    {"PSX_NET_STUN_PORT", "70000", MEMBER(net_stun_port), 0},
    {"PSX_NET_STUN_PORT", "", MEMBER(net_stun_port), -1},
    {"PSX_NET_TURN_PORT", "0", MEMBER(net_turn_port), 0},
    {"PSX_NET_ALLOW_STUN_ONLY", "1", MEMBER(net_allow_stun_only), 1},
    {"PSX_OVERLAY_NATIVE_OFF", "1", MEMBER(overlay_native_off), 1},
    {"PSX_OVERLAY_NATIVE_OFF", "0", MEMBER(overlay_native_off), 0},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "0x10", MEMBER(overlay_irq_ratelimit), 16},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "0x10", MEMBER(overlay_irq_ratelimit_given), 1},
    {"PSX_OVERLAY_IRQ_RATELIMIT", "", MEMBER(overlay_irq_ratelimit_given), 0},
    {"PSX_OVERLAY_IRQ_BUDGET", "0", MEMBER(overlay_irq_budget_given), 1},
    {"PSX_OVERLAY_IRQ_BUDGET", "20000", MEMBER(overlay_irq_budget), 20000},
    {"PSX_OVERLAY_UNIT_DEFER", "no", MEMBER(overlay_unit_defer), 0},
    {"PSX_OVERLAY_UNIT_DEFER", "N", MEMBER(overlay_unit_defer), 0},
    {"PSX_OVERLAY_UNIT_DEFER", "yes", MEMBER(overlay_unit_defer), 1},
    {"PSX_OVERLAY_UNIT_DEFER", "", MEMBER(overlay_unit_defer), 1},
    {"PSX_OVERLAY_DIFF_ADDR", "0x80012345", MEMBER(overlay_diff_addr), 0x00012345},  // the physical address
    {"PSX_OVERLAY_DIFF_ADDR", "", MEMBER(overlay_diff_addr_given), 0},
    {"PSX_OVERLAY_FP_LOG", "1", MEMBER(overlay_fp_log), 1},
    {"PSX_CYC_WATCH_N", "0x20", MEMBER(cyc_watch_n), 32},
    {"PSX_CYC_WATCH_N", "", MEMBER(cyc_watch_n), 16},
    {"PSX_DISPLAY_RING", "1", MEMBER(display_ring), 1},
    {"PSX_RECORD_FRAME", "120", MEMBER(record_frame), 120},
    {"PSX_RECORD_FRAME", "", MEMBER(record_frame), -1},
    {"PSX_PARITY_TCB", "0x8000E000", MEMBER(parity_tcb), 0x8000E000},
    {"PSX_PARITY_TCB", "", MEMBER(parity_tcb), 0xA000E35C},
    {"PSX_PARITY_TRIGGER", "", MEMBER(parity_trigger), 0x800CD3F8},
    {"PSX_DEVTRACE", "0", MEMBER(devtrace), 0},
    {"PSX_DEBUG_START_HELD", "1", MEMBER(debug_start_held), 1},
    {"PSX_DEBUG_PICTURE_LIMIT_MB", "64", MEMBER(debug_picture_limit_mb), 64},
    {"PSX_DEBUG_PICTURE_LIMIT_MB", "", MEMBER(debug_picture_limit_mb), 0},
    {"PSX_REWIND", "1", MEMBER(rewind), 1},
    {"PSX_REWIND", "0", MEMBER(rewind), 0},
    {"PSX_REWIND", "", MEMBER(rewind), -1},
    {"PSX_REWIND_INTERVAL", "-3", MEMBER(rewind_interval), 60},  // a negative one counts as the most
    {"PSX_REWIND_INTERVAL", "0", MEMBER(rewind_interval), 1},
    {"PSX_REWIND_INTERVAL", "", MEMBER(rewind_interval), 0},
    {"PSX_REWIND_FMV_INTERVAL", "20", MEMBER(rewind_fmv_interval), 16},
    {"PSX_REWIND_DEPTH", "2", MEMBER(rewind_depth), 4},
    {"PSX_REWIND_DEPTH", "300", MEMBER(rewind_depth), 200},
    {"PSX_XLATE_CAPTURE", "0", MEMBER(xlate_capture), 0},
    {"PSX_XLATE_CAPTURE", "1", MEMBER(xlate_capture), 1},
    {"PSX_XLATE_CAPTURE", "yes", MEMBER(xlate_capture), -1},
    {"PSX_XLATE_ALLOW_NUL", "1", MEMBER(xlate_allow_nul), 1},
    {"PSX_XLATE_LE", "true", MEMBER(xlate_le), 0},
    {"PSX_HEADLESS", "1", MEMBER(headless), 1},
    {"PSX_HEADLESS", "0", MEMBER(headless), 0},
    {"PSX_NO_LAUNCHER", "", MEMBER(no_launcher), 1},  // set, even empty
    {"PSX_DEV_INPUT", " Yes ", MEMBER(dev_input), 1},
    {"PSX_DEV_INPUT", "ON", MEMBER(dev_input), 1},
    {"PSX_DEV_INPUT", "2", MEMBER(dev_input), 0},
    {"PSX_NET_START_TIMEOUT_MS", "2500", MEMBER(net_start_timeout_ms), 2500},
    {"PSX_NET_START_TIMEOUT_MS", "4294967295", MEMBER(net_start_timeout_ms), 4294967295},
    {"PSX_NET_START_TIMEOUT_MS", "4294967296", MEMBER(net_start_timeout_ms), 60000},
    {"PSX_NET_START_TIMEOUT_MS", "0", MEMBER(net_start_timeout_ms), 60000},
    {"PSX_NET_START_TIMEOUT_MS", "5s", MEMBER(net_start_timeout_ms), 60000},
    {"PSX_DEBUG_BUSY_MS", "250", MEMBER(debug_busy_ms), 250},
    {"PSX_PRESENT_CAPTURE_FRAME", "90", MEMBER(present_capture_frame), 90},
    {"PSX_PRESENT_CAPTURE_FRAME", "90x", MEMBER(present_capture_frame), 0},
    {"PSX_GEOMETRY_CORRECTION", "", MEMBER(geometry_correction), 0},  // set but empty: off
    {"PSX_GEOMETRY_CORRECTION", "1", MEMBER(geometry_correction), 1},
    {"PSX_PGXP_CPU_MODE", "0", MEMBER(pgxp_cpu_mode), 0},
};

class HostOptionsEnv : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    psx_host_options_set(nullptr);
  }
  static void clear() {
    for (const Row &r : kRows) unsetenv(r.variable);
  }
  static PsxHostOptions from_env() {
    PsxHostOptions o;
    psx_host_options_defaults(&o);
    psx_host_options_from_env(&o);
    return o;
  }
};

TEST_F(HostOptionsEnv, EveryVariableIsReadAsItsSwitchReadsIt) {
  for (const Row &r : kRows) {
    setenv(r.variable, r.value, 1);
    EXPECT_EQ(r.member(from_env()), r.expected) << r.variable << "=\"" << r.value << "\"";
    unsetenv(r.variable);
  }
}

TEST_F(HostOptionsEnv, AnUnsetEnvironmentGivesTheDefaults) {
  PsxHostOptions defaults;
  psx_host_options_defaults(&defaults);
  const PsxHostOptions read = from_env();
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);
  EXPECT_EQ(defaults.render_pass_budget, 80);
  EXPECT_EQ(defaults.gl_vram_budget_mb, 2048u);
  EXPECT_EQ(defaults.gl_hires_window, -1);
}

TEST_F(HostOptionsEnv, TextsAreKeptAndEmptyOnesAreNotGiven) {
  setenv("PSX_NET_TURN_USER", "relay-user", 1);
  setenv("PSX_NET_SCRIPT", "", 1);
  const PsxHostOptions o = from_env();
  EXPECT_STREQ(o.net_turn_user, "relay-user");
  EXPECT_STREQ(o.net_script, "");
  setenv("PSX_OVERLAY_BACKEND", "tcc", 1);
  EXPECT_STREQ(from_env().overlay_backend, "tcc");
  unsetenv("PSX_OVERLAY_BACKEND");
  unsetenv("PSX_NET_TURN_USER");
  unsetenv("PSX_NET_SCRIPT");
}

TEST_F(HostOptionsEnv, TheRecordIsReadOnceUntilItIsSetOrForgotten) {
  psx_host_options_set(nullptr);
  setenv("PSX_RENDER_PASS_BUDGET", "40", 1);
  EXPECT_EQ(psx_host_options()->render_pass_budget, 40);
  setenv("PSX_RENDER_PASS_BUDGET", "60", 1);
  EXPECT_EQ(psx_host_options()->render_pass_budget, 40);  // the first reading holds
  PsxHostOptions mine;
  psx_host_options_defaults(&mine);
  mine.render_pass_budget = 10;
  psx_host_options_set(&mine);
  EXPECT_EQ(psx_host_options()->render_pass_budget, 10);  // a set record wins over the environment
  psx_host_options_set(nullptr);
  EXPECT_EQ(psx_host_options()->render_pass_budget, 60);  // forgotten: read again
}

}  // namespace
