/*
 * Turns one instruction word into the InterpOp record the interpreter runs from. kind_of first
 * sorts the word; for a valid one interp_decode then gathers the handler, immediate, link register
 * and register masks from the helpers, which each switch on the opcode in the top six bits. The
 * result depends on the word alone, so a record stays right for as long as its tag matches the
 * word. Several helpers end in a default that is correct only because kind_of has already turned
 * invalid words away.
 */
#include "core/interp_op.h"

#include <cstring>

namespace {
inline u32 f_rs(u32 w) {
  return (w >> 21) & 31u;
}
inline u32 f_rt(u32 w) {
  return (w >> 16) & 31u;
}
inline u32 f_rd(u32 w) {
  return (w >> 11) & 31u;
}
// Register r as a mask bit, with r0 dropped: bit(4) is 0x10 and bit(0) is 0.
inline u32 bit(u32 r) {
  return (1u << r) & ~1u;
}
inline u32 simm(u32 w) {
  return (u32)(s32)(s16)(w & 0xFFFFu);
}

/* SPECIAL functions the console has (bit n = function n). */
constexpr u64 kSpecialValid = 0xCFF0F0F33DDull;

int kind_of(u32 w) {
  const u32 op = w >> 26;
  switch (op) {
    case 0x00: {
      const u32 fn = w & 63u;
      if (!((kSpecialValid >> fn) & 1u)) return INTERP_KIND_INVALID;
      if (fn == 0x08 || fn == 0x09) return INTERP_KIND_TRANSFER;
      if (fn == 0x0C || fn == 0x0D) return INTERP_KIND_TRAP;
      return INTERP_KIND_PLAIN;
    }
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
      return INTERP_KIND_TRANSFER;
    case 0x10:
      // Bit 25 marks a coprocessor command; for COP0 only function 0x10 (RFE) is accepted.
      if (w & (1u << 25)) return (w & 63u) == 0x10 ? INTERP_KIND_PLAIN : INTERP_KIND_INVALID;
      return (f_rs(w) & 0x19u) == 0 ? INTERP_KIND_PLAIN : INTERP_KIND_INVALID; /* rs 0, 2, 4, 6 */
    case 0x12:
      if (w & (1u << 25)) return INTERP_KIND_PLAIN;
      return (f_rs(w) & 0x19u) == 0 ? INTERP_KIND_PLAIN : INTERP_KIND_INVALID;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E:
    case 0x32: case 0x3A:
      return INTERP_KIND_PLAIN;
    default:
      return INTERP_KIND_INVALID;
  }
}

/* General registers an instruction reads (r0 excluded). */
u32 reads_of(u32 w) {
  const u32 rs = bit(f_rs(w)), rt = bit(f_rt(w));
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        case 0x00: case 0x02: case 0x03: return rt;
        case 0x08: case 0x09: case 0x11: case 0x13: return rs;
        case 0x0C: case 0x0D: return bit(4) | bit(5);
        case 0x10: case 0x12: return 0;
        default: return rs | rt;
      }
    case 0x01: case 0x06: case 0x07: return rs;
    case 0x04: case 0x05: return rs | rt;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return rs;
    // Of the register moves, rs 4 and 6 (MTC, CTC) read rt, while 0 and 2 (MFC, CFC) write it;
    // writes_of tests the same bit the other way round.
    case 0x10: case 0x12: return (!(w & (1u << 25)) && (f_rs(w) & 4u)) ? rt : 0;
    // Unlike the other loads, LWL and LWR read rt too, because they keep some of its old bytes.
    case 0x22: case 0x26: return rs | rt;
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: case 0x32: case 0x3A: return rs;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: return rs | rt;
    default: return 0;
  }
}

/* General registers an instruction writes (r0 excluded). */
u32 writes_of(u32 w) {
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        // Multiply, divide, MTHI and MTLO put their results in HI and LO, so they write no general
        // register.
        case 0x08: case 0x0C: case 0x0D: case 0x11: case 0x13:
        case 0x18: case 0x19: case 0x1A: case 0x1B: return 0;
        default: return bit(f_rd(w));
      }
    // The mask lets rt 0x10 and 0x11 through, the two linking branches; they write r31 whether or
    // not the branch is taken.
    case 0x01: return (f_rt(w) & 0x1Eu) == 0x10u ? bit(31) : 0;
    case 0x03: return bit(31);
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
      return bit(f_rt(w));
    case 0x10: case 0x12: return (!(w & (1u << 25)) && !(f_rs(w) & 4u)) ? bit(f_rt(w)) : 0;
    default: return 0;
  }
}

