#include "core/interp_ws.h"

#include <algorithm>
#include <cstring>

#include "core/dirty_ram.h"
#include "core/interp_follow.h"
#include "core/memory.h"

/* derived: the three verdict caches (keyed on pc, code generation and word,
   so they never need clearing).
   diagnostics: s_backdrop_bounds. */
namespace {
PsxWsBackdropBounds s_backdrop_bounds;

constexpr u32 kCacheSize = 8192;
constexpr u32 kCullReach = 512, kCullWords = 257;
constexpr u32 kBackdropReach = 516, kBackdropWords = 258;

struct Verdict {
  u32 pc, gen, word;
  int value;
};
struct BackdropVerdict {
  u32 pc, gen, word;
  s8 kind;
  s16 magnitude;
};

Verdict s_cull[kCacheSize];
Verdict s_bltz[kCacheSize];
BackdropVerdict s_backdrop[kCacheSize];

inline const PsxWsHooks &hooks() {
  return *g_psx_ws_hooks;
}

/* The RAM word at the physical address p (0 beyond RAM). */
u32 ram_word(u32 p) {
  if (p > g_psx_mem.ram_size - 4) return 0;
  u32 w;
  std::memcpy(&w, g_psx_mem.ram + p, 4);
  return w;
}

template <typename Entry>
Entry &slot(Entry *cache, u32 pc) {
  return cache[(pc >> 2) % kCacheSize];
}

template <typename Entry>
bool valid(const Entry &e, u32 pc, u32 word) {
  return e.pc == pc && e.gen == g_dirty_ram.code_gen && e.word == word;
}

/* Copies the words from max(p, 512) - 512 up to min(RAM size, p + reach)
   (at most cap) into out; their count, with the first word's address. */
int copy_window(u32 p, u32 reach, u32 cap, u32 *out, u32 *start) {
  const u32 s = std::max(p, 512u) - 512u;
  const u64 e = std::min<u64>(g_psx_mem.ram_size, u64(p) + reach);
  *start = s;
  if (e <= s) return 0;
  const u32 n = std::min<u32>(u32(e - s) / 4u, cap);
  std::memcpy(out, g_psx_mem.ram + s, n * 4u);
  return int(n);
}

/* The automatic BLTZ verdict: the function holds a screen cull and the
   BLTZ belongs to its left-edge test. */
int auto_bltz_site(u32 pc) {
  const u32 p = interp_phys_of(pc), word = ram_word(p);
  Verdict &e = slot(s_bltz, pc);
  if (valid(e, pc, word)) return e.value;
  u32 win[kCullWords], start;
  const int n = copy_window(p, kCullReach, kCullWords, win, &start);
  const int v = hooks().func_has_screen_cull(win, n) && hooks().cull_bltz_at(win, n, int((p - start) / 4u));
  e = Verdict{pc, g_dirty_ram.code_gen, word, v};
  return v;
}

/* The backdrop classifier's kind (0 none) and magnitude for pc. */
int backdrop_kind(u32 pc, int *magnitude) {
  const u32 p = interp_phys_of(pc), word = ram_word(p);
  BackdropVerdict &e = slot(s_backdrop, pc);
  if (!valid(e, pc, word)) {
    u32 win[kBackdropWords], start;
    const int n = copy_window(p, kBackdropReach, kBackdropWords, win, &start);
    int m = 0;
    const int k = hooks().backdrop_kind_at(win, n, start, p, &m);
    e = BackdropVerdict{pc, g_dirty_ram.code_gen, word, s8(k), s16(m)};
  }
  *magnitude = e.magnitude;
  return e.kind;
}

/* A guest word for the ring note, read only where reading has no side
   effect (RAM and the scratchpad); 0 elsewhere. */
u32 guest_word(const CPUState *ctx, u32 a) {
  a &= ~3u;
  const u32 p = a & 0x1FFFFFFFu;
  const bool ram = (a & 0x1F800000u) == 0 && a < 0xC0000000u;
  const bool scratch = (p & ~0x3FFu) == 0x1F800000u && a < 0xC0000000u;
  return ram || scratch ? ctx->read_word(a) : 0u;
}

/* The widened backdrop move in place of an ADDI, ADDIU, ADDU or OR that the
   classifier placed; false when pc is no backdrop site. */
bool backdrop_intercept(CPUState *ctx, u32 pc, const InterpOp &op) {
  int magnitude = 0;
  const int kind = backdrop_kind(pc, &magnitude);
  if (!kind) return false;
  u32 *const g = ctx->gpr;
  const bool imm_form = op.handler == INTERP_H_ADDI || op.handler == INTERP_H_ADDIU;
  const u32 input = imm_form ? g[op.rs] + op.imm : op.rt ? g[op.rt] : g[op.rs];
  const u32 dest = imm_form ? op.rt : op.rd;
  const PsxWsHooks &h = hooks();
  *h.bd_from_interp = 1;
  const s32 result = h.backdrop_value(s32(input), kind == 2, magnitude);
  g[dest] = u32(result);
  g[0] = 0;
  const s32 ext = s16(g[23]);
  const s32 cam = s16(guest_word(ctx, h.backdrop_camera_addr()) >> 16);
  const u32 cnt_at = g[16] + 3u;
  const s32 cnt = s32((guest_word(ctx, cnt_at) >> ((cnt_at & 3u) * 8u)) & 0xFFu);
  h.backdrop_ring_note(pc, kind, magnitude, s32(input), result, ext, cam, cnt, g[20], g[16]);
  if (ext >= 1 && ext <= 256) {
    s_backdrop_bounds.lo = g[20];
    s_backdrop_bounds.hi = g[20] + 0x400u + guest_word(ctx, g[20] + 4u * u32(ext));
  }
  return true;
}

inline u32 zimm(const InterpOp &op) {
  return op.imm & 0xFFFFu;
}

inline bool set(u32 *g, u32 reg, u32 v) {
  g[reg] = v;
  g[0] = 0;
  return true;
}

/* SLTI or SLTIU at a configured screen-width immediate in a function that
   holds a screen cull. */
bool automatic_cull(u32 pc, u32 imm) {
  const PsxWsHooks &h = hooks();
  return h.auto_cull_on() && h.is_cull_w_imm(imm) && ws_cull_site(pc);
}

}  // namespace

