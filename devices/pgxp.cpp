// Precise geometry shadows: the stores, the generation, the CPU load, store,
// multiply and GTE-move hooks, and the queries of the GTE and the GPU.
#include "devices/pgxp.h"

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "devices/gte_precision.h"
#include "devices/pgxp_state.h"

extern "C" {
// Carries screen coordinates with their 16.16 fractions alongside the integer words the emulated
// machine moves, so that the GPU can look up a finer vertex position. pgxp_gte_push_sxy creates
// the values, the CPU hooks copy them between GTE registers, CPU registers and memory, and
// pgxp_get_precise_vertex reads them. A shadow also holds the word it describes and a generation
// number; one that no longer matches is ignored and the integer position used. Raising the
// generation discards all shadows at once. The hooks are installed only while the feature is
// enabled and not suppressed.
int g_pgxp_active = 0;
}

namespace pgxp {

State g = {nullptr, {}, {}, {}, 0, 0, 0, 0, 0.5f, 1, {}};

// Dropping the top three address bits makes the segments share a shadow: 0x80001000 and 0xA0001000
// both reach 0x1000. There is one shadow per word, so the low two bits are lost and callers that
// need the half or byte test them on the address. Null means nothing is tracked there.
PGXPValue *memory_shadow(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  if ((p & 0x1F800000u) == 0) return g.ram ? &g.ram[(p & g_psx_mem.ram_mask) >> 2] : nullptr;
  // The 1 KiB scratchpad has 256 words: 0x1F800010 is entry 4.
  if ((p & 0x1FFFFC00u) == 0x1F800000u) return &g.scratch[(p >> 2) & 0xFF];
  return nullptr;
}

// Checks the halves separately, so a changed X does not cost Y. Depth belongs to the whole point
// and goes with either: from 0x00200010 to 0x00200011, X and Z are dropped and Y stays.
void validate(PGXPValue &v, u32 value) {
  if ((v.flags & PGXP_X_VALID) && (v.value & 0xFFFF) != (value & 0xFFFF)) v.flags &= ~(PGXP_X_VALID | PGXP_Z_VALID);
  if ((v.flags & PGXP_Y_VALID) && (v.value >> 16) != (value >> 16)) v.flags &= ~(PGXP_Y_VALID | PGXP_Z_VALID);
  v.value = value;
}

}  // namespace pgxp

namespace {

using pgxp::g;

u32 rs_of(u32 insn) {
  return (insn >> 21) & 31;
}
u32 rt_of(u32 insn) {
  return (insn >> 16) & 31;
}
u32 rd_of(u32 insn) {
  return (insn >> 11) & 31;
}

// The shadow at address (or a plain one) into dst.
void load_into(PGXPValue &dst, u32 address, u32 value) {
  PGXPValue *m = pgxp::memory_shadow(address);
  if (m && pgxp::current(*m))
    pgxp::copy_validated(dst, *m, value);
  else
    dst = pgxp::plain(value);
}

// The loaded half lands in the low half of the register, so it becomes X whichever half of memory
// it came from. Depth is not carried.
void load_half(PGXPValue &r, u32 address, u32 value) {
  // The upper half is just the sign or zero extension, so it is known exactly: LH of 0x8010 gives
  // 0xFFFF8010, and Y is -1.0. X stays unmarked until a matching shadow is found.
  r = PGXPValue{0, s32(value & 0xFFFF0000u), 0, PGXP_Y_VALID, value, g.gen};
  const PGXPValue *m = pgxp::memory_shadow(address);
  if (!m || !pgxp::current(*m)) return;
  const u32 half = value & 0xFFFF;
  const bool high = (address & 2) != 0;
  if (!high && (m->flags & PGXP_X_VALID) && (m->value & 0xFFFF) == half) {
    r.x = m->x;
    r.flags = PGXP_X_VALID | PGXP_Y_VALID;
  } else if (high && (m->flags & PGXP_Y_VALID) && (m->value >> 16) == half) {
    r.x = m->y;
    r.flags = PGXP_X_VALID | PGXP_Y_VALID;
  }
}

void store_half(PGXPValue &m, u32 address, u32 rt, u32 value) {
  const bool high = (address & 2) != 0;
  const u32 half = value & 0xFFFF;
  if (pgxp::current(m)) {
    // The other half keeps its precise value, so two halfword stores can build up a complete X and
    // Y pair.
    m.flags &= high ? ~(PGXP_Y_VALID | PGXP_Z_VALID) : ~(PGXP_X_VALID | PGXP_Z_VALID);
    m.value = high ? (m.value & 0xFFFF) | half << 16 : (m.value & 0xFFFF0000u) | half;
  } else {
    m = PGXPValue{0, 0, 0, 0, high ? half << 16 : half, g.gen};
  }
  m.z = 0;
  const PGXPValue &r = g.gpr[rt];
  // Register 0 is fixed at zero and has no coordinate. The shadow must also agree with the half
  // really stored, or a stale fraction would be attached to it.
  if (rt == 0 || !pgxp::current(r) || !(r.flags & PGXP_X_VALID) || (r.value & 0xFFFF) != half) return;
  if (high) {
    // A register's low half is its X, even when it is stored as the Y of a memory word.
    m.y = r.x;
    m.flags |= PGXP_Y_VALID;
  } else {
    m.x = r.x;
    m.flags |= PGXP_X_VALID;
  }
}

// Patches the recorded word and drops the precise half the byte falls in. At byte offset 1,
// storing 0xAA turns 0x11223344 into 0x1122AA44 and X is lost.
void store_byte(PGXPValue &m, u32 address, u32 value) {
  if (!pgxp::current(m)) return;
  const u32 shift = 8 * (address & 3);
  m.value = (m.value & ~(0xFFu << shift)) | (value & 0xFF) << shift;
  m.flags &= (address & 2) ? ~(PGXP_Y_VALID | PGXP_Z_VALID) : ~(PGXP_X_VALID | PGXP_Z_VALID);
  m.z = 0;
}

// The interpreter reports CPU events only while they are followed.
void set_active(int on) {
  g_pgxp_active = on;
  psx_set_pgxp_hooks(on ? &pgxp_hooks_table : nullptr);
}

// Needed when the generation counter wraps; an ordinary invalidation leaves the stores as they
// are.
void clear_stores() {
  if (g.ram) std::memset(g.ram, 0, sizeof(PGXPValue) * pgxp::kRamWords);
  std::memset(g.scratch, 0, sizeof g.scratch);
  std::memset(g.gpr, 0, sizeof g.gpr);
  std::memset(g.gte, 0, sizeof g.gte);
}

}  // namespace

