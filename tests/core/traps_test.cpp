// Syscalls, guest traps and the trampolines followed for addresses without code.
#include "core/traps.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/device_services.h"
#include "core/dispatch_tails.h"
#include "core/psx_bail_ledger.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"
#include "core_fixture.h"
#include "fake_backend.h"

namespace {
// Captured while the handler runs, so the tests check the exception registers as guest code would
// see them.
u32 g_handler_epc, g_handler_cause;
void handler(CPUState *ctx) {
  fake::note("H");
  g_handler_epc = ctx->cop0[PSX_COP0_EPC];
  g_handler_cause = ctx->cop0[PSX_COP0_CAUSE];
  // Ending with pc 0 and no return from exception leaves SR in its pushed state for the test to
  // read.
  ctx->pc = 0;
}

struct Traps : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    // The general exception vector is the only address with native code here, so other targets
    // must be followed through guest RAM or end in a stop.
    fake::fns() = {{0x80000080, handler}};
    fake::trace().clear();
    ASSERT_EQ(psx_bios_activate(fake::backend()), 1);
  }
};

std::string crash_note() {
  std::ifstream f("psx_crash.txt");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

// Call 1 clears bit 0 of SR and reports in v0 whether interrupts were on: SR 0x401 gives 1, then
// 0x400 gives 0. Call 2 turns them on and sets bit 10 as well, so even SR 0 becomes 0x401.
TEST_F(Traps, CriticalSectionCalls) {
  cpu.cop0[PSX_COP0_SR] = 0x401;
  cpu.gpr[4] = 1;
  EXPECT_EQ(psx_syscall(&cpu, 0), 0);
  EXPECT_EQ(cpu.gpr[2], 1u);
  EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x400u);
  EXPECT_EQ(psx_pc0_reason(), 3u);
  cpu.gpr[4] = 1;
  psx_syscall(&cpu, 0);
  EXPECT_EQ(cpu.gpr[2], 0u);
  cpu.cop0[PSX_COP0_SR] = 0;
  cpu.gpr[4] = 2;
  EXPECT_EQ(psx_syscall(&cpu, 0), 0);
  EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x401u);
}

TEST_F(Traps, OtherSyscallsEnterTheGuestHandlerWithCodeEight) {
  // A word in guest RAM at the vector is what makes the handler count as installed; the fake
  // function alone does not, as SyscallWithoutHandlerStops shows.
  psx_write_word(0x80000080, 0x3C1A8000);
  cpu.cop0[PSX_COP0_SR] = 0x401;
  cpu.pc = 0x80010040;  // the SYSCALL's address
  cpu.gpr[4] = 7;
  EXPECT_EQ(psx_syscall(&cpu, 0), 1);
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(g_handler_epc, 0x80010040u);
  // Bits 2 to 6 of Cause hold the exception code, so code 8 reads as 8 << 2 = 0x20.
  EXPECT_EQ(g_handler_cause & 0x7Cu, 0x20u);
  // Exception entry pushed the mode bits: the 1 in bit 0 moved to bit 2, which leaves interrupts
  // off.
  EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x404u);
}

TEST_F(Traps, SyscallWithoutHandlerStops) {
  cpu.pc = 0x80010040;
  cpu.gpr[4] = 5;
  EXPECT_EXIT(psx_syscall(&cpu, 0), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note(), "SYSCALL 5 with no handler @ PC=0x80010040\n");
}

// Each stop happens in its own child process, so this process survives all three, and the exact
// comparisons show that each note replaces the one before.
TEST_F(Traps, BreakOverflowAndMisalignedAccessWriteTheirNotes) {
  EXPECT_EXIT(psx_break(&cpu, 0x12345, 0x80010010), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note(), "BREAK @ PC=0x80010010, code=0x12345\n");
  cpu.pc = 0x80010020;
  EXPECT_EXIT(psx_arith_overflow(&cpu), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note(), "OVERFLOW @ PC=0x80010020\n");
  psx_traps_set_callback_table(0, 0, 0);
  cpu.gpr[31] = 0x80010100;
  EXPECT_EXIT(psx_unaligned_access(&cpu, 0x80000101, 0x80010030), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note(),
            "ADEL: addr=0x80000101 PC=0x80010030 ra=0x80010100 v0=0x00000000 a0=0x00000000 "
            "t9=0x00000000 (hit #1)\n");
}

