// The guest run loop and ChangeThread, in both scheduler modes: the same
// guest threads must give the same register results either way.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/psx_scheduler.h"
#include "core_fixture.h"
#include "fake_backend.h"
#include "tests/core/machine/run_options_scope.h"

namespace {
constexpr u32 kPcb = 0x200, kTcbBase = 0x1000, kTcbA = 0x1000, kTcbB = 0x10C0;

// Written only by thread_a_end, so run_two_threads can tell whether A's s0 survived the 0x2222
// that B puts in the same register.
u32 g_a_s0_after;

// Thread A: starts, switches to B, and when it runs again finishes at 0x80001100.
void thread_a(CPUState *ctx) {
  fake::note("A1");
  ctx->gpr[16] = 0x1111;
  ctx->gpr[31] = 0x80001100;
  // Syscall 3 is ChangeThread: a0 selects the call and a1 holds the address of the TCB to switch
  // to.
  ctx->gpr[4] = 3;
  ctx->gpr[5] = kTcbB;
  ctx->pc = 0x80001000;
  // A nonzero result means pc has already been loaded from a TCB and must stay untouched; only on
  // 0 does the native code go on and jump to ra itself.
  if (psx_syscall(ctx, 0) == 0) ctx->pc = ctx->gpr[31];  // fibers: back here after B switched
}
void thread_a_end(CPUState *ctx) {
  fake::note("A2");
  g_a_s0_after = ctx->gpr[16];
  ctx->pc = 0;
}
// Thread B: clobbers s0, switches back to A and has nothing more to do.
void thread_b(CPUState *ctx) {
  fake::note("B");
  ctx->gpr[16] = 0x2222;
  ctx->gpr[31] = 0x80002100;
  ctx->gpr[4] = 3;
  ctx->gpr[5] = kTcbA;
  // With fibers this call does not come back within the run, since A ends first; thread_b_end
  // therefore shows up only in the HLE trace.
  if (psx_syscall(ctx, 0) == 0) ctx->pc = ctx->gpr[31];
}
void thread_b_end(CPUState *ctx) {
  fake::note("B2");
  ctx->pc = 0;
}

struct Scheduler : CoreMachine {
  ScopedRunOptions run;
  // The scheduler mode as a run option, taken at the scheduler's reset.
  void use_hle(bool on) {
    // Both steps are needed: apply() publishes the option, but the scheduler keeps its latched
    // mode until the reset.
    run.options.hle_scheduler = on;
    run.apply();
    psx_scheduler_reset();
  }
  void SetUp() override {
    CoreMachine::SetUp();
    psx_scheduler_reset();
    // Native functions stand in for guest code at four addresses: each thread's entry and the ra
    // where it continues after its ChangeThread.
    fake::fns() = {
        {0x80001000, thread_a}, {0x80001100, thread_a_end}, {0x80002000, thread_b}, {0x80002100, thread_b_end}};
    fake::trace().clear();
    ASSERT_EQ(psx_bios_activate(fake::backend()), 1);
    // The game range starts at thread A's entry, so the run counts as having reached the game and
    // may end without a fatal stop.
    fntrace_set_game_range(0x80001000, 0);
    // Low guest RAM describes the threads: 0x108 points to the PCB, whose first word names the
    // current TCB, while 0x110 and 0x114 give the TCB table's address and its size in bytes.
    psx_write_word(0x108, kPcb);
    psx_write_word(kPcb, kTcbA);
    psx_write_word(0x110, kTcbBase);
    psx_write_word(0x114, 2 * PSX_TCB_SIZE);
    psx_write_word(kTcbA, PSX_TCB_IN_USE);
    // Offset 0x88 is the resume PC, and register n is saved at 8 + 4 * n, so A's s0 lies at 0x1000
    // + 8 + 64 = 0x1048.
    psx_write_word(kTcbA + 0x88, 0x80001000);
    psx_write_word(kTcbB, PSX_TCB_IN_USE);
    psx_write_word(kTcbB + 0x88, 0x80002000);
    psx_write_word(kTcbB + 8 + 4 * 29, 0x801F0000);  // B's stack
  }
};

void run_two_threads(CPUState *cpu) {
  psx_scheduler_run(cpu);
  EXPECT_EQ(g_a_s0_after, 0x1111u);
  EXPECT_EQ(g_sched_loop.escape.kind, (u32)PSX_ESC_ENDED);
  // The current TCB belongs to the thread that ended last: B under HLE, where it is resumed after
  // A, and A with fibers.
  EXPECT_EQ(psx_sched_current_tcb(cpu), psx_hle_scheduler_enabled() ? kTcbB : kTcbA);
}
}  // namespace

