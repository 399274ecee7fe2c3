// Interrupts at an interpreter entry: a pending interrupt that the CPU takes
// is delivered before the first instruction of the run; any other entry
// checks at once when the check has other work for the guest (a raised
// software interrupt), else only every 64th time; a handler that leaves
// elsewhere ends the dispatch there.
#include "../core_fixture.h"
#include "../fake_backend.h"
#include "../machine/run_options_scope.h"
#include "core/cpu_exception.h"
#include "core/dirty_ram.h"
#include "core/interpreter.h"
#include "core/psx_generated.h"
#include "gpu/gpu.h"

namespace {
constexpr u32 kCode = 0x800A0000u; /* above the overlay floor: interpreted RAM */
constexpr u32 kStop = kCode + 8;   /* the caller waits here: the run ends on its sequential path */
constexpr u32 kElsewhere = 0x800B0000u;
constexpr u32 kS0Inc = 0x26100001u; /* addiu s0, s0, 1 */

CPUState *s_cpu; /* the fixture's */
u32 g_epc;
u32 g_leave_to; /* 0: back to EPC */

/* The guest handler: acknowledges the hardware and software interrupts,
   RFE, then jumps back to EPC (or elsewhere). */
void handler(CPUState *ctx) {
  fake::note("H");
  g_epc = ctx->cop0[PSX_COP0_EPC];
  psx_write_word(0x1F801070, 0);
  ctx->cop0[PSX_COP0_CAUSE] &= ~0x300u;
  u32 &sr = ctx->cop0[PSX_COP0_SR];
  sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
  psx_rfe_mark_escape();
  ctx->pc = g_leave_to ? g_leave_to : g_epc;
}

struct EntryPoll : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dirty_ram_ld_delay_discard();
    fake::fns() = {{0x80003000, handler}};
    fake::trace().clear();
    g_epc = 0;
    g_leave_to = 0;
    ASSERT_EQ(psx_bios_activate(fake::backend()), 1);
    psx_write_word(0x80000080, 0x3C1A8000);  // lui k0, 0x8000
    psx_write_word(0x80000084, 0x275A3000);  // addiu k0, k0, 0x3000
    psx_write_word(0x80000088, 0x03400008);  // jr k0
    psx_devices_service_to_now();
    psx_write_word(kCode, kS0Inc);
    psx_write_word(kCode + 4, kS0Inc);
    cpu.cop0[PSX_COP0_SR] = 0x401;
    s_cpu = &cpu;
  }
  void pend_vblank() {
    interrupts_write_i_mask(1);
    psx_irq_raise(PSX_IRQ_VBLANK, 0);
  }
};

/* One dispatch of the two increments; the run itself has no check. */
void enter() {
  s_cpu->gpr[16] = 0;
  ASSERT_EQ(dirty_ram_dispatch(s_cpu, kCode, kStop), 1);
}
/* Entries with nothing for the guest, as many as `entries`: how many
   checked. A check that finds nothing refills the inline check's budget. */
int entries_that_checked(int entries) {
  int checked = 0;
  for (int i = 0; i < entries; i++) {
    g_psx_irq_front.budget = 0;
    enter();
    EXPECT_EQ(s_cpu->gpr[16], 2u);
    if (g_psx_irq_front.budget > 0) checked++;
  }
  return checked;
}
}  // namespace

TEST_F(EntryPoll, APendingInterruptIsTakenBeforeTheFirstInstruction) {
  pend_vblank();
  enter();
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(g_epc, kCode);
  EXPECT_EQ(cpu.gpr[16], 2u);
  EXPECT_EQ(cpu.pc, kStop);
}

/* Masked by SR, in a handler, or with the poll switched off, a pending
   interrupt is not an entry's business. */
