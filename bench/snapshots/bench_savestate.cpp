// The demo machine at frame 30, at a safe point: a ring of 50 raw images
// (its resident memory), then raw images saved into the ring's oldest buffer
// and loaded back there as rewind and rollback do every frame (VRAM rows
// tracked), then file images saved and loaded.
// Each load puts back the state just saved at this very point, so the guest
// runs on unharmed afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/snapshots/demo_machine.h"
#include "bench_common.h"
#include "core/memory.h"
#include "core/safe_point.h"
#include "machine/machine.h"
#include "net/zib_snap_ring.h"
#include "snapshots/savestate.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;
constexpr u64 kFrame = 30;
constexpr int kRawRounds = 200, kFileRounds = 5, kRingImages = 50;

struct Result {
  bool ok = false;
  double raw_save_load = 0, copy = 0, file_save = 0, file_load = 0, ring_mib = 0, raw_mib = 0, file_mib = 0;
};
Result s_result;

bool save(bool raw, u8 **p, size_t *n) {
  const u32 bios = memory_get_bios_checksum();
  return raw ? boot_state_save_buffer_raw(psx_machine_cpu(), bios, 0, p, n)
             : boot_state_save_buffer(psx_machine_cpu(), bios, 0, p, n);
}

bool apply(CPUState *ctx, const u8 *p, size_t n) {
  PsxError why{};
  if (boot_state_apply_buffer(p, n, memory_get_bios_checksum(), 0, ctx, &why)) return true;
  std::fprintf(stderr, "bench_savestate: image refused: %s\n", why.text);
  return false;
}

void measure(CPUState *ctx) {
  u8 *p = nullptr;
  size_t n = 0;
  // Rewind's ring, filled: one raw image per frame, each in its own buffer.
  ZibSnapRing *ring = zib_snap_ring_create(kRingImages);
  const double before = bench::resident_mib();
  bool ok = ring != nullptr;
  for (u32 t = 0; ok && t < (u32)kRingImages; t++) ok = save(true, &p, &n) && zib_snap_ring_store(ring, t, p, n);
  s_result.ring_mib = bench::resident_mib() - before;
  s_result.raw_mib = (double)n / (1024.0 * 1024.0);

  // Then every frame: the oldest buffer takes the new image, which is loaded.
  const double t0 = bench::now_seconds();
  for (u32 t = kRingImages; ok && t < (u32)(kRingImages + kRawRounds); t++) {
    uint64_t cap = 0;
    u8 *buf = zib_snap_ring_take_oldest(ring, &cap);
    ok = boot_state_save_raw_into(psx_machine_cpu(), memory_get_bios_checksum(), 0, buf, cap, &n) &&
         zib_snap_ring_store(ring, t, buf, n) && apply(ctx, buf, n);
  }
  s_result.raw_save_load = (bench::now_seconds() - t0) / kRawRounds;
  // For scale: one plain copy of an image's bytes between two ring buffers.
  uint64_t a_len = 0, b_len = 0;
  u8 *x = zib_snap_ring_take_oldest(ring, &a_len), *y = zib_snap_ring_take_oldest(ring, &b_len);
  if (x && y && a_len == b_len) {
    const double c0 = bench::now_seconds();
    for (int i = 0; i < kRawRounds; i++) std::memcpy((i & 1) ? x : y, (i & 1) ? y : x, (size_t)a_len);
    s_result.copy = (bench::now_seconds() - c0) / kRawRounds;
  }
  std::free(x);
  std::free(y);
  zib_snap_ring_destroy(ring);

  for (int i = 0; ok && i < kFileRounds; i++) {
    const double a = bench::now_seconds();
    if (!save(false, &p, &n)) return;
    const double b = bench::now_seconds();
    ok = apply(ctx, p, n);
    const double c = bench::now_seconds();
    std::free(p);
    s_result.file_save += (b - a) / kFileRounds;
    s_result.file_load += (c - b) / kFileRounds;
  }
  s_result.file_mib = (double)n / (1024.0 * 1024.0);
  s_result.ok = ok;
}

void at_safe_point(CPUState *ctx, void *) {
  measure(ctx);
  psx_machine_stop();
}

void on_frame(void *) {
  if (psx_machine_frame_count() == kFrame) psx_state_request(at_safe_point, nullptr);
  if (psx_machine_frame_count() > kFrame + 10) psx_machine_stop();
}

}  // namespace

int main(int argc, char **argv) {
  if (!bench::start_demo_machine(argc, argv, "bench_savestate", on_frame)) return 2;
  psx_machine_run();
  psx_machine_shutdown();
  if (!s_result.ok) {
    std::fprintf(stderr, "bench_savestate: the demo machine did not reach frame %llu or an image failed\n",
                 (unsigned long long)kFrame);
    return 1;
  }
  std::printf(
      "raw image %.2f MiB: save + load %.3f ms (one memcpy of it here: %.3f ms); file image %.2f MiB: save %.1f ms, "
      "load %.1f ms; ring of %d "
      "raw images %.1f MiB resident\n",
      s_result.raw_mib, s_result.raw_save_load * 1e3, s_result.copy * 1e3, s_result.file_mib, s_result.file_save * 1e3,
      s_result.file_load * 1e3, kRingImages, s_result.ring_mib);
  bench::report("savestate_raw_save_load", s_result.raw_save_load / kFrameSeconds,
                "raw image save plus load over one 16.7 ms frame", "max", 0.05);
  bench::report("savestate_file_save", s_result.file_save, "seconds per file image save", "max", 0.1);
  bench::report("savestate_file_load", s_result.file_load, "seconds per file image load", "max", 0.1);
  bench::report("savestate_ring_50_raw", s_result.ring_mib / 200.0, "resident MiB of 50 raw images over 200 MiB", "max",
                1.0);
  return 0;
}
