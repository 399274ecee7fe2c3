// The admission scheduler's gates in this emulator: the boot digest hold of
// tick 1, the movie stall tags and the relay flag, answered from a session
// on a loopback socket and the rollback controller.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "config/host_options.h"
#include "gpu/gpu.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_rtt.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/raw_peer_socket.h"

namespace {

void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 0;
}
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

struct SchedGates : ::testing::Test {
  void SetUp() override {
    std::string peer;
    raw = raw_peer_socket(&peer);
    ASSERT_GE(raw, 0);
    VoskSessionConfig cfg{};
    cfg.seats = 2;
    cfg.input_delay = 2;
    cfg.session_id = 0x5C4Eu;
    cfg.magic = VOSK_PROTO_MAGIC;
    VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
    session = vosk_session_create(&cfg, &cb);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(vosk_session_start_lan(session, "127.0.0.1:0", peer.c_str()), 0);
    g_np.session = session;
    g_np.local_slot = 0;
    vosk_hc_reset(&g_np.hash_confirm);
    psx_rb_episode_reset(nullptr);
  }
  void TearDown() override {
    np_sched_bind(nullptr);
    psx_netplay_rb_fall_back();
    g_np.session = nullptr;
    g_np.cards_ready = 0;
    g_rb.media_active = 0;
    psx_netplay_rb_media_reset();
    psx_netplay_rb_rtt_reset();
    vosk_session_destroy(session);
    close(raw);
  }
  // The hold gate's answer for `tick`, with its text ("" when none).
  static std::pair<int, std::string> hold(uint32_t tick) {
    const char *text = nullptr;
    const int held = np_gate_pre_admit_hold(nullptr, tick, tick, &text);
    return {held, text ? text : ""};
  }

  int raw = -1;
  VoskSession *session = nullptr;
};

TEST_F(SchedGates, TickOneWaitsUntilTheBootDigestsAgree) {
  const std::pair<int, std::string> held{1, "boot_dig0_wait"}, free{0, ""};
  EXPECT_EQ(hold(0), free);
  EXPECT_EQ(hold(1), held);  // neither digest of tick 0 yet
  EXPECT_EQ(hold(2), free);
  vosk_hc_note_local(&g_np.hash_confirm, 0, 0x1111u);
  EXPECT_EQ(hold(1), held);  // the peer's is missing
  vosk_hc_note_peer(&g_np.hash_confirm, 0, 0x2222u);
  EXPECT_EQ(hold(1), held);  // they differ
  EXPECT_NE(psx_netplay_rb_boot_dig0_mismatch_since_ms(), 0u);
  vosk_hc_reset(&g_np.hash_confirm);
  vosk_hc_note_local(&g_np.hash_confirm, 0, 0x1111u);
  vosk_hc_note_peer(&g_np.hash_confirm, 0, 0x1111u);
  EXPECT_EQ(hold(1), free);
  EXPECT_EQ(hold(1), free);
}

TEST_F(SchedGates, AnOpenEpisodeSkipsTheBootDigestGate) {
  psx_netplay_rb_start();
  EXPECT_EQ(hold(1).first, 1);
  psx_rb_episode_rewind(1, 0, 1, 1);
  ASSERT_EQ(psx_netplay_rb_active(), 1);
  EXPECT_EQ(hold(1).first, 0);
}

TEST_F(SchedGates, TheSchedulerHoldsTickOneThroughTheBinding) {
  const NpSchedHost host{&g_np.session, &g_np.delay, &g_np.prediction,
                         reinterpret_cast<const uint32_t *>(&g_np.local_slot), 0};
  np_sched_bind(&host);
  VoskSessionStats st{};
  st.sim_tick = 1;
  st.remote_wire = 3;
  st.remote_lead = 2;
  EXPECT_EQ(np_sched_pre_admit(1, np_sched_wire_for_sim(1), &st), 1);
  EXPECT_STREQ(np_sched_admit_stall_tag(), "boot_dig0_wait");
  np_sched_post_admit(0);
  EXPECT_STREQ(np_sched_admit_stall_tag(), "");
}

TEST_F(SchedGates, MovieMediaForbidInventionWithTheirTag) {
  EXPECT_EQ(np_gate_lockstep_no_invent(nullptr, 5), 0);
  EXPECT_STREQ(np_gate_lockstep_stall_tag(nullptr), "fmv_lockstep");
  g_rb.media_active = 1;
  EXPECT_EQ(np_gate_lockstep_no_invent(nullptr, 5), 1);
  EXPECT_STREQ(np_gate_lockstep_stall_tag(nullptr), "fmv_media");
}

// The media gate asks the machine (24-bit display, MDEC colour decodes, an
// XA stream), not the snapshot policy's copy of the last settle step.
TEST_F(SchedGates, TheMediaGateAsksTheMachine) {
  g_rb.media_active = 1;
  EXPECT_EQ(np_gate_media_active(nullptr), 0);
  g_rb.media_active = 0;
  gpu_write_gp1(0x08000010u);  // display mode: 24-bit colour
  EXPECT_EQ(np_gate_media_active(nullptr), 1);
  EXPECT_EQ(np_gate_media_active(nullptr), psx_netplay_rb_fmv_media_active());
  gpu_write_gp1(0x08000000u);
  EXPECT_EQ(np_gate_media_active(nullptr), 0);
}

