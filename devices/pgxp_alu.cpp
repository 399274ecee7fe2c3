// Precise shadows carried through integer arithmetic: register moves always,
// and in CPU mode additions, subtractions, 16-bit shifts, packing two
// coordinates with OR or ORI and HI/LO moves.
#include "devices/pgxp_state.h"

namespace {

using pgxp::g;

// A source register number with the integer it held before the instruction. A half of the
// register's shadow is used only where it agrees with the same half of v.
struct Operand {
  u32 reg, v;
};

bool shadowed(const Operand &o) {
  return o.reg != 0 && pgxp::current(g.gpr[o.reg]);
}
// The halves are tested apart, so a shadow whose high half no longer matches the operand can still
// lend its x.
bool x_usable(const Operand &o) {
  const PGXPValue &s = g.gpr[o.reg];
  return shadowed(o) && (s.flags & PGXP_X_VALID) && (s.value & 0xFFFF) == (o.v & 0xFFFF);
}
bool y_usable(const Operand &o) {
  const PGXPValue &s = g.gpr[o.reg];
  return shadowed(o) && (s.flags & PGXP_Y_VALID) && (s.value >> 16) == (o.v >> 16);
}
// Without a usable shadow the integer half becomes a whole coordinate: v = 0x00500064 gives x =
// 0x00640000 (100.0), and y_of gives 0x00500000 (80.0). One precise operand can therefore be
// combined with a plain one.
s32 x_of(const Operand &o) {
  return x_usable(o) ? g.gpr[o.reg].x : s32(o.v << 16);
}
s32 y_of(const Operand &o) {
  return y_usable(o) ? g.gpr[o.reg].y : s32(o.v & 0xFFFF0000u);
}
bool usable(const Operand &o) {
  return x_usable(o) || y_usable(o);
}

// Adding or ORing zero is a move, so the shadow is carried over whole in either mode, once
// validate has checked it against the result.
void copy_or_plain(u32 dst, u32 src, u32 result) {
  if (src != 0 && pgxp::current(g.gpr[src]))
    pgxp::copy_validated(g.gpr[dst], g.gpr[src], result);
  else
    g.gpr[dst] = pgxp::plain(result);
}

// Starting from plain leaves the result without a depth: z is 0 and PGXP_Z_VALID stays clear.
PGXPValue &precise_result(u32 dst, u32 result, s32 x, s32 y) {
  PGXPValue &d = g.gpr[dst];
  d = pgxp::plain(result);
  d.x = x;
  d.y = y;
  d.flags = PGXP_X_VALID | PGXP_Y_VALID;
  return d;
}

// For shifts a is the value of rt, not of rs. The caller must have found the shadow of rt current
// before it is validated here.
void shift16(u32 rd, u32 rt, u32 result, u32 a, bool left) {
  pgxp::validate(g.gpr[rt], a);
  const PGXPValue src = g.gpr[rt];  // rd may be rt
  PGXPValue &d = g.gpr[rd];
  d = pgxp::plain(result);
  if (left) {
    if (src.flags & PGXP_X_VALID) {
      d.y = src.x;
      d.flags |= PGXP_Y_VALID;
    }
    // The shift fills the low half with zeros, so the x of 0 left by plain is exact.
    d.flags |= PGXP_X_VALID;
  } else {
    if (src.flags & PGXP_Y_VALID) {
      d.x = src.y;
      d.flags |= PGXP_X_VALID;
    }
    // The new high half is only sign or zero fill, taken from the integer: an arithmetic shift of
    // 0xFFF60000 gives 0xFFFFFFF6, hence y = 0xFFFF0000 (-1.0).
    d.y = s32((result >> 16) << 16);
    d.flags |= PGXP_Y_VALID;
  }
}

// For rs = 0x00500000 and rt = 0x00000064, low is rt and high is rs, so x comes from the shadow of
// rt and y from that of rs.
void pack_or(u32 rd, const Operand &rs, const Operand &rt, u32 result) {
  // Both sources are read before rd (which may be one of them) is written.
  const Operand &low = (rs.v & 0xFFFF) == 0 ? rt : rs;
  const Operand &high = rs.v > 0xFFFF ? rs : rt;
  const bool has_x = x_usable(low), has_y = y_usable(high);
  const s32 x = g.gpr[low.reg].x, y = g.gpr[high.reg].y;
  PGXPValue &d = g.gpr[rd];
  d = pgxp::plain(result);
  if (has_x) d.x = x;
  // A half that is zero in the result counts as valid without a shadow, since the 0 set by plain
  // is its exact coordinate.
  if (has_x || (result & 0xFFFF) == 0) d.flags |= PGXP_X_VALID;
  if (has_y) d.y = y;
  if (has_y || result <= 0xFFFF) d.flags |= PGXP_Y_VALID;
}

void special(u32 insn, u32 result, u32 a, u32 b) {
  const u32 fn = insn & 0x3F, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31, rd = (insn >> 11) & 31;
  const bool cpu = g.cpu_mode != 0;
  // Handled before the rd test because these two write HI or LO and do not use rd.
  if (fn == 0x11 || fn == 0x13) {  // MTHI, MTLO
    const int dst = fn == 0x11 ? pgxp::kHi : pgxp::kLo;
    if (cpu && rs != 0 && pgxp::current(g.gpr[rs]))
      pgxp::copy_validated(g.gpr[dst], g.gpr[rs], result);
    else
      g.gpr[dst] = pgxp::plain(result);
    return;
  }
  if (rd == 0) return;
  const Operand ors{rs, a}, ort{rt, b};
  switch (fn) {
    case 0x10:  // MFHI
    case 0x12: {
      const int src = fn == 0x10 ? pgxp::kHi : pgxp::kLo;
      if (cpu && pgxp::current(g.gpr[src]))
        pgxp::copy_validated(g.gpr[rd], g.gpr[src], result);
      else
        g.gpr[rd] = pgxp::plain(result);
      return;
    }
    case 0x00:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x06:
    case 0x07: {
      // The variable shifts take their amount from b, the immediate ones from bits 6 to 10 of the
      // instruction.
      const u32 shift = fn >= 0x04 ? (b & 31) : (insn >> 6) & 31;
      if (cpu && shift == 16 && rt != 0 && pgxp::current(g.gpr[rt]))
        shift16(rd, rt, result, a, (fn & 3) == 0);
      else
        g.gpr[rd] = pgxp::plain(result);
      return;
    }
    case 0x20:
    case 0x21:
    case 0x25:
      if (rt == 0) return copy_or_plain(rd, rs, result);
      if (rs == 0) return copy_or_plain(rd, rt, result);
      if (fn == 0x25) {
        if (cpu && (a & b) == 0)
          pack_or(rd, ors, ort, result);
        else
          g.gpr[rd] = pgxp::plain(result);
        return;
      }
      // A carry out of the low half would change the high one, which adding x and y separately
      // cannot show. Thus 100 + 20 stays precise, while -10 + 20 (0xFFF6 + 0x0014) carries and
      // becomes plain.
      if (cpu && (a & 0xFFFF) + (b & 0xFFFF) <= 0xFFFF && (usable(ors) || usable(ort))) {
        const s32 x = x_of(ors) + x_of(ort), y = y_of(ors) + y_of(ort);
        precise_result(rd, result, x, y);
      } else {
        g.gpr[rd] = pgxp::plain(result);
      }
      return;
    case 0x22:
    case 0x23:
      // The same rule for a borrow: low halves 100 - 60 stay precise, 60 - 100 become plain.
      if (cpu && (a & 0xFFFF) >= (b & 0xFFFF) && (usable(ors) || usable(ort))) {
        const s32 x = x_of(ors) - x_of(ort), y = y_of(ors) - y_of(ort);
        precise_result(rd, result, x, y);
      } else {
        g.gpr[rd] = pgxp::plain(result);
      }
      return;
    default:
      g.gpr[rd] = pgxp::plain(result);
      return;
  }
}

void immediate(u32 insn, u32 result, u32 a) {
  const u32 op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
  if (rt == 0) return;
  const bool cpu = g.cpu_mode != 0;
  const Operand ors{rs, a};
  const s32 imm = s16(insn & 0xFFFF);
  switch (op) {
    case 0x0D: {  // ORI
      PGXPValue &d = g.gpr[rt];
      const PGXPValue s = g.gpr[rs];  // rt may be rs
      // Tested before d is written: when rt is rs, the plain shadow stored below would itself
      // count as current.
      const bool src = shadowed(ors);
      if ((insn & 0xFFFF) == 0) {
        d = pgxp::plain(result);
        if (!src) return;
        if ((s.flags & PGXP_Y_VALID) && (s.value >> 16) == (a >> 16)) {
          d.y = s.y;
          d.flags |= PGXP_Y_VALID;
        }
        if ((s.flags & PGXP_X_VALID) && (s.value & 0xFFFF) == (a & 0xFFFF)) {
          d.x = s.x;
          d.flags |= PGXP_X_VALID;
        }
        return;
      }
      if (!cpu || (a & 0xFFFF) != 0) {
        d = pgxp::plain(result);
        return;
      }
      d = pgxp::plain(result);
      // Completes a constant begun by LUI: 0x00500000 ORed with 0x0064 gets x = 0x00640000, while
      // y is still taken from the source shadow.
      d.x = s32(u32(imm) << 16);
      d.flags = PGXP_X_VALID;
      if (src && (s.flags & PGXP_Y_VALID) && (s.value >> 16) == (a >> 16)) {
        d.y = s.y;
        d.flags |= PGXP_Y_VALID;
      }
      return;
    }
    case 0x0F:  // LUI
      // Both halves of the constant are known exactly, so they are marked valid even outside CPU
      // mode.
      g.gpr[rt] = PGXPValue{0, s32(result & 0xFFFF0000u), 0, PGXP_X_VALID | PGXP_Y_VALID, result, g.gen};
      return;
    case 0x08:
    case 0x09:  // ADDI, ADDIU
      if (imm == 0) return copy_or_plain(rt, rs, result);
      // The immediate is signed and must not carry or borrow into y: a low half of 100 with -30
      // gives x moved by -30.0, but with -101 the result is plain.
      if (cpu && s32(a & 0xFFFF) + imm >= 0 && s32(a & 0xFFFF) + imm <= 0xFFFF && usable(ors)) {
        const s32 x = s32(u32(x_of(ors)) + (u32(imm) << 16)), y = y_of(ors);
        precise_result(rt, result, x, y);
      } else {
        g.gpr[rt] = pgxp::plain(result);
      }
      return;
    default:
      g.gpr[rt] = pgxp::plain(result);
      return;
  }
}

}  // namespace

// Register 0 never receives a shadow here. Any other destination of an operation not followed gets
// a plain one, so that its earlier position does not outlive the overwritten value.
extern "C" void psx_pgxp_alu(CPUState *, u32 insn, u32 result, u32 a, u32 b) {
  if (!g_pgxp_active) return;
  if ((insn >> 26) == 0)
    special(insn, result, a, b);
  else
    immediate(insn, result, a);
}
