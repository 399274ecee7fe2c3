/*
 * Hands the game's widescreen tables to the GPU and GTE code, then keeps the projection in step
 * with the display aspect. s_projection holds what the game offers and what was last applied, so
 * that repeated calls with the same result do nothing. apply_widescreen_mode fills it and applies
 * a first aspect; refresh_widescreen_projection takes over once the game has started and reads the
 * aspect from g_video. Code that needs the projection redone sets the stored mode to -1 and then
 * refreshes.
 */
#include "frontend/startup_widescreen.h"

#include <string>
#include <vector>

#include "config/game_config.h"
#include "core/fntrace.h"
#include "core/psx_netplay_hooks.h"
#include "devices/gte_ws.h"
#include "frontend/display_aspect.h"
#include "frontend/video_state.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "netplay/psx_netplay.h"

extern "C" {
int g_ws_native_wide;
int g_netplay_local_viewport;
int g_netplay_local_viewport_aspect;
}

namespace {

int count(const std::vector<uint32_t> &v) {
  return int(v.size());
}

// Turns each list of site records into parallel arrays, where one index across the arrays
// describes one site. The vectors are reused between the tables and must be cleared first, or the
// sites of one table would leak into the next. The pointers passed on are valid only until the
// vectors change or this function returns.
void apply_keyed_sites(const MorvathenV4::GameConfig &g) {
  std::vector<u32> addr, word;
  std::vector<int> keep;
  for (const auto &s : g.cull_keep) {
    addr.push_back(s.address);
    word.push_back(s.expected);
    keep.push_back(s.result);
  }
  gpu_ws_set_cull_keep_sites(addr.data(), word.data(), keep.data(), int(addr.size()));
  addr.clear();
  word.clear();
  for (const auto &s : g.cull_angle) {
    addr.push_back(s.address);
    word.push_back(s.expected);
  }
  gpu_ws_set_angle_sites(addr.data(), word.data(), int(addr.size()));
  addr.clear();
  word.clear();
  for (const auto &s : g.signed_x_bounds) {
    addr.push_back(s.address);
    word.push_back(s.expected);
  }
  gpu_ws_set_signed_x_bound_sites(addr.data(), word.data(), int(addr.size()));
}

// Same parallel layout as the keyed sites, with register numbers narrowed to a byte and the queue
// guard stored as 0 or 1. An empty site list still makes the call, with a count of 0.
void apply_aspect_cone(const MorvathenV4::GameConfig &g) {
  std::vector<u32> addr, word;
  std::vector<s32> cosine;
  std::vector<u8> obj, x, y, z, guard;
  for (const auto &s : g.aspect_cone_sites) {
    addr.push_back(s.address);
    word.push_back(s.expected);
    cosine.push_back(s.cosine_threshold);
    obj.push_back(u8(s.object_reg));
    x.push_back(u8(s.x_reg));
    y.push_back(u8(s.y_reg));
    z.push_back(u8(s.z_reg));
    guard.push_back(s.queue_guard ? 1 : 0);
  }
  // Exactly three queues are copied, so queue_capacities needs at least three entries.
  u32 capacities[3];
  for (int i = 0; i < 3; ++i) capacities[i] = u32(g.queue_capacities[size_t(i)]);
  gpu_ws_set_aspect_cone(addr.data(), word.data(), cosine.data(), obj.data(), x.data(), y.data(), z.data(),
                         guard.data(), int(addr.size()), g.forward_addr, u32(g.object_type_offset),
                         g.hysteresis_pixels, g.queue_reserve, g.queue_count_addrs.data(), capacities,
                         g.queue_type_masks.data());
}

}  // namespace

