// The event-control-block calls performed natively, the boot-shell skip and
// the call ring, over a hand-built event table in guest RAM. Expected
// statuses, results and costs are the kernel's documented behaviour.
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/fntrace.h"
#include "core/psx_bios_hle.h"

namespace {

// Drives bios_hle_dispatch, the hook that is offered each dispatch target, and checks it against
// guest RAM and the call ring. The fixture activates a backend with anchors, then configures both
// tiers, in that order because activation clears the hook, and lays out four free blocks. b0 loads
// the registers of a B0 call and enters the hook directly, while test_dispatch_call is the route
// by which the hook runs an event handler. The handler is played by three globals that record how
// it was entered. Tests then read the blocks back, or fetch the newest ring entry with last.
constexpr u32 kTable = 0x80002000u;
constexpr u32 kBlocks = 4;
// The return address a handler must see in ra. It is also stored in kWithAnchors, which is where
// the hook gets it from.
constexpr u32 kDeliverRet = 0x80001720u;
// A physical address, without segment bits, since the hook receives its targets in that form.
constexpr u32 kShell = 0x00030000u;
constexpr u32 kHandler = 0x80005000u;
constexpr u32 kCaller = 0x80010100u;

/* A BIOS unit whose only code is one event handler; its dispatcher offers
   every target to the hook first, as the generated dispatchers do. */
int g_handler_calls;
u32 g_handler_ra;
int g_handler_phase;

void test_dispatch_call(CPUState *ctx, u32 target, u32 return_pc) {
  u32 t = target;
  for (;;) {
    // Drops the top three address bits, so that 0x80005000 and 0xA0005000 both compare as 0x5000.
    const u32 phys = t & 0x1FFFFFFFu;
    // Cleared before each offer: a target that nobody takes leaves pc at 0, which ends the loop. A
    // stale pc would be followed instead.
    ctx->pc = 0;
    if (g_psx_bios_hle_hook && g_psx_bios_hle_hook(ctx, phys)) {
      // A call the hook has handled counts as a finished function, so execution goes on at its
      // return address.
      ctx->pc = ctx->gpr[31];
    } else if (phys == (kHandler & 0x1FFFFFFFu)) {
      g_handler_calls++;
      g_handler_ra = ctx->gpr[31];
      // Sampled during the handler, because the phase outside the call says nothing about how the
      // handler was run.
      g_handler_phase = g_cpu_where.exec_phase;
      ctx->pc = ctx->gpr[31];
    }
    if (ctx->pc == 0 || ctx->pc == return_pc) return;
    t = ctx->pc;
  }
}

void test_dispatch(CPUState *ctx, u32 target) {
  // With return_pc 0 both stop conditions fall together: the chain runs until a target is not
  // taken or a return address is 0.
  test_dispatch_call(ctx, target, 0);
}

const PsxBiosImage kWithAnchors = {0x500, 0x1000, 0, kShell, kDeliverRet, 0x80000, 0x11111111, 0, "", "ANCHORED", 0};
// Zero stands where kWithAnchors has kShell and kDeliverRet, and a zero anchor makes the tier that
// depends on it unavailable.
const PsxBiosImage kNoAnchors = {0x500, 0x1000, 0, 0, 0, 0x80000, 0x22222222, 0, "", "BARE", 1};
const PsxBiosBackend kAnchored = {&kWithAnchors, test_dispatch, test_dispatch_call, nullptr, 0, nullptr, 0};
const PsxBiosBackend kBare = {&kNoAnchors, test_dispatch, test_dispatch_call, nullptr, 0, nullptr, 0};

struct BiosHle : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    // The shell test later records this same address with fntrace_record to make the game count as
    // started.
    fntrace_set_game_range(0x80010000u, 0);
    g_handler_calls = 0;
    g_handler_ra = 0;
    // Must come before the configure call: activating an image removes the hook and turns the call
    // tier off.
    ASSERT_EQ(psx_bios_activate(&kAnchored), 1);
    psx_bios_hle_configure(1, 1);
    // The kernel keeps the table address at 0x120 and the table size at 0x124, written here
    // through the uncached mirror of RAM. The size is in bytes, not blocks.
    cpu.write_word(0xA0000120u, kTable);
    cpu.write_word(0xA0000124u, kBlocks * PSX_EVCB_SIZE);
    // Status 0 is PSX_EV_FREE, so each test starts with four blocks that OpenEvent may take.
    for (u32 i = 0; i < kBlocks; i++) set_block(i, 0, 0, 0, 0, 0);
    cpu.gpr[29] = 0x801FFF00u;
  }
  void TearDown() override {
    // Switching to the image without anchors takes the hook out, so it does not outlive the test.
    psx_bios_activate(&kBare);
    CoreMachine::TearDown();
  }
  void set_block(u32 i, u32 cls, u32 status, u32 spec, u32 mode, u32 handler) {
    const u32 e = kTable + i * PSX_EVCB_SIZE;
    cpu.write_word(e + PSX_EVCB_CLASS, cls);
    cpu.write_word(e + PSX_EVCB_STATUS, status);
    cpu.write_word(e + PSX_EVCB_SPEC, spec);
    cpu.write_word(e + PSX_EVCB_MODE, mode);
    cpu.write_word(e + PSX_EVCB_HANDLER, handler);
  }
  // Reads the word back from guest RAM, so the checks see what guest code would see.
  u32 field(u32 i, u32 off) { return cpu.read_word(kTable + i * PSX_EVCB_SIZE + off); }
  u32 status(u32 i) { return field(i, PSX_EVCB_STATUS); }
  /* One B0 call through the hook: handled flag, result and cycles spent. */
  struct Call {
    int handled;
    u32 v0;
    u64 cycles;
  };
  // Loads t1 with the function number, a0 to a3 with the arguments and ra with kCaller, then calls
  // the hook without the dispatcher. A call that is not handled therefore runs nothing further,
  // and registers and clock show just what the hook did.
  Call b0(u32 fn, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0) {
    cpu.gpr[9] = fn;
    cpu.gpr[4] = a0;
    cpu.gpr[5] = a1;
    cpu.gpr[6] = a2;
    cpu.gpr[7] = a3;
    cpu.gpr[31] = kCaller;
    // A marker in v0: if it is still there afterwards, the hook gave no result.
    cpu.gpr[2] = 0xDEADBEEFu;
    const u64 before = now();
    const int handled = bios_hle_dispatch(&cpu, 0xB0);
    return {handled, cpu.gpr[2], now() - before};
  }
  PsxHleRingEntry last() {
    PsxHleRingEntry e{};
    // The sequence counter names the next entry to be written, so the newest is one below it. At
    // least one entry must have been recorded.
    EXPECT_EQ(psx_hle_ring_entry(psx_hle_ring_seq() - 1, &e), 1);
    return e;
  }
};

