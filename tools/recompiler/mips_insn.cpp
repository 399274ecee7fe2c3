/*
 * Turns a 32-bit word and its address into an Insn by splitting out the fields and switching on
 * the top six bits, with helpers for the SPECIAL, COP0 and COP2 groups. The helpers expect those
 * fields to be filled already, and they report an unknown encoding through op, which decode turns
 * into one uniform invalid result before it returns. Nothing is kept between calls, so the result
 * depends on the word and address alone. The predicates and the text functions read only what
 * decode stored.
 */
#include "mips_insn.h"

#include <cstdio>

namespace recomp {

namespace {

// r0 gives an empty mask because it is hardwired to zero: reading it depends on nothing and
// writing it changes nothing.
constexpr uint32_t bit(unsigned r) { return r ? 1u << r : 0u; }

// Register roles for the cycle step's shadow clearing: rs, rt, rd fields and r31.
enum Role : uint8_t { RS = 1, RT = 2, RD = 4, R31 = 8 };

// Unlike bit(), this keeps r0: rs=4 with rt=0 under RS | RT gives 0x11. The mask is assigned, not
// merged, so one call must name all the roles of an instruction.
void set_roles(Insn &in, uint8_t roles) {
  uint32_t m = 0;
  if (roles & RS) m |= 1u << in.rs;
  if (roles & RT) m |= 1u << in.rt;
  if (roles & RD) m |= 1u << in.rd;
  if (roles & R31) m |= 1u << 31;
  in.step_mask = m;
}

void decode_special(Insn &in) {
  const uint32_t fn = in.word & 63;
  in.flow = Flow::None;
  switch (fn) {
    case 0x00: in.op = Op::SLL; break;
    case 0x02: in.op = Op::SRL; break;
    case 0x03: in.op = Op::SRA; break;
    case 0x04: in.op = Op::SLLV; break;
    case 0x06: in.op = Op::SRLV; break;
    case 0x07: in.op = Op::SRAV; break;
    case 0x08: in.op = Op::JR; in.flow = Flow::JumpReg; break;
    case 0x09: in.op = Op::JALR; in.flow = Flow::JumpReg; break;
    case 0x0C: in.op = Op::SYSCALL; in.flow = Flow::Trap; break;
    case 0x0D: in.op = Op::BREAK; in.flow = Flow::Trap; break;
    case 0x10: in.op = Op::MFHI; break;
    case 0x11: in.op = Op::MTHI; break;
    case 0x12: in.op = Op::MFLO; break;
    case 0x13: in.op = Op::MTLO; break;
    case 0x18: in.op = Op::MULT; break;
    case 0x19: in.op = Op::MULTU; break;
    case 0x1A: in.op = Op::DIV; break;
    case 0x1B: in.op = Op::DIVU; break;
    case 0x20: in.op = Op::ADD; break;
    case 0x21: in.op = Op::ADDU; break;
    case 0x22: in.op = Op::SUB; break;
    case 0x23: in.op = Op::SUBU; break;
    case 0x24: in.op = Op::AND; break;
    case 0x25: in.op = Op::OR; break;
    case 0x26: in.op = Op::XOR; break;
    case 0x27: in.op = Op::NOR; break;
    case 0x2A: in.op = Op::SLT; break;
    case 0x2B: in.op = Op::SLTU; break;
    // Returns before the second switch, whose default would otherwise give the unknown word the
    // masks of a three-register operation.
    default: in.op = Op::Invalid; in.flow = Flow::Invalid; return;
  }
  switch (in.op) {
    case Op::SLL: case Op::SRL: case Op::SRA:
      in.reads = bit(in.rt); in.writes = bit(in.rd); set_roles(in, RT | RD); break;
    case Op::JR:
      // The rd field counts for the cycle step although JR writes no register. For 0x03E00008 (jr
      // r31), rs is 31 and rd is 0, so reads is 0x80000000 and step_mask is 0x80000001.
      in.reads = bit(in.rs); set_roles(in, RS | RD); break;
    case Op::JALR:
      // The return address goes to whatever rd names, not always r31. With rd=0 link is still true
      // while writes stays empty.
      in.reads = bit(in.rs); in.writes = bit(in.rd); in.link = true; set_roles(in, RS | RD); break;
    case Op::SYSCALL: case Op::BREAK:
      // The argument registers r4 and r5 count as read, since the handler takes its request from
      // them; no field of the word names them. step_mask stays 0.
      in.reads = bit(4) | bit(5); break;
    case Op::MFHI: case Op::MFLO:
      in.writes = bit(in.rd); set_roles(in, RD); break;
    case Op::MTHI: case Op::MTLO:
      in.reads = bit(in.rs); set_roles(in, RS); break;
    case Op::MULT: case Op::MULTU: case Op::DIV: case Op::DIVU:
      in.reads = bit(in.rs) | bit(in.rt); set_roles(in, RS | RT); break;
    default:  // three-register ALU and variable shifts
      in.reads = bit(in.rs) | bit(in.rt); in.writes = bit(in.rd); set_roles(in, RS | RT | RD); break;
  }
}

// decode sets flow to Invalid before the call, so only the forms recognised here become
// instructions; any other leaves op at Invalid.
void decode_cop0(Insn &in) {
  const uint32_t fmt = in.rs;
  // Bit 25 separates coprocessor operations from register moves. It is also the top bit of the rs
  // field, so it has to be tested before rs is read as a move format.
  if (in.word & (1u << 25)) {
    if ((in.word & 63) == 0x10) {
      in.op = Op::RFE;
      in.flow = Flow::None;
    }
    return;
  }
  if (fmt == 0 || fmt == 2) {  // MFC0 / CFC0 read the same register file
    in.op = Op::MFC0;
    in.flow = Flow::None;
    in.writes = bit(in.rt);
    in.delayed_load = true;
  } else if (fmt == 4 || fmt == 6) {
    in.op = Op::MTC0;
    in.flow = Flow::None;
    in.reads = bit(in.rt);
  }
}

void decode_cop2(Insn &in) {
  in.flow = Flow::None;
  if (in.word & (1u << 25)) {
    // A coprocessor command works on the coprocessor's own registers, so both GPR masks stay
    // empty.
    in.op = Op::COP2;
    return;
  }
  switch (in.rs) {
    // Moves towards the CPU write rt with the load delay; moves the other way only read rt.
    case 0: in.op = Op::MFC2; in.writes = bit(in.rt); in.delayed_load = true; break;
    case 2: in.op = Op::CFC2; in.writes = bit(in.rt); in.delayed_load = true; break;
    case 4: in.op = Op::MTC2; in.reads = bit(in.rt); break;
    case 6: in.op = Op::CTC2; in.reads = bit(in.rt); break;
    default: in.op = Op::Invalid; in.flow = Flow::Invalid; break;
  }
}

}  // namespace

// Covers loads into general registers only. LWC2 is left out because its rt field names a
// coprocessor register; is_store leaves out SWC2 likewise.
bool Insn::is_load() const {
  switch (op) {
    case Op::LB: case Op::LH: case Op::LWL: case Op::LW: case Op::LBU: case Op::LHU: case Op::LWR: return true;
    default: return false;
  }
}

bool Insn::is_store() const {
  switch (op) {
    case Op::SB: case Op::SH: case Op::SWL: case Op::SW: case Op::SWR: return true;
    default: return false;
  }
}

// Linking transfers are not listed even when they are certain to be taken, because the callee
// returns to addr + 8 and a walk must go on there.
bool Insn::is_unconditional() const {
  if (op == Op::J || op == Op::JR) return true;
  if (op == Op::BEQ && rs == rt) return true;           // "b"
  if (op == Op::BGEZ && rs == 0) return true;           // always taken
  return false;
}

bool Insn::is_call() const { return op == Op::JAL || op == Op::JALR || op == Op::BLTZAL || op == Op::BGEZAL; }

Insn decode(uint32_t word, uint32_t addr) {
  Insn in;
  in.word = word;
  in.addr = addr;
  in.rs = uint8_t((word >> 21) & 31);
  in.rt = uint8_t((word >> 16) & 31);
  in.rd = uint8_t((word >> 11) & 31);
  in.sa = uint8_t((word >> 6) & 31);
  in.imm = uint16_t(word & 0xFFFF);
  const uint32_t opc = word >> 26;
  in.flow = Flow::None;
  switch (opc) {
    case 0x00: decode_special(in); break;
    case 0x01: {
      // For this opcode rt is a selector, not a register: 0x11 has bit 0 set and 0x10 in the upper
      // bits, giving BGEZAL, while 0x01 gives BGEZ. No rt value is rejected.
      const bool gez = (in.rt & 1) != 0;
      const bool link = (in.rt & 0x1E) == 0x10;
      in.op = link ? (gez ? Op::BGEZAL : Op::BLTZAL) : (gez ? Op::BGEZ : Op::BLTZ);
      in.flow = Flow::Branch;
      in.reads = bit(in.rs);
      in.link = link;
      // The mask holds r31 whether or not the branch is taken, as the link is written in both
      // cases.
      if (link) in.writes = bit(31);
      set_roles(in, uint8_t(RS | (link ? R31 : 0)));
      break;
    }
    case 0x02: in.op = Op::J; in.flow = Flow::Jump; break;
    case 0x03: in.op = Op::JAL; in.flow = Flow::Jump; in.link = true; in.writes = bit(31); set_roles(in, R31); break;
    case 0x04: case 0x05:
      in.op = opc == 4 ? Op::BEQ : Op::BNE;
      in.flow = Flow::Branch;
      in.reads = bit(in.rs) | bit(in.rt);
      set_roles(in, RS | RT);
      break;
    case 0x06: case 0x07:
      in.op = opc == 6 ? Op::BLEZ : Op::BGTZ;
      in.flow = Flow::Branch;
      in.reads = bit(in.rs);
      set_roles(in, RS);
      break;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: {
      // Indexed by opcode minus 8, so the order must follow the encoding: 0x0D picks entry 5, ORI.
      // imm is stored raw, and the user of the Insn picks sign or zero extension.
      static const Op ops[] = {Op::ADDI, Op::ADDIU, Op::SLTI, Op::SLTIU, Op::ANDI, Op::ORI, Op::XORI};
      in.op = ops[opc - 8];
      in.reads = bit(in.rs);
      in.writes = bit(in.rt);
      set_roles(in, RS | RT);
      break;
    }
    case 0x0F: in.op = Op::LUI; in.writes = bit(in.rt); set_roles(in, RT); break;
    case 0x10: in.flow = Flow::Invalid; decode_cop0(in); break;
    case 0x12: decode_cop2(in); break;
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: {
      static const Op ops[] = {Op::LB, Op::LH, Op::LWL, Op::LW, Op::LBU, Op::LHU, Op::LWR};
      in.op = ops[opc - 0x20];
      in.reads = bit(in.rs);
      if (in.op == Op::LWL || in.op == Op::LWR) in.reads |= bit(in.rt);  // merge with the old value
      in.writes = bit(in.rt);
      in.delayed_load = true;
      // rt is left out of step_mask, unlike in the ALU forms, even for LWL and LWR, which have it
      // in reads.
      set_roles(in, RS);
      break;
    }
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: {
      in.op = opc == 0x28 ? Op::SB : opc == 0x29 ? Op::SH : opc == 0x2A ? Op::SWL : opc == 0x2B ? Op::SW : Op::SWR;
      in.reads = bit(in.rs) | bit(in.rt);
      set_roles(in, RS | RT);
      break;
    }
    // Only the base register is a GPR here; rt names a coprocessor register and must not appear in
    // reads or writes.
    case 0x32: in.op = Op::LWC2; in.reads = bit(in.rs); break;
    case 0x3A: in.op = Op::SWC2; in.reads = bit(in.rs); break;
    default: in.op = Op::Invalid; in.flow = Flow::Invalid; break;
  }
  // The helpers may stop with op Invalid and other members partly set. Clearing them here lets
  // callers test flow alone; word, addr and the raw fields survive for the listing.
  if (in.op == Op::Invalid) {
    in.flow = Flow::Invalid;
    in.reads = in.writes = in.step_mask = 0;
    in.link = in.delayed_load = false;
  }
  return in;
}

const char *op_name(Op op) {
  // Indexed by the numeric value of Op, so a new enumerator needs its string at the same position.
  static const char *const names[] = {
      "invalid", "sll", "srl", "sra", "sllv", "srlv", "srav", "jr", "jalr", "syscall", "break", "mfhi", "mthi",
      "mflo", "mtlo", "mult", "multu", "div", "divu", "add", "addu", "sub", "subu", "and", "or", "xor", "nor",
      "slt", "sltu", "bltz", "bgez", "bltzal", "bgezal", "j", "jal", "beq", "bne", "blez", "bgtz", "addi",
      "addiu", "slti", "sltiu", "andi", "ori", "xori", "lui", "mfc0", "mtc0", "rfe", "mfc2", "cfc2", "mtc2",
      "ctc2", "cop2", "lb", "lh", "lwl", "lw", "lbu", "lhu", "lwr", "sb", "sh", "swl", "sw", "swr", "lwc2",
      "swc2"};
  return names[size_t(op)];
}

std::string disassemble(const Insn &in) {
  char buf[96];
  switch (in.flow) {
    case Flow::Branch:
      std::snprintf(buf, sizeof buf, "%s r%u,r%u,0x%08X", op_name(in.op), in.rs, in.rt, in.branch_target());
      break;
    case Flow::Jump: std::snprintf(buf, sizeof buf, "%s 0x%08X", op_name(in.op), in.jump_target()); break;
    case Flow::Invalid: std::snprintf(buf, sizeof buf, ".word 0x%08X", in.word); break;
    default:
      // Prints the raw fields whether or not the operation uses them, so a register shown here is
      // not proof of a read or write; reads and writes tell that.
      std::snprintf(buf, sizeof buf, "%s rs=r%u rt=r%u rd=r%u imm=0x%04X", op_name(in.op), in.rs, in.rt, in.rd, in.imm);
      break;
  }
  return buf;
}

}  // namespace recomp
