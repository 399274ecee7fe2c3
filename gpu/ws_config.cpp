// Widescreen configuration: mode and aspect, switches and the guest site
// tables, each replaced whole by its setter.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <numeric>

#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_state.h"
#include "util/psx_log.h"

namespace ws {
namespace {

// Holds the single widescreen configuration and answers queries about guest code addresses from
// it. Setters normalise what they store: switches become 0 or 1, lists are cut to their capacity
// and site addresses pass through ws::phys, as the queries' addresses do. The cull site tables are
// sorted, freed of duplicates and mirrored in a hash index, which in_table probes for the query
// functions. Setters that influence the scene decision also call scene_inputs_changed, and a new
// mode or margin override refreshes the interpreter hooks.
Config make_default() {
  Config c{};
  c.num = 4;
  c.den = 3;
  c.xnum = c.xden = 1;
  c.margin_override = -1;
  c.clip_edge_width = 320;
  c.w_imms[0] = 320;
  c.w_imms[1] = 321;
  c.w_imm_count = 2;
  c.h_imms[0] = 224;
  c.h_imms[1] = 241;
  c.h_imm_count = 2;
  c.camera_addr = 0x1F800176u;
  for (SiteTable &t : c.tables) std::fill(std::begin(t.index), std::end(t.index), kSiteIndexEmpty);
  return c;
}


// Indexed by SiteKind, so the order has to follow the enumerators or the cap warning names the
// wrong table.
const char *const kTableNames[kSiteKinds] = {
    "bias_sites",     "slti_sites", "range_sites", "bias_lower_sites", "slti_lower_sites",
    "negsub_sites",   "vxrange_sites", "depth_sites", "plane_nx_sites", "xclip_load_sites",
    "bltz_sites",     "bgez_sites", "branch_keep_sites", "clip_edge_x_load_sites"};

// Ties the slot count to the shift by 32 - 9 below; a different index size needs both changed
// together.
static_assert(kSiteIndexSlots == 1 << 9);
u32 index_slot(u32 address) {
  // Instructions are word aligned, so the two low bits carry nothing and are dropped. The product
  // wraps at 32 bits and its top nine bits are the slot, 0 to 511: address 4 lands in slot 316 and
  // address 8 in slot 120.
  return ((address >> 2) * 0x9E3779B1u) >> (32 - 9);
}

void build_index(SiteTable &t) {
  std::fill(std::begin(t.index), std::end(t.index), kSiteIndexEmpty);
  for (int i = 0; i < t.count; ++i) {
    // A taken slot passes the address on to the next one, wrapping from the last slot to 0.
    // in_table walks the same path, so a change to the hash or the step has to be made in both.
    u32 s = index_slot(t.addr[i]);
    while (t.index[s] != kSiteIndexEmpty) s = (s + 1) & (kSiteIndexSlots - 1);
    t.index[s] = t.addr[i];
  }
}

void store_table(SiteKind kind, const u32 *sites, int count) {
  SiteTable &t = g_config.tables[kind];
  // A null list or a negative count leaves the table empty, which is how a caller clears it.
  t.count = 0;
  if (sites && count >= 0) {
    if (count > kSiteCap) {
      psx_log(PSX_LOG_WARN,
              "[widescreen] %s: %d sites exceed the interpreter cap of %d; sites past the cap stay vanilla in "
              "interpreted code\n",
              kTableNames[kind], count, kSiteCap);
      // The cut comes before sorting, so the entries that survive are the first kSiteCap in the
      // caller's order, not the lowest addresses.
      count = kSiteCap;
    }
    for (int i = 0; i < count; ++i) t.addr[i] = phys(sites[i]);
    // std::unique removes adjacent duplicates alone, so the sort has to come first: 8, 4, 8
    // becomes 4, 8 with a count of 2. Comparing after phys also merges two entries that map to the
    // same physical address.
    std::sort(t.addr, t.addr + count);
    t.count = int(std::unique(t.addr, t.addr + count) - t.addr);
  }
  // Rebuilt for an empty table too, so that no address of the old list stays in the index.
  build_index(t);
}

// The index holds at most half its slots, so a probe run ends at an empty slot.
int in_table(SiteKind kind, u32 address) {
  const SiteTable &t = g_config.tables[kind];
  if (t.count == 0) return 0;
  const u32 a = phys(address);
  for (u32 s = index_slot(a);; s = (s + 1) & (kSiteIndexSlots - 1)) {
    if (t.index[s] == a) return 1;
    if (t.index[s] == kSiteIndexEmpty) return 0;
  }
}

int clamp_guard(int pixels) {
  return std::clamp(pixels, 0, 256);
}

// Returns the new count for the caller to store, and 0 for missing lists, so bad input empties the
// list. Entries keep the caller's order and duplicates. Without a results array each result is 0.
int store_keyed(KeyedSite *dst, int cap, const u32 *addresses, const u32 *expected, const int *results, int count) {
  if (!addresses || !expected || count < 1) return 0;
  count = std::min(count, cap);
  for (int i = 0; i < count; ++i)
    dst[i] = KeyedSite{phys(addresses[i]), expected[i], results && results[i] != 0 ? 1 : 0};
  return count;
}

// Unlike the site tables, a null or empty list leaves the current values in place, so the defaults
// 320, 321 and 224, 241 survive. Values are cut to 16 bits, the width of an instruction's
// immediate field.
void store_imms(u32 *dst, int &dst_count, const u32 *values, int count) {
  if (!values || count < 1) return;
  dst_count = std::min(count, kImmCap);
  for (int i = 0; i < dst_count; ++i) dst[i] = values[i] & 0xFFFFu;
}

}  // namespace

Config g_config = make_default();

}  // namespace ws