static std::string report() {
  std::ifstream f("psx_last_run_report.json");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The run report's "cpu" shows the exception the console would have taken.
TEST_F(Traps, TrapsRecordCauseEpcAndBadVaddr) {
  // The report describes the CPU registered here.
  debug_server_set_cpu(&cpu);
  // A pending-interrupt bit set beforehand must survive next to the exception code: break is 9, so
  // 0x400 | 9 << 2 = 0x424. Overflow (12) gives 0x430 and a load address error (4) gives 0x410.
  cpu.cop0[PSX_COP0_CAUSE] = 0x400;
  EXPECT_EXIT(psx_break(&cpu, 1, 0x80010010), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("\"cause\": \"0x00000424\", \"epc\": \"0x80010010\""), std::string::npos);
  cpu.pc = 0x80010020;
  EXPECT_EXIT(psx_arith_overflow(&cpu), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("\"cause\": \"0x00000430\", \"epc\": \"0x80010020\""), std::string::npos);
  EXPECT_EXIT(psx_unaligned_access(&cpu, 0x80000102, 0x80010030), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("\"cause\": \"0x00000410\", \"epc\": \"0x80010030\""), std::string::npos);
  // cpu belongs to the fixture, so the pointer must not stay registered after the test.
  debug_server_set_cpu(nullptr);
}

TEST_F(Traps, JumpInRamIsFollowedWithinItsSegment) {
  // The instruction holds only the low 28 bits of the target; the top four come from the jump's
  // own address, which turns 0x12340 into 0x80012340.
  psx_write_word(0x80004000, 0x08000000u | (0x00012340u >> 2));  // j 0x80012340
  psx_unknown_dispatch(&cpu, 0x80004000, 0x4000);
  EXPECT_EQ(cpu.pc, 0x80012340u);
}

TEST_F(Traps, CallStubLoadsItsDelaySlotRegister) {
  psx_write_word(0x80004000, 0x240A00B0);  // addiu t2, zero, 0xB0
  psx_write_word(0x80004004, 0x01400008);  // jr t2
  // This sits in the delay slot and runs before the jump lands, so t1 must be loaded although it
  // comes after the jr.
  psx_write_word(0x80004008, 0x2409003D);  // addiu t1, zero, 0x3D
  psx_unknown_dispatch(&cpu, 0x80004000, 0x4000);
  EXPECT_EQ(cpu.pc, 0xB0u);
  EXPECT_EQ(cpu.gpr[9], 0x3Du);
}

TEST_F(Traps, JumpTableIsIndexedByItsRegister) {
  psx_write_word(0x80004000, 0x3C088000);  // lui t0, 0x8000
  psx_write_word(0x80004004, 0x35085000);  // ori t0, t0, 0x5000
  psx_write_word(0x80004008, 0x00054880);  // sll t1, a1, 2
  psx_write_word(0x8000400C, 0x01094021);  // addu t0, t0, t1
  psx_write_word(0x80004010, 0x8D080000);  // lw t0, 0(t0)
  psx_write_word(0x80004014, 0x01000008);  // jr t0
  // The entry that a1 = 2 selects: 0x80005000 + (2 << 2) = 0x80005008.
  psx_write_word(0x80005008, 0x80077770);
  cpu.gpr[5] = 2;
  psx_unknown_dispatch(&cpu, 0x80004000, 0x4000);
  EXPECT_EQ(cpu.pc, 0x80077770u);
}

TEST_F(Traps, MisalignedTargetStopsBeforeReadingMemory) {
  EXPECT_EXIT(psx_unknown_dispatch(&cpu, 0x80004002, 0x4002), ::testing::ExitedWithCode(1),
              "DISPATCH FATAL: misaligned target 0x80004002");
}

// The note lists the dispatch ring's last 32 addresses, oldest first.
TEST_F(Traps, MisalignedTargetNoteListsTheLastDispatches) {
  // Starts the count from zero, so that the note can say "of 40".
  psx_dispatch_tails_reset();
  // 40 dispatches leave entries 8 to 39 in the tail: 8 * 4 = 0x20 is the oldest offset and 39 * 4
  // = 0x9C the newest.
  for (u32 i = 0; i < 40; i++) debug_server_trace_dispatch(0x1FC00000u + 4 * i);
  EXPECT_EXIT(psx_unknown_dispatch(&cpu, 0x80004002, 0x4002), ::testing::ExitedWithCode(1), "");
  const std::string note = crash_note();
  EXPECT_NE(note.find("\n  dispatch_tail (last 32 of 40):\n    [  0] 0x1FC00020\n    [  1] 0x1FC00024\n"),
            std::string::npos)
      << note;
  EXPECT_NE(note.find("    [ 31] 0x1FC0009C\n\n  RAM scan for 0x80004002:\n"), std::string::npos) << note;
}

TEST_F(Traps, NullAndIdleTargetsEndTheDispatch) {
  // A nonzero start value, so the 0 checked below must have been written by the dispatch.
  cpu.pc = 5;
  psx_unknown_dispatch(&cpu, 0, 0);
  EXPECT_EQ(cpu.pc, 0u);
  EXPECT_EQ(psx_pc0_reason(), 4u);
  cpu.pc = 5;
  psx_unknown_dispatch(&cpu, 0x80000E10, 0xE10);
  EXPECT_EQ(cpu.pc, 0u);
}

// Outside a handler nothing resumes at the exception-return sentinel: it is
// an unknown target like any other.
TEST_F(Traps, TheExceptionSentinelOutsideAHandlerIsAnUnknownTarget) {
  ASSERT_FALSE(psx_get_in_exception());
  EXPECT_EXIT(psx_unknown_dispatch(&cpu, PSX_EXC_SENTINEL, 0x48), ::testing::ExitedWithCode(1), "");
  // rfind from position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the note open.
  EXPECT_EQ(crash_note().rfind("FAIL-FAST unknown dispatch: addr=0x80000048 phys=0x00000048", 0), 0u);
}

TEST_F(Traps, UnknownTargetFailsFastWithTheReport) {
  // Nothing was written at 0x80004000, so unlike in the trampoline tests there is no jump to
  // follow.
  EXPECT_EXIT(psx_unknown_dispatch(&cpu, 0x80004000, 0x4000), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note().rfind("FAIL-FAST unknown dispatch: addr=0x80004000 phys=0x00004000", 0), 0u);
  std::ifstream report("psx_last_run_report.json");
  std::stringstream s;
  s << report.rdbuf();
  EXPECT_NE(s.str().find("\"reason\": \"FAIL-FAST unknown dispatch"), std::string::npos);
}

// The first bail is latched with the frame it happened in; later ones leave it.
TEST(BailLedger, FirstBailIsLatchedWithItsFrame) {
  psx_traps_reset();
  // A wild_pc of 0 means that no bail is latched yet.
  EXPECT_EQ(psx_bail_first()->wild_pc, 0u);
  psx_machine_set_frame_count(42);
  psx_bail_record(0x80001000, 0x801FFF00, 0x80005000, 0x801FFE00);
  // The second bail differs in frame and in all four addresses, so each field checked below would
  // show an overwrite.
  psx_machine_set_frame_count(43);
  psx_bail_record(0x80002000, 0x801FFF10, 0x80006000, 0x801FFE10);
  const PsxBailFirst *first = psx_bail_first();
  EXPECT_EQ(first->site_ra, 0x80001000u);
  EXPECT_EQ(first->site_sp, 0x801FFF00u);
  EXPECT_EQ(first->wild_pc, 0x80005000u);
  EXPECT_EQ(first->guest_sp, 0x801FFE00u);
  EXPECT_EQ(first->frame, 42u);
  EXPECT_EQ(first->in_exc, 0u);
  // Frame count and ledger are global and no fixture restores them; the next test counts on an
  // empty ledger.
  psx_machine_set_frame_count(0);
  psx_traps_reset();
}

TEST(BailLedger, CountsHitsPerSiteAndReportsTheTop) {
  psx_bail_record(0x80001000, 0x801FFF00, 0x80005000, 0x801FFE00);
  psx_bail_record(0x80002000, 0x801FFF00, 0x80006000, 0x801FFE00);
  psx_bail_record(0x80002000, 0x801FFF00, 0x80006000, 0x801FFE00);
  u32 ra = 0, wild = 0, unique = 0;
  u64 hits = 0;
  // The two stack pointer results are not wanted, and null is accepted for them.
  psx_bail_ledger_top(&ra, &wild, nullptr, nullptr, &hits, &unique);
  EXPECT_EQ(ra, 0x80002000u);
  EXPECT_EQ(wild, 0x80006000u);
  EXPECT_EQ(hits, 2u);
  // Three records but two sites: the repeated one raises its hit count and adds no entry.
  EXPECT_EQ(unique, 2u);
}
