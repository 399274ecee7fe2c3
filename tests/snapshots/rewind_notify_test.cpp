// Rewind's settings and compact history, the save-state notifications and
// the post-load probe's schedule, and the slot menu's model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "core/psx_cycles.h"
#include "core/run_options.h"
#include "core/state.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/psx_rewind_store.h"
#include "snapshots/psx_savestate_menu.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate.h"
#include "snapshots/savestate_slots.h"

namespace {

TEST(RewindSettings, PreferencesRoundToTheNearestChoiceTiesDown) {
  struct Case {
    long in;
    unsigned interval, depth;
  };
  // One input goes through both roundings. As an interval, 6 is 2 away from both 4 and 8 and takes
  // 4; as a depth, 75 is 25 away from both 50 and 100 and takes 50. Inputs outside the choices end
  // at the nearest end, so 5000 gives 15 and 200.
  const Case cases[] = {{0, 1, 50},     {1, 1, 50},     {2, 1, 50},     {3, 4, 50},     {6, 4, 50},    {7, 8, 50},
                        {10, 8, 50},    {14, 15, 50},   {30, 15, 50},   {75, 15, 50},   {76, 15, 100}, {125, 15, 100},
                        {126, 15, 150}, {175, 15, 150}, {176, 15, 200}, {5000, 15, 200}};
  for (const Case &c : cases) {
    EXPECT_EQ(psx_rewind_round_interval(c.in), c.interval) << c.in;
    EXPECT_EQ(psx_rewind_round_depth(c.in), c.depth) << c.in;
  }
}

TEST(RewindSettings, EnvironmentIsReadOnceAndClamped) {
  psx_rewind_reset_settings();
  setenv("PSX_REWIND_INTERVAL", "-3", 1);  // negative counts as 60, then 15
  setenv("PSX_REWIND_DEPTH", "2", 1);      // below 4 counts as 4, then 50
  psx_host_options_set(nullptr);
  EXPECT_EQ(psx_rewind_interval(), 15u);
  EXPECT_EQ(psx_rewind_depth(), 50u);
  setenv("PSX_REWIND_INTERVAL", "4", 1);
  EXPECT_EQ(psx_rewind_interval(), 15u);  // read once
  // 9 is 1 away from 8 and 6 away from 15, so it becomes 8.
  psx_rewind_set_interval(9);             // a later preference applies at once
  EXPECT_EQ(psx_rewind_interval(), 8u);
  // The variables go before the settings are reset, so the next read finds no preference and the
  // browser refuses to open.
  unsetenv("PSX_REWIND_INTERVAL");
  unsetenv("PSX_REWIND_DEPTH");
  psx_host_options_set(nullptr);
  psx_rewind_reset_settings();
  EXPECT_EQ(psx_rewind_enabled(), 0);  // no preference: off
  EXPECT_EQ(psx_rewind_toggle(), 0);
  psx_rewind_reset_settings();
}

TEST(RewindBrowser, SlidesInAndOutOverAHundredEightyMilliseconds) {
  psx_rewind_reset_settings();
  psx_rewind_set_enabled(1);
  psx_rewind_configure(1, 2);
  ASSERT_EQ(psx_rewind_enabled(), 1);
  EXPECT_EQ(psx_rewind_accept(), 0);  // closed
  ASSERT_EQ(psx_rewind_toggle(), 1);
  EXPECT_EQ(psx_rewind_is_open(), 1);
  EXPECT_EQ(psx_rewind_accept(), 0);  // no records yet
  // The first tick after opening only starts the clock, so the slide is still 0. Progress t is the
  // time since then over 180 ms, and the slide is 1 - (1 - t)^2, held at 1 once t passes 1.
  psx_rewind_present_tick(1000);
  EXPECT_EQ(psx_rewind_slide(), 0.0f);
  psx_rewind_present_tick(1090);  // t = 0.5: 1 - 0.25
  EXPECT_FLOAT_EQ(psx_rewind_slide(), 0.75f);
  psx_rewind_present_tick(1181);
  EXPECT_EQ(psx_rewind_slide(), 1.0f);
  psx_rewind_nav_held(0, 0, 0, 1, 1200);  // cancel held since opening: no press
  EXPECT_EQ(psx_rewind_is_open(), 1);
  // A press counts only on the change from up to down, so cancel has to be seen released before
  // the next call can close the browser.
  psx_rewind_nav_held(0, 0, 0, 0, 1210);
  psx_rewind_nav_held(0, 0, 0, 1, 1220);
  EXPECT_EQ(psx_rewind_is_open(), 0);
  // Closed but still sliding out: the host has to go on presenting until the strip has left, or it
  // would stay on screen.
  EXPECT_EQ(psx_rewind_needs_present(), 1);
  psx_rewind_present_tick(2000);
  psx_rewind_present_tick(2181);
  EXPECT_EQ(psx_rewind_slide(), 0.0f);
  EXPECT_EQ(psx_rewind_needs_present(), 0);
  psx_rewind_reset_settings();
}

/* Images of varying length and content, as consecutive machine states. */
std::vector<u8> next_image(std::mt19937 &rng, const std::vector<u8> &prev) {
  std::vector<u8> img = prev;
  // The length changes by -100, 0 or +100 bytes. The sum is taken before 100 is subtracted, so the
  // unsigned arithmetic cannot wrap as long as prev holds at least 100 bytes. Bytes added at the
  // end are zero.
  img.resize(prev.size() + (rng() % 3) * 100 - 100);
  for (int k = 0; k < 5; k++) {
    // n is cut to what is left after `at`, so a burst near the end stays inside the image; it may
    // also be empty.
    const size_t at = rng() % img.size(), n = std::min<size_t>(rng() % 300, img.size() - at);
    for (size_t i = 0; i < n; i++) img[at + i] = (u8)rng();
  }
  return img;
}

void push(u32 tick, const std::vector<u8> &img) {
  // Room is reserved before the scratch buffer is fetched, since the copy below writes the whole
  // image into it. A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(psx_rewind_store_reserve(img.size()), 1);
  size_t cap = 0;
  u8 *buf = psx_rewind_store_scratch(&cap);
  std::copy(img.begin(), img.end(), buf);
  ASSERT_EQ(psx_rewind_store_push(tick, img.size()), 1);
}

std::vector<u8> rebuild(u32 tick) {
  size_t len = 0;
  const u8 *p = psx_rewind_store_rebuild(tick, &len);
  // A tick that cannot be rebuilt gives an empty vector, which differs from the non-empty images
  // used here, so the comparison fails instead of reading null. The copy also keeps the result
  // independent of later store calls.
  return p ? std::vector<u8>(p, p + len) : std::vector<u8>();
}

TEST(RewindStore, EveryHeldSnapshotRebuildsExactlyAndTheOldestGoFirst) {
  ASSERT_EQ(psx_rewind_store_create(8), 1);
  // A fixed seed gives the same images on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::vector<u8>> images{std::vector<u8>(20000)};
  for (u8 &b : images[0]) b = (u8)rng();
  for (int i = 1; i < 12; i++) images.push_back(next_image(rng, images.back()));
  // Twelve pushes at ticks 10 to 21 go into a store of eight, so 10 to 13 drop out and tick 10 + t
  // still holds images[t] for t from 4 to 11.
  for (u32 t = 0; t < images.size(); t++) push(10 + t, images[t]);
  EXPECT_EQ(psx_rewind_store_count(), 8u);
  for (u32 t = 0; t < 4; t++) EXPECT_FALSE(psx_rewind_store_has(10 + t));
  for (u32 t = 4; t < 12; t++) EXPECT_TRUE(rebuild(10 + t) == images[t]) << t;
  EXPECT_EQ(psx_rewind_store_push(21, 1), 0);  // ticks only increase
  // Cutting back to tick 16 keeps it as the newest; later pushes go on from it.
  ASSERT_TRUE(rebuild(16) == images[6]);
  ASSERT_EQ(psx_rewind_store_cut_to(16), 1);
  EXPECT_FALSE(psx_rewind_store_has(17));
  // Ticks 14, 15 and 16 are left.
  EXPECT_EQ(psx_rewind_store_count(), 3u);
  // Built from images[6] and not images[7], so tick 17 now holds other bytes than before the cut,
  // and a leftover of the old tick 17 would show.
  const std::vector<u8> fresh = next_image(rng, images[6]);
  push(17, fresh);
  EXPECT_TRUE(rebuild(17) == fresh);
  EXPECT_TRUE(rebuild(16) == images[6]);
  EXPECT_TRUE(rebuild(14) == images[4]);
  // Deltas are small against whole images.
  EXPECT_LT(psx_rewind_store_bytes(), 6 * images[0].size());
  psx_rewind_store_destroy();
}

/* The newest snapshot rewritten in place into `img` (same length), as a
   capture's writer does; `written` is what the writer reports. */
int update(u32 tick, const std::vector<u8> &img, int written = 1) {
  // The update must begin before the newest image is written: the copy takes the change record
  // from begin_update, and finish_update then closes the capture. The older snapshots are checked
  // afterwards to show that they survive the overwrite.
  size_t len = 0;
  u8 *newest = psx_rewind_store_newest(&len);
  EXPECT_EQ(len, img.size());
  const PsxStateChanges *changes = psx_rewind_store_begin_update();
  // The length check above does not stop the helper, so the smaller length keeps the copy inside
  // both buffers.
  psx_state_copy_changed(newest, img.data(), std::min(len, img.size()), changes, 0);
  return psx_rewind_store_finish_update(tick, written);
}

TEST(RewindStore, InPlaceCapturesKeepEveryOlderSnapshotAndAFailedOneChangesNothing) {
  ASSERT_EQ(psx_rewind_store_create(6), 1);
  std::mt19937 rng(11);
  std::vector<u8> base(50000);
  for (u8 &b : base) b = (u8)rng();
  std::vector<std::vector<u8>> images{base};
  push(1, base);
  const size_t whole = psx_rewind_store_bytes();
  for (u32 t = 2; t <= 9; t++) {
    std::vector<u8> img = images.back();
    // The XOR value runs from 1 to 255 and so is not zero; a single hit therefore does change its
    // byte.
    for (int k = 0; k < 4; k++) img[rng() % img.size()] ^= (u8)(1 + rng() % 255);
    if (t == 5) img.back() ^= 1;  // the very last byte
    ASSERT_EQ(update(t, img), 1) << t;
    images.push_back(img);
  }
  // No second whole image is kept for in-place captures.
  EXPECT_LT(psx_rewind_store_bytes(), whole + 4096);
  // A writer that failed half-way, and a tick not above the newest: the newest stays as it was.
  std::vector<u8> broken = images.back();
  broken[100] ^= 0xFF;
  // The bytes have already been written when the failure is reported, so the store has to put the
  // old ones back. The rebuild of tick 9 below checks that.
  EXPECT_EQ(update(10, broken, 0), 0);
  // Here the writer succeeds, but tick 9 is already the newest, so the update is refused and
  // undone as well.
  EXPECT_EQ(update(9, broken), 0);
  EXPECT_TRUE(rebuild(9) == images.back());
  EXPECT_EQ(psx_rewind_store_count(), 6u);
  // Ticks start at 1 and images at 0, hence t - 1. With room for six, ticks 4 to 9 are held and 3
  // is the last one dropped.
  for (u32 t = 4; t <= 9; t++) EXPECT_TRUE(rebuild(t) == images[t - 1]) << t;
  EXPECT_FALSE(psx_rewind_store_has(3));
  // After a jump back, in-place captures go on from the cut.
  ASSERT_TRUE(rebuild(6) == images[5]);
  ASSERT_EQ(psx_rewind_store_cut_to(6), 1);
  std::vector<u8> fresh = images[5];
  fresh[0] ^= 0x80;
  ASSERT_EQ(update(7, fresh), 1);
  EXPECT_TRUE(rebuild(7) == fresh);
  EXPECT_TRUE(rebuild(6) == images[5]);
  EXPECT_TRUE(rebuild(4) == images[3]);
  psx_rewind_store_destroy();
}

TEST(StateNotify, MessagesNameTheSlotCountedFromOne) {
  struct Case {
    int is_load, ok;
    const char *text;
  };
  const Case cases[] = {
      {1, 1, "Loaded slot 1"}, {1, 0, "Load failed slot 1"}, {0, 1, "Saved slot 1"}, {0, 0, "Save failed slot 1"}};
  char buf[64];
  for (const Case &c : cases) {
    EXPECT_EQ(psx_state_notify_text(c.is_load, 0, c.ok, buf, sizeof buf), 2000u);
    EXPECT_STREQ(buf, c.text);
  }
  // Slot numbers are zero-based in the call, so 11 reads as 12 in the message.
  psx_state_notify_text(0, 11, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "Saved slot 12");
}

// Stands in for the GPU's command counter. It is not reset between tests, so checks should rely on
// how it changes and not on its value.
u64 s_gp0;
u64 gp0() {
  return s_gp0;
}

struct Probe : ::testing::Test {
  void SetUp() override {
    post_load_probe_reset();
    // The other hooks stay null; the probe tests supply only the GP0 counter.
    PsxStateFrontendHooks h{};
    h.gp0_commands = gp0;
    psx_state_notify_set_hooks(&h);
  }
  void TearDown() override {
    psx_run_options_set(nullptr);
    post_load_probe_reset();
    psx_state_notify_set_hooks(nullptr);
  }
};

int count(const std::string &log, const std::string &what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches would count too.
  // Callers end a number with a colon, so that "#4:" cannot match inside "#40:".
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
  return n;
}

// The run options' post_load_probe (PSX_POST_LOAD_PROBE) switches it.
void set_probe(int on) {
  PsxRunOptions o;
  // Starting from the defaults leaves the probe switch as the only option that differs.
  psx_run_options_defaults(&o);
  o.post_load_probe = on;
  psx_run_options_set(&o);
}

TEST_F(Probe, OffUnlessTheRunOptionsSwitchIt) {
  set_probe(0);
  ::testing::internal::CaptureStderr();
  psx_state_notify_loaded();
  post_load_probe_on_vblank(0, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(post_load_probe_left(), 0);
}

TEST_F(Probe, ThreeHundredVblanksLoggedOnScheduleWithOneStall) {
  set_probe(1);
  ::testing::internal::CaptureStderr();
  psx_state_notify_loaded();
  // Ten VBlanks more than the probe lasts, to show that nothing is logged after the 300th.
  for (int i = 1; i <= 310; i++) {
    if (i < 40 || i > 44) s_gp0 += 10;  // VBlanks 40-44 see no GP0 command
    post_load_probe_on_vblank(0, 1);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(log, "post_load_probe armed (300 vblanks"), 1);
  // 1-32, the stalled 40-44, and the multiples of 15 from 45 to 300 (18).
  EXPECT_EQ(count(log, "post_load_probe #"), 32 + 5 + 18);
  // 40 is past the first 32 and no multiple of 15, so it is logged only because of the stall; 33
  // has no such reason and is left out.
  EXPECT_EQ(count(log, "post_load_probe #40:"), 1);
  EXPECT_EQ(count(log, "post_load_probe #33:"), 0);
  EXPECT_EQ(count(log, "STALL_END at #45 after 5 vblanks"), 1);
  EXPECT_EQ(count(log, "post_load_probe DONE: n=300 gp0_tot="), 1);
  EXPECT_EQ(post_load_probe_left(), 0);
}

// While the probe runs the cycle core counts its advances and device
// services; each VBlank line gives this VBlank's share, and the counting
// stops with the probe.
TEST_F(Probe, EachLineCarriesTheCycleAdvancesOfItsVblank) {
  set_probe(1);
  ::testing::internal::CaptureStderr();
  psx_state_notify_loaded();
  psx_advance_cycles(100);
  psx_advance_cycles(250);
  post_load_probe_on_vblank(0, 1);
  psx_advance_cycles(10);
  post_load_probe_on_vblank(0, 1);
  for (int i = 3; i <= 300; i++) post_load_probe_on_vblank(0, 1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("adv diag on"), std::string::npos) << log;
  const size_t first = log.find("post_load_probe #1:"), second = log.find("post_load_probe #2:");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_NE(log.find(" adv(n=2 sum=350 max=250 svc=", first), std::string::npos) << log.substr(first, 400);
  EXPECT_LT(log.find(" adv(n=2 sum=350 max=250 svc=", first), second);
  EXPECT_NE(log.find(" adv(n=1 sum=10 max=10 svc=", second), std::string::npos) << log.substr(second, 400);
  EXPECT_NE(log.find("post_load_probe #3: "), std::string::npos);
  EXPECT_NE(log.find(" adv(n=0 sum=0 max=0 svc=0)", log.find("post_load_probe #3: ")), std::string::npos);
  PsxPlpCycleDiag before{}, after{};
  psx_plp_cycle_diag_get(&before);
  psx_advance_cycles(40);  // the probe is done: nothing counts
  psx_plp_cycle_diag_get(&after);
  EXPECT_EQ(after.adv_calls, before.adv_calls);
  EXPECT_EQ(after.adv_sum, before.adv_sum);
}

TEST(SavestateMenu, RowsFollowTheSlotFilesAndReloadAfterASave) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("morv_menu_" + std::to_string(getpid()));
  savestate_slots_reset();
  ASSERT_EQ(savestate_configure(root.c_str(), 1, 2, nullptr, 0), 1);
  psx_savestate_menu_open();
  EXPECT_EQ(psx_savestate_menu_slot(3)->exists, 0);
  EXPECT_EQ(psx_savestate_menu_slot(12), nullptr);
  char path[600];
  ASSERT_EQ(savestate_slot_path(3, path, sizeof path), 1);
  std::FILE *f = std::fopen(path, "wb");
  // One byte is no real save state, but the row needs only a file to count as existing; it has no
  // thumbnail to show.
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_EQ(psx_savestate_menu_slot(3)->exists, 0);  // not reread yet
  // The rows are cached, and the report of a finished save in slot 3 is what makes the menu read
  // the files again.
  psx_state_notify_savestate(0, 3, 1);
  EXPECT_EQ(psx_savestate_menu_slot(3)->exists, 1);
  EXPECT_GT(psx_savestate_menu_slot(3)->mtime, 0);
  EXPECT_EQ(psx_savestate_menu_slot(3)->has_thumb, 0);
  // The selection wraps over the 12 slots: from 0 one step back gives 11, and two steps on from
  // there give 13 - 12 = 1.
  psx_savestate_menu_move(-1);
  EXPECT_EQ(psx_savestate_menu_selected(), 11);
  psx_savestate_menu_move(2);
  EXPECT_EQ(psx_savestate_menu_selected(), 1);
  psx_savestate_menu_close();
  savestate_slots_reset();
  std::filesystem::remove_all(root);
}

}  // namespace
