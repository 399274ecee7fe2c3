// Rollback around movie media: the settle, lockstep and release ticks after a
// movie that ends at tick 1,000, the desync hold when the machines never
// agree again, the snapshots kept meanwhile, the key frames (and which
// followed ones heal a post-movie fork), and the settings that switch key
// frames off.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/vosk_hash_confirm.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_state.h"

namespace {

// Drives the movie side of netplay rollback tick by tick with made-up digests and byte images,
// then checks the state that results. The fixture opens the snapshot state around each test, and
// play() feeds ticks in rising order, because windows, release and holds all follow from that
// sequence. The tests read the shared movie record and g_rb, or call policy queries, at least one
// of which changes the record as it answers. Tests of the key-frame exchange also start a session
// and shut it down. The settings test runs this same program again for each value.
constexpr uint32_t kEnd = 1000;  // the first tick without movie media

// gtest builds a new fixture object for each test, so hc and release start at zero. The movie
// record and g_rb live outside it, so the tests depend on the begin and end calls here for a fresh
// start.
struct MoviePolicy : ::testing::Test {
  void SetUp() override {
    // Both variables are removed before the begin call so that values from the calling shell
    // cannot reach the expectations, which assume key frames on and a movie interval of 2.
    unsetenv("PSX_NET_FMV_MEDIA_KF");
    unsetenv("PSX_NET_FMV_SNAP_INTERVAL");
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
  }
  void TearDown() override { psx_netplay_rb_snap_end(); }
  /* The movie from tick 900, then settle steps through `last`; the peer's
     digests agree until `differ_from`. */
  void play(uint32_t last, uint32_t differ_from) {
    // The loop starts at 900 on every call, so a second play() in one test feeds the earlier ticks
    // again before it reaches new ones.
    for (uint32_t t = 900; t <= last; t++) {
      const bool media = t < kEnd;
      if (!media) {
        // Both digests are noted before the settle call of the same tick, which is handed hc. With
        // differ_from at 1001, tick 1000 agrees on 7000, while tick 1001 has 7007 here and 7008
        // from the peer.
        vosk_hc_note_local(&hc, t, t * 7);
        vosk_hc_note_peer(&hc, t, t >= differ_from ? t * 7 + 1 : t * 7);
      }
      rb_fmv_tick_settle(t, media, &hc);
      // Keeps the first tick at which the record reads as released. Zero can mean "not yet"
      // because no tick below 900 is played.
      if (!release && psx_netplay_rb_movie()->released) release = t;
      // Between the movie's end and the release no tick may invent inputs. The releasing tick
      // itself is exempt, as the flag is already set when this line reads it.
      if (t >= kEnd && !psx_netplay_rb_movie()->released) {
        EXPECT_TRUE(rb_lockstep_no_invent_at(t)) << t;
      }
    }
  }
  VoskHashConfirm hc{};
  uint32_t release = 0;
};

TEST_F(MoviePolicy, AgreeingDigestsReleaseTheWindowAtTheLockstepDeadline) {
  play(kEnd, UINT32_MAX);
  // A reference to the live record, so the checks after the second play() see the new values. The
  // settle window is 1000 + 24 and the lockstep deadline 1000 + 180.
  const PsxRbMovie &v = *psx_netplay_rb_movie();
  EXPECT_EQ(v.media_lo, 900u);
  EXPECT_EQ(v.media_hi, kEnd);
  EXPECT_EQ(v.media_end, kEnd);
  EXPECT_EQ(v.settle_until, 1024u);
  EXPECT_EQ(v.lockstep_until, 1180u);
  play(1400, UINT32_MAX);
  EXPECT_EQ(release, 1180u);
  // The release moves the lockstep bound on by 64 ticks to 1244. The bound is exclusive: 1243
  // still refuses invention and 1244 allows it.
  EXPECT_EQ(v.lockstep_until, 1180u + 64u);
  EXPECT_FALSE(v.desync_hold);
  // The sweep is handed out once. The first take returns 1 and uses it up, so the order of these
  // two calls matters.
  EXPECT_EQ(psx_netplay_rb_take_promote_sweep(), 1);
  EXPECT_EQ(psx_netplay_rb_take_promote_sweep(), 0);
  EXPECT_TRUE(rb_lockstep_no_invent_at(1243));
  EXPECT_FALSE(rb_lockstep_no_invent_at(1244));
}

TEST_F(MoviePolicy, DigestsThatNeverAgreeHoldInventionUntilTheHoldExpires) {
  play(1400, kEnd + 1);
  const PsxRbMovie &v = *psx_netplay_rb_movie();
  // Disagreement delays the release from 180 to 300 ticks after the movie's end, but does not
  // prevent it. The later bounds count from this tick: lockstep to 1428 and the rewind cooldown to
  // 1900.
  const uint32_t r = 1300;
  EXPECT_EQ(release, r);
  EXPECT_EQ(v.lockstep_until, r + 128);
  EXPECT_TRUE(v.desync_hold);
  EXPECT_EQ(v.desync_arm, r);
  EXPECT_EQ(v.rewind_cooldown, r + 600);
  EXPECT_EQ(psx_netplay_rb_take_promote_sweep(), 0);
  // The lockstep bound of 1428 is long past here, so the hold alone keeps the answer true. The
  // query at 1900 is also what drops the hold, so it has to run before the two checks below it.
  EXPECT_TRUE(rb_lockstep_no_invent_at(r + 599));
  EXPECT_FALSE(rb_lockstep_no_invent_at(r + 600));  // expired
  EXPECT_FALSE(v.desync_hold);
  EXPECT_EQ(v.rewind_cooldown, 0u);
}

TEST_F(MoviePolicy, ASynchronisedSaveClearsTheDesyncHold) {
  play(1400, kEnd + 1);
  ASSERT_TRUE(psx_netplay_rb_movie()->desync_hold);
  psx_netplay_rb_clear_fmv_desync_hold("netplay save complete");
  EXPECT_FALSE(psx_netplay_rb_movie()->desync_hold);
  EXPECT_EQ(psx_netplay_rb_movie()->rewind_cooldown, 0u);
  // Tick 1500 lies after the lockstep bound of 1428 and before the hold would expire at 1900, so a
  // false answer shows that the save ended the hold.
  EXPECT_FALSE(rb_lockstep_no_invent_at(1500));
}

TEST_F(MoviePolicy, TheMovieWindowIsUnsafeForEpisodesFromTheFirstMediaTick) {
  play(1100, UINT32_MAX);
  const struct {
    uint32_t tick;
    bool unsafe;
  } cases[] = {{899, false}, {900, true}, {1024, true}, {1025, false}};
  for (const auto &c : cases) EXPECT_EQ(rb_fmv_tick_unsafe_for_episode(c.tick) != 0, c.unsafe) << c.tick;
}

TEST_F(MoviePolicy, MovieTicksAreSavedEverySecondTickAndTheAftermathEveryTick) {
  std::vector<uint32_t> saved;
  for (uint32_t t = 990; t <= 1030; t++) {
    rb_fmv_tick_settle(t, t < kEnd, &hc);
    // A request left pending from an earlier tick would be counted again for this one, so the slot
    // is emptied before each request.
    g_rb.pending_save_valid = 0;
    psx_netplay_rb_request_snap(t);
    if (psx_netplay_rb_pending_save(nullptr)) saved.push_back(t);
  }
  std::vector<uint32_t> want;
  // Gives 990, 992, 994, 996 and 998. With the 31 ticks from 1000 to 1030 that makes 36 saves.
  for (uint32_t t = 990; t < kEnd; t += 2) want.push_back(t);
  for (uint32_t t = kEnd; t <= 1030; t++) want.push_back(t);  // the dense aftermath
  EXPECT_EQ(saved, want);
  EXPECT_EQ(g_rb.fmv_dense_through, 1030u);
}

TEST_F(MoviePolicy, AHealKeyFrameIsWantedInAndAfterTheMovieWindowAndWhenRequested) {
  play(1100, UINT32_MAX);  // the movie from 900 to 1,000; window 900..1,024; lockstep until 1,180
  // Without a session: eligible after the movie until the release.
  EXPECT_EQ(rb_post_fmv_heal_eligible(), 1);
  // One of the two ticks inside 900 to 1024, both ends included, is enough. The rows keep the
  // other tick at 1100, outside the window, so that each answer depends on a single tick.
  const struct {
    uint32_t mismatch, load;
    bool wanted;
  } cases[] = {
      {1100, 899, false}, {1100, 900, true},   // load in the window
      {1100, 1024, true}, {1100, 1025, false}, // its last tick, and after
      {1010, 1100, true},                      // the mismatch in the window
  };
  for (const auto &c : cases) EXPECT_EQ(rb_want_heal_kf(c.mismatch, c.load) != 0, c.wanted) << c.mismatch << "/" << c.load;
  // Load and mismatch both lie past the window and nothing has been requested, so no flag is set.
  // The same call after the request returns the key-frame flag, which shows that the request alone
  // makes the difference.
  EXPECT_EQ(rb_media_episode_flags(1100, 1050, 1100), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(psx_netplay_rb_request_post_fmv_heal_kf(), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "morvathen: rb post-FMV heal KF requested (hc-fork / silent core fork; sticky_until=0 loop=0 platform=0)"),
            std::string::npos);
  EXPECT_EQ(rb_want_heal_kf(1100, 1050), 1);
  // The next local episode carries the key frame and takes the request.
  EXPECT_EQ(rb_media_episode_flags(1100, 1050, 1100), PSX_RB_BEGIN_MEDIA_KF);
  EXPECT_TRUE(psx_netplay_rb_media_kf_busy());
  EXPECT_TRUE(psx_netplay_rb_movie()->heal_kf);
  EXPECT_EQ(psx_netplay_rb_movie()->heal_requested, 0);
  // No requests while a movie plays.
  rb_fmv_tick_settle(1101, 1, &hc);
  EXPECT_EQ(psx_netplay_rb_request_post_fmv_heal_kf(), 0);
  EXPECT_EQ(rb_post_fmv_heal_eligible(), 0);
}

TEST_F(MoviePolicy, AFollowedKeyFrameEpisodeHealsOnlyWhenShortAndPastItsLoadTick) {
  play(1100, UINT32_MAX);  // the lockstep window not released yet: a heal is eligible
  // A heal needs four things at once: the flag carried, a key-frame episode, a mismatch after the
  // load tick, and a target at most four ticks past the load. The first row meets them all with
  // 1104 - 1100 = 4, and each row that does not heal breaks exactly one.
  const struct {
    const char *what;
    uint32_t mismatch, load, target;
    uint8_t flags;
    int kf_episode, heal;
  } cases[] = {
      {"four ticks past its load", 1103, 1100, 1104, PSX_RB_BEGIN_MEDIA_KF, 1, 1},
      {"five ticks past its load", 1103, 1100, 1105, PSX_RB_BEGIN_MEDIA_KF, 1, 0},
      {"one tick past its load", 1101, 1100, 1101, PSX_RB_BEGIN_MEDIA_KF, 1, 1},
      {"the mismatch at the load tick", 1100, 1100, 1104, PSX_RB_BEGIN_MEDIA_KF, 1, 0},
      {"a key frame wanted here, not carried", 1103, 1100, 1104, 0, 1, 0},
      {"no key-frame episode", 1103, 1100, 1104, PSX_RB_BEGIN_MEDIA_KF, 0, 0},
  };
  for (const auto &c : cases) {
    rb_fmv_follow_begin(c.mismatch, c.load, c.target, c.flags, c.kf_episode);
    // What the ownership decision reads: a heal episode goes live at once.
    EXPECT_EQ(psx_netplay_rb_post_fmv_heal_kf(), c.heal) << c.what;
    // The fork recorded is the mismatch tick, not the load tick. Rows without a heal make no claim
    // about the field.
    if (c.heal) {
      EXPECT_EQ(psx_netplay_rb_movie()->heal_fork, c.mismatch) << c.what;
    }
  }
  psx_netplay_rb_media_kf_end();
}

TEST_F(MoviePolicy, APlatformForkIsKeptLiveWithAKeyFrameStreamUntilItIsAccepted) {
  play(1400, UINT32_MAX);  // released at 1,180
  EXPECT_EQ(rb_post_fmv_heal_eligible(), 0);
  testing::internal::CaptureStderr();
  rb_post_fmv_platform_nondet_enter(1500, 1490, 1500, "post-FMV heal KF Live");
  std::string err = testing::internal::GetCapturedStderr();
  const PsxRbMovie &v = *psx_netplay_rb_movie();
  EXPECT_EQ(v.platform_nondet, 1);
  EXPECT_EQ(v.platform_keep, 1500u);
  // The sticky period and the lockstep bound both end 300 ticks after 1500. The next key frame is
  // due at 1500 + 16, the interval that the log line gives as iv=16.
  EXPECT_EQ(v.heal_sticky_until, 1800u);
  EXPECT_EQ(v.heal_fork, 1490u);
  EXPECT_EQ(v.lockstep_until, 1800u);
  EXPECT_EQ(v.platform_next_kf, 1516u);
  EXPECT_TRUE(v.desync_hold);
  EXPECT_EQ(v.desync_arm, 1500u);
  // The literals are split after \xA7 because a hex escape takes in every hex digit that follows.
  // Joined up, the digits 114 would become part of the escape.
  for (const char *line :
       {"morvathen: rb post-FMV heal sticky until sim=1800 (fork=1490 tip=1500 \xE2\x80\x94 re-heal + invent hold)",
        "morvathen: rb rewind cooldown cleared (\xC2\xA7" "114 platform nondet)",
        "morvathen: rb \xC2\xA7" "114 platform nondet keep-live pin=1500 fork=1490 live=1500 \xE2\x80\x94 invent off until "
        "rematch; KF stream iv=16 (post-FMV heal KF Live)"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(rb_post_fmv_heal_eligible(), 1);
  // The hold does not expire while the fork is kept live.
  EXPECT_TRUE(rb_lockstep_no_invent_at(2200));
  EXPECT_TRUE(v.desync_hold);
  testing::internal::CaptureStderr();
  rb_post_fmv_platform_accept(1520, 1490, "KF stream limit at stale tip+1");
  err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(v.platform_nondet);
  EXPECT_FALSE(v.desync_hold);
  EXPECT_EQ(v.heal_sticky_until, 0u);
  // Acceptance goes by the fork tick, not by the tick it was accepted through: 1491 is not covered
  // although the log says through=1520.
  EXPECT_EQ(psx_netplay_rb_platform_fork_accepted(1490), 1);
  EXPECT_EQ(psx_netplay_rb_platform_fork_accepted(1491), 0);
  for (const char *line :
       {"morvathen: rb \xC2\xA7" "114 platform nondet cleared (KF stream limit at stale tip+1)",
        "morvathen: rb post-FMV heal sticky cleared (KF stream limit at stale tip+1)",
        "morvathen: rb FMV DESYNC invent-hold cleared (KF stream limit at stale tip+1)",
        "morvathen: rb \xC2\xA7" "115 platform fork accepted through=1520 fork=1490 (KF stream limit at stale tip+1) "
        "\xE2\x80\x94 invent unlocked; no re-heal for this tip+1"})
    EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
}

TEST_F(MoviePolicy, AHealStickyClearsOnceTheCoresRematchPastItsFork) {
  play(1400, UINT32_MAX);
  rb_post_fmv_platform_nondet_enter(1390, 1380, 1400, "post-FMV heal KF tip-hold");
  testing::internal::CaptureStderr();
  // Agreement has to be what clears the sticky, since the loop stops at 1430, well before 300
  // ticks have passed. The log check ends at "streak=" and so leaves the exact count open.
  for (uint32_t t = 1401; t <= 1430; t++) {
    vosk_hc_note_local(&hc, t, t * 7);
    vosk_hc_note_peer(&hc, t, t * 7);
    rb_fmv_tick_settle(t, 0, &hc);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(psx_netplay_rb_movie()->desync_hold);
  EXPECT_EQ(psx_netplay_rb_movie()->heal_sticky_until, 0u);
  EXPECT_NE(err.find("morvathen: rb post-FMV heal sticky cleared (cores rematched streak="), std::string::npos) << err;
}

/* A stand-in image of `n` bytes. */
std::vector<uint8_t> image(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  // The sum wraps at 256. Seed 3 starts 3, 34, 65, and another seed differs from it at every
  // index, so two images of different seeds cannot pass for each other.
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 31);
  return b;
}

TEST_F(MoviePolicy, AKeyFrameOfferMatchesOnlyTheLocalImageOfTheLoadTick) {
  ASSERT_EQ(psx_netplay_rb_start(), 1);
  const std::vector<uint8_t> mine = image(256, 3);
  // The ring is given a malloc copy, which the test does not free afterwards. The vector stays
  // behind as the reference for the later comparisons.
  auto *stored = static_cast<uint8_t *>(std::malloc(mine.size()));
  std::memcpy(stored, mine.data(), mine.size());
  ASSERT_EQ(zib_snap_ring_store(g_rb.ring, 950, stored, mine.size()), 1);
  // Size and checksum are both right here, yet the probe answers 0 because no exchange has begun.
  // The same offer hits once begin has named tick 950.
  EXPECT_EQ(psx_netplay_rb_media_kf_probe_match(256, vosk_checksum(mine.data(), 256)), 0);  // no exchange
  psx_netplay_rb_media_kf_begin(950);
  EXPECT_TRUE(psx_netplay_rb_media_kf_busy());
  EXPECT_FALSE(psx_netplay_rb_media_kf_ready());
  // The matching offer comes last because a hit makes the exchange ready. The two before it show
  // that a wrong size or a wrong checksum alone is enough to miss.
  const struct {
    uint32_t size, sum;
    int hit;
  } offers[] = {
      {255, vosk_checksum(mine.data(), 256), 0},
      {256, vosk_checksum(mine.data(), 256) ^ 1, 0},
      {256, vosk_checksum(mine.data(), 256), 1},
  };
  for (const auto &o : offers) EXPECT_EQ(psx_netplay_rb_media_kf_probe_match(o.size, o.sum), o.hit) << o.size;
  EXPECT_TRUE(psx_netplay_rb_media_kf_ready());
  size_t size = 0;
  const uint8_t *pin = psx_netplay_rb_media_kf_pin(950, &size);
  ASSERT_NE(pin, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pin, pin + size), mine);
  uint32_t crc_size = 0, crc_sum = 0;
  ASSERT_TRUE(rb_media_crc_find(950, &crc_size, &crc_sum));
  EXPECT_EQ(crc_size, 256u);
  EXPECT_EQ(crc_sum, vosk_checksum(mine.data(), 256));
  // The pinned tick is not saved again.
  g_rb.pending_save_valid = 0;
  psx_netplay_rb_request_snap(950);
  EXPECT_FALSE(psx_netplay_rb_pending_save(nullptr));
  psx_netplay_rb_shutdown();
}

TEST_F(MoviePolicy, AForeignKeyFrameIsRejectedAndNotInstalled) {
  ASSERT_EQ(psx_netplay_rb_start(), 1);
  psx_netplay_rb_media_kf_begin(960);
  const std::vector<uint8_t> foreign = image(512, 9);
  testing::internal::CaptureStderr();
  // The return value is 1 even though the image is rejected, so it does not tell whether anything
  // was installed. The missing pin and the missing snapshot show that.
  EXPECT_EQ(psx_netplay_rb_media_kf_on_ready(foreign.data(), foreign.size()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("morvathen: rb MEDIA-KF install reject load=960 bytes=512 \xE2\x80\x94 "), std::string::npos) << err;
  EXPECT_EQ(psx_netplay_rb_media_kf_pin(960, nullptr), nullptr);
  EXPECT_FALSE(psx_netplay_rb_snap_has(960));
  psx_netplay_rb_shutdown();
}

TEST_F(MoviePolicy, ATransferWithoutAnImageInstallsTheLocalOne) {
  ASSERT_EQ(psx_netplay_rb_start(), 1);
  const std::vector<uint8_t> mine = image(128, 5);
  auto *stored = static_cast<uint8_t *>(std::malloc(mine.size()));
  std::memcpy(stored, mine.data(), mine.size());
  ASSERT_EQ(zib_snap_ring_store(g_rb.ring, 970, stored, mine.size()), 1);
  psx_netplay_rb_media_kf_begin(970);
  // With a null image and size zero, the image stored for tick 970 takes its place. Without the
  // store above there would be no local image to pin.
  EXPECT_EQ(psx_netplay_rb_media_kf_on_ready(nullptr, 0), 1);
  EXPECT_TRUE(psx_netplay_rb_media_kf_ready());
  EXPECT_NE(psx_netplay_rb_media_kf_pin(970, nullptr), nullptr);
  psx_netplay_rb_shutdown();
}

/* The latched settings, one fresh process per value (this test program run
   again for the check below): key frames on, the movie interval, and
   whether movie ticks are unsafe for episodes. */
TEST(MovieSettings, KeyFramesAreOffOnlyForAValueBeginningWithZero) {
  // An unset or empty switch leaves key frames on, and an unset interval is then 2, or 4 with key
  // frames off. An interval of 16 is taken as given, while 17 and a value that is no number both
  // fall back to 4.
  const struct {
    const char *kf, *interval;
    const char *want;  // key frames on, interval
  } cases[] = {
      {nullptr, nullptr, "1 2"}, {"", nullptr, "1 2"},  {"1", nullptr, "1 2"}, {"0", nullptr, "0 4"},
      {"00", nullptr, "0 4"},    {"1", "16", "1 16"}, {"1", "17", "1 4"},    {"1", "x", "1 4"},
  };
  for (const auto &c : cases) {
    // The settings are read once per process, so each row needs its own. The child sets its
    // environment and then replaces itself with this program, which starts with nothing latched.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      c.kf ? setenv("PSX_NET_FMV_MEDIA_KF", c.kf, 1) : unsetenv("PSX_NET_FMV_MEDIA_KF");
      c.interval ? setenv("PSX_NET_FMV_SNAP_INTERVAL", c.interval, 1) : unsetenv("PSX_NET_FMV_SNAP_INTERVAL");
      setenv("MOVIE_SETTINGS_WANT", c.want, 1);
      execl("/proc/self/exe", "test_netplay_rb_policy", static_cast<char *>(nullptr));
      // Reached only when execl fails. The child's exit codes tell the cases apart: 0 for a match,
      // 1 for a mismatch, 2 for a failed start and 3 for an expectation that cannot be parsed.
      _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (c.kf ? c.kf : "unset") << " / "
                                                               << (c.interval ? c.interval : "unset");
  }
}

/* The check itself, in the fresh process (before any test runs); a plain
   run of the program skips it. */
const int kSettingsRun = [] {
  const char *want = std::getenv("MOVIE_SETTINGS_WANT");
  if (!want) return 0;
  int on = -1;
  unsigned iv = 0;
  if (std::sscanf(want, "%d %u", &on, &iv) != 2) _exit(3);
  const bool latched = psx_netplay_rb_media_kf_on() == on && fmv_media_snap_interval() == iv;
  rb_fmv_tick_settle(10, 1, nullptr);  // inside a movie
  // With key frames on, a movie tick does not block an episode, so 0 is expected; with them off, 1
  // is. The settle call before it puts tick 10 inside a movie.
  const bool unsafe = psx_netplay_rb_fmv_episode_unsafe(10) == (on ? 0 : 1);
  _exit(latched && unsafe ? 0 : 1);
}();

}  // namespace