/* The registers whose load shadow the cycle step ends: the rs, rt and rd
   fields and r31 by the instruction's roles. */
u32 step_mask_of(u32 w) {
  // Plain shifts instead of bit(), so r0 keeps its bit here, unlike in the read and write masks.
  const u32 rs = 1u << f_rs(w), rt = 1u << f_rt(w), rd = 1u << f_rd(w);
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        case 0x00: case 0x02: case 0x03: return rt | rd;
        case 0x08: case 0x09: return rs | rd;
        case 0x0C: case 0x0D: return 0;
        case 0x10: case 0x12: return rd;
        case 0x11: case 0x13: return rs;
        case 0x18: case 0x19: case 0x1A: case 0x1B: return rs | rt;
        default: return (kSpecialValid >> (w & 63u)) & 1u ? rs | rt | rd : 0;
      }
    case 0x01: return rs | ((f_rt(w) & 0x1Eu) == 0x10u ? 1u << 31 : 0);
    case 0x03: return 1u << 31;
    case 0x04: case 0x05: return rs | rt;
    case 0x06: case 0x07: return rs;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return rs | rt;
    case 0x0F: return rt;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: return rs | rt;
    default: return 0;
  }
}

/* SPECIAL function -> handler; the ALU ones turn into INTERP_H_NOP with rd 0. */
u8 special_handler(u32 fn, u32 rd) {
  // These are matched before the rd test because they do something even with rd 0: ADD and SUB,
  // for instance, can still raise an overflow exception.
  switch (fn) {
    case 0x08: case 0x09: return INTERP_H_JR;
    case 0x0C: return INTERP_H_SYSCALL;
    case 0x0D: return INTERP_H_BREAK;
    case 0x10: return INTERP_H_MFHI;
    case 0x11: return INTERP_H_MTHI;
    case 0x12: return INTERP_H_MFLO;
    case 0x13: return INTERP_H_MTLO;
    case 0x18: return INTERP_H_MULT;
    case 0x19: return INTERP_H_MULTU;
    case 0x1A: return INTERP_H_DIV;
    case 0x1B: return INTERP_H_DIVU;
    case 0x20: return INTERP_H_ADD;
    case 0x22: return INTERP_H_SUB;
    default: break;
  }
  // The all-zero word, SLL r0, r0, 0, ends here as a NOP.
  if (rd == 0) return INTERP_H_NOP;
  switch (fn) {
    case 0x00: return INTERP_H_SLL;
    case 0x02: return INTERP_H_SRL;
    case 0x03: return INTERP_H_SRA;
    case 0x04: return INTERP_H_SLLV;
    case 0x06: return INTERP_H_SRLV;
    case 0x07: return INTERP_H_SRAV;
    case 0x21: return INTERP_H_ADDU;
    case 0x23: return INTERP_H_SUBU;
    case 0x24: return INTERP_H_AND;
    case 0x25: return INTERP_H_OR;
    case 0x26: return INTERP_H_XOR;
    case 0x27: return INTERP_H_NOR;
    case 0x2A: return INTERP_H_SLT;
    // Only function 0x2B can still arrive here. A function added to kSpecialValid needs its own
    // case above, or it would run as SLTU.
    default: return INTERP_H_SLTU;
  }
}

/* Opcode -> handler of everything but SPECIAL and REGIMM. */
u8 primary_handler(u32 op, u32 rt) {
  // Loads and ADDI are matched before the rt test: with rt 0 a load still makes its memory access
  // and ADDI can still overflow, so neither may become a NOP.
  switch (op) {
    case 0x02: case 0x03: return INTERP_H_J;
    case 0x04: return INTERP_H_BEQ;
    case 0x05: return INTERP_H_BNE;
    case 0x06: return INTERP_H_BLEZ;
    case 0x07: return INTERP_H_BGTZ;
    case 0x08: return INTERP_H_ADDI;
    case 0x10: return INTERP_H_COP0;
    case 0x12: return INTERP_H_COP2;
    case 0x20: return INTERP_H_LB;
    case 0x21: return INTERP_H_LH;
    case 0x22: return INTERP_H_LWL;
    case 0x23: return INTERP_H_LW;
    case 0x24: return INTERP_H_LBU;
    case 0x25: return INTERP_H_LHU;
    case 0x26: return INTERP_H_LWR;
    case 0x28: return INTERP_H_SB;
    case 0x29: return INTERP_H_SH;
    case 0x2A: return INTERP_H_SWL;
    case 0x2B: return INTERP_H_SW;
    case 0x2E: return INTERP_H_SWR;
    case 0x32: return INTERP_H_LWC2;
    case 0x3A: return INTERP_H_SWC2;
    default: break;
  }
  if (rt == 0) return INTERP_H_NOP;
  switch (op) {
    case 0x09: return INTERP_H_ADDIU;
    case 0x0A: return INTERP_H_SLTI;
    case 0x0B: return INTERP_H_SLTIU;
    case 0x0C: return INTERP_H_ANDI;
    case 0x0D: return INTERP_H_ORI;
    case 0x0E: return INTERP_H_XORI;
    default: return INTERP_H_LUI;
  }
}

