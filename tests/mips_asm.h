// Instruction words of the guest CPU for hand-assembled test programs,
// worked from the instruction formats (I-type: op rs rt imm16; R-type:
// SPECIAL rs rt rd shift function).
#pragma once

#include <vector>

#include "core/cpu_state.h"

namespace mipsasm {

enum : u32 { zero = 0, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13 };
enum : u32 { s0 = 16, s4 = 20, s7 = 23 };

constexpr u32 itype(u32 op, u32 rs, u32 rt, u32 imm) {
  return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFFu);
}
constexpr u32 rtype(u32 fn, u32 rs, u32 rt, u32 rd, u32 sa = 0) {
  return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
constexpr u32 kNop = 0;
constexpr u32 j(u32 index) { return 2u << 26 | (index & 0x03FFFFFFu); }
constexpr u32 bltz(u32 rs, u32 off) { return itype(0x01, rs, 0, off); }
constexpr u32 bgez(u32 rs, u32 off) { return itype(0x01, rs, 1, off); }
constexpr u32 beq(u32 rs, u32 rt, u32 off) { return itype(0x04, rs, rt, off); }
constexpr u32 bne(u32 rs, u32 rt, u32 off) { return itype(0x05, rs, rt, off); }
constexpr u32 addiu(u32 rt, u32 rs, u32 imm) { return itype(0x09, rs, rt, imm); }
constexpr u32 slti(u32 rt, u32 rs, u32 imm) { return itype(0x0A, rs, rt, imm); }
constexpr u32 sltiu(u32 rt, u32 rs, u32 imm) { return itype(0x0B, rs, rt, imm); }
constexpr u32 andi(u32 rt, u32 rs, u32 imm) { return itype(0x0C, rs, rt, imm); }
constexpr u32 ori(u32 rt, u32 rs, u32 imm) { return itype(0x0D, rs, rt, imm); }
constexpr u32 lui(u32 rt, u32 imm) { return itype(0x0F, 0, rt, imm); }
constexpr u32 lh(u32 rt, u32 base, u32 off) { return itype(0x21, base, rt, off); }
constexpr u32 lw(u32 rt, u32 base, u32 off) { return itype(0x23, base, rt, off); }
constexpr u32 sh(u32 rt, u32 base, u32 off) { return itype(0x29, base, rt, off); }
constexpr u32 swc2(u32 rt, u32 base, u32 off) { return itype(0x3A, base, rt, off); }
/* COP2: MTC2 moves rt into data register rd; cop2 issues a GTE command. */
constexpr u32 mtc2(u32 rt, u32 rd) { return 0x48800000u | rt << 16 | rd << 11; }
constexpr u32 cop2(u32 command) { return 0x4A000000u | (command & 0x01FFFFFFu); }
constexpr u32 sra(u32 rd, u32 rt, u32 sa) { return rtype(0x03, 0, rt, rd, sa); }
constexpr u32 mfhi(u32 rd) { return rtype(0x10, 0, 0, rd); }
constexpr u32 mult(u32 rs, u32 rt) { return rtype(0x18, rs, rt, 0); }
constexpr u32 multu(u32 rs, u32 rt) { return rtype(0x19, rs, rt, 0); }
constexpr u32 addu(u32 rd, u32 rs, u32 rt) { return rtype(0x21, rs, rt, rd); }
constexpr u32 subu(u32 rd, u32 rs, u32 rt) { return rtype(0x23, rs, rt, rd); }
constexpr u32 or_(u32 rd, u32 rs, u32 rt) { return rtype(0x25, rs, rt, rd); }
constexpr u32 slt(u32 rd, u32 rs, u32 rt) { return rtype(0x2A, rs, rt, rd); }

/* The camera scroll the backdrop classifier looks for: t4 = camera x (the
   halfword at 0x1F800176) * 0x66666667 >> 32 >> 5, then a0 = t4 + imm1 and
   a1 = t4 + imm2; delay_nop fills the load's delay slot as the console
   needs. The adds are the last two words. */
inline std::vector<u32> camera_scroll(u32 imm1, u32 imm2, bool delay_nop) {
  std::vector<u32> w = {lui(t0, 0x6666), ori(t0, t0, 0x6667), lui(t2, 0x1F80), lh(t1, t2, 0x0176)};
  if (delay_nop) w.push_back(kNop);
  w.insert(w.end(), {mult(t0, t1), mfhi(t3), sra(t4, t3, 5), addiu(a0, t4, imm1), addiu(a1, t4, imm2)});
  return w;
}

}  // namespace mipsasm
