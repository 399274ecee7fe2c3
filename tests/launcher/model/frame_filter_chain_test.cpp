// The guard-then-blend chain: a hand-worked cut through both, and frames of
// every kind through the chain equal to the two filters run one after the
// other on their own records.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "launcher/frame_filters.h"

namespace {

constexpr int kW = 9, kH = 5, kPitch = 11;

std::vector<uint32_t> solid(uint32_t colour) {
  std::vector<uint32_t> px(size_t(kPitch) * kH, 0xDEADBEEFu);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) px[size_t(y) * kPitch + x] = colour;
  return px;
}

/* Limit 12. Black, then white (alpha 0x80) three times. The guard shows
   0x0B, 0x16 and then white (two eased frames, no hold); the blend averages
   each with the guard's last output: alpha (0x80 + 0xFF) / 2 = 0xBF and
   0x0B / 2 = 0x05; then (0x0B + 0x16) / 2 = 0x10; then
   (0x16 + 0xFF) / 2 = 0x8A. */
TEST(FrameFilters, ACutIsEasedByTheGuardThenBlendedWithItsLastOutput) {
  PelmoraFrameFilters *f = pelmora_frame_filters_create();
  ASSERT_NE(f, nullptr);
  pelmora_frame_filters_configure(f, 12, 1);
  const struct {
    uint32_t in;
    int changed;
    uint32_t shown;
  } steps[] = {{0xFF000000u, 0, 0xFF000000u},
               {0x80FFFFFFu, 1, 0xBF050505u},
               {0x80FFFFFFu, 1, 0x80101010u},
               {0x80FFFFFFu, 1, 0x808A8A8Au},
               {0x80FFFFFFu, 1, 0x80FFFFFFu}};
  for (const auto &s : steps) {
    std::vector<uint32_t> px = solid(s.in);
    EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kPitch * 4), s.changed) << std::hex << s.in;
    EXPECT_EQ(px[3 * kPitch + 8], s.shown);
    EXPECT_EQ(px[3 * kPitch + kW], 0xDEADBEEFu) << "the pitch's padding is not touched";
  }
  PelmoraFlashGuardStats st;
  pelmora_flash_guard_get_stats(f->guard, &st);
  EXPECT_EQ(st.frames, 5u);
  EXPECT_EQ(st.limited_frames, 2u);
  pelmora_frame_filters_destroy(f);
}

/* A frame of the sequence: a colour on the sample grid, another elsewhere,
   a gradient over both so every pixel differs. */
std::vector<uint32_t> picture(int w, int h, int pitch, uint32_t sample, uint32_t other, int step) {
  std::vector<uint32_t> px(size_t(pitch) * h + 4, 0xDEADBEEFu);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint32_t base = (y % 2 == 0 && x % 4 == 0) ? sample : other;
      px[size_t(y) * pitch + x] = base ^ (uint32_t)((x * 7 + y * 3 + step) & 0x0F) * 0x01010101u;
    }
  return px;
}

/* Cuts, a flash and its hold, steady frames and a change of size, with
   each filter alone and both. */
TEST(FrameFilters, TheChainEqualsTheGuardThenTheBlendOnEveryFrame) {
  struct Scene {
    uint32_t sample, other;
  };
  const Scene scenes[] = {{0xFF000000u, 0xFF101010u}, {0xFFFFFFFFu, 0x80F0E0D0u}, {0xFF000000u, 0x00102030u},
                          {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0x7F808080u, 0x11C08020u},
                          {0x7F808080u, 0x11C08020u}, {0xFF203040u, 0x40506070u}, {0x00FFFFFFu, 0xFF000000u}};
  const struct { int w, h, pitch; } sizes[] = {{9, 5, 11}, {16, 4, 16}, {3, 3, 3}, {13, 6, 20}};
  const struct { int limit, blend; } configs[] = {{12, 1}, {0, 1}, {12, 0}, {40, 1}};
  for (const auto &c : configs) {
    PelmoraFrameFilters *chain = pelmora_frame_filters_create();
    PelmoraFlashGuard *guard = pelmora_flash_guard_create();
    PelmoraFrameBlend *blend = pelmora_frame_blend_create();
    pelmora_frame_filters_configure(chain, c.limit, c.blend);
    pelmora_flash_guard_set_limit(guard, c.limit);
    int step = 0;
    for (const auto &sz : sizes)
      for (int round = 0; round < 2; round++)
        for (const Scene &s : scenes) {
          std::vector<uint32_t> a = picture(sz.w, sz.h, sz.pitch, s.sample, s.other, step++), b = a;
          const size_t pitch = size_t(sz.pitch) * 4;
          int changed = pelmora_flash_guard_apply(guard, b.data(), sz.w, sz.h, pitch);
          if (c.blend) changed |= pelmora_frame_blend_apply(blend, b.data(), sz.w, sz.h, pitch);
          EXPECT_EQ(pelmora_frame_filters_apply(chain, a.data(), sz.w, sz.h, pitch), changed)
              << "limit " << c.limit << " blend " << c.blend << " frame " << step;
          EXPECT_EQ(a, b) << "limit " << c.limit << " blend " << c.blend << " frame " << step;
        }
    PelmoraFlashGuardStats chained, alone;
    pelmora_flash_guard_get_stats(chain->guard, &chained);
    pelmora_flash_guard_get_stats(guard, &alone);
    EXPECT_EQ(chained.frames, alone.frames);
    EXPECT_EQ(chained.limited_frames, alone.limited_frames);
    EXPECT_EQ(chained.flashes, alone.flashes);
    if (c.limit == 12) {
      EXPECT_GT(alone.limited_frames, 4u) << "the sequence has eased frames";
      EXPECT_GT(alone.flashes, 0u) << "the sequence has a flash";
    }
    pelmora_frame_filters_destroy(chain);
    pelmora_flash_guard_destroy(guard);
    pelmora_frame_blend_destroy(blend);
  }
}

/* Turning a filter on or off starts afresh: the next frame is a first
   frame, neither eased nor blended. */
TEST(FrameFilters, ChangingWhatIsOnStartsAfresh) {
  PelmoraFrameFilters *f = pelmora_frame_filters_create();
  std::vector<uint32_t> px = solid(0xFF000000u);
  EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kPitch * 4), 0) << "both off at first";
  pelmora_frame_filters_configure(f, 12, 1);
  EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kPitch * 4), 0);
  pelmora_frame_filters_configure(f, 12, 0);
  px = solid(0xFFFFFFFFu);
  EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kPitch * 4), 0);
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  pelmora_frame_filters_configure(f, 12, 1);
  px = solid(0xFF000000u);
  EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kPitch * 4), 0);
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(pelmora_frame_filters_apply(f, nullptr, kW, kH, kPitch * 4), 0);
  EXPECT_EQ(pelmora_frame_filters_apply(f, px.data(), kW, kH, kW * 4 - 1), 0);
  pelmora_frame_filters_destroy(f);
}

}  // namespace
