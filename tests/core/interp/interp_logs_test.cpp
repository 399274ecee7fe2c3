// The interpreter's last-record logs after one dispatch into rewritten RAM:
// the block log keeps how the run began, the instruction log how it left
// (its last instruction, where the flow goes on, s0 before and after), and
// the flow log the control transfer it left by, if any.
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/frame_counter.h"
#include "core/insn_log.h"
#include "core/interpreter.h"

namespace {
constexpr u32 kCode = 0x800A0000u;   /* above the overlay floor: interpreted RAM */
constexpr u32 kReturn = 0x80010000u; /* clean RAM: the run hands it back */

/* Encodings worked from the instruction formats. */
constexpr u32 kS0Inc = 0x26100001u; /* addiu s0, s0, 1 */
constexpr u32 kV0Is7 = 0x24020007u; /* addiu v0, zero, 7 */
constexpr u32 kJrRa = 0x03E00008u;  /* jr    ra */
constexpr u32 kNop = 0u;

struct InterpLogs : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dirty_ram_ld_delay_discard();
    g_insn_log.frozen = 0;
    psx_machine_set_frame_count(42);
    cpu.gpr[16] = 5;
    cpu.gpr[29] = 0x801FFF00u;
    cpu.gpr[31] = kReturn;
    cpu.gpr[4] = 0xA0u;
  }
  void code(u32 address, const std::vector<u32> &words) {
    for (u32 w : words) {
      psx_write_word(address, w);
      address += 4;
    }
  }
};

TEST_F(InterpLogs, ARunThatReturnsLogsItsJumpInBothLogs) {
  code(kCode, {kS0Inc, kJrRa, kNop});
  const u64 blocks = g_dirty_dispatch_diag.block_seq, insns = g_insn_log.insn_seq, flows = g_insn_log.flow_seq;
  ASSERT_EQ(dirty_ram_dispatch(&cpu, kCode, 0), 1);
  EXPECT_EQ(cpu.pc, kReturn);
  EXPECT_EQ(g_dirty_dispatch_diag.block_seq, blocks + 1);
  EXPECT_EQ(g_dirty_dispatch_diag.block_last.target, kCode);

  ASSERT_EQ(g_insn_log.insn_seq, insns + 1);
  const PsxInsnLogRecord &i = g_insn_log.insn_last;
  EXPECT_EQ(i.seq, insns);
  EXPECT_EQ(i.pc, kCode + 4);
  EXPECT_EQ(i.insn, kJrRa);
  EXPECT_EQ(i.next_pc, kReturn);
  EXPECT_EQ(i.target, kCode);
  EXPECT_EQ(i.before_s0, 5u);
  EXPECT_EQ(i.after_s0, 6u);
  EXPECT_EQ(i.ra, kReturn);
  EXPECT_EQ(i.sp, 0x801FFF00u);
  EXPECT_EQ(i.a0, 0xA0u);
  EXPECT_EQ(i.frame, 42u);
  EXPECT_EQ(i.transferred, 1);

  ASSERT_EQ(g_insn_log.flow_seq, flows + 1);
  const PsxFlowLogRecord &f = g_insn_log.flow_last;
  EXPECT_EQ(f.seq, flows);
  EXPECT_EQ(f.pc, kCode + 4);
  EXPECT_EQ(f.target, kReturn);
  EXPECT_EQ(f.ra, kReturn);
  EXPECT_EQ(f.a0, 0xA0u);
  EXPECT_EQ(f.sp, 0x801FFF00u);
  EXPECT_EQ(f.frame, 42u);
}

/* The caller waits for the address after the code: the run leaves on its
   sequential path there, so the flow log keeps its record. */
TEST_F(InterpLogs, ARunStoppingOnItsSequentialPathLogsNoFlow) {
  code(kCode, {kV0Is7, kS0Inc});
  const u64 flows = g_insn_log.flow_seq;
  ASSERT_EQ(dirty_ram_dispatch(&cpu, kCode, kCode + 8), 1);
  EXPECT_EQ(cpu.pc, kCode + 8);
  EXPECT_EQ(g_insn_log.flow_seq, flows);
  const PsxInsnLogRecord &i = g_insn_log.insn_last;
  EXPECT_EQ(i.pc, kCode + 4);
  EXPECT_EQ(i.insn, kS0Inc);
  EXPECT_EQ(i.next_pc, kCode + 8);
  EXPECT_EQ(i.v0, 7u);
  EXPECT_EQ(i.after_s0, 6u);
  EXPECT_EQ(i.transferred, 0);
}

/* Frozen, the instruction log keeps its record; the flow log goes on. */
TEST_F(InterpLogs, AFrozenInstructionLogKeepsItsRecord) {
  code(kCode, {kS0Inc, kJrRa, kNop});
  g_insn_log.frozen = 1;
  const u64 insns = g_insn_log.insn_seq, flows = g_insn_log.flow_seq;
  ASSERT_EQ(dirty_ram_dispatch(&cpu, kCode, 0), 1);
  EXPECT_EQ(g_insn_log.insn_seq, insns);
  EXPECT_EQ(g_insn_log.flow_seq, flows + 1);
  g_insn_log.frozen = 0;
}

}  // namespace
