// Whether the current frame is widened (3D gameplay) or shown at native 4:3
// (menus, movies, 2D screens), and the widening margin M: how many 320-scale
// pixels the visible area grows on each side.
#include <algorithm>
#include <cstring>

#include "config/host_options.h"
#include "core/frame_counter.h"
#include "core/memory.h"
#include "devices/mdec.h"
#include "gpu/gpu.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_state.h"

namespace ws {
namespace {

constexpr u32 kLongAgo = 1000;

Scene make_scene() {
  Scene s{};
  s.gte_frame = s.ovh_frame = s.movie_frame = 0xFFFFFFFFu;
  s.last_gte = s.last_world3d = s.sust_world3d = s.last_ovh = s.sust_ovh = s.last_tag = s.last_3d = 0u - kLongAgo;
  return s;
}

// PSX_WS_FORCE_2D; read when deciding, not in make_scene, which runs before main.
bool forced_2d() {
  return psx_host_options()->ws_force_2d != 0;
}


GpuDisplayInfo display() {
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  return d;
}

// Asked per primitive: the width alone, not the whole display description.
int display_width() {
  return gpu_display_width_for_draw();
}

// floor((4den + (3num - 4den) W) / (8den)): W (3num - 4den) / (8den) rounded half up.
// Kept for the last width and aspect asked.
int wide_margin(int w) {
  static struct {
    int w, num, den, margin;
  } last = {0, 4, 3, 0};
  const Config &c = config();
  if (w == last.w && c.num == last.num && c.den == last.den) return last.margin;
  const s64 den4 = 4 * s64(c.den), num3 = 3 * s64(c.num);
  last = {w, c.num, c.den, int((den4 + (num3 - den4) * w) / (8 * s64(c.den)))};
  return last.margin;
}

// The gate word, straight from RAM when it lies there (asked per primitive).
u32 gate_word(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  if ((p & 0x1F800000u) != 0 || p % 4 != 0) return psx_read_word_raw(address);
  u32 word;
  std::memcpy(&word, g_psx_mem.ram + (p & g_psx_mem.ram_mask), 4);
  return word;
}

bool game_scene(u32 t) {
  const Config &c = config();
  if (c.mode == WS_MODE_NATIVE_WIDE && c.world && c.world()) return true;
  if (c.gate_addr && c.gate_count > 0) {
    const u32 word = gate_word(c.gate_addr);
    return std::find(c.gate_values, c.gate_values + c.gate_count, word) != c.gate_values + c.gate_count;
  }
  if (forced_2d() || c.full_2d) return true;
  if (c.gte_game_mode && t - g_scene.last_gte <= 45) return true;
  return t - g_scene.last_tag <= 2;
}

// A movie or a 24-bit picture: computed once per frame.
int movie(u32 t) {
  if (g_scene.movie_frame != t) {
    g_scene.movie_frame = t;
    g_scene.movie = gpu_display_is_depth24() || mdec_recently_active(30);
  }
  return g_scene.movie;
}

// Overhang evidence or heavy 3D keeps the frame widened for a few frames.
bool run_latch(u32 t) {
  auto &l = g_scene.latch;
  if (l.valid && s32(t - l.last_seen) < 0) l.on = 0;
  l.valid = 1;
  l.last_seen = t;
  if (t - g_scene.sust_ovh <= 6) {
    l.on = 1;
    l.refresh = t;
    return true;
  }
  if (t - g_scene.last_world3d <= 2) {
    if (!l.on) return false;
    l.refresh = t;
    return true;
  }
  if (l.on) {
    if (t - l.refresh <= 6) return true;
    l.on = 0;
  }
  return false;
}

// The retained-scene predicate keeps the decision a scene started with.
int hold(int fresh, u32 t) {
  const Config &c = config();
  auto &h = g_scene.hold;
  const int f = movie(t);
  const GpuDisplayInfo d = display();
  const u32 key = d.display_x | d.display_y << 10;
  const int r = c.retained();
  if (f) {
    h.decided = 1;
    h.result = 1;
    h.valid = 0;
    return 1;
  }
  if (r == 1 || (r == 2 && h.valid && h.key == key)) {
    h.key = key;
    h.valid = 1;
    if (h.decided) return h.result;
    h.decided = 1;
    h.result = fresh;
    return fresh;
  }
  h.valid = 0;
  h.decided = 1;
  h.result = fresh;
  return fresh;
}

int decide_native_43(u32 t) {
  const Config &c = config();
  const bool retained = c.mode == WS_MODE_NATIVE_WIDE && c.retained;
  if (c.mode == WS_MODE_NATIVE_WIDE && c.native && c.native()) return 1;
  if (!game_scene(t)) {
    g_scene.latch.on = 0;
    return retained ? hold(1, t) : 1;
  }
  const bool world = c.mode == WS_MODE_NATIVE_WIDE && c.world && c.world();
  if (!world && !(c.gte_game_mode || c.full_2d || forced_2d()) && !run_latch(t))
    return retained ? hold(1, t) : 1;
  return retained ? hold(0, t) : movie(t);
}

// Without scene predicates (mods' code, asked afresh each time) the decision
// depends only on the frame, the settings, the stamps and the gate word, and
// asking again with all of them unchanged answers the same and changes
// nothing: the answer is kept until one of them changes.
int native_43() {
  const Config &c = config();
  const u32 t = now();
  if (c.mode == WS_MODE_NATIVE_WIDE && (c.world || c.retained || c.native)) return decide_native_43(t);
  const u32 gate = c.gate_addr && c.gate_count > 0 ? gate_word(c.gate_addr) : 0;
  auto &d = g_scene.decision;
  if (d.valid && d.frame == t && d.inputs == g_scene.inputs && d.gate == gate) return d.answer;
  const int answer = decide_native_43(t);
  d = {t, g_scene.inputs, gate, answer, 1};
  return answer;
}

// Counts n in the frame counter pair in frame t; the previous count
// survives only for the frame just before.
void count_in_frame(u32 t, u32 &frame, u32 &count, u32 &prev, u32 n) {
  if (frame != t) {
    prev = frame == t - 1 ? count : 0;
    count = 0;
    frame = t;
  }
  count += n;
}

// Stamps `last` for frame t; two frames in a row stamp `sustained`.
void stamp(u32 t, u32 &last, u32 &sustained) {
  if (last == t) return;
  if (last == t - 1) sustained = t;
  last = t;
  scene_inputs_changed();
}

}  // namespace

Scene g_scene = make_scene();

u32 now() {
  return u32(psx_machine_frame_count());
}

bool aspect_wider() {
  const Config &c = config();
  return 3 * s64(c.num) > 4 * s64(c.den);
}

bool ratio_active() {
  const Config &c = config();
  return c.xnum != c.xden;
}

int local_viewport_margin(int *width, int *base_x) {
  const Config &c = config();
  if (!c.local_viewport_on || c.mode != WS_MODE_NATIVE_WIDE || !aspect_wider()) return 0;
  if (!gpu_last_frame_vertical_split_screen()) return 0;
  const GpuDisplayInfo d = display();
  if (d.disabled || d.depth24 || d.width < 2 || d.width % 2 != 0 || d.height == 0) return 0;
  const int a = int((s64(c.num) * d.height + c.den / 2) / c.den);
  const int half = int(d.width / 2);
  const int extra = std::max(a, half) - half;
  if (extra < 2) return 0;
  if (width) *width = half + 2 * (extra / 2);
  if (base_x) *base_x = int(d.display_x) + (c.local_viewport_right ? half : 0);
  return extra / 2;
}

int margin() {
  const Config &c = config();
  if (c.margin_override >= 0) return c.margin_override;
  if (c.mode == WS_MODE_NATIVE_WIDE && aspect_wider()) {
    const int lv = local_viewport_margin(nullptr, nullptr);
    const int m = lv ? lv : wide_margin(display_width());
    return (c.view_camera ? 2 * m : m) + c.guard;
  }
  if (!ratio_active() || gpu_ws_present_native_43()) return 0;
  return c.squash_margin + c.guard;
}

}  // namespace ws

