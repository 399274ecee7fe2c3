// The widescreen module's one state record, shared by its files.
#pragma once

#include <cstdint>

#include "gpu/gpu_ws.h"

struct GpuWidescreenHooks;

namespace ws {

constexpr int kSiteCap = 256;
constexpr int kSignedBoundCap = 64;
constexpr int kBackdropSiteCap = 16;
constexpr int kImmCap = 8;
constexpr int kGateCap = 16;

inline u32 phys(u32 a) {
  return a & 0x1FFFFFFFu;
}

// Sorted addresses, and the same addresses in an open-addressed index that
// answers a lookup in about one probe.
constexpr int kSiteIndexSlots = 2 * kSiteCap;
constexpr u32 kSiteIndexEmpty = 0xFFFFFFFFu;  // no physical address is this

struct SiteTable {
  u32 addr[kSiteCap];
  int count;
  u32 index[kSiteIndexSlots];
};

enum SiteKind {
  kBias,
  kSlti,
  kRange,
  kBiasLower,
  kSltiLower,
  kNegsub,
  kVxrange,
  kDepth,
  kPlaneNx,
  kXclipLoad,
  kBltz,
  kBgez,
  kBranchKeep,
  kClipEdgeXLoad,
  kSiteKinds
};

struct KeyedSite {
  u32 address;
  u32 expected;
  int keep;
};

struct ConeSite {
  u32 address;
  u32 expected;
  s32 cosine;
  u8 object_reg, x_reg, y_reg, z_reg;
  u8 queue_guard;
  u64 counters[8];
};

// Counter slots of the cone (global and per site).
enum ConeCounter { kCalls, kIdentity, kVanillaKeep, kVisibleKeep, kGuardKeep, kHystKeep, kOutside, kQueueReject };

struct ConeState {
  u32 site;
  u32 object;
  u32 frame;
  u8 inside;
};

struct Config {
  int mode;
  int num, den;
  int xnum, xden;
  int squash_margin;  // M of mode 1 before the guard
  u32 anchor_addr;
  int hud_sprt;
  int full_2d, auto_ui_squash, clear_reveal, gte_game_mode, precise_nclip;
  int auto_cull, auto_backdrop;
  int nw_hud_corners, nw_hud_tag_rects, nw_backdrop, nw_flat_backdrop, nw_phase_backdrop, nw_textured_edges;
  u32 left_hud_lo, left_hud_hi;
  u32 gate_addr;
  u32 gate_values[kGateCap];
  int gate_count;
  WsScenePredicate world, retained, native;
  int margin_override;
  int guard, activation_guard;
  SiteTable tables[kSiteKinds];
  int clip_edge_width;
  KeyedSite keep[kSiteCap];
  int keep_count;
  KeyedSite angle[kSiteCap];
  int angle_count;
  s32 angle_max_vanilla, angle_max_widened;
  u64 angle_identity, angle_calls;
  KeyedSite signed_bound[kSignedBoundCap];
  int signed_bound_count;
  u32 backdrop_sites[kBackdropSiteCap];
  int backdrop_site_count;
  u32 camera_addr;  // the camera x halfword the backdrop classifier traces
  u32 w_imms[kImmCap];
  int w_imm_count;
  u32 h_imms[kImmCap];
  int h_imm_count;
  // Local viewport (netplay split screen)
  int local_viewport_on, local_viewport_right;
  // View anchor of scrolling backgrounds: camera x, level bounds, active byte.
  u32 view_camera, view_min, view_max, view_active;
};

struct Scene {
  u32 gte_frame, gte_count, gte_prev;
  u32 last_gte, last_world3d, sust_world3d;
  u32 ovh_frame, ovh_count, ovh_prev;
  u32 last_ovh, sust_ovh;
  u32 last_tag, last_3d;
  struct {
    u32 last_seen, refresh;
    int valid, on;
  } latch;
  u32 movie_frame;
  int movie;
  struct {
    int decided, result, valid;
    u32 key;
  } hold;
  // Bumped whenever a setting or a stamp the 4:3 decision reads changes.
  u32 inputs;
  // The last fresh decision and what it was made from.
  struct {
    u32 frame, inputs, gate;
    int answer, valid;
  } decision;
};

struct Cone {
  ConeSite sites[kSiteCap];
  int count;
  u32 forward_addr;
  u32 type_offset;
  int hysteresis, reserve;
  u32 queue_count_addr[3], queue_capacity[3], queue_type_mask[3];
  ConeState state[512];
  u64 counters[8];
  u32 high_water[3];
  int wide_latched;
};

// The records, one each, defined beside the code that owns them.
extern Config g_config;
extern Scene g_scene;

inline Config &config() {
  return g_config;
}
inline Scene &scene() {
  return g_scene;
}

// The frame number the scene ages are measured in.
u32 now();
// 1 when the configured aspect is wider than 4:3.
bool aspect_wider();
bool ratio_active();
// The widening margin M (override, native-wide, squash or 0).
int margin();
// A setting or stamp the scene decision reads has changed.
inline void scene_inputs_changed() {
  ++g_scene.inputs;
}
// Per-side margin of the netplay local viewport; 0 when it is inactive.
int local_viewport_margin(int *width, int *base_x);
// The native-wide members of the GPU's hook table.
void native_wide_hooks(GpuWidescreenHooks *hooks);
// Registers the interpreter's site hooks while the picture may be widened
// (a mode other than off, or a margin override) and they are installed.
void sync_interp_hooks();

}  // namespace ws
