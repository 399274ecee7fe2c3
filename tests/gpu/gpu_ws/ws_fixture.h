// A reset GPU showing a 320 x 240 picture, widescreen set back to its
// start-up state, and the frame counter under the test's control.
#pragma once

#include <gtest/gtest.h>

#include "gpu/gpu_ws.h"
#include "machine/machine.h"
#include "tests/gpu/gpu_fixture.h"

namespace wstest {

inline void gp1(u32 word) {
  gpu_write_gp1(word);
}

inline void reset_widescreen() {
  gpu_ws_configure(4, 3, 0, 0, WS_MODE_OFF);
  gpu_ws_set_full_2d(0);
  gpu_ws_set_gte_game_mode(0);
  gpu_ws_set_gameplay_state_gate(0, nullptr, 0);
  gpu_ws_set_margin_override(-1);
  gpu_ws_set_cull_guard_pixels(0);
  gpu_ws_set_activation_guard_pixels(0);
  gpu_ws_set_auto_hooks(0, 0);
  gpu_ws_set_adaptive_backdrop_preload(0);
  psx_mod_set_world_scene_predicate(nullptr);
  psx_mod_set_retained_scene_predicate(nullptr);
  gpu_ws_set_native_scene_predicate(nullptr);
  gpu_ws_set_netplay_local_viewport(0, 0);
}

// Every guest-site table empty.
inline void clear_site_tables() {
  gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
  gpu_ws_set_slti_lower_cull_sites(nullptr, 0);
  gpu_ws_set_bias_lower_cull_sites(nullptr, 0);
  gpu_ws_set_negsub_cull_sites(nullptr, 0);
  gpu_ws_set_vxrange_cull_sites(nullptr, 0);
  gpu_ws_set_depth_cull_sites(nullptr, 0);
  gpu_ws_set_plane_nx_sites(nullptr, 0);
  gpu_ws_set_xclip_load_sites(nullptr, 0);
  gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
  gpu_ws_set_clip_edge_x_load_sites(nullptr, 0, 0);
  gpu_ws_set_cull_keep_sites(nullptr, nullptr, nullptr, 0);
  gpu_ws_set_angle_sites(nullptr, nullptr, 0);
  gpu_ws_set_signed_x_bound_sites(nullptr, nullptr, 0);
  psx_ws_set_backdrop_sites(nullptr, 0);
}

struct Widescreen : ::testing::Test {
  void SetUp() override {
    psx_machine_set_frame_count(5000);
    gputest::reset_gpu();
    gp1(0x08000001u);  // 320 wide, 15-bit, NTSC
    gp1(0x03000000u);  // display on
    reset_widescreen();
    gpu_ws_reset_scene_state();
  }
  void TearDown() override { reset_widescreen(); }
  static void at_frame(u64 f) { psx_machine_set_frame_count(f); }
  // 16:9 projection squash with every gameplay frame a game scene.
  static void squash_16_9_widened() {
    gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
    gpu_ws_set_full_2d(1);
  }
};

}  // namespace wstest
