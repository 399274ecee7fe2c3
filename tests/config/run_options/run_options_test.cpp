// The run-time options from the environment and from "game.toml": every
// variable's reading, and what an unset variable leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/game_config.h"
#include "config/run_options_env.h"
#include "config/run_options_game.h"

namespace {

using Get = long long (*)(const PsxRunOptions &);
#define MEMBER(m) [](const PsxRunOptions &o) { return (long long)o.m; }

struct Row {
  const char *variable;
  const char *value;
  Get member;
  long long expected;
};

const Row kRows[] = {
    {"PSX_BIOS_HLE", "0", MEMBER(bios_hle), 0},
    {"PSX_BIOS_HLE", "yes", MEMBER(bios_hle), 1},
    {"PSX_BIOS_HLE", "", MEMBER(bios_hle), -1},
    {"PSX_BIOS_HLE_KEEP_INTRO", "1", MEMBER(bios_hle_keep_intro), 1},
    {"PSX_BIOS_HLE_KEEP_INTRO", "0x", MEMBER(bios_hle_keep_intro), 0},
    {"PSX_BIOS_HLE_KEEP_INTRO", "", MEMBER(bios_hle_keep_intro), -1},
    {"PSX_HLE_SCHEDULER", "0", MEMBER(hle_scheduler), 0},
    {"PSX_HLE_SCHEDULER", "no", MEMBER(hle_scheduler), 1},
    {"PSX_HLE_SCHEDULER", "", MEMBER(hle_scheduler), 1},
    {"PSX_FIBER_STACK_KB", "", MEMBER(fiber_stack_kb), 1024},
    {"PSX_FIBER_STACK_KB", "16", MEMBER(fiber_stack_kb), 256},
    {"PSX_FIBER_STACK_KB", "2048", MEMBER(fiber_stack_kb), 2048},
    {"PSX_FIBER_STACK_KB", "4194305", MEMBER(fiber_stack_kb), 1048576},  // 4 GiB + 1 KiB would wrap 32 bits
    {"PSX_FIBER_STACK_KB", "99999999999999999999", MEMBER(fiber_stack_kb), 1048576},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", MEMBER(fail_fast_unknown_dispatch), 0},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "00", MEMBER(fail_fast_unknown_dispatch), 0},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "", MEMBER(fail_fast_unknown_dispatch), 1},
    {"PSX_FAIL_FAST_UNKNOWN_DISPATCH", "no", MEMBER(fail_fast_unknown_dispatch), 1},
    {"PSX_RECURSION_LIMIT", "", MEMBER(recursion_limit), 256},
    {"PSX_RECURSION_LIMIT", "10", MEMBER(recursion_limit), 32},
    {"PSX_RECURSION_LIMIT", "500", MEMBER(recursion_limit), 500},
    {"PSX_RECURSION_LIMIT", "2000000", MEMBER(recursion_limit), 1000000},
    {"PSX_RECURSION_LIMIT", "abc", MEMBER(recursion_limit), 32},
    {"PSX_FNTRACE_ALL", "1", MEMBER(fntrace_all), 1},
    {"PSX_FNTRACE_ALL", "x", MEMBER(fntrace_all), 1},
    {"PSX_FNTRACE_ALL", "0", MEMBER(fntrace_all), 0},
    {"PSX_FNTRACE_ALL", "", MEMBER(fntrace_all), 0},
    {"PSX_RUN_DIGEST", "1", MEMBER(run_digest), 1},
    {"PSX_RUN_DIGEST", "0", MEMBER(run_digest), 0},
    {"PSX_RUN_DIGEST", "", MEMBER(run_digest), 0},
    {"PSX_XPROBE_FRAME_TRIP", "40", MEMBER(xprobe_frame_trip), 40},
    {"PSX_XPROBE_FRAME_TRIP", "0x10", MEMBER(xprobe_frame_trip), 0},  // decimal only
    {"PSX_XPROBE_FRAME_TRIP", "", MEMBER(xprobe_frame_trip), 0},
    {"PSX_XPROBE_STK_KB", "256", MEMBER(xprobe_stk_kb), 256},
    {"PSX_XPROBE_STK_KB", "", MEMBER(xprobe_stk_kb), 0},
    {"PSX_XPROBE_WARMUP", "300", MEMBER(xprobe_warmup), 300},
    {"PSX_XPROBE_WARMUP", "", MEMBER(xprobe_warmup), 0},
    {"PSX_DATA_SHARDS", "1", MEMBER(data_shards), 1},
    {"PSX_DATA_SHARDS", "0", MEMBER(data_shards), 0},
    {"PSX_DATA_SHARDS", "", MEMBER(data_shards), 0},
    {"PSX_OVERLAY_REGION_FLOOR", "0x80100000", MEMBER(overlay_region_floor), 0x80100000},
    {"PSX_OVERLAY_REGION_FLOOR", "1048576", MEMBER(overlay_region_floor), 0x100000},
    {"PSX_OVERLAY_REGION_FLOOR", "0400000", MEMBER(overlay_region_floor), 0x20000},  // octal
    {"PSX_OVERLAY_REGION_FLOOR", "", MEMBER(overlay_region_floor), 0},
    {"PSX_FORCE_INTERP", "1", MEMBER(force_interp), 1},
    {"PSX_FORCE_INTERP", "2", MEMBER(force_interp), 1},
    {"PSX_FORCE_INTERP", "0", MEMBER(force_interp), 0},
    {"PSX_FORCE_INTERP", "", MEMBER(force_interp), 0},
    {"PSX_SHELLWIN_INTERP", "1", MEMBER(shellwin_interp), 1},
    {"PSX_SHELLWIN_INTERP", "0", MEMBER(shellwin_interp), 0},
    {"PSX_PRECISE_SLICE", "1", MEMBER(precise_slice), 1},
    {"PSX_PRECISE_SLICE", "10", MEMBER(precise_slice), 1},
    {"PSX_PRECISE_SLICE", "2", MEMBER(precise_slice), 0},
    {"PSX_PRECISE_ALWAYS", "1", MEMBER(precise_always), 1},
    {"PSX_PRECISE_ALWAYS", "y", MEMBER(precise_always), 0},
    {"PSX_PRECISE_MARGIN", "100", MEMBER(precise_margin), 100},
    {"PSX_PRECISE_MARGIN", "-5", MEMBER(precise_margin), 0},
    {"PSX_PRECISE_MARGIN", "9999999999", MEMBER(precise_margin), 0x7FFFFFFF},
    {"PSX_PRECISE_MARGIN", "", MEMBER(precise_margin), 0},
    {"PSX_KERNEL_BLESS", "0", MEMBER(kernel_bless), 0},
    {"PSX_KERNEL_BLESS", "1", MEMBER(kernel_bless), 1},
    {"PSX_KERNEL_BLESS", "", MEMBER(kernel_bless), 1},
    {"PSX_KERNEL_PATCH_RANGES", "0", MEMBER(kernel_patch_ranges), 0},
    {"PSX_KERNEL_PATCH_RANGES", "no", MEMBER(kernel_patch_ranges), 1},
    {"PSX_VARN_CARD_EVCB_PROTECT", "1", MEMBER(varn_card_evcb_protect), 1},
    {"PSX_VARN_CARD_EVCB_PROTECT", "yes", MEMBER(varn_card_evcb_protect), 0},
    {"PSX_EVENT_STEP_CONSERVATIVE", "1", MEMBER(event_step_conservative), 1},
    {"PSX_EVENT_STEP_CONSERVATIVE", "true", MEMBER(event_step_conservative), 0},
    {"PSX_LOAD_DELAY", "0", MEMBER(load_delay), 0},
    {"PSX_LOAD_DELAY", "", MEMBER(load_delay), 1},
    {"PSX_MMIO_WAIT", "0", MEMBER(mmio_wait), 0},
    {"PSX_MMIO_WAIT", "off", MEMBER(mmio_wait), 1},
    {"PSX_POLL_PROOF", "16", MEMBER(poll_proof), 16},
    {"PSX_POLL_PROOF", "-1", MEMBER(poll_proof), 0},
    {"PSX_POLL_PROOF", "70000", MEMBER(poll_proof), 0xFFFF},
    {"PSX_POLL_PROOF", "", MEMBER(poll_proof), 0},
    {"PSX_ICACHE", "0", MEMBER(icache), 0},
    {"PSX_ICACHE", "", MEMBER(icache), 1},
    {"PSX_POLL_SKIP", "0", MEMBER(poll_skip), 0},
    {"PSX_POLL_SKIP", "", MEMBER(poll_skip), 1},
    {"PSX_IDLE_SKIP", "1", MEMBER(idle_skip), 1},
    {"PSX_IDLE_SKIP", "2", MEMBER(idle_skip), 0},
    {"PSX_IDLE_SKIP", "yes", MEMBER(idle_skip), 0},
    {"PSX_SPU_SAMPLE_EVENTS", "0", MEMBER(spu_sample_events), 0},
    {"PSX_SPU_SAMPLE_EVENTS", "00", MEMBER(spu_sample_events), 1},
    {"PSX_SPU_SAMPLE_EVENTS", "", MEMBER(spu_sample_events), 1},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "0", MEMBER(exc_clear_resume_latch), 0},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "abc", MEMBER(exc_clear_resume_latch), 0},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "2", MEMBER(exc_clear_resume_latch), 1},
    {"PSX_EXC_CLEAR_RESUME_LATCH", "", MEMBER(exc_clear_resume_latch), 1},
    {"PSX_SAME_THREAD_RESTORE", "2", MEMBER(same_thread_restore), 2},
    {"PSX_SAME_THREAD_RESTORE", "0", MEMBER(same_thread_restore), 0},
    {"PSX_SAME_THREAD_RESTORE", "4", MEMBER(same_thread_restore), -1},
    {"PSX_SAME_THREAD_RESTORE", "-2", MEMBER(same_thread_restore), -1},
    {"PSX_SAME_THREAD_RESTORE", "", MEMBER(same_thread_restore), -1},
    {"PSX_DEFER_SWITCH", "0", MEMBER(defer_switch), 0},
    {"PSX_DEFER_SWITCH", "", MEMBER(defer_switch), 1},
    {"PSX_POLLHACK_VBLANK", "1", MEMBER(pollhack_vblank), 1},
    {"PSX_POLLHACK_VBLANK", "yes", MEMBER(pollhack_vblank), 0},
    {"PSX_SCREEN", "raw", MEMBER(screen), 0},
    {"PSX_SCREEN", "crt", MEMBER(screen), 1},
    {"PSX_SCREEN", "composite", MEMBER(screen), 2},
    {"PSX_SCREEN", "trinitron", MEMBER(screen), 3},
    {"PSX_SCREEN", "CRT", MEMBER(screen), -1},
    {"PSX_SCREEN", "", MEMBER(screen), -1},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "1", MEMBER(net_vram_dirty_verify), 1},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "0", MEMBER(net_vram_dirty_verify), 0},
    {"PSX_NET_VRAM_DIRTY_VERIFY", "", MEMBER(net_vram_dirty_verify), 0},
    {"PSX_GL_INTERP_DIAG", "1", MEMBER(gl_interp_diag), 1},
    {"PSX_GL_INTERP_DIAG", "yes", MEMBER(gl_interp_diag), 1},
    {"PSX_GL_INTERP_DIAG", "0", MEMBER(gl_interp_diag), 0},
    {"PSX_GL_INTERP_DIAG", "", MEMBER(gl_interp_diag), 0},
    {"PSX_SIO_PAD_SYNC_RX", "1", MEMBER(sio_pad_sync_rx), 1},
    {"PSX_SIO_PAD_SYNC_RX", "10", MEMBER(sio_pad_sync_rx), 0},
    {"PSX_AUDIO_SHADOW", "1", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "On", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "true", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "yes", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "Y", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "o", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "T", MEMBER(audio_shadow), 1},
    {"PSX_AUDIO_SHADOW", "0", MEMBER(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "no", MEMBER(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "false", MEMBER(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "", MEMBER(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "2", MEMBER(audio_shadow), 0},
    {"PSX_AUDIO_SHADOW", "x1", MEMBER(audio_shadow), 0},
    {"PSX_CD_DMA_TRACE", "1", MEMBER(cd_dma_trace), 1},
    {"PSX_CD_DMA_TRACE", "", MEMBER(cd_dma_trace), 0},
    {"PSX_POST_LOAD_PROBE", "1", MEMBER(post_load_probe), 1},
    {"PSX_POST_LOAD_PROBE", "y", MEMBER(post_load_probe), 0},
    {"PSX_RB_CD_BISECT", "yes", MEMBER(rb_cd_bisect), 1},
    {"PSX_RB_CD_BISECT", "0", MEMBER(rb_cd_bisect), 0},
    {"PSX_RB_CD_BISECT", "1", MEMBER(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT", "1", MEMBER(rb_cd_bisect_hi), 250},
    {"PSX_RB_CD_BISECT", "300-400", MEMBER(rb_cd_bisect), 1},
    {"PSX_RB_CD_BISECT", "300-400", MEMBER(rb_cd_bisect_lo), 300},
    {"PSX_RB_CD_BISECT", "300-400", MEMBER(rb_cd_bisect_hi), 400},
    {"PSX_RB_CD_BISECT", "400-300", MEMBER(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT", "400-300", MEMBER(rb_cd_bisect_hi), 250},
    {"PSX_RB_CD_BISECT", "-5", MEMBER(rb_cd_bisect_lo), 150},
    {"PSX_RB_CD_BISECT_ARM", "5", MEMBER(rb_cd_bisect_arm), 5},
    {"PSX_RB_CD_BISECT_ARM", "4095", MEMBER(rb_cd_bisect_arm), 4095},
    {"PSX_RB_CD_BISECT_ARM", "5000", MEMBER(rb_cd_bisect_arm), 48},
    {"PSX_RB_CD_BISECT_ARM", "0", MEMBER(rb_cd_bisect_arm), 48},
};

class RunOptionsEnv : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const Row &r : kRows) unsetenv(r.variable);
  }
  static PsxRunOptions from_env() {
    PsxRunOptions o;
    psx_run_options_defaults(&o);
    psx_run_options_from_env(&o);
    return o;
  }
};

TEST_F(RunOptionsEnv, EveryVariableIsReadAsItsSwitchReadsIt) {
  for (const Row &r : kRows) {
    setenv(r.variable, r.value, 1);
    EXPECT_EQ(r.member(from_env()), r.expected) << r.variable << "=\"" << r.value << "\"";
    unsetenv(r.variable);
  }
}

TEST_F(RunOptionsEnv, AnUnsetEnvironmentGivesTheDefaults) {
  PsxRunOptions defaults;
  psx_run_options_defaults(&defaults);
  const PsxRunOptions read = from_env();
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);
  EXPECT_EQ(defaults.hle_scheduler, 1);
  EXPECT_EQ(defaults.fiber_stack_kb, 1024u);
  EXPECT_EQ(defaults.recursion_limit, 256);
  EXPECT_EQ(defaults.audio_shadow, -1);
  EXPECT_EQ(defaults.screen, -1);
  EXPECT_EQ(defaults.same_thread_restore, -1);
}

TEST_F(RunOptionsEnv, TheProbeWatchListIsKeptAsItsText) {
  EXPECT_STREQ(from_env().xprobe_watch, "");
  setenv("PSX_XPROBE_WATCH", "0x8001A954, 0x80046264", 1);
  EXPECT_STREQ(from_env().xprobe_watch, "0x8001A954, 0x80046264");
  const std::string longer(600, '7');
  setenv("PSX_XPROBE_WATCH", longer.c_str(), 1);
  EXPECT_EQ(std::string(from_env().xprobe_watch), longer.substr(0, 511));
  unsetenv("PSX_XPROBE_WATCH");
}

TEST_F(RunOptionsEnv, VariablesOverrideGameTomlOnlyWhenSet) {
  MorvathenV4::GameConfig game;
  game.runtime.hle_scheduler = false;
  game.runtime.idle_skip = true;
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 0);
  EXPECT_EQ(o.idle_skip, 1);
  setenv("PSX_HLE_SCHEDULER", "", 1);  // empty: not given
  setenv("PSX_IDLE_SKIP", "2", 1);     // set: off whatever the game says
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 0);
  EXPECT_EQ(o.idle_skip, 0);
  setenv("PSX_HLE_SCHEDULER", "1", 1);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.hle_scheduler, 1);
}