TEST_F(EntryPoll, AnInterruptTheCpuDoesNotTakeIsLeftPending) {
  struct Case {
    const char *name;
    u32 sr;
    int poll;
    bool in_exception;
  };
  for (const Case &c : {Case{"interrupts off", 0x400, 1, false}, Case{"vblank masked", 0x001, 1, false},
                        Case{"inside a handler", 0x401, 1, true}, Case{"poll switched off", 0x401, 0, false}}) {
    SCOPED_TRACE(c.name);
    ScopedRunOptions options;
    options.options.dirty_entry_poll = c.poll;
    options.apply();
    dirty_ram_dispatch_reset();
    fake::trace().clear();
    pend_vblank();
    cpu.cop0[PSX_COP0_SR] = c.sr;
    g_psx_exc.in_exception = c.in_exception ? 1u : 0u;
    enter();
    g_psx_exc.in_exception = 0;
    EXPECT_EQ(fake::trace(), "");
    EXPECT_EQ(cpu.gpr[16], 2u);
    EXPECT_NE(interrupts_get_i_stat() & 1u, 0u);
  }
}

/* A raised software interrupt is guest work too: taken at the entry. */
TEST_F(EntryPoll, ARaisedSoftwareInterruptIsTakenAtTheEntry) {
  cpu.cop0[PSX_COP0_SR] = 0x101; /* software interrupt 0 enabled */
  cpu.cop0[PSX_COP0_CAUSE] = 0x100;
  enter();
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(g_epc, kCode);
  EXPECT_EQ(cpu.gpr[16], 2u);
}

/* With nothing for the guest, an entry checks only every 64th time. */
TEST_F(EntryPoll, EntriesWithoutGuestWorkCheckEverySixtyFourthTime) {
  struct Case {
    int entries, checked;
  };
  for (const Case &c : {Case{63, 0}, Case{64, 1}, Case{127, 1}, Case{128, 2}}) {
    SCOPED_TRACE(c.entries);
    dirty_ram_dispatch_reset();
    EXPECT_EQ(entries_that_checked(c.entries), c.checked);
  }
  EXPECT_EQ(fake::trace(), "");
}

/* While a match's deferred VBlank work is due the count waits: that work
   runs at the guest's own checks, never at an entry the count chose. */
TEST_F(EntryPoll, TheCountWaitsWhileDeferredVBlankWorkIsDue) {
  gpu_vblank_arm_deferred_present();
  EXPECT_EQ(entries_that_checked(100), 0);
  gpu_vblank_clear_deferred_present();
  EXPECT_EQ(entries_that_checked(63), 0);
  EXPECT_EQ(entries_that_checked(1), 1);
}

TEST_F(EntryPoll, ARestoreStartsTheCountAgain) {
  EXPECT_EQ(entries_that_checked(40), 0);
  dirty_ram_irq_ambient_resync_after_restore();
  EXPECT_EQ(entries_that_checked(63), 0);
  EXPECT_EQ(entries_that_checked(1), 1);
}

TEST_F(EntryPoll, AHandlerThatLeavesElsewhereEndsTheDispatchThere) {
  g_leave_to = kElsewhere;
  pend_vblank();
  enter();
  EXPECT_EQ(fake::trace(), "H");
  EXPECT_EQ(cpu.pc, kElsewhere);
  EXPECT_EQ(cpu.gpr[16], 0u);
  /* The next dispatch there continues that run: no fresh entry. */
  psx_write_word(kElsewhere, 0x24020007u); /* addiu v0, zero, 7 */
  const PsxDirtyPcEntry *before = dirty_ram_pc_entry(kElsewhere & 0x1FFFFFu);
  const u64 fresh = before ? before->fresh : 0;
  ASSERT_EQ(dirty_ram_dispatch(&cpu, kElsewhere, kElsewhere + 4), 1);
  const PsxDirtyPcEntry *after = dirty_ram_pc_entry(kElsewhere & 0x1FFFFFu);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->fresh, fresh);
  EXPECT_EQ(cpu.gpr[2], 7u);
}
