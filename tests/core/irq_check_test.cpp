// Interrupt checks and delivery through the guest's own exception handler.
#include <functional>
#include <utility>

#include "core/device_events.h"
#include "core/psx_irq_check.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_video_timing.h"
#include "core_fixture.h"
#include "fake_backend.h"

namespace {
// Copies taken inside the handler, because the delivery puts the registers back before
// psx_check_interrupts_at() returns.
u32 g_sr_in_handler, g_epc_in_handler, g_cause_in_handler, g_k0_in_handler;
// When false, handler() leaves I_STAT alone and the line is still pending after it returns.
bool g_ack;

/* The guest handler: optionally acknowledges everything, clobbers v0, RFE,
   then jumps back to EPC. */
void handler(CPUState *ctx) {
  fake::note("H");
  g_sr_in_handler = ctx->cop0[PSX_COP0_SR];
  g_epc_in_handler = ctx->cop0[PSX_COP0_EPC];
  g_cause_in_handler = ctx->cop0[PSX_COP0_CAUSE];
  g_k0_in_handler = ctx->gpr[26];
  // A write to I_STAT keeps just the bits that are 1 in the value, so 0 clears every pending line.
  if (g_ack) psx_write_word(0x1F801070, 0);
  // Spoils v0 so that a test can tell whether the delivery restored it.
  ctx->gpr[2] = 0xDEAD;
  u32 &sr = ctx->cop0[PSX_COP0_SR];
  // RFE pops the mode stack: bits 5..2 move down to 3..0. An SR of 0x404 becomes 0x400 | 1 =
  // 0x401, which turns interrupts back on.
  sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
  psx_rfe_mark_escape();
  ctx->pc = ctx->cop0[PSX_COP0_EPC];
}
// Logs V when the code at 0x80000080 is run as it stands, in place of a direct entry into
// handler().
void raw_vector(CPUState *ctx) {
  fake::note("V");
  ctx->pc = 0;
}
// Logs R when an exception goes to 0xBFC00180, the vector used while SR has its boot bit set.
void rom_vector(CPUState *ctx) {
  fake::note("R");
  ctx->pc = 0;
}

struct IrqCheck : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    // handler() must stay at index 0, since VBlankDueInsideAHandlerIsRaisedAfterItReturns replaces
    // fns()[0].
    fake::fns() = {{0x80003000, handler}, {0x80000080, raw_vector}, {0xBFC00180, rom_vector}};
    fake::trace().clear();
    g_ack = true;
    ASSERT_EQ(psx_bios_activate(fake::backend()), 1);
    // These three words build 0x80000000 + 0x3000 = 0x80003000 in k0 and jump there, which is the
    // address handler() is listed under.
    psx_write_word(0x80000080, 0x3C1A8000);  // lui k0, 0x8000
    psx_write_word(0x80000084, 0x275A3000);  // addiu k0, k0, 0x3000
    psx_write_word(0x80000088, 0x03400008);  // jr k0
    psx_devices_service_to_now();
  }
  // Leaves VBlank both raised and unmasked; whether it is taken then depends on SR and on the
  // cooldown.
  void pend_vblank() {
    interrupts_write_i_mask(1);
    psx_irq_raise(PSX_IRQ_VBLANK, 0);
  }
};
}  // namespace

TEST_F(IrqCheck, VBlankEntersTheHandlerAndReturnsWithRegistersIntact) {
  pend_vblank();
  // 0x401 is IM2 (0x400) plus the current interrupt enable (bit 0). Exception entry shifts the
  // mode bits up by two, so the handler sees 0x404 and runs with interrupts off.
  cpu.cop0[PSX_COP0_SR] = 0x401;
  cpu.gpr[2] = 0x1234;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(g_sr_in_handler, 0x404u);
  EXPECT_EQ(g_epc_in_handler, 0x80001000u);
  // Bits 2 to 6 of CAUSE hold the exception code, and 0 means interrupt.
  EXPECT_EQ(g_cause_in_handler & 0x7Cu, 0u);
  EXPECT_EQ(g_k0_in_handler, 0x80003000u);  // the vector's register holds the handler
  EXPECT_EQ(cpu.cop0[PSX_COP0_SR], 0x401u);
  EXPECT_EQ(cpu.gpr[2], 0x1234u);
  EXPECT_FALSE(psx_get_in_exception());
  EXPECT_EQ(g_irq_check_diag.irq_deliver, 1u);
}

