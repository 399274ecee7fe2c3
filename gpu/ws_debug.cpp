// One record of every widescreen decision and counter, for the debug server.
#include "core/frame_counter.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_tarvo.h"
#include "gpu/ws_ui_prepass.h"

// Collects the configuration, scene state, view, UI prepass and cull counters into one record. It
// is built in a zeroed local and copied out by the last statement, so the caller's record changes
// in a single assignment; a null pointer does nothing. Most values are plain reads of state kept
// elsewhere, so the record describes the moment of the call and not a finished frame.
extern "C" void gpu_ws_get_debug(GpuWsDebug *out) {
  if (!out) return;
  GpuWsDebug d{};
  const ws::Config &c = ws::config();
  const ws::Scene &s = ws::scene();
  d.configured = ws::ratio_active() ? 1 : 0;
  d.present_native_43 = gpu_ws_present_native_43();
  d.active = d.configured && !d.present_native_43;
  d.game_mode = gpu_ws_game_scene();
  d.x_margin = psx_ws_x_margin();
  d.activation_margin = psx_ws_activation_margin();
  d.squash_num = c.xnum;
  d.squash_den = c.xden;
  d.mode = c.mode;
  const s32 e = gpu_ws_native_wide_extra();
  // Total for both sides, while gpu_ws_native_wide_extra gives one: 53 per side is reported as
  // 106.
  d.nw_extra = 2 * e;
  d.view_anchor = ws_view_active();
  GpuWsView view;
  ws_view_current(&view);
  d.view_left = view.left;
  d.view_right = view.right;
  d.view_shift = view.shift;
  d.view_pad_left = view.pad_left;
  d.view_pad_right = view.pad_right;
  d.bg2d_generations = gpu_ws_tarvo_generations();
  d.cur_frame = psx_machine_frame_count();
  d.last_tag_frame = s.last_tag;
  d.last_3d_frame = s.last_3d;
  d.gte_verts = s.gte_prev;
  d.last_world3d_frame = s.sust_world3d;
  d.ovh_prims = s.ovh_prev;
  d.last_ovh_frame = s.sust_ovh;
  const ws::UiPrepass &p = ws::ui_prepass();
  d.auto_ui_configured = c.auto_ui_squash;
  d.auto_ui_dense = p.dense;
  // The internal no-rank marker goes out as -1.
  d.ot_rank = p.rank == ws::kNoRank ? -1 : p.rank;
  d.candidates = p.candidates;
  d.transforms = p.transforms;
  // Has to have room for the counters the call writes; the ws enumerators below are its indexes,
  // so the two must stay in step.
  u64 cone[8];
  gpu_ws_aspect_cone_counters(cone, d.queue_highwater);
  d.cone_calls = cone[ws::kCalls];
  d.cone_identity_43 = cone[ws::kIdentity];
  d.cone_vanilla_keep = cone[ws::kVanillaKeep];
  d.cone_visible_keep = cone[ws::kVisibleKeep];
  d.cone_guard_keep = cone[ws::kGuardKeep];
  d.cone_hysteresis_keep = cone[ws::kHystKeep];
  d.cone_outside_reject = cone[ws::kOutside];
  d.cone_queue_reject = cone[ws::kQueueReject];
  gpu_ws_angle_stats(&d.max_vanilla, &d.max_widened, &d.angle_identity_43, &d.angle_calls);
  *out = d;
}