using ws::g_config;

extern "C" {

int g_ws_tex_edge_pct;

void gpu_ws_configure(int num, int den, u32 anchor_addr, int hud_sprite_squash, int mode) {
  g_config.mode = std::clamp(mode, 0, 2);
  // A numerator or denominator below 1 falls back to its 4:3 value, which also keeps the gcd and
  // the divisions below away from zero.
  g_config.num = num < 1 ? 4 : num;
  g_config.den = den < 1 ? 3 : den;
  g_config.xnum = g_config.xden = 1;
  if (g_config.mode == WS_MODE_SQUASH) {
    // The squash ratio is 4:3 divided by the target aspect, in lowest terms. For 16:9, n is 48 and
    // d is 36, their gcd is 12 and the ratio is 3/4. Other modes keep 1/1.
    const int n = 3 * g_config.num, d = 4 * g_config.den;
    const int g = std::gcd(d, n);
    g_config.xnum = d / g;
    g_config.xden = n / g;
  }
  // Extra pixels per side of a 320-pixel screen, rounded to nearest by adding half the divisor:
  // for 3/4 this is (160 + 1) / 3 = 53. A ratio of 1/1 gives 0.
  g_config.squash_margin = ((g_config.xden - g_config.xnum) * 160 + g_config.xnum / 2) / g_config.xnum;
  g_config.anchor_addr = anchor_addr;
  g_config.hud_sprt = hud_sprite_squash ? 1 : 0;
  // These calls come after the fields are stored, since sync_interp_hooks reads the new mode from
  // the configuration.
  ws::scene_inputs_changed();
  gpu_ws_sync_target();
  ws::sync_interp_hooks();
}

void gpu_ws_set_auto_ui_squash(int on) {
  g_config.auto_ui_squash = on ? 1 : 0;
  ws_ui_prepass_discard();
}
void gpu_ws_set_full_2d(int on) {
  g_config.full_2d = on ? 1 : 0;
  ws::scene_inputs_changed();
}
void gpu_ws_set_gte_game_mode(int on) {
  g_config.gte_game_mode = on ? 1 : 0;
  ws::scene_inputs_changed();
}
void gpu_ws_set_precise_nclip(int on) {
  g_config.precise_nclip = on ? 1 : 0;
}
void gpu_ws_set_gameplay_state_gate(u32 address, const u32 *values, int count) {
  g_config.gate_addr = address;
  // A null list gives a count of 0, and values past kGateCap are dropped.
  g_config.gate_count = values ? std::clamp(count, 0, ws::kGateCap) : 0;
  for (int i = 0; i < g_config.gate_count; ++i) g_config.gate_values[i] = values[i];
  ws::scene_inputs_changed();
}
void gpu_ws_set_nw_hud_corners(int on) {
  g_config.nw_hud_corners = on ? 1 : 0;
}
// view_packet reads the range as half open and ignores it unless lo is below hi, so equal ends
// switch it off.
void gpu_ws_set_nw_left_hud_packet_range(u32 lo, u32 hi) {
  g_config.left_hud_lo = ws::phys(lo);
  g_config.left_hud_hi = ws::phys(hi);
}
void gpu_ws_set_nw_backdrop(int on) {
  g_config.nw_backdrop = on ? 1 : 0;
}
void gpu_ws_set_nw_flat_backdrop(int on) {
  g_config.nw_flat_backdrop = on ? 1 : 0;
}
int gpu_ws_nw_flat_backdrop_enabled(void) {
  return g_config.nw_flat_backdrop;
}
void gpu_ws_set_nw_phase_backdrop(int on) {
  g_config.nw_phase_backdrop = on ? 1 : 0;
}
void gpu_ws_set_nw_textured_edges(int on, int scale_pct) {
  g_config.nw_textured_edges = on ? 1 : 0;
  // Stored as given: gpu_ws_backdrop_stretch turns 150 into a factor of 1.5 and uses the plain
  // backdrop factor for values below 1.
  g_ws_tex_edge_pct = scale_pct;
}
void gpu_ws_set_signed_x_bound_sites(const u32 *addresses, const u32 *expected, int count) {
  g_config.signed_bound_count =
      ws::store_keyed(g_config.signed_bound, ws::kSignedBoundCap, addresses, expected, nullptr, count);
}
void gpu_ws_set_clear_reveal(int on) {
  g_config.clear_reveal = on ? 1 : 0;
}
void gpu_ws_set_cull_guard_pixels(int pixels) {
  g_config.guard = ws::clamp_guard(pixels);
}
void gpu_ws_set_activation_guard_pixels(int pixels) {
  g_config.activation_guard = ws::clamp_guard(pixels);
}
// The three tables are replaced together, so a null list clears its table instead of keeping the
// old sites.
void gpu_ws_set_explicit_cull_sites(const u32 *bias, int bias_count, const u32 *slti, int slti_count,
                                    const u32 *range, int range_count) {
  ws::store_table(ws::kBias, bias, bias_count);
  ws::store_table(ws::kSlti, slti, slti_count);
  ws::store_table(ws::kRange, range, range_count);
}
void gpu_ws_set_slti_lower_cull_sites(const u32 *sites, int count) {
  ws::store_table(ws::kSltiLower, sites, count);
}
void gpu_ws_set_bias_lower_cull_sites(const u32 *sites, int count) {
  ws::store_table(ws::kBiasLower, sites, count);
}
void gpu_ws_set_negsub_cull_sites(const u32 *sites, int count) {
  ws::store_table(ws::kNegsub, sites, count);
}
void gpu_ws_set_vxrange_cull_sites(const u32 *sites, int count) {
  ws::store_table(ws::kVxrange, sites, count);
}
void gpu_ws_set_depth_cull_sites(const u32 *sites, int count) {
  ws::store_table(ws::kDepth, sites, count);
}
void gpu_ws_set_plane_nx_sites(const u32 *sites, int count) {
  ws::store_table(ws::kPlaneNx, sites, count);
}
void gpu_ws_set_xclip_load_sites(const u32 *sites, int count) {
  ws::store_table(ws::kXclipLoad, sites, count);
}
void gpu_ws_set_branch_cull_sites(const u32 *bltz, int bltz_count, const u32 *bgez, int bgez_count,
                                  const u32 *keep, int keep_count) {
  ws::store_table(ws::kBltz, bltz, bltz_count);
  ws::store_table(ws::kBgez, bgez, bgez_count);
  ws::store_table(ws::kBranchKeep, keep, keep_count);
}
void gpu_ws_set_clip_edge_x_load_sites(const u32 *sites, int count, int width) {
  ws::store_table(ws::kClipEdgeXLoad, sites, count);
  g_config.clip_edge_width = width == 0 ? 320 : width;
}
void gpu_ws_set_cull_keep_sites(const u32 *addresses, const u32 *expected, const int *results, int count) {
  g_config.keep_count = ws::store_keyed(g_config.keep, ws::kSiteCap, addresses, expected, results, count);
}
void gpu_ws_set_angle_sites(const u32 *addresses, const u32 *expected, int count) {
  g_config.angle_count = ws::store_keyed(g_config.angle, ws::kSiteCap, addresses, expected, nullptr, count);
  // The statistics start again with the new list, so they do not mix calls made under two sets of
  // sites.
  g_config.angle_max_vanilla = g_config.angle_max_widened = 0;
  g_config.angle_identity = g_config.angle_calls = 0;
}
void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop) {
  g_config.auto_cull = auto_cull ? 1 : 0;
  g_config.auto_backdrop = auto_backdrop ? 1 : 0;
}
int psx_ws_auto_cull_on(void) {
  return g_config.auto_cull;
}
void gpu_ws_set_cull_imms(const u32 *widths, int width_count, const u32 *heights, int height_count) {
  ws::store_imms(g_config.w_imms, g_config.w_imm_count, widths, width_count);
  ws::store_imms(g_config.h_imms, g_config.h_imm_count, heights, height_count);
}
void psx_ws_set_backdrop_sites(const u32 *sites, int count) {
  // A null list or a count below 1 clears the sites. This list has no index;
  // psx_ws_is_backdrop_site scans it, so order and duplicates do not matter.
  g_config.backdrop_site_count = sites && count > 0 ? std::min(count, ws::kBackdropSiteCap) : 0;
  for (int i = 0; i < g_config.backdrop_site_count; ++i) g_config.backdrop_sites[i] = ws::phys(sites[i]);
}
void gpu_ws_set_backdrop_camera_addr(u32 address) {
  g_config.camera_addr = address;
}
u32 psx_ws_backdrop_camera_addr(void) {
  return g_config.camera_addr;
}

