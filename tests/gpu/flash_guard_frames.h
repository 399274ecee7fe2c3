// A graphics-card backend's flash guard against the guard on the CPU: the
// same frames (random colours, dark, then bright (a cut), dark again and
// bright again (a flash and its return)) give the same verdicts and
// counts, and every presented pixel is the CPU's eased pixel exactly, the
// CPU's frames being the card's own plain presents of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "launcher/flash_guard.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/renderer_scenes.h"

namespace guardtest {

inline constexpr int kW = 32, kH = 24;  // 4:3: each pixel a 20 x 20 block of a 640 x 480 window

struct Frame {
  u32 seed;
  int lo;
};
inline constexpr Frame kFrames[] = {{1, 0}, {2, 24}, {3, 24}, {4, 24}, {5, 0}, {6, 24}, {7, 24}};

// Random 5-bit channels in lo..lo + 7.
inline std::vector<u16> frame(u32 seed, int lo) {
  std::vector<u16> p((size_t)kW * kH);
  u32 s = seed;
  for (u16 &v : p) {
    s = s * 1664525u + 1013904223u;
    v = gputest::c15(lo + (int)(s >> 8 & 7), lo + (int)(s >> 16 & 7), lo + (int)(s >> 24 & 7));
  }
  return p;
}

// The largest difference of one colour channel between two pixels.
inline int worst_channel(u32 a, u32 b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs((int)(a >> shift & 255) - (int)(b >> shift & 255));
    worst = d > worst ? d : worst;
  }
  return worst;
}

// A backend's guard and present of the display area (0, 0, kW, kH).
struct Card {
  std::vector<u32> (*present)();  // each pixel's block centre in the window
  int (*measure)(int x, int y, int w, int h, int avg[3]);
  void (*step)(int k);
  int (*shown)(int avg[3]);
};

inline void expect_eases_as_the_cpu(const Card &c) {
  PelmoraFlashGuard *cpu = pelmora_flash_guard_create(), *card = pelmora_flash_guard_create();
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(card, nullptr);
  int eased = 0;
  for (size_t i = 0; i < sizeof kFrames / sizeof kFrames[0]; i++) {
    SCOPED_TRACE(i);
    const std::vector<u16> f = frame(kFrames[i].seed, kFrames[i].lo);
    scenetest::upload(0, 0, kW, kH, f);
    c.step(-1);
    std::vector<u32> want = c.present();
    ASSERT_EQ(want.size(), f.size());
    const int cpu_changed = pelmora_flash_guard_apply(cpu, want.data(), kW, kH, kW * 4);

    scenetest::upload(0, 0, kW, kH, f);
    int avg[3];
    ASSERT_EQ(c.measure(0, 0, kW, kH, avg), 1);
    const int k = pelmora_flash_guard_judge(card, avg[0], avg[1], avg[2]);
    c.step(k);
    const std::vector<u32> got = c.present();
    ASSERT_EQ(got.size(), f.size());
    EXPECT_EQ(c.shown(avg), k > 0 ? 1 : 0);
    if (k > 0) {
      pelmora_flash_guard_note_shown(card, avg[0], avg[1], avg[2]);
      EXPECT_EQ((std::vector<int>{avg[0], avg[1], avg[2]}), (std::vector<int>{cpu->out_b, cpu->out_g, cpu->out_r}));
    }
    EXPECT_EQ(k > 0, cpu_changed == 1);
    eased += k > 0;
    int worst = 0;
    for (size_t p = 0; p < got.size(); p++) {
      const int d = worst_channel(got[p], want[p]);
      worst = d > worst ? d : worst;
    }
    EXPECT_EQ(worst, 0);
  }
  EXPECT_GE(eased, 3) << "two frames of the cut and the flash's return are eased";
  PelmoraFlashGuardStats a, b;
  pelmora_flash_guard_get_stats(cpu, &a);
  pelmora_flash_guard_get_stats(card, &b);
  EXPECT_EQ(a.limited_frames, b.limited_frames);
  EXPECT_EQ(a.flashes, b.flashes);
  pelmora_flash_guard_destroy(cpu);
  pelmora_flash_guard_destroy(card);
}

}  // namespace guardtest