extern "C" {

const PgxpHooks pgxp_hooks_table = {psx_pgxp_load, psx_pgxp_store, psx_pgxp_alu, psx_pgxp_muldiv, psx_pgxp_cop2};

void psx_pgxp_load(CPUState *, u32 insn, u32 address, u32 value) {
  if (!g_pgxp_active) return;
  const u32 rt = rt_of(insn);
  // Writes to register 0 have no effect on the CPU, so its shadow must not change either.
  if (rt == 0) return;
  switch (insn >> 26) {
    case 0x23:  // LW
      load_into(g.gpr[rt], address, value);
      break;
    case 0x21:  // LH
    case 0x25:  // LHU
      load_half(g.gpr[rt], address, value);
      break;
    default:  // LB, LBU, LWL, LWR
      g.gpr[rt] = pgxp::plain(value);
      break;
  }
}

void psx_pgxp_store(CPUState *, u32 insn, u32 address, u32 value) {
  if (!g_pgxp_active) return;
  PGXPValue *m = pgxp::memory_shadow(address);
  if (!m) return;
  const u32 rt = rt_of(insn);
  switch (insn >> 26) {
    case 0x2B:  // SW
      if (rt != 0 && pgxp::current(g.gpr[rt]))
        pgxp::copy_validated(*m, g.gpr[rt], value);
      else
        *m = pgxp::plain(value);
      break;
    case 0x29:  // SH
      store_half(*m, address, rt, value);
      break;
    case 0x28:  // SB
      store_byte(*m, address, value);
      break;
    default:  // SWL, SWR
      // A partial store makes the shadow unusable. Generation 0 serves as the mark because
      // pgxp_invalidate_all skips it when the counter wraps.
      m->gen = 0;
      break;
  }
}

// Products and quotients have no precise form here, so HI and LO drop whatever they held.
void psx_pgxp_muldiv(CPUState *, u32, u32 hi, u32 lo) {
  if (!g_pgxp_active) return;
  g.gpr[pgxp::kHi] = pgxp::plain(hi);
  g.gpr[pgxp::kLo] = pgxp::plain(lo);
}

void psx_pgxp_cop2(CPUState *, u32 insn, u32 value, u32 address) {
  if (!g_pgxp_active) return;
  const u32 rt = rt_of(insn), rd = rd_of(insn);
  const u32 op = insn >> 26;
  if (op == 0x32) {  // LWC2
    load_into(g.gte[rt], address, value);
  } else if (op == 0x3A) {  // SWC2
    PGXPValue *m = pgxp::memory_shadow(address);
    if (!m) return;
    if (pgxp::current(g.gte[rt]))
      pgxp::copy_validated(*m, g.gte[rt], value);
    else
      *m = pgxp::plain(value);
  } else if (op == 0x12) {
    switch (rs_of(insn)) {
      case 0:  // MFC2
        if (rt == 0) return;
        if (pgxp::current(g.gte[rd]))
          pgxp::copy_validated(g.gpr[rt], g.gte[rd], value);
        else
          g.gpr[rt] = pgxp::plain(value);
        break;
      case 2:  // CFC2
        // `rd` names a control register here, which has no shadow, so the plain value is used.
        if (rt != 0) g.gpr[rt] = pgxp::plain(value);
        break;
      case 4:  // MTC2
        if (rt != 0 && pgxp::current(g.gpr[rt]))
          pgxp::copy_validated(g.gte[rd], g.gpr[rt], value);
        else
          g.gte[rd] = pgxp::plain(value);
        break;
      default:
        break;
    }
  }
}

// Mirrors the GTE's screen-coordinate queue: after A, B, C and D are pushed, registers 12 to 14
// hold B, C and D, and 15 repeats D. The moves must run from the oldest up, or one value would
// overwrite the next.
void pgxp_gte_push_sxy(s32 x, s32 y, u16 z, u32 sxy) {
  if (!g_pgxp_active) return;
  ++g.stats.produced;
  g.gte[12] = g.gte[13];
  g.gte[13] = g.gte[14];
  const u16 flags = u16(PGXP_X_VALID | PGXP_Y_VALID | (z ? PGXP_Z_VALID : 0));
  g.gte[14] = g.gte[15] = PGXPValue{x, y, z, flags, sxy, g.gen};
}

// A register set to an integer value must lose its old fraction. Writes under suppression are
// ignored, as are numbers from 32 up.
void pgxp_gte_reg_written(u32 reg, u32 value) {
  if (g.suppress == 0 && reg < 32) g.gte[reg] = pgxp::plain(value);
}

void pgxp_store_gte_reg(u32 address, u32 reg) {
  if (!g_pgxp_active) return;
  PGXPValue *m = pgxp::memory_shadow(address);
  const PGXPValue &r = g.gte[reg & 31];
  if (!m || !pgxp::current(r)) return;
  *m = r;
  ++g.stats.swc2_stores;
}

// Index 0 to 3 selects registers 12 to 15. With `check` zero the recorded word is not compared. On
// 0 the outputs are left untouched.
int pgxp_get_gte_sxy_checked(int index, u32 expected, int check, s32 *x, s32 *y) {
  if (index < 0 || index > 3) return 0;
  const PGXPValue &v = g.gte[12 + index];
  const u16 xy = PGXP_X_VALID | PGXP_Y_VALID;
  if (!pgxp::current(v) || (v.flags & xy) != xy || (check && v.value != expected)) return 0;
  if (x) *x = v.x;
  if (y) *y = v.y;
  return 1;
}

int pgxp_get_gte_sxy(int index, s32 *x, s32 *y) {
  return pgxp_get_gte_sxy_checked(index, 0, 0, x, y);
}

// Returns 1 only when a non-zero depth is known as well. X and Y may therefore be filled in
// although the result is 0.
int pgxp_load_precise_word(u32 address, u32 value, s32 *x, s32 *y, u16 *z) {
  if (!g.enabled) return 0;
  const PGXPValue *m = pgxp::memory_shadow(address);
  const u16 xy = PGXP_X_VALID | PGXP_Y_VALID;
  if (!m || !pgxp::current(*m) || m->value != value || (m->flags & xy) != xy) return 0;
  const bool has_z = (m->flags & PGXP_Z_VALID) != 0;
  if (x) *x = m->x;
  if (y) *y = m->y;
  if (z) *z = has_z ? m->z : 0;
  return has_z && m->z != 0;
}

// Returns where the position came from: 2 for a tracked shadow, 1 for the lookup by coordinate
// word, 0 for the plain integers. The outputs are filled in all three cases.
int pgxp_get_precise_vertex(u32 address, u32 word, s32 ix, s32 iy, s32 *x, s32 *y, u16 *z) {
  ++g.stats.lookups;
  s32 cx = 0, cy = 0;
  u16 cz = 0;
  int source = 0;
  const PGXPValue *m = g.enabled && address != 0xFFFFFFFFu ? pgxp::memory_shadow(address) : nullptr;
  const u16 xy = PGXP_X_VALID | PGXP_Y_VALID;
  if (m && pgxp::current(*m) && (m->flags & xy)) {
    if (m->value != word || (m->flags & xy) != xy) {
      ++g.stats.value_mismatch;
    } else {
      cx = m->x;
      cy = m->y;
      cz = (m->flags & PGXP_Z_VALID) ? m->z : 0;
      source = 2;
    }
  }
  // This lookup knows only the coordinate word and gives no depth, so `cz` stays 0.
  if (source == 0 && gte_geometry_correction_lookup(word, &cx, &cy)) source = 1;
  // The fraction may refine the integer position but not move it: 10.75 is 0x000AC000, which
  // shifts down to 10. The shift rounds down, so -0.25 belongs to -1.
  if (source != 0 && ((cx >> 16) != ix || (cy >> 16) != iy)) {
    ++g.stats.trunc_reject;
    source = 0;
  }
  // A negative tolerance turns this test off. The differences lie from 0 up to just under 1 after
  // the check above, so no absolute value is needed; at 0.5, a fraction of 0.75 is rejected.
  if (source != 0 && g.tolerance >= 0.0f) {
    const float fx = float(cx - ix * 65536) / 65536.0f, fy = float(cy - iy * 65536) / 65536.0f;
    if (fx > g.tolerance || fy > g.tolerance) {
      ++g.stats.tolerance_reject;
      source = 0;
    }
  }
  if (source == 0) {
    ++g.stats.native;
    cx = ix * 65536;
    cy = iy * 65536;
    cz = 0;
  } else {
    ++(source == 2 ? g.stats.dataflow_hit : g.stats.fallback_hit);
    if (cz) ++g.stats.w_valid;
  }
  if (x) *x = cx;
  if (y) *y = cy;
  if (z) *z = cz;
  return source;
}

void pgxp_invalidate_all(void) {
  // Under suppression the request is remembered, and pgxp_suppress_end carries it out.
  if (g.suppress) {
    g.deferred_invalidate = 1;
    return;
  }
  // Costs one increment instead of clearing the stores. After a wrap, old entries could match a
  // reused number, so they are wiped and counting restarts at 1.
  if (++g.gen == 0) {
    clear_stores();
    g.gen = 1;
  }
}

void pgxp_set_enabled(int on) {
  on = on != 0;
  // The RAM shadow is allocated on first use and kept when the feature is turned off. If that
  // fails, the feature stays off.
  if (on && !g.ram) {
    g.ram = static_cast<PGXPValue *>(std::calloc(pgxp::kRamWords, sizeof(PGXPValue)));
    if (!g.ram) on = 0;
  }
  if (on == g.enabled) return;
  g.enabled = on;
  if (g.suppress == 0) {
    // Stores made while the hooks were off went unseen, so older shadows cannot be relied on.
    pgxp_invalidate_all();
    set_active(on);
  } else {
    // The hooks stay off for now; the outermost pgxp_suppress_end installs them according to the
    // new setting.
    g.deferred_invalidate = 1;
  }
}

int pgxp_enabled(void) {
  return g.enabled;
}
void pgxp_set_cpu_mode(int on) {
  g.cpu_mode = on != 0;
}
int pgxp_cpu_mode(void) {
  return g.cpu_mode;
}
void pgxp_set_tolerance(float pixels) {
  g.tolerance = pixels;
}
float pgxp_tolerance(void) {
  return g.tolerance;
}

// Calls nest: the hooks return only when as many ends as begins have been made.
void pgxp_suppress_begin(void) {
  ++g.suppress;
  set_active(0);
}

void pgxp_suppress_end(void) {
  if (g.suppress == 0 || --g.suppress != 0) return;
  if (g.deferred_invalidate) {
    g.deferred_invalidate = 0;
    pgxp_invalidate_all();
  }
  // Reads the setting now, as it may have changed during suppression. The invalidation comes
  // first, so the hooks restart with no old shadows.
  set_active(g.enabled);
}

void pgxp_get_stats(PgxpStats *out) {
  if (out) *out = g.stats;
}
u64 pgxp_ram_shadow_bytes(void) {
  return u64(pgxp::kRamWords) * sizeof(PGXPValue);
}
int pgxp_test_suppress_depth(void) {
  return g.suppress;
}
int pgxp_test_active(void) {
  return g_pgxp_active;
}
u32 pgxp_test_generation(void) {
  return g.gen;
}
void pgxp_test_set_generation(u32 gen) {
  g.gen = gen;
}
int pgxp_test_gpr(int reg, PGXPValue *out) {
  if (reg < 0 || reg > pgxp::kLo || !out) return 0;
  *out = g.gpr[reg];
  return 1;
}

}  // extern "C"