TEST_F(Scheduler, HleChangeThreadRestartsThreadsFromTheirTcbs) {
  use_hle(true);
  ASSERT_TRUE(psx_hle_scheduler_enabled());
  run_two_threads(&cpu);
  // After A ends the loop resumes B, the thread that switched to it last.
  EXPECT_EQ(fake::trace(), "A1 B A2 B2");
  // B's saved PC is the ra it held at the syscall, which is why resuming B enters thread_b_end and
  // not thread_b again.
  EXPECT_EQ(psx_read_word(kTcbB + 0x88), 0x80002100u);
  EXPECT_EQ(psx_read_word(kTcbA + 8 + 4 * 16), 0x1111u);
}

TEST_F(Scheduler, FiberChangeThreadContinuesNativeCodeOnItsOwnStack) {
  use_hle(false);
  ASSERT_FALSE(psx_hle_scheduler_enabled());
  run_two_threads(&cpu);
  EXPECT_EQ(fake::trace(), "A1 B A2");
  EXPECT_EQ(psx_read_word(kTcbB + 0x88), 0x80002100u);
}

TEST_F(Scheduler, ChangeThreadToTheRunningThreadChangesNothing) {
  cpu.gpr[4] = 3;
  cpu.gpr[5] = kTcbA;
  cpu.gpr[16] = 77;
  cpu.pc = 0x80001000;
  CPUState before = cpu;
  use_hle(true);
  EXPECT_EQ(psx_syscall(&cpu, 0), 0);
  // The comparison covers v0 too, so the call may not even leave a result there.
  EXPECT_EQ(std::memcmp(cpu.gpr, before.gpr, sizeof cpu.gpr), 0);
  EXPECT_EQ(cpu.pc, 0x80001000u);
}

TEST_F(Scheduler, ChangeThreadToAFreeTcbResumesTheCurrentThread) {
  psx_write_word(kTcbB, PSX_TCB_FREE);
  // These values are put only into A's TCB, so finding them in cpu afterwards proves that A's
  // context was reloaded from it.
  psx_write_word(kTcbA + 0x88, 0x80001234);
  psx_write_word(kTcbA + 8 + 4 * 16, 0x5555);
  cpu.gpr[4] = 3;
  cpu.gpr[5] = kTcbB;
  EXPECT_EQ(psx_syscall(&cpu, 0), 1);
  EXPECT_EQ(cpu.pc, 0x80001234u);
  EXPECT_EQ(cpu.gpr[16], 0x5555u);
  EXPECT_EQ(psx_sched_current_tcb(&cpu), kTcbA);
}

TEST_F(Scheduler, TcbSaveAndRestoreKeepK0AndPushSr) {
  for (u32 r = 1; r < 32; r++) cpu.gpr[r] = 0x100 + r;
  cpu.hi = 0xAAAA;
  cpu.lo = 0xBBBB;
  // Saving shifts the low SR mode bits left by two, as an exception entry does, so 0x401 becomes
  // 0x404; restoring shifts them back.
  cpu.cop0[PSX_COP0_SR] = 0x40000401;
  psx_save_context_to_tcb(&cpu, kTcbB, 0x80002400);
  EXPECT_EQ(psx_read_word(kTcbB + 8 + 4 * 26), 0u);  // k0 is not saved
  EXPECT_EQ(psx_read_word(kTcbB + 8 + 4 * 31), 0x11Fu);
  EXPECT_EQ(psx_read_word(kTcbB + 0x94), 0x40000404u);
  // A blank CPU, so the values checked below can only have come from the TCB.
  CPUState other{};
  memory_bind_cpu(&other);
  EXPECT_EQ(psx_restore_context_from_tcb(&other, kTcbB), 0x80002400u);
  // After a restore k0 carries the resume PC, although its own slot in the TCB holds 0.
  EXPECT_EQ(other.gpr[26], 0x80002400u);
  EXPECT_EQ(other.gpr[5], 0x105u);
  EXPECT_EQ(other.hi, 0xAAAAu);
  EXPECT_EQ(other.cop0[PSX_COP0_SR], 0x40000401u);
}