extern "C" {

void psx_ws_note_gte_project(int count) {
  ws::Scene &s = ws::g_scene;
  const u32 t = ws::now();
  ws::count_in_frame(t, s.gte_frame, s.gte_count, s.gte_prev, u32(count));
  if (ws::config().gte_game_mode && s.gte_count >= 3 && s.last_gte != t) {
    s.last_gte = t;
    ws::scene_inputs_changed();
  }
  if (s.gte_count >= 48) ws::stamp(t, s.last_world3d, s.sust_world3d);
}

void ws_note_overhang_polygon(s32 min_x, s32 max_x) {
  if (min_x >= -24 && max_x <= gpu_ws_display_width() + 24) return;
  ws::Scene &s = ws::g_scene;
  const u32 t = ws::now();
  ws::count_in_frame(t, s.ovh_frame, s.ovh_count, s.ovh_prev, 1);
  if (s.ovh_count >= 4) ws::stamp(t, s.last_ovh, s.sust_ovh);
}

void gpu_ws_note_sprite_tag(void) {
  if (ws::g_scene.last_tag == ws::now()) return;
  ws::g_scene.last_tag = ws::now();
  ws::scene_inputs_changed();
}

int gpu_ws_game_scene(void) {
  return ws::game_scene(ws::now()) ? 1 : 0;
}

int gpu_ws_present_native_43(void) {
  return ws::config().mode == WS_MODE_OFF ? 0 : ws::native_43();
}

int ws_native_wide_active(void) {
  return ws::config().mode == WS_MODE_NATIVE_WIDE && !ws::native_43();
}

int gpu_ws_precise_nclip_enabled(void) {
  return ws::config().precise_nclip && ws::ratio_active() && !ws::native_43();
}

int psx_ws_x_margin(void) {
  return ws::margin();
}

int gpu_ws_display_width(void) {
  int width = 0;
  if (ws::local_viewport_margin(&width, nullptr)) return int(ws::display().width / 2);
  return ws::display_width();
}

int gpu_ws_native_wide_extra(void) {
  if (ws::config().mode != WS_MODE_NATIVE_WIDE || !ws::aspect_wider() || ws::native_43()) return 0;
  const int lv = ws::local_viewport_margin(nullptr, nullptr);
  return lv ? lv : ws::wide_margin(gpu_ws_display_width());
}

void gpu_ws_set_netplay_local_viewport(int on, int slot) {
  ws::config().local_viewport_on = on ? 1 : 0;
  ws::config().local_viewport_right = slot == 1;
  gpu_ws_sync_target();
}

int gpu_ws_netplay_local_viewport_width(void) {
  int width = 0;
  return ws::local_viewport_margin(&width, nullptr) ? width : 0;
}

int gpu_ws_netplay_local_viewport_base_x(void) {
  int base = 0;
  return ws::local_viewport_margin(nullptr, &base) ? base : 0;
}

void gpu_ws_reset_scene_state(void) {
  ws::Scene &s = ws::g_scene;
  const u32 long_ago = ws::now() - ws::kLongAgo;
  s.last_gte = s.last_world3d = s.sust_world3d = s.last_ovh = s.sust_ovh = s.last_tag = s.last_3d = long_ago;
  s.gte_frame = s.ovh_frame = s.movie_frame = 0xFFFFFFFFu;
  s.gte_count = s.gte_prev = s.ovh_count = s.ovh_prev = 0;
  s.latch = {};
  ws::scene_inputs_changed();
}

}  // extern "C"
