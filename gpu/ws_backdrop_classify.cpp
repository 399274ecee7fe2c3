// The backdrop-site classifier: in a window of guest instruction words it
// finds the scroll computations that place the backdrop from the camera's x
// (camera * 0x66666667 >> 32, shifted right by 5, i.e. camera / 80) and the
// two adds that turn that column into the left and right ends of the strip
// drawn. Pure over the words; the camera halfword address is a setting.
#include <algorithm>

#include "gpu/ws_state.h"

namespace {

constexpr int kMaxSites = 32;
constexpr u32 kScrollConstant = 0x66666667u;

u32 op_of(u32 w) {
  return w >> 26;
}
u32 rs_of(u32 w) {
  return (w >> 21) & 31u;
}
u32 rt_of(u32 w) {
  return (w >> 16) & 31u;
}
u32 rd_of(u32 w) {
  return (w >> 11) & 31u;
}
u32 sa_of(u32 w) {
  return (w >> 6) & 31u;
}
u32 fn_of(u32 w) {
  return w & 63u;
}
s32 simm_of(u32 w) {
  return s16(w & 0xFFFFu);
}
bool special(u32 w, u32 fn) {
  return op_of(w) == 0 && fn_of(w) == fn;
}
bool callee_saved(u32 r) {
  return r >= 16 && r <= 23;
}
// REGIMM, BEQ, BNE, BLEZ, BGTZ.
bool conditional_branch(u32 w) {
  return op_of(w) == 1 || (op_of(w) >= 4 && op_of(w) <= 7);
}
bool is_move(u32 w) {
  return (special(w, 0x21) || special(w, 0x25)) && ((rs_of(w) == 0) != (rt_of(w) == 0));
}
u32 moved_source(u32 w) {
  return rs_of(w) ? rs_of(w) : rt_of(w);
}

struct Window {
  const u32 *w;
  int n;
};

constexpr u32 kNoDest = 32;
constexpr u32 kFails = 33;

// The register a word writes for the backward searches (kFails: a JALR
// when r is not callee-saved, which ends the search).
u32 destination(u32 w, u32 r) {
  const u32 op = op_of(w);
  if (op == 0) {
    const u32 fn = fn_of(w);
    if (fn <= 0x07 || fn == 0x10 || fn == 0x12 || (fn >= 0x20 && fn <= 0x2B)) return rd_of(w);
    if (fn == 0x09) return callee_saved(r) ? rd_of(w) : kFails;
    return kNoDest;
  }
  if ((op >= 0x08 && op <= 0x0F) || (op >= 0x20 && op <= 0x26)) return rt_of(w);
  if ((op == 0x10 || op == 0x12) && rs_of(w) <= 2) return rt_of(w);
  return kNoDest;
}

// The position of the last word before p that wrote r, searching back to
// lower; -1 when the search fails. A hop over a J's delay slot to the one
// branch that reaches past it costs one depth.
int find_writer(const Window &win, int p, int lower, u32 r, int *depth) {
  int j = p - 1;
  for (;;) {
    if (j < lower || j >= win.n) return -1;
    if (j - 1 >= lower && op_of(win.w[j - 1]) == 2) {
      int found = -1, hits = 0;
      for (int b = lower; b <= j - 2; ++b) {
        if (!conditional_branch(win.w[b]) || b + 1 + simm_of(win.w[b]) != j + 1) continue;
        found = b;
        ++hits;
      }
      if (hits != 1 || --*depth < 1) return -1;
      j = found + 1;
      continue;
    }
    const u32 w = win.w[j];
    if (op_of(w) == 3) {
      if (!callee_saved(r)) return -1;
    } else {
      const u32 d = destination(w, r);
      if (d == kFails) return -1;
      if (d == r) return j;
    }
    --j;
  }
}

bool constant_at(const Window &win, int p, int lower, u32 r, int depth, u32 *value) {
  if (r == 0) {
    *value = 0;
    return true;
  }
  if (depth < 1) return false;
  const int j = find_writer(win, p, lower, r, &depth);
  if (j < 0) return false;
  const u32 w = win.w[j], op = op_of(w);
  u32 v = 0;
  switch (op) {
    case 0x0F: *value = w << 16; return true;
    case 0x0D:
    case 0x09: {
      const u32 imm = op == 0x0D ? (w & 0xFFFFu) : u32(simm_of(w));
      if (rs_of(w) != 0 && !constant_at(win, j, lower, rs_of(w), depth - 1, &v)) return false;
      *value = op == 0x0D ? (v | imm) : (v + imm);
      return true;
    }
    default: break;
  }
  if (special(w, 0x21) || special(w, 0x25)) {
    if (rs_of(w) == 0 && rt_of(w) == 0) {
      *value = 0;
      return true;
    }
    if (is_move(w)) return constant_at(win, j, lower, moved_source(w), depth - 1, value);
  }
  return false;
}

bool camera_at(const Window &win, int p, int lower, u32 r, int depth) {
  if (r == 0 || depth < 1) return false;
  const int j = find_writer(win, p, lower, r, &depth);
  if (j < 0) return false;
  const u32 w = win.w[j], op = op_of(w);
  if (op == 0x21 || op == 0x25) {  // LH, LHU
    u32 base = 0;
    if (!constant_at(win, j, lower, rs_of(w), 3, &base)) return false;
    return ws::phys(base + u32(simm_of(w))) == ws::phys(psx_ws_backdrop_camera_addr());
  }
  if (op == 0x08 || op == 0x09) return camera_at(win, j, lower, rs_of(w), depth - 1);
  const bool addu = special(w, 0x21), subu = special(w, 0x23), orr = special(w, 0x25);
  if (!addu && !subu && !orr) return false;
  if (orr && rs_of(w) != 0 && rt_of(w) != 0) return false;
  if (camera_at(win, j, lower, rs_of(w), depth - 1)) return true;
  return !subu && camera_at(win, j, lower, rt_of(w), depth - 1);
}

// The constant operand of a MULT: written by an ORI or ADDIU on a nonzero
// register or by a move, and resolving to the scroll constant.
bool scroll_constant(const Window &win, int mult, int lower, u32 r) {
  int depth = 3;
  const int j = find_writer(win, mult, lower, r, &depth);
  if (j < 0) return false;
  const u32 w = win.w[j];
  const bool imm_step = (op_of(w) == 0x0D || op_of(w) == 0x09) && rs_of(w) != 0;
  if (!imm_step && !is_move(w)) return false;
  u32 v = 0;
  return constant_at(win, mult, lower, r, imm_step ? 2 : 3, &v) && v == kScrollConstant;
}

// The SRA by 5 of the MULT's high word, within 16 words and before any
// transfer: its position, -1 when there is none.
int scroll_shift(const Window &win, int mult) {
  u32 hi_reg = kNoDest;
  for (int k = mult + 1; k <= mult + 16 && k < win.n; ++k) {
    const u32 w = win.w[k];
    if ((op_of(w) >= 1 && op_of(w) <= 7) || special(w, 0x08) || special(w, 0x09)) return -1;
    if (special(w, 0x10)) hi_reg = rd_of(w);
    if (special(w, 0x03) && hi_reg != kNoDest && rt_of(w) == hi_reg && sa_of(w) == 5) return k;
  }
  return -1;
}

struct Site {
  int pos = -1;
  s32 imm = 0;
  u32 dest = kNoDest;
};

// The saturating copy the scan steps over: SLL R,R,16; BGEZ R,+3;
// ADDIU R,dest,imm; ADDU dest,zero,zero; the same ADDIU again.
bool saturating_copy(const Window &win, int move, u32 r) {
  if (move + 5 >= win.n) return false;
  const u32 dest = rd_of(win.w[move]);
  const u32 *w = win.w + move + 1;
  const u32 sll = (r << 16) | (r << 11) | (16u << 6);
  const u32 bgez = (1u << 26) | (r << 21) | (1u << 16) | 3u;
  const bool addiu = op_of(w[2]) == 0x09 && rt_of(w[2]) == r && rs_of(w[2]) == dest;
  const u32 clear = (dest << 11) | 0x21u;
  return w[0] == sll && w[1] == bgez && addiu && w[3] == clear && w[4] == w[2];
}

// The two adds of the shifted column after the SRA at s (R its result).
bool scan_sites(const Window &win, int s, Site *first, Site *second) {
  u32 r = rd_of(win.w[s]);
  int limit = s + 8;
  for (int k = s + 1; k <= limit && k < win.n; ++k) {
    const u32 w = win.w[k], op = op_of(w);
    if (op == 2) {
      limit = std::min(limit, k + 1);
      continue;
    }
    if (op == 1 || (op >= 3 && op <= 7) || special(w, 0x08) || special(w, 0x09)) return false;
    if ((op == 0x08 || op == 0x09) && rs_of(w) == r) {
      if (rt_of(w) == r) return false;
      if (first->pos < 0) {
        *first = Site{k, simm_of(w), rt_of(w)};
        continue;
      }
      const u32 prev = win.w[k - 1];
      const bool re_derived = (special(prev, 0x21) || special(prev, 0x23)) && rd_of(prev) == r;
      if (rt_of(w) == first->dest && !re_derived) return false;
      *second = Site{k, simm_of(w), rt_of(w)};
      return true;
    }
    if (is_move(w) && moved_source(w) == r) {
      const u32 dest = rd_of(w);
      if (dest == r) return false;
      if (first->pos < 0) {
        if (saturating_copy(win, k, r)) {
          limit = k + 14;
          k += 5;
          continue;
        }
        *first = Site{k, 0, dest};
        continue;
      }
      if (dest == first->dest) return false;
      *second = Site{k, 0, dest};
      return true;
    }
    const bool two_source_addu = special(w, 0x21) && rs_of(w) != 0 && rt_of(w) != 0;
    if ((two_source_addu || special(w, 0x23)) && (rs_of(w) == r || rt_of(w) == r)) {
      if (first->pos >= 0 || rd_of(w) == 0) return false;
      r = rd_of(w);
      continue;
    }
    const u32 d = destination(w, r);
    if (d == r || (first->pos >= 0 && d == first->dest)) return false;
  }
  return false;
}

struct SiteList {
  u32 addr[kMaxSites], kind[kMaxSites], magnitude[kMaxSites];
  int count = 0;
  void add(u32 a, u32 k, u32 m) {
    for (int i = 0; i < count; ++i)
      if (addr[i] == a) return;
    if (count == kMaxSites) return;
    addr[count] = a;
    kind[count] = k;
    magnitude[count] = m;
    ++count;
  }
};

}  // namespace

