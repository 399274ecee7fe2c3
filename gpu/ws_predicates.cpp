// Widened results of the guest's screen-edge tests at configured sites, the
// automatic screen-x cull detection and the backdrop scroll hooks with their
// diagnostics ring. Each call recomputes the margin M.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gpu/ws_state.h"

namespace {

// Answers the guest's edge comparisons with bounds moved out by the margin, recognises screen
// culls in raw instruction words and stretches backdrop positions. The comparison functions keep
// no state of their own. The backdrop value function is steered by two globals, one choosing how
// far a value moves and one suppressing the diagnostic note for a single call. Notes go into a
// fixed ring that the JSON writer reads back oldest first.
constexpr u32 kRingSize = 512;

struct BackdropNote {
  u32 frame, pc;
  s32 before, after;
  u32 base, dl;
  s32 kind, wc, ext, cam, cnt;
};

BackdropNote s_ring[kRingSize];
// Counts notes written rather than naming a slot; the slot is this modulo 512, so the 513th note
// replaces the first.
u32 s_bd_ring_seq;

s64 round_div(s64 n, s64 d) {  // half away from zero, d > 0
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

u32 opcode(u32 w) {
  return w >> 26;
}
u32 rs(u32 w) {
  return (w >> 21) & 31;
}
u32 rt(u32 w) {
  return (w >> 16) & 31;
}
u32 rd(u32 w) {
  return (w >> 11) & 31;
}
u32 funct(u32 w) {
  return w & 63;
}

bool is_set_less_imm(u32 w) {
  return opcode(w) == 0x0A || opcode(w) == 0x0B;
}

// Compares the raw 16 bits, so a negative immediate matches only if the list holds its unsigned
// form.
bool compares_imm_of(u32 w, const u32 *imms, int count) {
  return is_set_less_imm(w) && std::find(imms, imms + count, w & 0xFFFFu) != imms + count;
}

bool compares_width(u32 w) {
  const ws::Config &c = ws::config();
  return compares_imm_of(w, c.w_imms, c.w_imm_count);
}

bool widened_backdrop() {
  return ws::config().auto_backdrop && ws::config().mode == WS_MODE_NATIVE_WIDE && !gpu_ws_present_native_43();
}

s32 sign_of(s32 r, s32 s) {
  return r < 0 ? -s : s;
}

}  // namespace

extern "C" {

// Selects the move in psx_ws_backdrop_value: -2 is proportional to the layer width, other
// negatives go to the end of the range, 0 changes nothing and a positive value is a fixed offset.
int g_ws_bd_margin;
int g_ws_bd_from_interp;

int psx_ws_cull_slti(s32 v, s32 bound) {
  return s64(v) < s64(bound) + ws::margin();
}
int psx_ws_cull_slti_lower(s32 v, s32 bound) {
  // The bound arrives as a raw immediate and is sign-extended here: 0xFFF0 is -16, so with M = 53
  // the test becomes v < -69.
  return s64(v) < s64(s16(bound)) - ws::margin();
}
int psx_ws_cull_bltz(s32 v) {
  return s64(v) < -s64(ws::margin());
}
int psx_ws_cull_bgez(s32 v) {
  return s64(v) >= -s64(std::max(ws::margin(), 0));
}
int psx_ws_cull_sltiu(s32 v, s32 bound) {
  const s32 m = ws::margin();
  // One unsigned compare tests both edges: adding M to the value and 2M to the bound accepts -M up
  // to bound + M - 1. With M = 53 and bound 320, -53 gives 0 and passes, while 373 gives 426 and
  // fails.
  return u32(s32(s16(v)) + m) < u32(bound + 2 * m);
}
int psx_ws_cull_vxrange(s32 v, s32 bound) {
  const s32 m = ws::margin();
  // The sum wraps at 16 bits, so a coordinate held as 0xFFFB (-5) still lands at 48 when M = 53.
  return u32(u16(u32(v) + u32(m))) < u32(s32(s16(bound)) + 2 * m);
}
s32 psx_ws_xclip_bound(s32 v) {
  return ws::margin() > 0 ? 0x7FFFFFFF : v;
}
s32 psx_ws_screen_x_bound(s32 v) {
  const s32 m = ws::margin();
  // The sign tells which edge the bound belongs to, so zero, which names neither, stays put.
  return v < 0 ? s32(u32(v) - u32(m)) : v > 0 ? s32(u32(v) + u32(m)) : 0;
}
s32 psx_ws_player_x_bound(s32 v) {
  const s32 m = ws::margin();
  return m > 0 ? s32((2 * s64(m) + 320) * v / 320) : v;
}
s32 psx_ws_clip_edge_x(s32 v, s32 edge_width) {
  const s32 m = ws::margin();
  if (m <= 0) return v;
  return v == 0 ? -m : v == edge_width ? s32(u32(v) + u32(m)) : v;
}
s32 psx_ws_depth_bound(s32 v) {
  if (ws::margin() <= 0) return v;
  const ws::Config &c = ws::config();
  // Scales by the aspect relative to 4:3, so 16:9 turns 300 into 400. psx_ws_plane_nx applies the
  // inverse ratio.
  return s32(round_div(s64(v) * 3 * c.num, 4 * s64(c.den)));
}
s32 psx_ws_plane_nx(s32 v) {
  if (ws::margin() <= 0) return v;
  const ws::Config &c = ws::config();
  return s32(round_div(s64(v) * 4 * c.den, 3 * s64(c.num)));
}
int psx_ws_activation_margin(void) {
  const int m = ws::margin();
  return m > 0 ? m + ws::config().activation_guard : 0;
}
int psx_ws_cull_keep_result(int vanilla, int keep) {
  return ws::margin() > 0 ? (keep ? 1 : 0) : vanilla;
}

int psx_ws_cull_keep_site(u32 address, u32 instruction, int vanilla, int *out) {
  const ws::Config &c = ws::config();
  const u32 a = ws::phys(address);
  for (int i = 0; i < c.keep_count; ++i) {
    if (c.keep[i].address != a || c.keep[i].expected != instruction) continue;
    // A matching site answers even without a margin, then with the vanilla result, so the caller
    // stops asking further queries.
    if (out) *out = ws::margin() < 1 ? vanilla : c.keep[i].keep;
    return 1;
  }
  return 0;
}

int psx_ws_func_has_screen_cull(const u32 *words, int count) {
  const ws::Config &c = ws::config();
  bool width = false, height = false;
  for (int i = 0; i < count; ++i) {
    width = width || compares_imm_of(words[i], c.w_imms, c.w_imm_count);
    height = height || compares_imm_of(words[i], c.h_imms, c.h_imm_count);
  }
  return width && height;
}

// BLTZ on x + w with x - w compared against the screen width within four
// instructions: the left-edge half of a screen-x cull.
int psx_ws_cull_bltz_at(const u32 *words, int count, int index) {
  if (index < 0 || index >= count) return 0;
  const u32 branch = words[index];
  if (opcode(branch) != 1 || rt(branch) != 0) return 0;
  // The instruction after the branch is its delay slot; a width compare there is enough by itself.
  if (index + 1 < count && compares_width(words[index + 1])) return 1;
  if (index == 0) return 0;
  const u32 add = words[index - 1];
  // The tested register must be the result of an ADDU directly before the branch; the loop then
  // looks for a SUBU of the same two operands.
  if (opcode(add) != 0 || funct(add) != 0x21 || rd(add) != rs(branch)) return 0;
  for (int i = index + 1; i <= index + 4 && i < count; ++i) {
    const u32 w = words[i];
    if (opcode(w) != 0 || funct(w) != 0x23 || rs(w) != rs(add) || rt(w) != rt(add)) continue;
    for (int j = i + 1; j <= i + 2 && j < count; ++j)
      if (compares_width(words[j])) return 1;
  }
  return 0;
}

int psx_ws_backdrop_preload(void) {
  return widened_backdrop();
}

s32 psx_ws_backdrop_x(s32 value) {
  const ws::Config &c = ws::config();
  const s32 v = s16(value);
  const int w = gpu_ws_display_width();
  int base = 0;
  ws::local_viewport_margin(nullptr, &base);
  const s32 centre = base + w / 2;
  const s32 r = v - centre;
  if (c.mode != WS_MODE_NATIVE_WIDE || gpu_ws_present_native_43()) {
    if (!ws::ratio_active() || gpu_ws_present_native_43()) return v;
    return centre + (c.xnum * r + sign_of(r, c.xden / 2)) / c.xden;
  }
  const int e = gpu_ws_native_wide_extra();
  // Stretches the distance from the picture centre, so the centre stays fixed: with W = 320 and e
  // = 53, 0 becomes -53 and 320 becomes 373.
  return centre + s32(((w + 2 * s64(e)) * r + sign_of(r, w / 2)) / w);
}

s32 psx_ws_backdrop_value(s32 v, int toward_right, s32 width) {
  if (!widened_backdrop()) return v;
  s32 answer = v;
  const int mode = g_ws_bd_margin;
  if (mode == -2) {
    const int m = ws::margin(), w = gpu_ws_display_width();
    s64 d = 0;
    // Rounds the share of the margin up so that it is never short: width 256 with M = 53 and w =
    // 320 is 42.4 and gives 43.
    if (m > 0 && width != 0 && width != INT32_MIN && w > 0)
      d = std::min<s64>((std::llabs(width) * m + w - 1) / w, 0x3FFF);
    answer = s32(std::clamp<s64>(toward_right ? s64(v) + d : s64(v) - d, 0, 0x7FFF));
  } else if (mode < 0) {
    answer = toward_right ? 0x7FFF : 0;
  } else if (mode > 0) {
    answer = s32(toward_right ? u32(v) + u32(mode) : u32(v) - u32(mode));
  }
  if (g_ws_bd_from_interp) {
    // The flag works once: clearing it here lets the next call write its note again.
    g_ws_bd_from_interp = 0;
    return answer;
  }
  // std::abs of INT32_MIN is not representable, so that width is recorded as INT32_MAX.
  const s32 wc = width == INT32_MIN ? INT32_MAX : std::abs(width);
  psx_ws_backdrop_ring_note(0, toward_right ? 2 : 1, wc, v, answer, 0, 0, 0, 0, 0);
  return answer;
}

void psx_ws_backdrop_ring_note(u32 pc, int kind, int wc, s32 before, s32 after, int ext, int cam, int cnt, u32 base,
                               u32 dl) {
  s_ring[s_bd_ring_seq % kRingSize] = BackdropNote{ws::now(), pc, before, after, base, dl, kind, wc, ext, cam, cnt};
  ++s_bd_ring_seq;
}

int psx_ws_backdrop_ring_json(char *buffer, int size) {
  if (!buffer || size < 1) return 0;
  const u32 seq = s_bd_ring_seq;
  const u32 n = std::min(seq, kRingSize);
  int len = std::snprintf(buffer, size_t(size), "\"seq\":%u,\"n\":%d,\"ents\":[", seq, int(n));
  // An entry starts only while more than 200 bytes remain, so none is cut off. A small buffer may
  // therefore hold fewer entries than the reported n.
  for (u32 k = 0; k < n && len >= 0 && len < size - 200; ++k) {
    const BackdropNote &e = s_ring[(seq - n + k) % kRingSize];
    len += std::snprintf(buffer + len, size_t(size - len),
                         "%s{\"f\":%u,\"pc\":\"%08x\",\"k\":%d,\"wc\":%d,\"o\":%d,\"fin\":%d,\"ext\":%d,\"cam\":%d,"
                         "\"cnt\":%d,\"base\":\"%08x\",\"dl\":\"%08x\"}",
                         k ? "," : "", e.frame, e.pc, e.kind, e.wc, int(s16(e.before)), int(s16(e.after)), e.ext,
                         e.cam, e.cnt, e.base, e.dl);
  }
  if (len >= 0 && len < size - 1) len += std::snprintf(buffer + len, size_t(size - len), "]");
  // snprintf returns the length it wanted, so the result is capped at what the buffer can hold.
  return std::min(len, size - 1);
}

}  // extern "C"
