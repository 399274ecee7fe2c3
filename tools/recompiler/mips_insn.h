// R3000A instruction decoding for the recompiler: operation, register fields,
// the registers an instruction reads and writes, and its control-flow role.
#ifndef MORV_TOOLS_RECOMPILER_MIPS_INSN_H
#define MORV_TOOLS_RECOMPILER_MIPS_INSN_H

#include <cstdint>
#include <string>

namespace recomp {

enum class Op : uint8_t {
  Invalid,
  // SPECIAL
  SLL, SRL, SRA, SLLV, SRLV, SRAV, JR, JALR, SYSCALL, BREAK, MFHI, MTHI, MFLO, MTLO,
  MULT, MULTU, DIV, DIVU, ADD, ADDU, SUB, SUBU, AND, OR, XOR, NOR, SLT, SLTU,
  // REGIMM (rt bit 0 picks GEZ, rt bits 4..1 = 1000b link)
  BLTZ, BGEZ, BLTZAL, BGEZAL,
  J, JAL, BEQ, BNE, BLEZ, BGTZ,
  ADDI, ADDIU, SLTI, SLTIU, ANDI, ORI, XORI, LUI,
  // coprocessors
  MFC0, MTC0, RFE, MFC2, CFC2, MTC2, CTC2, COP2,
  // memory
  LB, LH, LWL, LW, LBU, LHU, LWR, SB, SH, SWL, SW, SWR, LWC2, SWC2,
};

enum class Flow : uint8_t {
  None,    // falls through to the next word
  Branch,  // conditional, PC-relative, with a delay slot
  Jump,    // J / JAL: absolute target, delay slot
  JumpReg, // JR / JALR: register target, delay slot
  Trap,    // SYSCALL / BREAK: the runtime decides
  Invalid, // not an instruction: reserved-instruction exception
};

struct Insn {
  uint32_t word = 0;
  uint32_t addr = 0;  // guest address the instruction executes at
  Op op = Op::Invalid;
  Flow flow = Flow::Invalid;
  uint8_t rs = 0, rt = 0, rd = 0, sa = 0;
  uint16_t imm = 0;
  uint32_t reads = 0;   // GPR bit mask read (r0 excluded)
  uint32_t writes = 0;  // GPR bit mask written (r0 excluded)
  uint32_t step_mask = 0; // registers whose load shadow the cycle step clears
  bool link = false;      // writes a return address (JAL, JALR, BxxZAL)
  bool delayed_load = false; // result becomes visible one instruction late

  int32_t simm() const { return int32_t(int16_t(imm)); }
  uint32_t branch_target() const { return addr + 4 + (uint32_t(simm()) << 2); }
  uint32_t jump_target() const { return ((addr + 4) & 0xF0000000u) | ((word & 0x03FFFFFFu) << 2); }
  bool is_load() const;
  bool is_store() const;
  bool has_delay_slot() const { return flow == Flow::Branch || flow == Flow::Jump || flow == Flow::JumpReg; }
  // A transfer after which execution never falls through to addr + 8.
  bool is_unconditional() const;
  bool is_call() const;
};

Insn decode(uint32_t word, uint32_t addr);
const char *op_name(Op op);
std::string disassemble(const Insn &in);

}  // namespace recomp

#endif