TEST_F(IrqCheck, InterruptsDisabledTakeTheFastExit) {
  pend_vblank();
  // IM2 is set but the global enable is clear; the second half tests the reverse. Either one
  // missing must block the delivery.
  cpu.cop0[PSX_COP0_SR] = 0x400;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "");
  cpu.cop0[PSX_COP0_SR] = 0x001;  // IM2 clear
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "");
}

TEST_F(IrqCheck, SoftwareInterruptIsDeliveredWithoutHardwareLines) {
  // SR has the enable and IM0, and CAUSE has the matching software bit IP0. I_STAT and I_MASK play
  // no part.
  cpu.cop0[PSX_COP0_SR] = 0x101;
  cpu.cop0[PSX_COP0_CAUSE] = 0x100;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
}

// The inline front generated code runs at every block edge: however many
// checks it ended by itself, the first one after a change must look.
TEST_F(IrqCheck, InlineCheckSeesEveryChangeAtTheNextCheck) {
  // The first two cases reach the same state in opposite orders, through the raise and through the
  // mask write. The third is a plain store to CAUSE with no call that could announce it, so the
  // inline check has to look at CAUSE itself.
  const std::pair<const char *, std::function<void()>> kCases[] = {
      {"a line raised and unmasked", [this] { pend_vblank(); }},
      {"an unmasked line that was already raised", [] {
         psx_irq_raise(PSX_IRQ_VBLANK, 0);
         interrupts_write_i_mask(1);
       }},
      {"a software interrupt bit", [this] { cpu.cop0[PSX_COP0_CAUSE] |= 0x100u; }},
  };
  for (const auto &[what, change] : kCases) {
    SCOPED_TRACE(what);
    fake::trace().clear();
    psx_write_word(0x1F801070, 0);
    interrupts_write_i_mask(0);
    cpu.cop0[PSX_COP0_CAUSE] = 0;
    // 0x501 enables both IM2 and IM0, so the pending bit is the one thing missing until change()
    // runs.
    cpu.cop0[PSX_COP0_SR] = 0x501;
    psx_advance_cycles(10000);  // past the cooldown of the delivery before
    // A long idle run, so that whatever shortcut the inline check takes is well established before
    // the change.
    for (int i = 0; i < 40000; i++) psx_check_interrupts_at_fast(&cpu, 0x80001000);
    EXPECT_EQ(fake::trace(), "");
    change();
    psx_check_interrupts_at_fast(&cpu, 0x80001000);
    EXPECT_EQ(fake::trace(), "H");
  }
}

TEST_F(IrqCheck, InlineCheckLeavesMaskedSoftwareInterruptsAlone) {
  // IM1 is 0x200 and the pending bit is 0x100, so they do not overlap. Changing SR to 0x301 adds
  // IM0, and the same pending bit is then delivered.
  cpu.cop0[PSX_COP0_SR] = 0x201;  // IM1 only
  cpu.cop0[PSX_COP0_CAUSE] = 0x100;
  for (int i = 0; i < 3; i++) psx_check_interrupts_at_fast(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "");
  cpu.cop0[PSX_COP0_SR] = 0x301;
  psx_check_interrupts_at_fast(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
}

TEST_F(IrqCheck, UnacknowledgedInterruptWaitsOutTheCooldown) {
  g_ack = false;
  pend_vblank();
  cpu.cop0[PSX_COP0_SR] = 0x401;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
  // The line is still pending, so the cooldown alone holds it back. It still holds at 8000 cycles
  // and is over at 8200, where the handler is entered again.
  psx_advance_cycles(8000);
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
  psx_advance_cycles(200);
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H H");
}

TEST_F(IrqCheck, MaskedInterruptIsNotDeliveredUntilUnmasked) {
  psx_irq_raise(PSX_IRQ_TIMER0, 0);
  cpu.cop0[PSX_COP0_SR] = 0x401;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "");
  // The raise was latched in I_STAT while masked, so unmasking delivers it without a second raise.
  interrupts_write_i_mask(1u << PSX_IRQ_TIMER0);
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "H");
}

