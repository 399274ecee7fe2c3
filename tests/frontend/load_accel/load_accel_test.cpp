// Load acceleration starts on the fourth consecutive loading frame and runs
// on for the release frames; movie skipping follows the MDEC decodes while XA
// streams and holds for three frames after the last one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/load_accel.h"
#include "frontend/movie_skip.h"
#include "core/memory.h"
#include "devices/sio.h"

namespace {

struct LoadAccel : ::testing::Test {
  void SetUp() override {
    g_turbo_loads_enabled = 1;
    g_turbo_load_release_frames = 6;
    g_turbo_load_wall_multiplier = 0;
    load_accel_reset();
  }
  void TearDown() override {
    g_turbo_loads_enabled = 0;
    load_accel_reset();
  }
  // "L" a loading frame, "." an idle one; the accelerated frames as "A"/".".
  static std::string run(const std::string &frames, int blocked = 0) {
    std::string out;
    for (char c : frames) out += load_accel_step(c == 'L', blocked, 0) ? 'A' : '.';
    return out;
  }
};

TEST_F(LoadAccel, DecisionsOverLoadingSequences) {
  const struct {
    const char *frames, *accelerated;
  } cases[] = {
      {"LLL.....", "........"},
      {"LLLL....", "...AAA.."},
      {"LLLLL.........", "...AAAA......."},
      {"LLLL.LL...", "...AAAAAA."},  // a load inside the release keeps it on
      {"LLLL..LL", "...AAA.."},      // after the release a load starts counting again
      {"LL.LL.LLLL", ".........A"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.frames);
    load_accel_reset();
    g_turbo_load_release_frames = 2;
    EXPECT_EQ(run(c.frames), c.accelerated);
  }
}

TEST_F(LoadAccel, ReleaseFramesFollowTheChoice) {
  EXPECT_EQ(run("LLLL" "........"), "...A" "AAAAAA..");
  load_accel_reset();
  g_turbo_load_release_frames = 0;
  EXPECT_EQ(run("LLLLL.."), "...AA..");
}

TEST_F(LoadAccel, NetplayOffOrBootSkip) {
  EXPECT_EQ(run("LLLLLL", 1), "......");
  g_turbo_loads_enabled = 0;
  EXPECT_EQ(run("LLLLLL"), "......");
  EXPECT_EQ(load_accel_step(0, 1, 1), 1) << "the BIOS boot skip accelerates regardless";
}

TEST_F(LoadAccel, PacingShowsOneFrameInThirty) {
  const uint64_t before = g_turbo_loads_frames;
  for (int multiplier : {0, 1, 4}) {
    SCOPED_TRACE(multiplier);
    g_turbo_load_wall_multiplier = multiplier;
    load_accel_reset();
    int shown = 0;
    for (int i = 0; i < 60; ++i) {
      double wait = -1;
      const int present = load_accel_pace(16.0, &wait);
      shown += present;
      EXPECT_EQ(present, (i + 1) % 30 == 0) << i;
      EXPECT_DOUBLE_EQ(wait, multiplier > 1 ? 4.0 : 0.0);
    }
    EXPECT_EQ(shown, 2);
  }
  EXPECT_EQ(g_turbo_loads_frames, before + 180);
  double wait = -1;
  g_turbo_load_wall_multiplier = 4;
  load_accel_pace(0.0, &wait);
  EXPECT_DOUBLE_EQ(wait, 0.0) << "no frame period, no wait";
}

struct MovieSkip : ::testing::Test {
  void SetUp() override {
    g_fmv_skip_no_xa = 0;
    g_fmv_skip_no_xa_hold = 4;
    movie_skip_reset();
  }
  // One frame per character: "D" a new decode with XA, "d" a new decode without
  // XA, "x" no decode while XA streams, "." neither.
  static std::string run(const char *frames) {
    std::string out;
    static uint32_t decodes = 100;
    for (const char *c = frames; *c; ++c) {
      if (*c == 'D' || *c == 'd') decodes++;
      out += movie_skip_step(decodes, *c == 'D' || *c == 'x') ? 'S' : '.';
    }
    return out;
  }
};

TEST_F(MovieSkip, DecisionsOverDecodeSequences) {
  run(".");  // settles the decode count
  EXPECT_EQ(run("DDxxxxx"), "SSSSS..") << "three frames after the last decode, not the fourth";
  EXPECT_EQ(run("ddd...."), ".......") << "no XA and no no-XA mode: never";
  EXPECT_EQ(run("D...."), "S....") << "the hold needs XA to go on";
  g_fmv_skip_no_xa = 1;
  g_fmv_skip_no_xa_hold = 3;
  EXPECT_EQ(run("dd...."), "SSSS..");
  g_fmv_skip_no_xa_hold = 0;
  EXPECT_EQ(run("dd.."), "....");
}

TEST_F(MovieSkip, SkippingFramesShowOneInThirty) {
  int shown = 0;
  for (int i = 0; i < 90; ++i) shown += movie_skip_present();
  EXPECT_EQ(shown, 3);
}

// A game with a table of per-movie totals sees the current movie's entry set
// to the end value and nothing else; a game without one gets Start on pad 1.
TEST_F(MovieSkip, ApplyEndsTheCurrentMovie) {
  memory_reset();
  sio_set_pad_state_slot(0, 0xFFFF);
  sio_set_pad_state_slot(1, 0xFFFF);
  const uint32_t table = 0x80020000u, movie_id = 0x80010001u;
  for (uint32_t i = 0; i < 8; ++i) psx_write_half(table + 2 * i, 0x0100u + i);
  psx_write_byte(movie_id, 3);
  g_fmv_skip_total_table = table;
  g_fmv_skip_movie_id = movie_id;
  g_fmv_skip_end_total = 0xBEEF;
  movie_skip_apply();
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(psx_read_half(table + 2 * i) & 0xFFFFu, i == 3 ? 0xBEEFu : 0x0100u + i) << "entry " << i;
  EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF) << "no button pressed while the table is known";
  g_fmv_skip_total_table = 0;
  movie_skip_apply();
  EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFF7) << "Start (active low, bit 3) on pad 1";
  EXPECT_EQ(sio_get_pad_buttons_slot(1), 0xFFFF);
  EXPECT_EQ(psx_read_half(table + 6) & 0xFFFFu, 0xBEEFu);
  g_fmv_skip_movie_id = 0;
  g_fmv_skip_end_total = 0;
}

}  // namespace
