// The frame filters a host runs on every presented frame: the flash guard
// (measuring one pixel in eight) and then the two-frame blend on a
// 1920 x 1080 ARGB frame of a slowly changing scene, as the chain the
// present path runs (one history for both) and, on alternate frames of the
// same run, as the two filters one after the other on their own records.
// Each is counted in plain copies of such a frame, each frame's against the
// copy timed just before it, the median frame's reported, and as a share of
// a 16.7 ms frame. After the first frame nothing allocates: the histories
// keep their addresses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_common.h"
#include "launcher/frame_filters.h"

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

/* One way of filtering, its time and its frames in copies. */
struct Way {
  double seconds = 0.0, copying = 0.0;
  std::vector<double> in_copies;
  double median() {
    std::nth_element(in_copies.begin(), in_copies.begin() + in_copies.size() / 2, in_copies.end());
    return in_copies[in_copies.size() / 2];
  }
};

}  // namespace

int main() {
  PelmoraFrameFilters *chain = pelmora_frame_filters_create();
  PelmoraFlashGuard *guard = pelmora_flash_guard_create();
  PelmoraFrameBlend *blend = pelmora_frame_blend_create();
  if (!chain || !guard || !blend) return 1;
  pelmora_frame_filters_configure(chain, pelmora_flash_guard_get_limit(guard), 1);
  std::vector<uint32_t> scene(size_t(kW) * kH), frame(scene.size()), copy(scene.size());
  paint(scene, 0);
  frame = scene;
  pelmora_frame_filters_apply(chain, frame.data(), kW, kH, kW * 4);
  frame = scene;
  pelmora_flash_guard_apply(guard, frame.data(), kW, kH, kW * 4);
  pelmora_frame_blend_apply(blend, frame.data(), kW, kH, kW * 4);
  const uint32_t *chain_history = chain->guard->history, *chain_spare = chain->guard->spare;
  const uint32_t *guard_history = guard->history, *guard_spare = guard->spare, *blend_history = blend->history;
  Way chained, apart;
  for (int i = 1; i <= kFrames * 2; i++) {
    paint(scene, (i + 1) / 2);
    frame = scene;
    const bool alone = i & 1;
    const double c0 = bench::now_seconds();
    std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint32_t));
    const double t0 = bench::now_seconds();
    if (alone) {
      pelmora_flash_guard_apply(guard, frame.data(), kW, kH, kW * 4);
      pelmora_frame_blend_apply(blend, frame.data(), kW, kH, kW * 4);
    } else {
      pelmora_frame_filters_apply(chain, frame.data(), kW, kH, kW * 4);
    }
    const double t1 = bench::now_seconds();
    Way &w = alone ? apart : chained;
    w.seconds += t1 - t0;
    w.copying += t0 - c0;
    w.in_copies.push_back((t1 - t0) / (t0 - c0));
  }
  const auto same_pair = [](const PelmoraFlashGuard *g, const uint32_t *a, const uint32_t *b) {
    return (g->history == a && g->spare == b) || (g->history == b && g->spare == a);
  };
  const bool kept = same_pair(guard, guard_history, guard_spare) && blend->history == blend_history &&
                    same_pair(chain->guard, chain_history, chain_spare);
  PelmoraFlashGuardStats stats;
  pelmora_flash_guard_get_stats(chain->guard, &stats);
  const double copy_ms = (chained.copying + apart.copying) / (2 * kFrames) * 1e3;
  const double chain_copies = chained.median(), apart_copies = apart.median();
  std::printf(
      "frame filters: chain %.3f ms a 1080p frame (%.2f copies), guard then blend apart %.3f ms (%.2f copies); "
      "one frame copy %.3f ms\n",
      chained.seconds / kFrames * 1e3, chain_copies, apart.seconds / kFrames * 1e3, apart_copies, copy_ms);
  std::printf("frame filters: %llu of %llu frames eased, histories %s\n", (unsigned long long)stats.limited_frames,
              (unsigned long long)stats.frames, kept ? "kept (no allocation after the first frame)" : "MOVED");
  std::printf("frame filters: %.3f of a 16.7 ms frame\n", chained.seconds / kFrames / kFrameSeconds);
  pelmora_frame_filters_destroy(chain);
  pelmora_flash_guard_destroy(guard);
  pelmora_frame_blend_destroy(blend);
  bench::report("frame_filters", chain_copies,
                "flash guard then frame blend of a 1080p frame / one plain copy of it, median frame", "max", 2.5);
  return kept ? 0 : 1;
}