TEST_F(IrqCheck, BootExceptionVectorsUseTheRomHandler) {
  pend_vblank();
  // Bit 22 moves the exception vectors to ROM. The RAM vector is then not followed, and k0 keeps
  // its 7 where a RAM delivery would leave the handler address in it.
  cpu.cop0[PSX_COP0_SR] = 0x00400401;
  cpu.gpr[26] = 7;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "R");
  EXPECT_EQ(cpu.gpr[26], 7u);
}

TEST_F(IrqCheck, VectorOfAnotherShapeRunsTheVectorItself) {
  // Direct entry into the handler needs lui and addiu on k0 followed by jr k0. With another middle
  // word the target cannot be taken from the pattern, so the vector itself is run.
  psx_write_word(0x80000080, 0x3C1A8000);  // lui k0, 0x8000
  psx_write_word(0x80000084, 0x8F5A3000);  // lw k0, 0x3000(k0): not an address load
  pend_vblank();
  cpu.cop0[PSX_COP0_SR] = 0x401;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "V");
  psx_write_word(0x80000084, 0x27403000);  // addiu zero, k0, 0x3000: wrong register
  // raw_vector() acknowledges nothing, so the line is cleared by hand and the cooldown passed
  // before the second delivery.
  interrupts_write_i_stat(0);
  psx_advance_cycles(10000);
  pend_vblank();
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_EQ(fake::trace(), "V V");
}

TEST_F(IrqCheck, CheckWithoutResumePcUsesTheSentinel) {
  pend_vblank();
  cpu.cop0[PSX_COP0_SR] = 0x401;
  // A nonzero word is planted here because handler() does not touch it: the 0 read afterwards has
  // to come from the delivery.
  psx_write_word(0x80000048, 0x12345678);
  cpu.gpr[2] = 0x42;
  psx_check_interrupts(&cpu);
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(g_epc_in_handler, PSX_EXC_SENTINEL);
  EXPECT_EQ(psx_read_word(0x80000048), 0u);
  EXPECT_EQ(cpu.gpr[2], 0x42u);
  EXPECT_FALSE(psx_get_in_exception());
}

TEST_F(IrqCheck, DispatchEntryCheckIsSkippedWhenAlreadyCheckedNow) {
  pend_vblank();
  cpu.cop0[PSX_COP0_SR] = 0x401;
  psx_check_interrupts_dispatch_entry(&cpu, 0x80001000);
  const u64 checks = psx_interrupt_total_checks();
  // 0xA0001000 is the uncached mirror of 0x80001000. Both name physical 0x1000, so the check made
  // there counts for either address.
  EXPECT_TRUE(psx_interrupts_checked_at_current_cycle(0xA0001000));
  psx_check_interrupts_dispatch_entry(&cpu, 0x80001000);
  EXPECT_EQ(psx_interrupt_total_checks(), checks);
}

TEST_F(IrqCheck, VBlankDueInsideAHandlerIsRaisedAfterItReturns) {
  static bool late;
  // Static because the lambda captures nothing, and set again here because a static keeps its
  // value if the test is repeated.
  late = false;
  fake::fns()[0].fn = [](CPUState *ctx) {
    psx_write_word(0x1F801070, 0);
    interrupts_advance_cycles(PSX_NTSC_VBLANK_CYCLES);  // due while in the handler
    late = (interrupts_get_i_stat() & 1u) != 0;
    u32 &sr = ctx->cop0[PSX_COP0_SR];
    sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
    ctx->pc = ctx->cop0[PSX_COP0_EPC];
  };
  // VBlank stays masked, so it can show up in I_STAT without causing a second delivery.
  interrupts_write_i_mask(1u << PSX_IRQ_TIMER0);
  psx_irq_raise(PSX_IRQ_TIMER0, 0);
  cpu.cop0[PSX_COP0_SR] = 0x401;
  psx_check_interrupts_at(&cpu, 0x80001000);
  EXPECT_FALSE(late);
  // The overdue VBlank was held back while the handler ran, and the first service after the return
  // raises it.
  interrupts_service_scheduled_events();
  EXPECT_TRUE(interrupts_get_i_stat() & 1u);
}