// The two unavailable outputs are set just when a tier is wanted and its anchor is missing.
// Without a known game entry the skip is simply off: {1, 0, 0, 1, 1, 0} gives call tier 1 and
// zeros for the rest.
TEST(BiosHlePlan, FollowsTheRequestAndTheImageAnchors) {
  struct Row {
    PsxBiosHlePlanInputs in;
    PsxBiosHlePlan want;
  };
  // in: requested, keep intro, fast boot, DeliverEvent anchor, shell anchor, entry known
  // want: call tier, boot skip, call tier unavailable, boot skip unavailable
  const Row rows[] = {
      {{1, 0, 0, 1, 1, 1}, {1, 1, 0, 0}}, {{1, 1, 0, 1, 1, 1}, {1, 0, 0, 0}},  // keep the intro, fast boot off
      {{1, 1, 1, 1, 1, 1}, {1, 1, 0, 0}},                                      // keep the intro but fast boot asked
      {{1, 0, 0, 0, 1, 1}, {0, 1, 1, 0}},                                      // no DeliverEvent anchor
      {{1, 0, 0, 1, 0, 1}, {1, 0, 0, 1}},                                      // no shell anchor
      {{1, 0, 0, 1, 1, 0}, {1, 0, 0, 0}},                                      // game entry unknown: no skip at all
      {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 0}}, {{0, 0, 1, 1, 1, 1}, {0, 1, 0, 0}},
      {{0, 0, 1, 1, 0, 1}, {0, 0, 0, 1}}, {{0, 0, 1, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Row &r : rows) {
    const PsxBiosHlePlan p = psx_bios_hle_plan(&r.in);
    // r refers into rows, so the pointer difference prints the index of the failing row.
    EXPECT_EQ(p.call_tier, r.want.call_tier) << &r - rows;
    EXPECT_EQ(p.boot_skip, r.want.boot_skip) << &r - rows;
    EXPECT_EQ(p.call_tier_unavailable, r.want.call_tier_unavailable) << &r - rows;
    EXPECT_EQ(p.boot_skip_unavailable, r.want.boot_skip_unavailable) << &r - rows;
  }
}

TEST_F(BiosHle, ConfigureNeedsTheImageAnchorsAndActivationTurnsItOff) {
  EXPECT_TRUE(g_psx_bios_hle_hook);
  EXPECT_EQ(psx_bios_hle_enabled(), 1);
  EXPECT_STREQ(psx_bios_hle_backend_name(), "HLE (LLE fallback)");
  ASSERT_EQ(psx_bios_activate(&kBare), 1);
  EXPECT_FALSE(g_psx_bios_hle_hook);
  psx_bios_hle_configure(1, 0);
  EXPECT_FALSE(g_psx_bios_hle_hook) << "no DeliverEvent anchor: no hook";
  EXPECT_EQ(psx_bios_hle_enabled(), 0);
  EXPECT_STREQ(psx_bios_hle_backend_name(), "LLE (recompiled BIOS)");
  psx_bios_hle_configure(1, 1);
  EXPECT_FALSE(g_psx_bios_hle_hook) << "no shell anchor either";
  ASSERT_EQ(psx_bios_activate(&kAnchored), 1);
  // One tier is enough to keep the hook installed. psx_bios_hle_enabled reports the call tier
  // alone, hence 0 here although the hook is set.
  psx_bios_hle_configure(0, 1);
  EXPECT_TRUE(g_psx_bios_hle_hook);
  EXPECT_EQ(psx_bios_hle_enabled(), 0);
  EXPECT_EQ(psx_bios_hle_boot_skip_enabled(), 1);
  EXPECT_EQ(b0(0x08, 0xF2000003u, 2, 0x2000, 0).handled, 0) << "call tier off leaves B0 to the kernel";
}

TEST_F(BiosHle, OpenEventTakesTheFirstFreeBlock) {
  set_block(0, 1, PSX_EV_ENABLED, 1, 0x2000, 0);
  set_block(1, 1, PSX_EV_DISABLED, 1, 0x2000, 0);
  const Call c = b0(0x08, 0xF0000011u, 0x0100, 0x1000, kHandler);
  EXPECT_EQ(c.handled, 1);
  EXPECT_EQ(c.v0, 0xF1000002u);
  // Three blocks are looked at, two in use and the free one, at 6 cycles each plus a fixed 40: 58
  // in all. The index 2 also forms the low half of the handle 0xF1000002.
  EXPECT_EQ(c.cycles, 6u * 3 + 40);
  EXPECT_EQ(field(2, PSX_EVCB_CLASS), 0xF0000011u);
  EXPECT_EQ(field(2, PSX_EVCB_SPEC), 0x0100u);
  EXPECT_EQ(field(2, PSX_EVCB_MODE), 0x1000u);
  EXPECT_EQ(field(2, PSX_EVCB_HANDLER), kHandler);
  // A new event starts disabled and delivers nothing until EnableEvent is called.
  EXPECT_EQ(status(2), u32(PSX_EV_DISABLED));
  EXPECT_EQ(status(3), u32(PSX_EV_FREE));
  const PsxHleRingEntry e = last();
  EXPECT_EQ(e.vec, 0xB0u);
  EXPECT_EQ(e.fn, 0x08u);
  EXPECT_EQ(e.route, PSX_HLE_ROUTE_NATIVE);
  EXPECT_EQ(e.v0, 0xF1000002u);
  EXPECT_EQ(e.ra, kCaller);
}

TEST_F(BiosHle, OpenEventWithEveryBlockInUseFails) {
  for (u32 i = 0; i < kBlocks; i++) set_block(i, 1, PSX_EV_DISABLED, 1, 0x2000, 0);
  const Call c = b0(0x08, 0xF2000003u, 2, 0x2000, 0);
  // Running out of blocks is a result the hook gives itself, not a reason to fall back. It has
  // searched all four, so the cost is 6 * 4 + 40 = 64.
  EXPECT_EQ(c.handled, 1);
  EXPECT_EQ(c.v0, 0xFFFFFFFFu);
  EXPECT_EQ(c.cycles, 6u * kBlocks + 40);
}

TEST_F(BiosHle, EventStateCallsAsTheKernelDoes) {
  struct Row {
    u32 fn, before, after, v0, cycles;
  };
  // Enable and disable return 1 on a free block too but leave it free, so a closed event cannot
  // come back to life through its old handle.
  const Row rows[] = {
      {0x0B, PSX_EV_ENABLED, PSX_EV_ENABLED, 0, 40},  // TestEvent: enabled, not occurred
      {0x0B, PSX_EV_READY, PSX_EV_ENABLED, 1, 40},    // TestEvent consumes the occurrence
      {0x0B, PSX_EV_DISABLED, PSX_EV_DISABLED, 0, 40}, {0x0C, PSX_EV_DISABLED, PSX_EV_ENABLED, 1, 40},  // EnableEvent
      {0x0C, PSX_EV_FREE, PSX_EV_FREE, 1, 40},  // EnableEvent on a free block
      {0x0C, PSX_EV_READY, PSX_EV_ENABLED, 1, 40},     {0x0D, PSX_EV_ENABLED, PSX_EV_DISABLED, 1, 40},  // DisableEvent
      {0x0D, PSX_EV_FREE, PSX_EV_FREE, 1, 40},         {0x09, PSX_EV_READY, PSX_EV_FREE, 1, 36},        // CloseEvent
      {0x09, PSX_EV_FREE, PSX_EV_FREE, 1, 36},
  };
  for (const Row &r : rows) {
    // Sets the block up afresh for each row, as the row before may have changed its status.
    set_block(1, 0xF2000000u, r.before, 2, 0x2000, 0);
    const Call c = b0(r.fn, 0xF1000001u);
    EXPECT_EQ(c.handled, 1) << &r - rows;
    EXPECT_EQ(c.v0, r.v0) << &r - rows;
    EXPECT_EQ(c.cycles, r.cycles) << &r - rows;
    EXPECT_EQ(status(1), r.after) << &r - rows;
  }
}

TEST_F(BiosHle, EventIndexBeyondTheTableIsLeftToTheKernel) {
  // Ready is a state that closing, testing and enabling would each change, so a stray write to a
  // block would show.
  for (u32 i = 0; i < kBlocks; i++) set_block(i, 1, PSX_EV_READY, 1, 0x2000, 0);
  for (u32 fn : {0x09u, 0x0Bu, 0x0Cu, 0x0Du}) {
    // Index 4 is the first one past the table, and 0xFFFF is the largest the low half can hold.
    for (u32 handle : {0xF1000000u | kBlocks, 0xF100FFFFu}) {
      const Call c = b0(fn, handle);
      EXPECT_EQ(c.handled, 0) << fn << " " << handle;
      // Result register and clock must be untouched, because the kernel's own routine still has to
      // perform the whole call.
      EXPECT_EQ(c.v0, 0xDEADBEEFu);
      EXPECT_EQ(c.cycles, 0u);
      EXPECT_EQ(last().route, PSX_HLE_ROUTE_GUEST);
    }
  }
  for (u32 i = 0; i < kBlocks; i++) EXPECT_EQ(status(i), u32(PSX_EV_READY));
  /* Only the low half of the handle names the block. */
  EXPECT_EQ(b0(0x09, 0x00000003u).handled, 1);
  EXPECT_EQ(status(3), u32(PSX_EV_FREE));
}

TEST_F(BiosHle, UnusableTableIsLeftToTheKernel) {
  struct Row {
    u32 table, bytes;
  };
  // In turn: no table address, no bytes, fewer bytes than one block, one block above the limit,
  // and an address that is not word aligned.
  const Row rows[] = {{0, kBlocks * PSX_EVCB_SIZE},
                      {kTable, 0},
                      {kTable, 27},
                      {kTable, 4097 * PSX_EVCB_SIZE},
                      {kTable + 2, kBlocks * PSX_EVCB_SIZE}};
  for (const Row &r : rows) {
    cpu.write_word(0xA0000120u, r.table);
    cpu.write_word(0xA0000124u, r.bytes);
    EXPECT_EQ(b0(0x08, 1, 1, 0x2000, 0).handled, 0) << &r - rows;
  }
  cpu.write_word(0xA0000124u, PSX_EVCB_MAX * PSX_EVCB_SIZE);
  // The last row left a misaligned address behind, so it must be put right before the largest size
  // is tried.
  cpu.write_word(0xA0000120u, kTable);
  EXPECT_EQ(b0(0x08, 1, 1, 0x2000, 0).handled, 1) << "4,096 blocks is the largest table";
}

// A block matches when class and spec are equal and it is enabled. Mode 0x2000 then marks it
// ready, while mode 0x1000 calls its handler and leaves the status alone.
TEST_F(BiosHle, DeliverEventMarksAndCallsMatchingEnabledBlocks) {
  set_block(0, 0xF0000011u, PSX_EV_ENABLED, 0x0100, 0x2000, 0);         // marked ready
  set_block(1, 0xF0000011u, PSX_EV_ENABLED, 0x0200, 0x2000, 0);         // other spec
  set_block(2, 0xF0000011u, PSX_EV_ENABLED, 0x0100, 0x1000, kHandler);  // handler called
  set_block(3, 0xF0000011u, PSX_EV_DISABLED, 0x0100, 0x2000, 0);        // not enabled
  cpu.gpr[31] = kCaller;
  const Call c = b0(0x07, 0xF0000011u, 0x0100);
  EXPECT_EQ(c.handled, 1);
  EXPECT_EQ(c.v0, 0u);
  EXPECT_EQ(c.cycles, 12u * kBlocks + 36);
  EXPECT_EQ(status(0), u32(PSX_EV_READY));
  EXPECT_EQ(status(1), u32(PSX_EV_ENABLED));
  EXPECT_EQ(status(2), u32(PSX_EV_ENABLED)) << "a handler block stays enabled";
  EXPECT_EQ(status(3), u32(PSX_EV_DISABLED));
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(g_handler_ra, kDeliverRet);
  EXPECT_EQ(g_handler_phase, 3);
  EXPECT_EQ(cpu.gpr[31], kCaller) << "ra restored after the handler";
}

// A handler address of 0 must not be dispatched. The call still counts as handled, and the block
// is not marked ready in place of the handler call.
TEST_F(BiosHle, DeliverEventSkipsACallBlockWithoutHandler) {
  set_block(0, 0xF4000001u, PSX_EV_ENABLED, 2, 0x1000, 0);
  const Call c = b0(0x07, 0xF4000001u, 2);
  EXPECT_EQ(c.handled, 1);
  EXPECT_EQ(g_handler_calls, 0);
  EXPECT_EQ(status(0), u32(PSX_EV_ENABLED));
}

TEST_F(BiosHle, OtherKernelCallsAreRecordedAndLeftToTheKernel) {
  cpu.gpr[9] = 0x3F;
  cpu.gpr[4] = 0x1234;
  EXPECT_EQ(bios_hle_dispatch(&cpu, 0xA0), 0);
  PsxHleRingEntry e = last();
  EXPECT_EQ(e.vec, 0xA0u);
  EXPECT_EQ(e.fn, 0x3Fu);
  EXPECT_EQ(e.a0, 0x1234u);
  EXPECT_EQ(e.route, PSX_HLE_ROUTE_GUEST);
  EXPECT_EQ(b0(0x0A, 0xF1000000u).handled, 0) << "WaitEvent stays with the kernel";
  EXPECT_EQ(last().fn, 0x0Au);
  const u64 seq = psx_hle_ring_seq();
  // Only a kernel call vector or a performed shell skip leaves a trace here; an ordinary address
  // such as 0x1234 keeps the sequence number as it was.
  EXPECT_EQ(bios_hle_dispatch(&cpu, 0x80001234u & 0x1FFFFFFFu), 0);
  EXPECT_EQ(psx_hle_ring_seq(), seq) << "other targets are not recorded";
}

TEST_F(BiosHle, ShellIsSkippedOnceBeforeTheGameStarts) {
  EXPECT_EQ(psx_bios_hle_boot_turbo_active(), 1);
  // A nonzero v0 beforehand shows that the 0 checked below was written by the skip.
  cpu.gpr[2] = 0x55;
  cpu.gpr[31] = kCaller;
  EXPECT_EQ(bios_hle_dispatch(&cpu, kShell), 1);
  EXPECT_EQ(cpu.gpr[2], 0u);
  const PsxHleRingEntry e = last();
  EXPECT_EQ(e.vec, kShell);
  EXPECT_EQ(e.route, PSX_HLE_ROUTE_SHELL_SKIP);
  EXPECT_EQ(bios_hle_dispatch(&cpu, kShell), 0) << "the second jump runs the real shell";
  psx_bios_hle_configure(1, 1);
  fntrace_record(&cpu, 0x80010000u);
  ASSERT_EQ(fntrace_is_game_started(), 1);
  EXPECT_EQ(psx_bios_hle_boot_turbo_active(), 0);
  EXPECT_EQ(bios_hle_dispatch(&cpu, kShell), 0) << "after the game started";
}

TEST_F(BiosHle, RingFoldsRepeatsAndForgetsOldEntries) {
  set_block(0, 1, PSX_EV_ENABLED, 1, 0x2000, 0);
  const u64 seq0 = psx_hle_ring_seq();
  // The five calls are alike in function, argument and result, as testing an enabled block changes
  // nothing, so they share one entry with a repeat count of 5.
  for (int i = 0; i < 5; i++) b0(0x0B, 0xF1000000u);
  EXPECT_EQ(psx_hle_ring_seq(), seq0 + 1);
  PsxHleRingEntry e = last();
  EXPECT_EQ(e.repeat, 5u);
  EXPECT_GT(e.cycle_last, e.cycle);
  b0(0x0B, 0xF1000001u);
  // Matches the older of the two entries, not the newest. It still folds, so seven calls have used
  // two sequence numbers.
  b0(0x0B, 0xF1000000u);
  EXPECT_EQ(psx_hle_ring_seq(), seq0 + 2) << "folds into an entry among the last eight";
  EXPECT_EQ(last().fn, 0x0Bu);
  // Each call has its own a0, so none folds and the ring is filled exactly once, pushing out the
  // earlier entries.
  for (u32 i = 0; i < PSX_HLE_RING_SIZE; i++) {
    cpu.gpr[9] = 0x40;
    cpu.gpr[4] = i;
    bios_hle_dispatch(&cpu, 0xA0);
  }
  const u64 seq = psx_hle_ring_seq();
  // seq has not been written yet, and the entry one further back than the ring's size has been
  // overwritten; both are refused.
  EXPECT_EQ(psx_hle_ring_entry(seq, nullptr), 0);
  EXPECT_EQ(psx_hle_ring_entry(seq - PSX_HLE_RING_SIZE - 1, nullptr), 0);
  // The oldest entry still held is the first of the loop, which had a0 = 0.
  ASSERT_EQ(psx_hle_ring_entry(seq - PSX_HLE_RING_SIZE, &e), 1);
  EXPECT_EQ(e.a0, 0u);
  EXPECT_EQ(e.seq, seq - PSX_HLE_RING_SIZE);
}

}  // namespace