extern "C" {

int psx_ws_bd_constant(const u32 *words, int count, int position, int lower, int reg, int depth, u32 *value) {
  u32 v = 0;
  if (!words || reg < 0 || reg > 31 ||
      !constant_at(Window{words, count}, position, std::max(lower, 0), u32(reg), depth, &v))
    return 0;
  if (value) *value = v;
  return 1;
}

int psx_ws_bd_camera(const u32 *words, int count, int position, int lower, int reg, int depth) {
  return words && reg >= 0 && reg <= 31 &&
         camera_at(Window{words, count}, position, std::max(lower, 0), u32(reg), depth);
}

int psx_ws_backdrop_kind_at(const u32 *words, int count, u32 start, u32 pc, int *magnitude) {
  if (magnitude) *magnitude = 0;
  if (!words || count < 1) return 0;
  const Window win{words, count};
  SiteList sites;
  for (int i = 0; i < count; ++i) {
    const u32 w = words[i];
    if (!special(w, 0x18) || rs_of(w) == rt_of(w)) continue;
    const int lower = std::max(i - 48, 0);
    const bool pair = (scroll_constant(win, i, lower, rs_of(w)) && camera_at(win, i, lower, rt_of(w), 9)) ||
                      (scroll_constant(win, i, lower, rt_of(w)) && camera_at(win, i, lower, rs_of(w), 9));
    if (!pair) continue;
    const int s = scroll_shift(win, i);
    Site first, second;
    if (s < 0 || !scan_sites(win, s, &first, &second) || first.imm == second.imm) continue;
    const s32 d = second.imm - first.imm;
    const u32 m = u32(d < 0 ? -d : d);
    sites.add(start + 4u * u32(first.pos), d <= 0 ? 2u : 1u, m);
    sites.add(start + 4u * u32(second.pos), d <= 0 ? 1u : 2u, m);
  }
  for (int i = 0; i < sites.count; ++i) {
    if (sites.addr[i] != pc) continue;
    if (magnitude) *magnitude = int(sites.magnitude[i]);
    return int(sites.kind[i]);
  }
  return 0;
}

}  // extern "C"