// Two rounds with opposite values, so a default that happens to match one of them cannot pass the
// test.
TEST_F(Scheduler, OptionsTakeEffectAtTheNextReset) {
  run.options.fiber_stack_kb = 2048;
  run.options.hle_scheduler = 0;
  run.apply();
  psx_scheduler_reset();
  EXPECT_EQ(psx_fiber_stack_bytes(), 2048u * 1024u);
  EXPECT_FALSE(psx_hle_scheduler_enabled());
  run.options.fiber_stack_kb = 512;
  run.options.hle_scheduler = 1;
  run.apply();
  EXPECT_EQ(psx_fiber_stack_bytes(), 2048u * 1024u);  // latched until the reset
  EXPECT_FALSE(psx_hle_scheduler_enabled());
  psx_scheduler_reset();
  EXPECT_EQ(psx_fiber_stack_bytes(), 512u * 1024u);
  EXPECT_TRUE(psx_hle_scheduler_enabled());
}

TEST_F(Scheduler, ReturnToLobbyOutsideTheLoopOnlySetsTheFlag) {
  psx_request_return_to_lobby();
  EXPECT_TRUE(psx_return_to_lobby_requested());
  psx_clear_return_to_lobby();
  EXPECT_FALSE(psx_return_to_lobby_requested());
}

// EXPECT_EXIT runs its statement in a child process, so the note reaches this process only through
// the file; a missing file gives an empty string.
static std::string crash_note() {
  std::ifstream f("psx_crash.txt");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(Scheduler, SentinelResumeInATcbStopsTheRun) {
  psx_write_word(kTcbA + 0x88, 0x80000048);
  EXPECT_EXIT(psx_scheduler_run(&cpu), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(crash_note(),
            "fatal: exception sentinel 0x80000048 persisted in TCB 0x00001000 resume PC (restore_context_from_tcb)\n");
}

TEST_F(Scheduler, EndingBeforeTheGameStartedIsAFatalStop) {
  fntrace_set_game_range(0x80009000, 0);
  // The thread ends at once, before anything at 0x80009000, where the game range now begins, has
  // run.
  fake::fns() = {{0x80001000, thread_a_end}};
  EXPECT_EXIT(psx_scheduler_run(&cpu), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(crash_note().find("before the game started"), std::string::npos);
}

TEST(SchedulerNoBackend, RunWithoutActiveBackendIsAFatalStop) {
  enter_test_dir();
  psx_bios_registry_reset();
  CPUState cpu{};
  memory_bind_cpu(&cpu);
  EXPECT_EXIT(psx_scheduler_run(&cpu), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(crash_note().find("scheduler: no active BIOS backend"), std::string::npos);
}

#include "core/psx_fiber.h"

namespace {
PsxFiber *g_main;
// The volatile buffer and the addition after the call keep each level's 512 bytes on the stack, so
// 64 KiB is used up within 128 levels.
int recurse(volatile char *prev, int depth) {
  volatile char frame[512];
  frame[0] = prev ? prev[0] : 1;
  return depth <= 0 ? frame[0] : recurse(frame, depth - 1) + frame[0];
}
void overflow_entry(void *) {
  recurse(nullptr, 1 << 20);  // far deeper than the 64 KiB stack
  psx_fiber_switch(g_main);
}
// Like overflow_entry, it finishes by switching to g_main instead of returning, so g_main must be
// set before the fiber is started.
void hello_entry(void *arg) {
  *static_cast<int *>(arg) = 42;
  psx_fiber_switch(g_main);
}
}  // namespace

TEST(Fibers, SwitchRunsTheEntryAndComesBack) {
  g_main = psx_fiber_convert_thread();
  ASSERT_NE(g_main, nullptr);
  EXPECT_EQ(psx_fiber_current(), g_main);
  int value = 0;
  PsxFiber *f = psx_fiber_create(16384, hello_entry, &value);
  ASSERT_NE(f, nullptr);
  psx_fiber_switch(f);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(psx_fiber_current(), g_main);
  psx_fiber_switch(g_main);  // already running: nothing
  // Destroyed from the main fiber, while f is suspended in its switch and not running.
  psx_fiber_destroy(f);
  EXPECT_EQ(psx_fiber_create(4096, nullptr, nullptr), nullptr);
}

// The thread is converted inside the statement so that the child process sets up its own main
// fiber and this process stays as it was.
TEST(Fibers, StackOverflowHitsTheGuardPage) {
  EXPECT_DEATH(
      {
        g_main = psx_fiber_convert_thread();
        PsxFiber *f = psx_fiber_create(64 * 1024, overflow_entry, nullptr);
        psx_fiber_switch(f);
      },
      "");
}
