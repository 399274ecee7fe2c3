// Automatic capture driven frame by frame: the interval and activity gates,
// the snapshot committed on its writer thread, the compile request it
// triggers, and the futility back-off for a capture identical to the last.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/fntrace.h"
#include "core/interpreter.h"
#include "core/memory.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_capture_internal.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

void set_bit(u32 *map, u32 off) {
  map[off >> 7] |= 1u << ((off >> 2) & 31u);
}

class Autocapture : public ::testing::Test {
 protected:
  TempDir dir;
  u64 frame = 0, ms = 0;

  void SetUp() override {
    memory_reset();
    capture_clear_all_evidence();
    autocompile_reset();
    overlay_autocapture_reset();
    g_fntrace.game_started = 1;
    ASSERT_EQ(overlay_capture_set_path((dir / "overlay_captures.json").c_str()), 1);
    overlay_capture_set_enabled(1);
    const u8 byte = 0;
    overlay_capture_on_dma(0x1F0000, 1, &byte);
    autocompile_configure("echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'", dir.path().c_str());
    overlay_autocapture_set_enabled(1);
  }
  void TearDown() override {
    autocompile_reset();
    overlay_autocapture_reset();
    overlay_capture_reset();
    capture_clear_all_evidence();
    g_fntrace.game_started = 0;
  }
  u32 triggers() {
    u32 t = 0;
    overlay_autocapture_get_status(nullptr, &t, nullptr);
    return t;
  }
  s32 job() {
    s32 j = 0;
    overlay_autocapture_get_gates(nullptr, nullptr, &j, nullptr, nullptr, nullptr);
    return j;
  }
  /* Ticks frame by frame until the job is written and handed on. */
  void settle() {
    while (job() || std::string(overlay_autocapture_gate_name()) == "write-busy") {
      overlay_autocapture_tick_at(++frame, ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void evidence() {
    set_bit(g_dirty_ram_marks.exec_pc_bitmap, 0x30000);
    set_bit(g_dirty_ram_marks.dispatch_pc_bitmap, 0x30000);
  }
};

TEST_F(Autocapture, ActivityGatesAndTheIntervalGate) {
  evidence();
  overlay_autocapture_tick_at(frame = 119, ms = 1999);
  EXPECT_STREQ(overlay_autocapture_gate_name(), "interval");
  g_dirty_dispatch_diag.window_dispatches += 127;
  g_interp.insns_run += 99999;
  overlay_autocapture_tick_at(frame = 120, ms);
  EXPECT_STREQ(overlay_autocapture_gate_name(), "none"); /* sampled, but too little activity */
  u64 delta = 0;
  overlay_autocapture_get_status(nullptr, nullptr, &delta);
  EXPECT_EQ(delta, 127u);
  EXPECT_EQ(overlay_autocapture_last_insns_delta(), 99999u);
  EXPECT_EQ(job(), 0);
  /* 2,000 ms later passes the interval gate even after 10 frames. */
  g_dirty_dispatch_diag.window_dispatches += 128;
  overlay_autocapture_tick_at(frame = 130, ms = 1999 + 2000);
  EXPECT_STREQ(overlay_autocapture_gate_name(), "none");
  EXPECT_EQ(job(), 1);
  /* The live evidence is cleared once the snapshot holds it. */
  EXPECT_EQ(g_dirty_ram_marks.exec_pc_bitmap[0x30000 >> 7], 0u);
  settle();
  EXPECT_EQ(triggers(), 1u);
  EXPECT_TRUE(fs::exists(dir / "overlay_captures.json"));
}

TEST_F(Autocapture, AnIdenticalCaptureAfterAFruitlessRunBacksOff) {
  u32 backoff = 0, futile = 0;
  for (int round = 0; round < 9; round++) {
    evidence();
    g_interp.insns_run += 100000;
    /* Far enough on for the interval and the snapshot spacing. */
    frame += 40000;
    ms += 700000;
    overlay_autocapture_tick_at(frame, ms);
    ASSERT_EQ(job(), 1) << round;
    settle();
    while (autocompile_busy()) {
      autocompile_poll_main();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    overlay_autocapture_get_futility(&backoff, &futile);
    EXPECT_EQ(triggers(), 1u) << round; /* only the first capture asked for a run */
    EXPECT_EQ(futile, (u32)round) << round;
    EXPECT_EQ(backoff, round == 0 ? 1u : (1u << (round < 7 ? round : 7))) << round;
  }
  /* With the back-off at 128 the next snapshot waits 38,400 frames or 640 s. */
  evidence();
  g_interp.insns_run += 100000;
  overlay_autocapture_tick_at(frame + 38399, ms + 639999);
  EXPECT_EQ(job(), 0);
  g_interp.insns_run += 100000;
  overlay_autocapture_tick_at(frame + 38400, ms + 639999 + 2000);
  EXPECT_EQ(job(), 1);
  settle();
}

TEST_F(Autocapture, ARefusedRequestIsRetriedAfterSixFramesMore) {
  autocompile_reset(); /* no command: every request is refused */
  evidence();
  g_interp.insns_run += 100000;
  overlay_autocapture_tick_at(frame = 1000, ms = 0);
  while (job()) {
    overlay_autocapture_tick_at(frame, ms); /* the frame stands still while the writer runs */
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s32 pending = 0, attempts = 0;
  overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(attempts, 1);
  overlay_autocapture_tick_at(frame + 5, ms);
  overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
  EXPECT_EQ(attempts, 1);
  overlay_autocapture_tick_at(frame + 6, ms);
  overlay_autocapture_get_gates(nullptr, nullptr, nullptr, nullptr, &pending, &attempts);
  EXPECT_EQ(attempts, 2);
  EXPECT_STREQ(overlay_autocapture_gate_name(), "provider-pending");
}

TEST_F(Autocapture, DisabledWithoutAnActiveStore) {
  overlay_autocapture_set_enabled(0);
  overlay_autocapture_tick_at(1000, 100000);
  EXPECT_STREQ(overlay_autocapture_gate_name(), "disabled");
}

}  // namespace