void psx_mod_set_world_scene_predicate(WsScenePredicate fn) {
  g_config.world = fn;
  ws::scene_inputs_changed();
}
void psx_mod_set_retained_scene_predicate(WsScenePredicate fn) {
  g_config.retained = fn;
  auto &hold = ws::scene().hold;
  // The held verdict came from the previous predicate, so it is reset before the scene inputs are
  // marked as changed; otherwise the new predicate could inherit it.
  hold.decided = 0;
  hold.result = 1;
  hold.valid = 0;
  hold.key = 0;
  ws::scene_inputs_changed();
}
void gpu_ws_set_native_scene_predicate(WsScenePredicate fn) {
  g_config.native = fn;
  ws::scene_inputs_changed();
}
void gpu_ws_set_adaptive_backdrop_preload(int on) {
  g_ws_bd_margin = on ? -2 : 0;
}
void gpu_ws_set_margin_override(int pixels) {
  g_config.margin_override = pixels;
  // An override of 0 or more brings in the interpreter hooks even with the mode off, and a
  // negative one leaves that to the mode, so the hooks have to be synced here.
  ws::sync_interp_hooks();
}
void gpu_ws_set_nw_hud_tag_rects(int on) {
  g_config.nw_hud_tag_rects = on ? 1 : 0;
}