// The site tables are passed as a pointer into the vectors of `g` plus a count, so a pointer stays
// valid only while `g` lives and its vectors are unchanged. A table the game leaves empty is
// passed with count 0, which states its size on every call.
void apply_game_widescreen(const MorvathenV4::GameConfig &g) {
  gpu_ws_set_auto_ui_squash(g.auto_ui_squash);
  gpu_ws_set_full_2d(g.full_2d);
  gpu_ws_bg2d_configure(g.layer_base, g.ring_base, g.map_size_addr, g.layer_stride_addr, g.ring_cols, g.layer_count,
                        g.layer_struct_stride, g.packet_cap);
  gpu_ws_set_gte_game_mode(g.gte_game_mode);
  gpu_ws_set_precise_nclip(g.precise_nclip);
  gpu_ws_set_gameplay_state_gate(g.gameplay_state_addr, g.gameplay_state_values.data(),
                                 count(g.gameplay_state_values));
  gpu_ws_set_nw_hud_corners(g.nw_hud_corners);
  gpu_ws_set_nw_left_hud_packet_range(g.nw_left_hud_packet_lo, g.nw_left_hud_packet_hi);
  gpu_ws_set_nw_backdrop(g.nw_backdrop);
  gpu_ws_set_nw_flat_backdrop(g.nw_flat_backdrop);
  gpu_ws_set_nw_phase_backdrop(g.nw_phase_backdrop);
  gpu_ws_set_nw_textured_edges(g.nw_textured_edges, g.nw_textured_edge_scale);
  gl_renderer_set_wide_fast(!g.nw_full_mirror);  // a full mirror draws the 4:3 interior into the wide surface too
  gpu_ws_set_clear_reveal(g.clear_reveal);
  gpu_ws_set_cull_guard_pixels(g.guard_pixels);
  gpu_ws_set_activation_guard_pixels(g.activation_guard_pixels);
  gpu_ws_set_explicit_cull_sites(g.bias_sites.data(), count(g.bias_sites), g.slti_sites.data(),
                                 count(g.slti_sites), g.range_sites.data(), count(g.range_sites));
  gpu_ws_set_slti_lower_cull_sites(g.slti_lower_sites.data(), count(g.slti_lower_sites));
  gpu_ws_set_bias_lower_cull_sites(g.bias_lower_sites.data(), count(g.bias_lower_sites));
  gpu_ws_set_negsub_cull_sites(g.negsub_sites.data(), count(g.negsub_sites));
  gpu_ws_set_vxrange_cull_sites(g.vxrange_sites.data(), count(g.vxrange_sites));
  gpu_ws_set_depth_cull_sites(g.depth_sites.data(), count(g.depth_sites));
  gpu_ws_set_plane_nx_sites(g.plane_nx_sites.data(), count(g.plane_nx_sites));
  gpu_ws_set_xclip_load_sites(g.xclip_load_sites.data(), count(g.xclip_load_sites));
  gpu_ws_set_branch_cull_sites(g.bltz_sites.data(), count(g.bltz_sites), g.bgez_sites.data(),
                               count(g.bgez_sites), g.branch_keep_sites.data(), count(g.branch_keep_sites));
  gpu_ws_set_clip_edge_x_load_sites(g.clip_edge_x_load_sites.data(), count(g.clip_edge_x_load_sites),
                                    int(g.clip_edge_width));
  apply_keyed_sites(g);
  apply_aspect_cone(g);
  gpu_ws_set_auto_hooks(g.auto_screen_x, g.auto_backdrop);
  gpu_ws_set_cull_imms(g.screen_w_imms.data(), count(g.screen_w_imms), g.screen_h_imms.data(),
                       count(g.screen_h_imms));
  psx_ws_set_backdrop_sites(g.backdrop_x_sites.data(), count(g.backdrop_x_sites));
  gpu_ws_set_backdrop_camera_addr(g.backdrop_camera_addr);
  gte_ws_configure_dome_sites(g.dome_call_sites.data(), count(g.dome_call_sites));
  // Comes last, when all the tables above have been handed over.
  gpu_ws_install_hooks();
}

namespace {

// What the game offers and what was last applied (mode -1: apply again).
struct Projection {
  bool offered = false, hud_sprt = false;
  u32 anchor = 0;
  // Set by the first refresh after the game starts, and cleared only by apply_widescreen_mode.
  bool engaged = false;
  int mode = -1, num = 0, den = 0;
};
Projection s_projection;

void apply_projection(int num, int den) {
  Projection &p = s_projection;
  // Integer cross-multiplication: 16:9 gives 48 > 36 and is wide, 4:3 gives 12 > 12 and is not.
  // Narrower shapes such as 5:4 (15 > 16) also end in the off mode. Both numbers are expected to
  // be positive.
  const bool wide = p.offered && 3 * num > 4 * den;
  // A netplay split screen draws each seat's half natively wide; otherwise
  // a local viewport widens the projection.
  const bool native = g_netplay_local_viewport == 1
                          ? psx_netplay_active() && gpu_last_frame_vertical_split_screen()
                          : g_ws_native_wide != 0;
  const int mode = !wide ? WS_MODE_OFF : native ? WS_MODE_NATIVE_WIDE : WS_MODE_SQUASH;
  // The mode is part of the comparison because it can change while the aspect stays put: at 16:9,
  // a netplay split screen appearing turns squash into native-wide.
  if (mode == p.mode && num == p.num && den == p.den) return;
  p.mode = mode;
  p.num = num;
  p.den = den;
  // Only squash gives the GTE the real aspect. Native-wide keeps its projection at 4:3, as does
  // the off mode, while gpu_ws_configure receives the true num:den in every mode.
  if (mode == WS_MODE_SQUASH)
    gte_set_display_aspect(num, den);
  else
    gte_set_display_aspect(4, 3);
  gpu_ws_configure(num, den, p.anchor, p.hud_sprt, mode);
}

}  // namespace

