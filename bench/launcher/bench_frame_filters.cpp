// The frame filters a host runs on every presented frame: the flash guard
// (measuring one pixel in eight, then keeping the frame) and the two-frame
// blend on a 1920 x 1080 ARGB frame of a slowly changing scene, the cost of
// one frame of both as a share of a 16.7 ms frame. After the first frame
// neither allocates: their histories keep their address and size. Beside
// it, the time of one plain copy of such a frame: the guard keeps a copy of
// each frame it presents and the blend reads and writes two frames, so their
// cost is counted in such copies too.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_common.h"
#include "launcher/flash_guard.h"
#include "launcher/frame_blend.h"

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 240;
constexpr double kFrameSeconds = 1.0 / 60.0;

/* A gradient that drifts by one step a frame: below the guard's limit. */
void paint(std::vector<uint32_t> &px, int frame) {
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const uint32_t v = (uint32_t)(x + y + frame) & 0x7F;
      px[(size_t)y * kW + (size_t)x] = 0xFF000000u | v << 16 | (v ^ 0x55) << 8 | (0x7F - v);
    }
}

}  // namespace

int main() {
  PelmoraFlashGuard *guard = pelmora_flash_guard_create();
  PelmoraFrameBlend *blend = pelmora_frame_blend_create();
  if (!guard || !blend) return 1;
  std::vector<uint32_t> scene(size_t(kW) * kH), frame(scene.size());
  paint(scene, 0);
  frame = scene;
  pelmora_flash_guard_apply(guard, frame.data(), kW, kH, kW * 4);
  pelmora_frame_blend_apply(blend, frame.data(), kW, kH, kW * 4);
  const uint32_t *guard_history = guard->history, *blend_history = blend->history;
  std::vector<uint32_t> copy(scene.size());
  double guarding = 0.0, blending = 0.0, copying = 0.0;
  for (int i = 1; i <= kFrames; i++) {
    paint(scene, i);
    frame = scene;
    const double c0 = bench::now_seconds();
    std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint32_t));
    copying += bench::now_seconds() - c0;
    const double t0 = bench::now_seconds();
    pelmora_flash_guard_apply(guard, frame.data(), kW, kH, kW * 4);
    const double t1 = bench::now_seconds();
    pelmora_frame_blend_apply(blend, frame.data(), kW, kH, kW * 4);
    blending += bench::now_seconds() - t1;
    guarding += t1 - t0;
  }
  const bool kept = guard->history == guard_history && blend->history == blend_history;
  PelmoraFlashGuardStats stats;
  pelmora_flash_guard_get_stats(guard, &stats);
  const double per_frame = (guarding + blending) / kFrames;
  std::printf("frame filters: %.3f ms a 1080p frame (guard %.3f, blend %.3f; one frame copy %.3f ms, %.1f copies)\n",
              per_frame * 1e3, guarding / kFrames * 1e3, blending / kFrames * 1e3, copying / kFrames * 1e3,
              per_frame * kFrames / copying);
  std::printf("frame filters: %llu of %llu frames eased, histories %s\n", (unsigned long long)stats.limited_frames,
              (unsigned long long)stats.frames, kept ? "kept (no allocation after the first frame)" : "MOVED");
  pelmora_flash_guard_destroy(guard);
  pelmora_frame_blend_destroy(blend);
  bench::report("frame_filters", per_frame / kFrameSeconds, "flash guard and frame blend of a 1080p frame / 16.7 ms",
                "max", 0.02);
  return kept ? 0 : 1;
}
