// What follows a verified episode, as tables of worked cases: the confirmed
// frontier against min_ahead (tip hold, live, chain), the window after an
// exit to live (48 ticks and 800 ms), the chain's budget (2 hops and 48 ticks,
// 1 and 8 during a movie), the seat that opens the next hop, the bounds of a
// re-simulating episode's growing target, and the switches with their
// ranges; the exits that go live before the plan (a light re-open after a
// peer-ahead refusal, a heal key-frame episode) and the re-open's shape;
// then the pin and the fork cap.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "config/host_options.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb.h"

namespace {

constexpr uint32_t kMinAhead = 6, kHops = 2, kTicks = 48;

const char *verdict_name(int v) {
  static const char *const kNames[] = {"tip-hold", "live-ahead", "suppress", "budget", "chain"};
  return v >= 0 && v <= 4 ? kNames[v] : "?";
}

TEST(RbOwner, TheFrontierAgainstMinAheadChoosesTipHoldLiveOrChain) {
  struct Case {
    uint32_t tip, frontier, ran;
    int verdict;
  } const cases[] = {
      {100, 99, 104, PSX_RB_OWN_TIP_HOLD},     // the tick after the tip is not confirmed
      {100, 100, 100, PSX_RB_OWN_TIP_HOLD},    // confirmed through the tip only
      {100, 101, 100, PSX_RB_OWN_LIVE_AHEAD},  // one past it, and past the machine's tip
      {100, 106, 103, PSX_RB_OWN_LIVE_AHEAD},  // exactly min_ahead past it
      {100, 103, 104, PSX_RB_OWN_TIP_HOLD},    // tick 104 ran on a prediction: it may be corrected
      {100, 104, 104, PSX_RB_OWN_TIP_HOLD},    // the tick after the machine's tip is not confirmed
      {100, 107, 104, PSX_RB_OWN_CHAIN},       // beyond: the catch-up is re-simulated
      {100, 107, 120, PSX_RB_OWN_CHAIN},
      {100, 227, 230, PSX_RB_OWN_CHAIN},
  };
  for (const Case &k : cases) {
    PsxRbChain c{};
    const PsxRbOwnPlan p = psx_rb_ownership_plan(&c, k.tip, k.frontier, k.ran, 5000, kMinAhead, kHops, kTicks);
    EXPECT_STREQ(verdict_name(p.verdict), verdict_name(k.verdict))
        << "tip " << k.tip << " frontier " << k.frontier << " ran " << k.ran;
  }
}

TEST(RbOwner, AnExitToLiveBlocksChainsFor48TicksAnd800Ms) {
  // Live at tip 100 at 10,000 ms: the window runs to tip 148 and 10,800 ms.
  struct Case {
    uint32_t tip;
    uint64_t now;
    int verdict;
  } const cases[] = {
      {120, 10'500, PSX_RB_OWN_SUPPRESS},  // both bounds in force
      {147, 10'799, PSX_RB_OWN_SUPPRESS},
      {148, 10'500, PSX_RB_OWN_SUPPRESS},  // the tick bound passed, the time bound holds
      {120, 10'800, PSX_RB_OWN_SUPPRESS},  // the time bound passed, the tick bound holds
      {148, 10'800, PSX_RB_OWN_CHAIN},     // both passed
  };
  for (const Case &k : cases) {
    PsxRbChain c{};
    psx_rb_chain_suppress(&c, 100, 10'000, 48, 800);
    ASSERT_EQ(c.suppress_until_tip, 148u);
    ASSERT_EQ(c.suppress_until_ms, 10'800u);
    const PsxRbOwnPlan p = psx_rb_ownership_plan(&c, k.tip, k.tip + 20, k.tip + 20, k.now, kMinAhead, kHops, kTicks);
    SCOPED_TRACE("tip " + std::to_string(k.tip) + " at " + std::to_string(k.now) + " ms");
    EXPECT_STREQ(verdict_name(p.verdict), verdict_name(k.verdict));
    if (p.verdict == PSX_RB_OWN_SUPPRESS) {
      EXPECT_EQ(p.suppress_until_tip, 148u);
    }
    // An expired bound is cleared, one in force is kept.
    EXPECT_EQ(c.suppress_until_tip, k.tip < 148 ? 148u : 0u);
    EXPECT_EQ(c.suppress_until_ms, k.now < 10'800 ? 10'800u : 0u);
  }
  // A setting of 0 leaves that bound out; a sum of 0 ms still opens the window.
  PsxRbChain c{};
  psx_rb_chain_suppress(&c, 100, 10'000, 0, 0);
  EXPECT_EQ(c.suppress_until_tip, 0u);
  EXPECT_EQ(c.suppress_until_ms, 0u);
  EXPECT_EQ(psx_rb_ownership_plan(&c, 101, 200, 200, 10'001, kMinAhead, kHops, kTicks).verdict, PSX_RB_OWN_CHAIN);
  psx_rb_chain_suppress(&c, 100, UINT64_MAX - 799, 48, 800);
  EXPECT_EQ(c.suppress_until_ms, 1u);
}

TEST(RbOwner, AChainEndsAfterItsHopsOrTicks) {
  struct Case {
    const char *what;
    uint32_t hops, origin, tip, max_hops, max_ticks;
    int verdict;
    uint32_t span;
  } const cases[] = {
      {"the first hop", 0, 0, 100, 2, 48, PSX_RB_OWN_CHAIN, 0},
      {"the second hop", 1, 90, 100, 2, 48, PSX_RB_OWN_CHAIN, 10},
      {"two hops made", 2, 90, 110, 2, 48, PSX_RB_OWN_BUDGET, 20},
      {"47 ticks from the origin", 1, 53, 100, 2, 48, PSX_RB_OWN_CHAIN, 47},
      {"48 ticks from the origin", 1, 52, 100, 2, 48, PSX_RB_OWN_BUDGET, 48},
      {"an origin past the tip counts no span", 1, 120, 100, 2, 48, PSX_RB_OWN_CHAIN, 0},
      {"no hop limit", 30, 90, 100, 0, 48, PSX_RB_OWN_CHAIN, 10},
      {"movie: the first hop", 0, 0, 100, 1, 8, PSX_RB_OWN_CHAIN, 0},
      {"movie: one hop made", 1, 99, 100, 1, 8, PSX_RB_OWN_BUDGET, 1},
      {"movie: 8 ticks without a hop limit", 1, 92, 100, 0, 8, PSX_RB_OWN_BUDGET, 8},
      {"movie: 7 ticks without a hop limit", 1, 93, 100, 0, 8, PSX_RB_OWN_CHAIN, 7},
  };
  for (const Case &k : cases) {
    PsxRbChain c{};
    c.hops = k.hops;
    c.origin_tip = k.origin;
    const PsxRbOwnPlan p = psx_rb_ownership_plan(&c, k.tip, k.tip + 20, k.tip + 20, 0, kMinAhead, k.max_hops, k.max_ticks);
    EXPECT_STREQ(verdict_name(p.verdict), verdict_name(k.verdict)) << k.what;
    EXPECT_EQ(p.span, k.span) << k.what;
  }
  PsxRbChain c{};
  c.hops = 2;
  c.origin_tip = 90;
  psx_rb_chain_reset(&c);
  EXPECT_EQ(c.hops, 0u);
  EXPECT_EQ(c.origin_tip, 0u);
}

TEST(RbOwner, OnlySeatZeroOpensTheNextHop) {
  struct Case {
    int32_t seat, seats;
    int opens;
    int32_t other;
  } const cases[] = {
      {0, 2, 1, 1}, {-1, 2, 1, 1}, {1, 2, 0, 0}, {2, 3, 0, 0}, {0, 3, 1, 1}, {0, 1, 1, 0}, {1, 1, 0, 1},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(psx_rb_ownership_opens_hop(k.seat), k.opens) << "seat " << k.seat;
    EXPECT_EQ(psx_rb_ownership_other_seat(k.seat, k.seats), k.other) << "seat " << k.seat << " of " << k.seats;
  }
}

TEST(RbOwner, AReSimulatedTargetGrowsWithTheFrontierWithinItsBounds) {
  struct Case {
    const char *what;
    uint32_t target, sim, frontier, base, cap, want;
  } const cases[] = {
      {"toward the frontier", 110, 105, 115, 100, 0, 115},
      {"never past seal base + 23", 110, 105, 140, 100, 0, 123},
      {"nor past a followed episode's target", 110, 105, 140, 100, 118, 118},
      {"a cap above the bound leaves the bound", 110, 105, 140, 100, 130, 123},
      {"the frontier reached by the target", 115, 105, 115, 100, 0, 0},
      {"the frontier reached by the simulation", 110, 116, 115, 100, 0, 0},
      {"the bound reached already", 123, 110, 140, 100, 0, 0},
      {"a cap at the target", 118, 110, 140, 100, 118, 0},
  };
  for (const Case &k : cases)
    EXPECT_EQ(psx_rb_ownership_step_target(k.target, k.sim, k.frontier, k.base, k.cap), k.want) << k.what;
}

// Sets one variable for the scope of a case; the host options are read anew.
struct Env {
  Env(const char *name, const char *value) : name_(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    psx_host_options_set(nullptr);
  }
  ~Env() {
    unsetenv(name_);
    psx_host_options_set(nullptr);
  }
  const char *name_;
};

TEST(RbOwner, TheSwitchesAreReadWithinTheirRanges) {
  struct Case {
    const char *name, *value;
    uint32_t (*read)();
    uint32_t expect;
  } const cases[] = {
      {"PSX_RB_CHAIN_MIN_AHEAD", nullptr, [] { return psx_rb_chain_min_ahead(4); }, 6},
      {"PSX_RB_CHAIN_MIN_AHEAD", nullptr, [] { return psx_rb_chain_min_ahead(8); }, 7},
      {"PSX_RB_CHAIN_MIN_AHEAD", nullptr, [] { return psx_rb_chain_min_ahead(12); }, 11},
      {"PSX_RB_CHAIN_MIN_AHEAD", "3", [] { return psx_rb_chain_min_ahead(12); }, 3},
      {"PSX_RB_CHAIN_MIN_AHEAD", "0", [] { return psx_rb_chain_min_ahead(4); }, 6},
      {"PSX_RB_CHAIN_MIN_AHEAD", "65", [] { return psx_rb_chain_min_ahead(4); }, 6},
      {"PSX_RB_CHAIN_MIN_AHEAD", "4x", [] { return psx_rb_chain_min_ahead(4); }, 6},
      {"PSX_RB_CHAIN_MAX_HOPS", nullptr, [] { return psx_rb_chain_max_hops(0); }, 2},
      {"PSX_RB_CHAIN_MAX_HOPS", nullptr, [] { return psx_rb_chain_max_hops(1); }, 1},
      {"PSX_RB_CHAIN_MAX_HOPS", "0", [] { return psx_rb_chain_max_hops(1); }, 0},
      {"PSX_RB_CHAIN_MAX_HOPS", "65", [] { return psx_rb_chain_max_hops(0); }, 2},
      {"PSX_RB_CHAIN_MAX_TICKS", nullptr, [] { return psx_rb_chain_max_ticks(0); }, 48},
      {"PSX_RB_CHAIN_MAX_TICKS", nullptr, [] { return psx_rb_chain_max_ticks(1); }, 8},
      {"PSX_RB_CHAIN_MAX_TICKS", "512", [] { return psx_rb_chain_max_ticks(1); }, 512},
      {"PSX_RB_CHAIN_MAX_TICKS", "0", [] { return psx_rb_chain_max_ticks(0); }, 48},
      {"PSX_RB_CHAIN_SUPPRESS_TICKS", nullptr, [] { return psx_rb_chain_suppress_ticks(); }, 48},
      {"PSX_RB_CHAIN_SUPPRESS_TICKS", "0", [] { return psx_rb_chain_suppress_ticks(); }, 0},
      {"PSX_RB_CHAIN_SUPPRESS_TICKS", "257", [] { return psx_rb_chain_suppress_ticks(); }, 48},
      {"PSX_RB_CHAIN_SUPPRESS_MS", nullptr, [] { return psx_rb_chain_suppress_ms(); }, 800},
      {"PSX_RB_CHAIN_SUPPRESS_MS", "5000", [] { return psx_rb_chain_suppress_ms(); }, 5000},
      {"PSX_RB_CHAIN_SUPPRESS_MS", "5001", [] { return psx_rb_chain_suppress_ms(); }, 800},
      {"PSX_RB_CHAIN_SUPPRESS_MS", "", [] { return psx_rb_chain_suppress_ms(); }, 800},
  };
  for (const Case &k : cases) {
    const Env env(k.name, k.value);
    EXPECT_EQ(k.read(), k.expect) << k.name << "=" << (k.value ? k.value : "(unset)");
  }
}

TEST(RbOwner, ThePinCopiesTheRingsImageOfAVerifiedTip) {
  ASSERT_TRUE(psx_netplay_rb_snap_begin(1, 2));
  EXPECT_FALSE(pin_baseline_from_ring(10));  // the ring lacks it
  uint8_t *image = static_cast<uint8_t *>(malloc(64));
  std::memset(image, 0x5A, 64);
  ASSERT_TRUE(zib_snap_ring_store(g_rb.ring, 10, image, 64));
  ASSERT_TRUE(pin_baseline_from_ring(10));
  zib_snap_ring_drop_tick(g_rb.ring, 10);  // the ring moves on; the pin stays
  size_t size = 0;
  const uint8_t *pinned = psx_netplay_rb_pin_image(10, &size);
  ASSERT_NE(pinned, nullptr);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(pinned[63], 0x5A);
  EXPECT_FALSE(psx_netplay_rb_pin_valid_for(11));
  uint32_t tick = 0;
  EXPECT_TRUE(psx_netplay_rb_pin_tick(&tick));
  EXPECT_EQ(tick, 10u);
  psx_netplay_rb_snap_end();  // frees it
  EXPECT_FALSE(psx_netplay_rb_pin_tick(&tick));
}

TEST(RbOwner, TheForkCapOnlyFalls) {
  psx_netplay_rb_pin_reset();
  struct Step {
    uint32_t load, cap;
  } const steps[] = {{0, 0}, {140, 140}, {150, 140}, {120, 120}, {120, 120}, {90, 90}};
  for (const Step &s : steps) {
    psx_netplay_rb_fork_cap_note(s.load, "baseline mismatch there");
    EXPECT_EQ(psx_netplay_rb_baseline_fork_cap(), s.cap) << "load " << s.load;
  }
  psx_netplay_rb_fork_cap_clear();
  EXPECT_EQ(psx_netplay_rb_baseline_fork_cap(), 0u);
}

}  // namespace

TEST(RbOwner, ALightReOpenOfOursAndAHealEpisodeGoLiveBeforeThePlan) {
  struct Case {
    const char *what;
    int own, light, heal;
    uint32_t frontier, ran, suppress_until_tip;
    int verdict, light_after;
  } const cases[] = {
      {"our light re-open, confirmed far past the tip", 1, 1, 0, 140, 120, 0, PSX_RB_OWN_LIGHT, 0},
      {"our light re-open, nothing confirmed past the tip", 1, 1, 0, 100, 104, 0, PSX_RB_OWN_LIGHT, 0},
      {"our light re-open inside a window", 1, 1, 0, 140, 120, 200, PSX_RB_OWN_LIGHT, 0},
      {"a followed episode: the mark is of ours", 0, 1, 0, 140, 120, 0, PSX_RB_OWN_CHAIN, 1},
      {"a heal key-frame episode of ours", 1, 0, 1, 140, 120, 0, PSX_RB_OWN_HEAL, 0},
      {"a followed heal key-frame episode", 0, 0, 1, 100, 104, 0, PSX_RB_OWN_HEAL, 0},
      {"light before heal", 1, 1, 1, 140, 120, 0, PSX_RB_OWN_LIGHT, 0},
      {"neither, nothing past the tip", 1, 0, 0, 100, 104, 0, PSX_RB_OWN_TIP_HOLD, 0},
      {"neither, three past the tip and the machine's", 1, 0, 0, 103, 100, 0, PSX_RB_OWN_LIVE_AHEAD, 0},
      {"neither, inside a window", 1, 0, 0, 140, 120, 200, PSX_RB_OWN_SUPPRESS, 0},
  };
  for (const Case &k : cases) {
    PsxRbChain c{};
    c.light = k.light;
    c.suppress_until_tip = k.suppress_until_tip;
    const PsxRbOwnPlan p =
        psx_rb_ownership_decide(&c, k.own, k.heal, 100, k.frontier, k.ran, 5000, kMinAhead, kHops, kTicks);
    EXPECT_EQ(p.verdict, k.verdict) << k.what;
    EXPECT_EQ(c.light, k.light_after) << k.what;
  }
}

TEST(RbOwner, APeerAheadReOpenLoadsAtThePeersFrontierAndReSimulatesAtMostFourTicks) {
  // The mismatch: the live tick, or the tick after the frontier when later.
  EXPECT_EQ(psx_rb_peer_ahead_mismatch(200, 180), 200u);
  EXPECT_EQ(psx_rb_peer_ahead_mismatch(180, 185), 186u);
  EXPECT_EQ(psx_rb_peer_ahead_mismatch(186, 185), 186u);
  struct Case {
    const char *what;
    uint32_t force, floor;
    int loadable;
    PsxRbBeginShape in;
    int result;
    PsxRbBeginShape out;
  } const cases[] = {
      {"loads at the frontier; target cut to 184, mismatch into it", 180, 170, 1, {200, 176, 199}, 1, {184, 180, 184}},
      {"a target within four ticks stays", 185, 0, 1, {190, 184, 189}, 1, {189, 185, 189}},
      {"just above the refused load", 181, 180, 1, {188, 180, 200}, 1, {185, 181, 185}},
      {"no tick past the forced load", 185, 0, 1, {186, 184, 185}, -1, {185, 185, 185}},
      {"not above the refused load", 185, 185, 1, {190, 184, 195}, 0, {190, 184, 195}},
      {"not below the mismatch", 185, 0, 1, {185, 180, 190}, 0, {185, 180, 190}},
      {"neither in the ring nor the agreed tick", 180, 0, 0, {200, 176, 199}, 0, {200, 176, 199}},
      {"no forced load", 0, 0, 1, {200, 176, 199}, 0, {200, 176, 199}},
  };
  for (const Case &k : cases) {
    PsxRbBeginShape s = k.in;
    EXPECT_EQ(psx_rb_peer_ahead_shape(k.force, k.floor, k.loadable, &s), k.result) << k.what;
    if (k.result < 0) continue;  // refused: the shape is not used
    EXPECT_EQ(s.mismatch, k.out.mismatch) << k.what;
    EXPECT_EQ(s.load, k.out.load) << k.what;
    EXPECT_EQ(s.target, k.out.target) << k.what;
  }
}

TEST(RbOwner, AReOpenThatCannotBeginIsForgotten) {
  // No rollback driver runs here: the begin is refused, and neither the
  // forced load nor the light mark outlives it.
  psx_rb_ownership_reset();
  EXPECT_EQ(psx_rb_ownership_peer_ahead_reopen(200, 180, 170, 1), 0);
  EXPECT_EQ(psx_rb_ownership_force_load(), 0u);
  EXPECT_EQ(psx_rb_ownership_chain()->light, 0);
  // A begin without a forced load keeps its shape.
  PsxRbBeginShape s{200, 176, 199};
  EXPECT_EQ(psx_rb_ownership_shape_begin(&s, 1), 1);
  EXPECT_EQ(s.load, 176u);
  EXPECT_EQ(s.target, 199u);
  EXPECT_EQ(psx_rb_ownership_chain()->light, 0);
}

TEST(RbDriver, ASynchronisedLoadEndsAReSimulationUnderWay) {
  // Tick 0 after the load runs live, on the inputs the scheduler admits, not
  // as the last tick of a re-simulation of the ticks before the load.
  ASSERT_EQ(psx_netplay_rb_start(), 1);
  g_rb.phase = RB_REPLAY;
  ASSERT_TRUE(psx_netplay_rb_is_resimulating());
  psx_netplay_rb_restart_after_load();
  EXPECT_EQ(g_rb.phase, RB_LIVE);
  EXPECT_FALSE(psx_netplay_rb_is_resimulating());
  psx_netplay_rb_fall_back();
}