extern "C" int ws_cull_site(u32 pc) {
  const u32 p = interp_phys_of(pc), word = ram_word(p);
  Verdict &e = slot(s_cull, pc);
  if (valid(e, pc, word)) return e.value;
  u32 win[kCullWords], start;
  const int n = copy_window(p, kCullReach, kCullWords, win, &start);
  const int v = hooks().func_has_screen_cull(win, n);
  e = Verdict{pc, g_dirty_ram.code_gen, word, v};
  return v;
}

extern "C" int interp_ws_branch(u32 pc, const InterpOp *op, u32 s, int cond) {
  const PsxWsHooks &h = hooks();
  const u32 w = ~op->tag;
  /* BLTZ without a configured site: the automatic verdict (a configured
     site gives the same widened condition). */
  if ((w >> 26) == 1u && op->rt == 0 && h.auto_cull_on() && auto_bltz_site(pc)) cond = h.cull_bltz(s32(s));
  return h.site_branch(pc, w, s, cond);
}

extern "C" int interp_ws_exec(CPUState *ctx, u32 pc, const InterpOp *op) {
  const PsxWsHooks &h = hooks();
  u32 *const g = ctx->gpr;
  const u32 w = ~op->tag;
  u32 r = 0;
  switch (op->handler) {
    case INTERP_H_ADDI:
    case INTERP_H_ADDIU:
      if (h.backdrop_preload() && backdrop_intercept(ctx, pc, *op)) return 1;
      return h.site_addi_at(pc, w, g[op->rs], &r) && set(g, op->rt, r);
    case INTERP_H_ADDU:
    case INTERP_H_OR: return h.backdrop_preload() && backdrop_intercept(ctx, pc, *op);
    case INTERP_H_SLTI:
      if (h.site_slti_at(g, pc, w, g[op->rs], &r)) return set(g, op->rt, r);
      return automatic_cull(pc, zimm(*op)) && set(g, op->rt, u32(h.cull_slti(s32(g[op->rs]), s32(zimm(*op)))));
    case INTERP_H_SLTIU:
      if (h.site_sltiu_at(pc, w, g[op->rs], &r)) return set(g, op->rt, r);
      return automatic_cull(pc, zimm(*op)) && set(g, op->rt, u32(h.cull_sltiu(s32(g[op->rs]), s32(zimm(*op)))));
    case INTERP_H_SLT: return h.site_slt_at(g, pc, w, g[op->rs], g[op->rt], &r) && set(g, op->rd, r);
    case INTERP_H_SLTU: return h.site_sltu_at(pc, w, g[op->rs], g[op->rt], &r) && set(g, op->rd, r);
    case INTERP_H_ORI: return h.site_ori_at(pc, w, &r) && set(g, op->rt, r);
    case INTERP_H_LUI: return h.site_lui_at(pc, w, &r) && set(g, op->rt, r);
    case INTERP_H_SUB:
    case INTERP_H_SUBU: return h.site_sub_at(pc, w, g[op->rt], &r) && set(g, op->rd, r);
    default: return 0;
  }
}

extern "C" u32 interp_ws_load(u32 pc, const InterpOp *op, u32 value) {
  return hooks().site_load(pc, ~op->tag, value);
}

extern "C" u32 interp_ws_store_half(u32 pc, u32 value) {
  return hooks().site_store_half(pc, value);
}

extern "C" PsxWsBackdropBounds interp_ws_backdrop_bounds(void) {
  return s_backdrop_bounds;
}
