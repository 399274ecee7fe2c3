// Cost of a busy frame's widescreen decisions against the 16.7 ms frame:
// per primitive the native-4:3 question and the overhang note, per vertex
// the projection count, and the interpreted cull sites with their margin.
#include <cstdio>

#include "bench_common.h"
#include "core/machine/machine.h"
#include "core/memory.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"

namespace {

constexpr int kPrimitives = 4000;
constexpr int kVertices = 3000;
constexpr int kSiteCalls = 2000;
constexpr int kConeCalls = 300;

volatile int g_sink;

void one_frame(u64 frame) {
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
  u32 sites[256];
  for (u32 i = 0; i < 256; ++i) sites[i] = 0x80010000u + i * 8;
  gpu_ws_set_explicit_cull_sites(nullptr, 0, sites, 256, nullptr, 0);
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

  constexpr int kFrames = 300;
  for (int f = 0; f < 20; ++f) one_frame(u64(f) + 1);
  const double t0 = bench::now_seconds();
  for (int f = 0; f < kFrames; ++f) one_frame(u64(f) + 100);
  const double per_frame = (bench::now_seconds() - t0) / kFrames;
  return bench::report("ws_decisions", per_frame / (1.0 / 59.94), "a busy frame's widescreen decisions / 16.7 ms",
                       "max", 0.01);
}
