// The frame filters a host runs on every presented frame: the flash guard
// (measuring one pixel in eight while it keeps a copy of the frame) and the
// two-frame blend on a 1920 x 1080 ARGB frame of a slowly changing scene.
// The cost of both is counted in plain copies of such a frame, each frame's
// against the copy timed just before it, the median frame's reported (the
// guard copies each frame it presents and the blend reads and writes two
// frames), and as a share of a 16.7 ms frame. After the first frame neither
// allocates: their histories keep their addresses and size.
#include <algorithm>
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
  const uint32_t *guard_history = guard->history, *guard_spare = guard->spare, *blend_history = blend->history;
  std::vector<uint32_t> copy(scene.size());
  double guarding = 0.0, blending = 0.0, copying = 0.0;
  std::vector<double> in_copies; /* each frame's filters over its own copy: a busy machine skews single frames */
  in_copies.reserve(kFrames);
  for (int i = 1; i <= kFrames; i++) {
    paint(scene, i);
    frame = scene;
    const double c0 = bench::now_seconds();
    std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint32_t));
    const double t0 = bench::now_seconds();
    pelmora_flash_guard_apply(guard, frame.data(), kW, kH, kW * 4);
    const double t1 = bench::now_seconds();
    pelmora_frame_blend_apply(blend, frame.data(), kW, kH, kW * 4);
    const double t2 = bench::now_seconds();
    copying += t0 - c0;
    guarding += t1 - t0;
    blending += t2 - t1;
    in_copies.push_back((t2 - t0) / (t0 - c0));
  }
  std::nth_element(in_copies.begin(), in_copies.begin() + kFrames / 2, in_copies.end());
  const bool guard_kept = (guard->history == guard_history && guard->spare == guard_spare) ||
                          (guard->history == guard_spare && guard->spare == guard_history);
  const bool kept = guard_kept && blend->history == blend_history;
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
  std::printf("frame filters: %.3f of a 16.7 ms frame\n", per_frame / kFrameSeconds);
  bench::report("frame_filters", in_copies[kFrames / 2],
                "flash guard and frame blend of a 1080p frame / one plain copy of it, median frame", "max", 2.5);
  return kept ? 0 : 1;
}
