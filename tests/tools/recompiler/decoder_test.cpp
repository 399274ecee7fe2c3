// The decoder against the R3000A encodings: operation, register use, control
// flow, targets, and the words that are not instructions.
#include <gtest/gtest.h>

#include "mips_insn.h"

namespace {

using recomp::Flow;
using recomp::Op;

struct Case {
  uint32_t word;
  Op op;
  Flow flow;
  uint32_t reads, writes;
  bool delayed;
};

constexpr uint32_t R(unsigned r) { return 1u << r; }

TEST(Decoder, EncodingsTable) {
  const Case cases[] = {
      {0x00000000, Op::SLL, Flow::None, 0, 0, false},                     // nop
      {0x3C081F80, Op::LUI, Flow::None, 0, R(8), false},                  // lui t0, 0x1F80
      {0x8C820004, Op::LW, Flow::None, R(4), R(2), true},                 // lw v0, 4(a0)
      {0x88820003, Op::LWL, Flow::None, R(4) | R(2), R(2), true},         // lwl v0, 3(a0): merges old v0
      {0xAC850000, Op::SW, Flow::None, R(4) | R(5), 0, false},            // sw a1, 0(a0)
      {0x00851021, Op::ADDU, Flow::None, R(4) | R(5), R(2), false},       // addu v0, a0, a1
      {0x00851020, Op::ADD, Flow::None, R(4) | R(5), R(2), false},        // add v0, a0, a1
      {0x20820001, Op::ADDI, Flow::None, R(4), R(2), false},              // addi v0, a0, 1
      {0x00850018, Op::MULT, Flow::None, R(4) | R(5), 0, false},          // mult a0, a1
      {0x0000101A & 0xFFFF003F, Op::DIV, Flow::None, 0, 0, false},        // div zero, zero
      {0x00001010, Op::MFHI, Flow::None, 0, R(2), false},                 // mfhi v0
      {0x03E00008, Op::JR, Flow::JumpReg, R(31), 0, false},               // jr ra
      {0x0320F809, Op::JALR, Flow::JumpReg, R(25), R(31), false},         // jalr t9
      {0x0C004000, Op::JAL, Flow::Jump, 0, R(31), false},                 // jal 0x00010000
      {0x08004000, Op::J, Flow::Jump, 0, 0, false},                       // j 0x00010000
      {0x1085FFFF, Op::BEQ, Flow::Branch, R(4) | R(5), 0, false},         // beq a0, a1, -1
      {0x04110002, Op::BGEZAL, Flow::Branch, 0, R(31), false},            // bgezal zero (bal)
      {0x04900002, Op::BLTZAL, Flow::Branch, R(4), R(31), false},         // bltzal a0
      {0x04020002, Op::BLTZ, Flow::Branch, 0, 0, false},                  // rt=2: no link, bit 0 clear: LTZ
      {0x0000000C, Op::SYSCALL, Flow::Trap, R(4) | R(5), 0, false},       // syscall
      {0x0000000D, Op::BREAK, Flow::Trap, R(4) | R(5), 0, false},         // break
      {0x42000010, Op::RFE, Flow::None, 0, 0, false},                     // rfe
      {0x40026000, Op::MFC0, Flow::None, 0, R(2), true},                  // mfc0 v0, SR
      {0x40826000, Op::MTC0, Flow::None, R(2), 0, false},                 // mtc0 v0, SR
      {0x48024800, Op::MFC2, Flow::None, 0, R(2), true},                  // mfc2 v0, $9
      {0x48C2F800, Op::CTC2, Flow::None, R(2), 0, false},                 // ctc2 v0, $31
      {0x4A180001, Op::COP2, Flow::None, 0, 0, false},                    // rtps
      {0xC8820000, Op::LWC2, Flow::None, R(4), 0, false},                 // lwc2 $2, 0(a0)
      {0xE8820000, Op::SWC2, Flow::None, R(4), 0, false},                 // swc2 $2, 0(a0)
      {0xFC000000, Op::Invalid, Flow::Invalid, 0, 0, false},              // opcode 3Fh
      {0x0000003F, Op::Invalid, Flow::Invalid, 0, 0, false},              // SPECIAL 3Fh
      {0x4C000000, Op::Invalid, Flow::Invalid, 0, 0, false},              // COP3
      {0x44000000, Op::Invalid, Flow::Invalid, 0, 0, false},              // COP1 (no FPU)
      {0x42000001, Op::Invalid, Flow::Invalid, 0, 0, false},              // TLBR
  };
  for (const Case &c : cases) {
    const recomp::Insn in = recomp::decode(c.word, 0x80010000);
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    EXPECT_EQ(in.op, c.op);
    EXPECT_EQ(in.flow, c.flow);
    EXPECT_EQ(in.reads, c.reads);
    EXPECT_EQ(in.writes, c.writes);
    EXPECT_EQ(in.delayed_load, c.delayed);
  }
}

TEST(Decoder, Targets) {
  // Branch: address + 4 + offset * 4; J: top bits of the delay slot's address.
  EXPECT_EQ(recomp::decode(0x1085FFFF, 0x80010000).branch_target(), 0x80010000u);
  EXPECT_EQ(recomp::decode(0x10850003, 0x80010000).branch_target(), 0x80010010u);
  EXPECT_EQ(recomp::decode(0x08004000, 0x80010000).jump_target(), 0x80010000u);
  EXPECT_EQ(recomp::decode(0x0BF00000, 0xBFC00000).jump_target(), 0xBFC00000u);
  // The delay slot's segment decides: a J in the last word of a 256 MiB segment.
  EXPECT_EQ(recomp::decode(0x08000000, 0x8FFFFFFC).jump_target(), 0x90000000u);
}

TEST(Decoder, CycleStepRegisterRoles) {
  // Masks name the register fields each instruction's shadow clearing covers.
  EXPECT_EQ(recomp::decode(0x00851021, 0).step_mask, R(4) | R(5) | R(2));  // addu: rs, rt, rd
  EXPECT_EQ(recomp::decode(0x00041080, 0).step_mask, R(4) | R(2));         // sll v0, a0, 2: rt, rd
  EXPECT_EQ(recomp::decode(0x0C004000, 0).step_mask, R(31));               // jal: r31
  EXPECT_EQ(recomp::decode(0x04900002, 0).step_mask, R(4) | R(31));        // bltzal: rs, r31
  EXPECT_EQ(recomp::decode(0x8C820004, 0).step_mask, R(4));                // lw: base only
  EXPECT_EQ(recomp::decode(0x40026000, 0).step_mask, 0u);                  // mfc0: none
  EXPECT_EQ(recomp::decode(0x0000000C, 0).step_mask, 0u);                  // syscall: none
}

TEST(Decoder, UnconditionalTransfers) {
  EXPECT_TRUE(recomp::decode(0x10000003, 0).is_unconditional());   // b
  EXPECT_TRUE(recomp::decode(0x03E00008, 0).is_unconditional());   // jr ra
  EXPECT_FALSE(recomp::decode(0x0320F809, 0).is_unconditional());  // jalr returns
  EXPECT_FALSE(recomp::decode(0x10850003, 0).is_unconditional());  // beq a0, a1
}

}  // namespace