u32 immediate_of(u32 w) {
  const u32 op = w >> 26;
  switch (op) {
    case 0x00: return ((w & 62u) == 0x0Cu) ? (w >> 6) & 0xFFFFFu : 0; /* a trap's code */
    // The raw 26-bit word index, not yet shifted to a byte address or joined with the top bits of
    // the pc.
    case 0x02: case 0x03: return w & 0x03FFFFFFu;
    // A byte offset, counted in words in the instruction: a field of 0xFFFF gives 0xFFFFFFFC, one
    // word back.
    case 0x01: case 0x04: case 0x05: case 0x06: case 0x07: return simm(w) << 2;
    // The logical operations extend with zeros: 0x8000 stays 0x00008000 here, where ADDIU gets
    // 0xFFFF8000 from the default.
    case 0x0C: case 0x0D: case 0x0E: return w & 0xFFFFu;
    case 0x0F: return w << 16;
    case 0x12: return w & 0x1FFFFFFu; /* a GTE command */
    default: return simm(w);
  }
}

// 0 means no link, so JALR with rd 0 gives the same as JR; the two share a handler and differ only
// in this field.
u8 link_of(u32 w) {
  switch (w >> 26) {
    case 0x00: return (w & 63u) == 0x09 ? (u8)f_rd(w) : 0;
    case 0x01: return (f_rt(w) & 0x1Eu) == 0x10u ? 31 : 0;
    case 0x03: return 31;
    default: return 0;
  }
}

bool block_after(u32 w) {
  const u32 op = w >> 26;
  if (op == 0) return (w & 63u) == 0x0C;
  // Picks moves into SR or CAUSE (rs bit 2 set means a write); either register can change whether
  // an interrupt is due.
  return op == 0x10 && !(w & (1u << 25)) && (f_rs(w) & 4u) && (f_rd(w) == PSX_COP0_SR || f_rd(w) == PSX_COP0_CAUSE);
}
}  // namespace

extern "C" int interp_word_kind(u32 w) {
  return kind_of(w);
}

extern "C" void interp_decode(u32 w, InterpOp *out) {
  InterpOp op;
  std::memset(&op, 0, sizeof op);
  // Stored inverted so that a zeroed record matches 0xFFFFFFFF, an invalid word, and not the word
  // 0, which is a valid NOP that would then look already decoded.
  op.tag = ~w;
  op.kind = (u8)kind_of(w);
  // An invalid word keeps just its tag and kind; the other fields stay zero.
  if (op.kind != INTERP_KIND_INVALID) {
    const u32 code = w >> 26;
    op.rs = (u8)f_rs(w);
    op.rt = (u8)f_rt(w);
    op.rd = (u8)f_rd(w);
    op.sa = (u8)((w >> 6) & 31u);
    op.imm = immediate_of(w);
    op.link = link_of(w);
    op.step_mask = step_mask_of(w);
    if (code == 0x00)
      op.handler = special_handler(w & 63u, op.rd);
    else if (code == 0x01)
      op.handler = (op.rt & 1u) ? INTERP_H_BGEZ : INTERP_H_BLTZ;
    else
      op.handler = primary_handler(code, op.rt);
    // Traps leave both masks at 0.
    if (op.kind != INTERP_KIND_TRAP) {
      /* LWL/LWR merge into their own destination: they see its pending load. */
      const bool merge = code == 0x22 || code == 0x26;
      // keep_mask is the part of hold_mask the instruction does not itself overwrite. ADDU r4, r4,
      // r5 holds 0x30 and keeps 0x20; LWL r8, 0(r4) reads 0x110 but holds only 0x10.
      op.hold_mask = reads_of(w) & ~(merge ? 1u << op.rt : 0u);
      op.keep_mask = op.hold_mask & ~writes_of(w);
    }
    if (block_after(w)) op.flags = INTERP_F_BLOCK_AFTER;
  }
  *out = op;
}
