// The frames every graphics-card backend's flash guard is checked with
// against the guard on the CPU: random colours, dark, then bright (a cut),
// dark again and bright again (a flash and its return).
#pragma once

#include <cstdlib>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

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

}  // namespace guardtest
