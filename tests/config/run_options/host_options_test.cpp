// The host's run-time switches: texts kept as given, and when the record is
// read from the environment.
#include "config/host_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/run_options_env.h"

namespace {

class HostOptionsEnv : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    clear();
    psx_host_options_set(nullptr);
  }
  static void clear() {
    for (const char *v : {"PSX_NET_TURN_USER", "PSX_NET_SCRIPT", "PSX_OVERLAY_BACKEND", "PSX_RENDER_PASS_BUDGET",
                          "PSX_INTERNAL_RESOLUTION", "PSX_BENCH_WINDOW"})
      unsetenv(v);
  }
  static PsxHostOptions from_env() {
    PsxHostOptions o;
    psx_host_options_defaults(&o);
    psx_host_options_from_env(&o);
    return o;
  }
};

TEST_F(HostOptionsEnv, TextsAreKeptAndEmptyOnesAreNotGiven) {
  setenv("PSX_NET_TURN_USER", "relay-user", 1);
  setenv("PSX_NET_SCRIPT", "", 1);
  const PsxHostOptions o = from_env();
  EXPECT_STREQ(o.net_turn_user, "relay-user");
  EXPECT_STREQ(o.net_script, "");
  setenv("PSX_OVERLAY_BACKEND", "tcc", 1);
  EXPECT_STREQ(from_env().overlay_backend, "tcc");
  setenv("PSX_INTERNAL_RESOLUTION", "1080p", 1);
  setenv("PSX_BENCH_WINDOW", "600:1200", 1);
  const PsxHostOptions later = from_env();
  EXPECT_STREQ(later.internal_resolution, "1080p");
  EXPECT_STREQ(later.bench_window, "600:1200");
  EXPECT_STREQ(later.runtime_perf_diag_ms, "");
  EXPECT_EQ(later.runtime_perf_diag_ms_given, 0);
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
