// The netplay start barrier against a fake clock, a fake session and a
// scripted event queue: each sleep moves the clock by what was asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <utility>

#include "config/host_options.h"
#include "frontend/netplay_barrier.h"

namespace {

struct Script {
  uint64_t now = 1000;
  uint64_t admit_at = ~0ull;  // clock value from which the session admits
  std::deque<std::pair<uint64_t, HostEvent>> events;  // (queued from, event)
  int polls = 0;
} s;

int admit(void *) {
  s.polls++;
  return s.now >= s.admit_at;
}
uint64_t ticks() {
  return s.now;
}
void sleep_for(uint32_t ms) {
  s.now += ms;
}
int next_event(HostEvent *e) {
  if (s.events.empty() || s.events.front().first > s.now) return 0;
  *e = s.events.front().second;
  s.events.pop_front();
  return 1;
}

HostEvent quit() {
  HostEvent e{};
  e.type = HOST_EVENT_QUIT;
  return e;
}
HostEvent key(int k) {
  HostEvent e{};
  e.type = HOST_EVENT_KEY_DOWN;
  e.key = k;
  return e;
}

const NetplayBarrierOps kOps = {nullptr, admit, ticks, next_event, sleep_for};

TEST(NetplayBarrier, Outcomes) {
  struct Case {
    const char *name;
    uint64_t admit_at;
    std::deque<std::pair<uint64_t, HostEvent>> events;
    int result;
    uint64_t ends_at;  // clock at the end
  } cases[] = {
      {"admitted at once", 1000, {}, NETPLAY_BARRIER_ADMITTED, 1000},
      {"admitted later", 1500, {}, NETPLAY_BARRIER_ADMITTED, 1500},
      {"a peer that never starts", ~0ull, {}, NETPLAY_BARRIER_TIMED_OUT, 1000 + 3000},
      {"window closed while waiting", ~0ull, {{1200, quit()}}, NETPLAY_BARRIER_CLOSED, 1200},
      {"Escape while waiting", ~0ull, {{1300, key(HOST_KEY_ESCAPE)}}, NETPLAY_BARRIER_ESCAPE, 1300},
      {"other keys are ignored", ~0ull, {{1100, key(HOST_KEY_RETURN)}}, NETPLAY_BARRIER_TIMED_OUT, 4000},
      {"a quit queued before the wait is dropped", 2000, {{0, quit()}}, NETPLAY_BARRIER_ADMITTED, 2000},
  };
  for (const Case &c : cases) {
    s = Script{};
    s.admit_at = c.admit_at;
    s.events = c.events;
    EXPECT_EQ(netplay_start_barrier_wait(&kOps, 3000), c.result) << c.name;
    EXPECT_EQ(s.now, c.ends_at) << c.name;
  }
}

TEST(NetplayBarrier, WithoutAWindowOnlyTheTimeOutEndsTheWait) {
  s = Script{};
  NetplayBarrierOps ops = kOps;
  ops.poll_event = nullptr;
  EXPECT_EQ(netplay_start_barrier_wait(&ops, 500), NETPLAY_BARRIER_TIMED_OUT);
  EXPECT_EQ(s.now, 1500u);
}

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