TEST_F(RunOptionsEnv, GameTomlDiscSpeedNamesTheDivisor) {
  struct Case {
    bool present;
    const char *text;
    int divisor;
  };
  const Case cases[] = {{false, "", 1},  {true, "instant", 0}, {true, "4x", 4}, {true, "2x", 2},
                        {true, "3x", 1}, {true, "4X", 1},      {true, "", 1}};
  for (const Case &k : cases) {
    MorvathenV4::GameConfig game;
    game.runtime.has_disc_speed = k.present;
    game.runtime.disc_speed = k.text;
    PsxRunOptions o;
    psx_run_options_defaults(&o);
    apply_game_run_options(game, o);
    EXPECT_EQ(o.cd_game_divisor, k.divisor) << k.text;
  }
}

TEST_F(RunOptionsEnv, GameTomlCarriesTheBudgetRoutesAndFloor) {
  MorvathenV4::GameConfig game;
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  apply_game_run_options(game, o);
  EXPECT_EQ(o.cd_instant_rate, 32);  // absent: the drive's own budget
  EXPECT_EQ(o.cd_warm_route_count, 0);
  EXPECT_EQ(o.game_overlay_region_floor, 0u);

  game.runtime.has_instant_max_per_frame = true;
  game.runtime.instant_max_per_frame = 96;
  game.runtime.has_overlay_region_floor = true;
  game.runtime.overlay_region_floor = 0x80100000u;  // kept unmasked, as the file says
  MorvathenV4::RuntimeConfig::WarmCdRoute a;
  a.arm_lba = 100;
  a.lbas = {200, 300, 400};
  MorvathenV4::RuntimeConfig::WarmCdRoute b;
  b.arm_lba = 7;
  b.lbas = {8};
  b.instant_max_per_frame = 4096;
  game.runtime.warm_cd_routes = {a, b};
  setenv("PSX_OVERLAY_REGION_FLOOR", "0x120000", 1);  // its own member: both stay known
  apply_game_run_options(game, o);
  psx_run_options_from_env(&o);
  EXPECT_EQ(o.cd_instant_rate, 96);
  EXPECT_EQ(o.game_overlay_region_floor, 0x80100000u);
  EXPECT_EQ(o.overlay_region_floor, 0x120000u);
  ASSERT_EQ(o.cd_warm_route_count, 2);
  EXPECT_EQ(o.cd_warm_routes[0].arm_lba, 100);
  EXPECT_EQ(o.cd_warm_routes[0].count, 3);
  EXPECT_EQ(o.cd_warm_routes[0].lbas[0], 200);
  EXPECT_EQ(o.cd_warm_routes[0].lbas[2], 400);
  EXPECT_EQ(o.cd_warm_routes[0].rate, 32);
  EXPECT_EQ(o.cd_warm_routes[1].arm_lba, 7);
  EXPECT_EQ(o.cd_warm_routes[1].count, 1);
  EXPECT_EQ(o.cd_warm_routes[1].rate, 4096);
}

TEST_F(RunOptionsEnv, TheRecordInForceIsTheLastOneSet) {
  PsxRunOptions o;
  psx_run_options_defaults(&o);
  o.idle_skip = 1;
  o.poll_proof = 7;
  psx_run_options_set(&o);
  EXPECT_EQ(psx_run_options()->idle_skip, 1);
  EXPECT_EQ(psx_run_options()->poll_proof, 7u);
  o.idle_skip = 0;  // the machine keeps its own copy
  EXPECT_EQ(psx_run_options()->idle_skip, 1);
  psx_run_options_set(nullptr);
  EXPECT_EQ(psx_run_options()->idle_skip, 0);
  EXPECT_EQ(psx_run_options()->poll_proof, 0u);
}

}  // namespace
