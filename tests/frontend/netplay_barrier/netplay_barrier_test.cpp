// The netplay start barrier's time-out from the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/host_options.h"
#include "frontend/netplay_barrier.h"

namespace {

TEST(NetplayBarrier, TheTimeOutComesFromTheEnvironment) {
  unsetenv("PSX_NET_START_TIMEOUT_MS");
  psx_host_options_set(nullptr);
  EXPECT_EQ(netplay_barrier_timeout_ms(), 60000u);
  setenv("PSX_NET_START_TIMEOUT_MS", "2500", 1);
  psx_host_options_set(nullptr);
  EXPECT_EQ(netplay_barrier_timeout_ms(), 2500u);
  setenv("PSX_NET_START_TIMEOUT_MS", "0", 1);
  psx_host_options_set(nullptr);
  EXPECT_EQ(netplay_barrier_timeout_ms(), 60000u);
  setenv("PSX_NET_START_TIMEOUT_MS", "5s", 1);
  psx_host_options_set(nullptr);
  EXPECT_EQ(netplay_barrier_timeout_ms(), 60000u);
  unsetenv("PSX_NET_START_TIMEOUT_MS");
  psx_host_options_set(nullptr);
}

}  // namespace