// A null `game` clears every switch, which leads to the off mode. Resetting the stored mode makes
// the given aspect apply at once, and clearing `engaged` keeps later refreshes idle until the game
// is seen to have started.
void apply_widescreen_mode(const MorvathenV4::GameConfig *game, int num, int den) {
  Projection &p = s_projection;
  p.offered = game && game->offer;
  g_ws_native_wide = game && game->native_wide ? 1 : 0;
  g_netplay_local_viewport = game && game->local_viewport == "vertical_split" ? 1 : 0;
  const std::string aspect = game ? game->local_viewport_aspect : std::string();
  // The match is exact; an unknown or empty string becomes 0, which leaves the netplay viewport
  // off.
  g_netplay_local_viewport_aspect = aspect == "16:9" ? 1 : aspect == "21:9" ? 2 : aspect == "adaptive" ? 3 : 0;
  p.hud_sprt = game && game->hud_sprt_squash;
  p.anchor = game ? game->sprite_anchor_addr : 0;
  p.engaged = false;
  p.mode = -1;
  apply_projection(num, den);
}

// Engaging happens once, and the reset mode forces one application at that moment even if the
// aspect equals the one from start-up. After that, apply_projection filters out the unchanged
// frames.
void refresh_widescreen_projection(void) {
  Projection &p = s_projection;
  if (!p.engaged && fntrace_is_game_started()) {
    p.engaged = true;
    p.mode = -1;
  }
  if (p.engaged) apply_projection(g_video.aspect_num, g_video.aspect_den);
}

bool widescreen_engaged(void) {
  return s_projection.engaged;
}

extern "C" {

// When the viewport is turned off, the display aspect is left as it is.
void apply_netplay_local_viewport_aspect(int enable) {
  if (!enable || g_netplay_local_viewport != 1 || g_netplay_local_viewport_aspect == 0) {
    gpu_ws_set_netplay_local_viewport(0, 0);
    return;
  }
  gpu_ws_set_netplay_local_viewport(1, psx_netplay_local_slot());
  if (g_netplay_local_viewport_aspect == 2) {
    psx_mod_set_fixed_display_aspect(21, 9);
    return;
  }
  // Adaptive starts from a fixed 16:9 and then adds the 21:9 limit, so the fixed call comes first.
  psx_mod_set_fixed_display_aspect(16, 9);
  if (g_netplay_local_viewport_aspect == 3) psx_mod_set_adaptive_display_aspect(21, 9);
}

// The flag must be stored before the refresh, which reads it. Before the game has started the
// refresh does nothing, and the new value takes effect when the projection engages.
void psx_ws_set_native_wide(int on) {
  s_projection.mode = -1;
  g_ws_native_wide = on ? 1 : 0;
  refresh_widescreen_projection();
}

int psx_ws_get_native_wide(void) {
  return g_ws_native_wide;
}

// The adaptive path returns the setter's answer and leaves the presenters to later frames. A
// rejected fixed aspect returns before any presenter or the projection is touched.
int psx_debug_display_aspect(int num, int den, int adaptive) {
  if (adaptive) return psx_mod_set_adaptive_display_aspect(unsigned(num), unsigned(den));
  if (!psx_mod_set_fixed_display_aspect(unsigned(num), unsigned(den))) return 0;
  gl_renderer_set_display_aspect(num, den);
  vk_renderer_set_display_aspect(num, den);
  if (host_window_exists()) {
    // Multiplied before dividing to keep the fraction: 16:9 at scale 1 gives 7680 / 9 = 853, while
    // 16 / 9 first would give 1 and a width of 480.
    g_logical_w = num * g_video.scale * 480 / den;
    host_set_logical_size(g_logical_w, g_video.scale * 480);
  }
  s_projection.mode = -1;
  refresh_widescreen_projection();
  return 1;
}

}  // extern "C"