TEST_F(SchedGates, TheLockstepStallTagNamesTheFirstMovieHoldThatApplies) {
  psx_netplay_rb_media_reset();
  vosk_session_set_sim_tick(session, 120);
  // Each step adds a hold to those before it.
  const struct {
    const char *step;
    std::function<void()> apply;
    const char *tag;
  } steps[] = {
      {"nothing", [] {}, "fmv_lockstep"},
      {"a movie plays", [] { rb_fmv_tick_settle(100, 1, nullptr); }, "fmv_media"},
      {"it ended at 110: settle until 134", [] { rb_fmv_tick_settle(110, 0, nullptr); }, "fmv_settle"},
      {"a post-movie heal keeps the fork live",
       [] { rb_post_fmv_platform_nondet_enter(118, 112, 118, "test fork"); }, "fmv_desync_hold"},
      {"the desync hold cleared, the heal sticky stays",
       [] { psx_netplay_rb_clear_fmv_desync_hold("test rematch"); }, "heal_sticky"},
      {"held again", [] { rb_post_fmv_platform_nondet_enter(119, 112, 119, "test fork"); }, "fmv_desync_hold"},
      {"media again: media win over the hold", [] { g_rb.media_active = 1; }, "fmv_media"},
  };
  for (const auto &st : steps) {
    st.apply();
    EXPECT_STREQ(np_gate_lockstep_stall_tag(nullptr), st.tag) << st.step;
  }
  EXPECT_EQ(np_gate_lockstep_no_invent(nullptr, 120), 1);
  psx_netplay_rb_media_reset();
}

TEST(SchedRtt, TheRoundTripGateAnswersThePostToPostEstimate) {
  const struct {
    uint32_t old_ms, sample, ema;
  } emas[] = {{0, 40, 40}, {40, 40, 40}, {40, 80, 50}, {100, 20, 80}, {3, 0, 2}};
  for (const auto &c : emas) EXPECT_EQ(psx_rb_rtt_ema(c.old_ms, c.sample), c.ema) << c.old_ms << " " << c.sample;
  psx_netplay_rb_rtt_reset();
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 0u);
  psx_netplay_rb_rtt_note_post(0, 5000);  // our post never went out: no sample
  psx_netplay_rb_rtt_note_post(5000, 4000);  // before ours: none
  psx_netplay_rb_rtt_note_post(1000, 3001);  // 2001 ms: too late to be a round trip
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 0u);
  psx_netplay_rb_rtt_note_post(1000, 1060);
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 60u);
  psx_netplay_rb_rtt_note_post(2000, 2100);
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 70u);
  psx_netplay_rb_rtt_seed(2000, 2300);  // a measured estimate is not seeded again
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 70u);
  psx_netplay_rb_rtt_reset();
  psx_netplay_rb_rtt_seed(2000, 2003);  // under 4 ms: no seed
  psx_netplay_rb_rtt_seed(2000, 4001);  // over 2000 ms: none
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 0u);
  psx_netplay_rb_rtt_seed(2000, 2045);  // entering the tip hold 45 ms after our post
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 45u);
  psx_netplay_rb_start();  // a new match measures afresh
  EXPECT_EQ(np_gate_rtt_ms(nullptr), 0u);
  psx_netplay_rb_fall_back();
}

TEST_F(SchedGates, TheWaitStatusShowsTheCardsWaitThenTheEpisodePhaseElseTheSchedulersTag) {
  psx_netplay_rb_start();
  const NpSchedHost host{&g_np.session, &g_np.delay, &g_np.prediction,
                         reinterpret_cast<const uint32_t *>(&g_np.local_slot), 0};
  np_sched_bind(&host);
  char buf[64];
  np_sched_set_admit_stall("cushion_rebuild");
  // A seat whose memory cards are not settled waits for them first.
  g_np.cards_ready = 0;
  psx_netplay_admit_wait_info(buf, sizeof buf, nullptr, nullptr);
  EXPECT_STREQ(buf, "mc_wait_cards");
  g_np.cards_ready = 1;
  psx_netplay_admit_wait_info(buf, sizeof buf, nullptr, nullptr);
  EXPECT_STREQ(buf, "cushion_rebuild");
  psx_rb_episode_rewind(1, 0, 1, 1);
  psx_netplay_admit_wait_info(buf, sizeof buf, nullptr, nullptr);
  EXPECT_STREQ(buf, "rb_replay");
}

TEST(SchedRelay, ForceTurnFromTheEnvironmentOrTheConfiguration) {
  const struct {
    const char *env;
    int config;
    uint32_t forced;
  } cases[] = {{nullptr, 0, 0}, {nullptr, 1, 1}, {"1", 0, 1}, {"0", 1, 0}, {"yes", 1, 1}, {"yes", 0, 0}};
  for (const auto &c : cases) {
    if (c.env)
      setenv("PSX_NET_FORCE_TURN", c.env, 1);
    else
      unsetenv("PSX_NET_FORCE_TURN");
    psx_host_options_set(nullptr);  // read the variable again
    EXPECT_EQ(np_sched_relay_forced(c.config), c.forced) << (c.env ? c.env : "(unset)") << " config=" << c.config;
  }
  unsetenv("PSX_NET_FORCE_TURN");
  psx_host_options_set(nullptr);
}

}  // namespace