int gpu_ws_mode(void) {
  return g_config.mode;
}
void gpu_ws_squash_ratio(int *num, int *den) {
  if (num) *num = g_config.xnum;
  if (den) *den = g_config.xden;
}
void gpu_ws_aspect(int *num, int *den) {
  if (num) *num = g_config.num;
  if (den) *den = g_config.den;
}

int psx_ws_is_cull_bias_site(u32 a) {
  return ws::in_table(ws::kBias, a);
}
int psx_ws_is_cull_bias_lower_site(u32 a) {
  return ws::in_table(ws::kBiasLower, a);
}
int psx_ws_is_cull_slti_site(u32 a) {
  return ws::in_table(ws::kSlti, a);
}
int psx_ws_is_cull_slti_lower_site(u32 a) {
  return ws::in_table(ws::kSltiLower, a);
}
int psx_ws_is_cull_negsub_site(u32 a) {
  return ws::in_table(ws::kNegsub, a);
}
int psx_ws_is_cull_vxrange_site(u32 a) {
  return ws::in_table(ws::kVxrange, a);
}
int psx_ws_is_cull_depth_site(u32 a) {
  return ws::in_table(ws::kDepth, a);
}
int psx_ws_is_cull_range_site(u32 a) {
  return ws::in_table(ws::kRange, a);
}
int psx_ws_is_cull_plane_nx_site(u32 a) {
  return ws::in_table(ws::kPlaneNx, a);
}
int psx_ws_is_cull_xclip_load_site(u32 a) {
  return ws::in_table(ws::kXclipLoad, a);
}
int psx_ws_is_cull_bltz_site(u32 a) {
  return ws::in_table(ws::kBltz, a);
}
int psx_ws_is_cull_bgez_site(u32 a) {
  return ws::in_table(ws::kBgez, a);
}
int psx_ws_is_cull_branch_keep_site(u32 a) {
  return ws::in_table(ws::kBranchKeep, a);
}
int psx_ws_is_cull_clip_edge_x_load_site(u32 a) {
  return ws::in_table(ws::kClipEdgeXLoad, a);
}
int psx_ws_clip_edge_width(void) {
  return g_config.clip_edge_width;
}
// Both the address and the instruction word have to match, so different code loaded at the same
// guest address is not taken for the site.
int psx_ws_is_signed_x_bound_site(u32 address, u32 instruction) {
  const u32 a = ws::phys(address);
  for (int i = 0; i < g_config.signed_bound_count; ++i)
    if (g_config.signed_bound[i].address == a && g_config.signed_bound[i].expected == instruction) return 1;
  return 0;
}
int psx_ws_is_backdrop_site(u32 address) {
  const u32 a = ws::phys(address);
  return std::find(g_config.backdrop_sites, g_config.backdrop_sites + g_config.backdrop_site_count, a) !=
         g_config.backdrop_sites + g_config.backdrop_site_count;
}
// The stored widths are 16-bit values and the argument is compared as it comes, so a caller has to
// pass the immediate zero-extended; a sign-extended negative one finds no match.
int psx_ws_is_cull_w_imm(u32 value) {
  return std::find(g_config.w_imms, g_config.w_imms + g_config.w_imm_count, value) !=
         g_config.w_imms + g_config.w_imm_count;
}

}  // extern "C"
