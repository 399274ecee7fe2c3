// Cost of a frame's widescreen decisions against the 16.7 ms frame, for two
// frames: the demo disc's scene at 16:9 (native-wide) with the calls it makes
// per frame, and a synthetic busy frame (projection squash) with thousands of
// primitives, vertices and interpreted cull sites.
#include <cstdio>

#include "bench_common.h"
#include "core/memory.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "gpu/ws_sites.h"
#include "machine/machine.h"

namespace {

volatile int g_sink;

constexpr double kFrameSeconds = 1.0 / 59.94;

// Seconds per frame of `frames` calls of one_frame, after a warm-up.
template <typename Frame>
double seconds_per_frame(int frames, Frame one_frame) {
  for (int f = 0; f < 20; ++f) one_frame(u64(f) + 1);
  const double t0 = bench::now_seconds();
  for (int f = 0; f < frames; ++f) one_frame(u64(f) + 100);
  return (bench::now_seconds() - t0) / frames;
}

// The demo's scene frame, counted on the demo disc at 16:9 with the
// demo-widescreen package (every scene frame alike): 10 projection notes of
// 22 vertices (six RTPT, two RTPS of the visible faces, two of the markers),
// 7 drawing commands with 4 overhang notes (the polygons), 2 BLTZ and 2 SLTI
// at the listed cull sites (the markers' screen-edge test), 2 stores at the
// backdrop sites, and besides what those ask: 2 questions whether the frame
// is 4:3, 27 side-margin questions, 12 display-width questions, 1 wide-active
// question of the presenter and 307 site-table lookups of interpreted code;
// no aspect-cone calls.
constexpr u32 kDemoBltzSite = 0x80012000u, kDemoSltiSite = 0x80012008u;
constexpr u32 kDemoBltz = 0x04800002u, kDemoSlti = 0x28820140u;  // bltz $a0 / slti $v0, $a0, 320

void demo_setup() {
  gpu_ws_set_explicit_cull_sites(nullptr, 0, &kDemoSltiSite, 1, nullptr, 0);
  gpu_ws_set_branch_cull_sites(&kDemoBltzSite, 1, nullptr, 0, nullptr, 0);
  const u32 backdrop[2] = {0x80012040u, 0x80012044u};
  psx_ws_set_backdrop_sites(backdrop, 2);
  gpu_ws_set_gte_game_mode(1);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
}

void demo_frame(u64 frame) {
  psx_machine_set_frame_count(frame);
  int acc = 0;
  for (int i = 0; i < 6; ++i) psx_ws_note_gte_project(3);
  for (int i = 0; i < 4; ++i) psx_ws_note_gte_project(1);
  for (int i = 0; i < 2; ++i) {
    const u32 x = u32(i ? 343 : -24);
    acc += psx_ws_site_branch(kDemoBltzSite, kDemoBltz, x, s32(x) < 0);
    acc += int(psx_ws_site_slti(nullptr, kDemoSltiSite, kDemoSlti, x));
  }
  for (int i = 0; i < 2; ++i) acc += int(psx_ws_site_store_half(0x80012040u + u32(i) * 4, u32(16 + 160 * i)));
  for (int i = 0; i < 4; ++i) ws_note_overhang_polygon(i < 2 ? -32 + 359 * i : 96, i < 2 ? -17 + 359 * i : 224);
  for (int i = 0; i < 2; ++i) acc += gpu_ws_present_native_43();
  for (int i = 0; i < 27; ++i) acc += gpu_ws_native_wide_extra();
  for (int i = 0; i < 12; ++i) acc += gpu_ws_display_width();
  for (int i = 0; i < 307; ++i) acc += psx_ws_is_cull_slti_site(0x80010000u + u32(i) * 4);
  acc += ws_native_wide_active();
  g_sink = acc;
}

// The synthetic busy frame: per primitive the native-4:3 question and the
// overhang note, per vertex the projection count, and the interpreted cull
// sites with their margin.
constexpr int kPrimitives = 4000;
constexpr int kVertices = 3000;
constexpr int kSiteCalls = 2000;
constexpr int kConeCalls = 300;

void busy_setup() {
  u32 sites[256];
  for (u32 i = 0; i < 256; ++i) sites[i] = 0x80010000u + i * 8;
  gpu_ws_set_explicit_cull_sites(nullptr, 0, sites, 256, nullptr, 0);
  gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
  psx_ws_set_backdrop_sites(nullptr, 0);
  gpu_ws_set_gte_game_mode(0);
  const u32 cone_site = 0x80080000u, cone_word = 0x0085102Au;
  const s32 cosine = 724;
  const u32 counts[3] = {0x800A2000u, 0, 0}, caps[3] = {40, 0, 0}, masks[3] = {~0u, 0, 0};
  gpu_ws_set_aspect_cone(&cone_site, &cone_word, &cosine, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
                         0x800A0000u, 4, 8, 8, counts, caps, masks);
  psx_write_half_raw(0x800A0002u, 4096);
  const u32 gate_values[] = {1};
  psx_write_word_raw(0x800A1000u, 1);
  gpu_ws_set_gameplay_state_gate(0x800A1000u, gate_values, 1);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
}

void busy_frame(u64 frame) {
  psx_machine_set_frame_count(frame);
  int acc = 0;
  for (int i = 0; i < kVertices / 3; ++i) psx_ws_note_gte_project(3);
  for (int i = 0; i < kPrimitives; ++i) {
    acc += gpu_ws_present_native_43();
    ws_note_overhang_polygon(-40 + (i & 63), 300 + (i & 31));
  }
  for (int i = 0; i < kSiteCalls; ++i) {
    acc += psx_ws_is_cull_slti_site(0x80010000u + u32(i & 255) * 4);
    acc += psx_ws_cull_slti(i & 511, 320);
    acc += psx_ws_screen_x_bound(i & 255);
  }
  for (int i = 0; i < kConeCalls; ++i)
    acc += psx_ws_aspect_cone_result(0x80080000u, 1, 0x800A0100u + u32(i) * 16, (i % 200) - 100, 100, 0);
  g_sink = acc;
}

}  // namespace

int main() {
  gpu_init();
  gpu_write_gp1(0x08000001u);
  gpu_write_gp1(0x03000000u);

  demo_setup();
  const double demo = seconds_per_frame(20000, demo_frame);
  std::printf("ws_decisions_demo: %.2f us per frame, %.5f of a frame\n", demo * 1e6, demo / kFrameSeconds);
  bench::report("ws_decisions_demo", demo / kFrameSeconds, "the demo's 16:9 frame's widescreen decisions / 16.7 ms",
                "max", 0.01);

  busy_setup();
  const double busy = seconds_per_frame(3000, busy_frame);
  return bench::report("ws_decisions", busy / kFrameSeconds, "a busy frame's widescreen decisions / 16.7 ms", "max",
                       0.01);
}
