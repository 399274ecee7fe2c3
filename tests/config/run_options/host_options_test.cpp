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
