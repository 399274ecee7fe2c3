// Rollbacks of the demo machine: the pad the game reads belongs to a remote
// seat whose inputs arrive three ticks late. Its missing input is predicted
// (held from the last one); when a late input shows a wrong prediction the
// machine loads the snapshot before that tick and re-simulates up to where
// it was with the corrected inputs. Every tick then ends with the digests
// of a run that had every input in time.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>

#include "core/machine/machine.h"
#include "core/machine/safe_point.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "devices/sio.h"
#include "net/vosk_input_hist.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_state.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u32 kLateFrom = 200, kLastTick = 420, kLate = 3;

/* The remote player: a direction held for a while, a button now and then.
   Its inputs come late once the scene runs with its sound effect and CD
   audio (the SPU's pending CD input is part of each snapshot). */
u16 remote_word(u32 tick) {
  u16 pressed = (tick / 9) % 3 == 0 ? 0x8000 : (tick / 9) % 3 == 1 ? 0x2000 : 0;
  if (tick % 23 < 3) pressed |= 0x4000;
  return u16(~pressed);
}

struct Match {
  bool late = false;
  NetplayMachineDigest digests[kLastTick + 1];  // the last digest of each tick
  u32 rollbacks = 0, replayed = 0;
  u32 reached = 0;  // the newest tick run
  u32 target = 0;   // of the re-simulation
  bool load_pending = false;
  u32 load_tick = 0;
  VoskInputHistory hist{};
} *s_run;

VoskInputFrame frame_of(u32 tick, u16 word) {
  VoskInputFrame f{};
  f.tick = tick;
  f.buttons = word;
  f.valid = 1;
  return f;
}

/* Whether the remote input of the tick has arrived by the newest tick run. */
bool arrived(const Match &r, u32 tick) {
  return !r.late || tick < kLateFrom || tick + kLate <= r.reached + 1;
}

void stage(Match &r, u32 tick) {
  VoskInputFrame f{};
  if (arrived(r, tick)) {
    f = frame_of(tick, remote_word(tick));
    vosk_ih_promote(&r.hist, 0, &f);
  } else if (!vosk_ih_get(&r.hist, 0, tick, &f) || f.invented) {
    vosk_ih_invent_hold_last(&r.hist, 0, tick, &f);
  }
  sio_set_pad_state_slot(0, f.buttons);
}

void at_safe_point(CPUState *cpu, void *) {
  Match &r = *s_run;
  if (!r.load_pending) {
    psx_netplay_rb_snap_poll(cpu, cpu->pc);
    return;
  }
  r.load_pending = false;
  g_rb.pending_save_valid = 0;  // the mispredicted frame end
  ASSERT_EQ(psx_netplay_rb_snap_apply(cpu, r.load_tick), 1) << r.load_tick;
  psx_machine_set_frame_count(r.load_tick);
  stage(r, r.load_tick + 1);
  psx_scheduler_resume_at(cpu->pc);
}

void on_frame(void *) {
  Match &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  netplay_machine_digest(psx_machine_cpu(), &r.digests[tick]);
  if (g_rb.phase == RB_REPLAY) {
    r.replayed++;
    if (tick >= r.target) g_rb.phase = RB_LIVE;
  }
  if (tick > r.reached) r.reached = tick;
  if (tick >= kLastTick) return psx_machine_stop();
  // The remote input of the tick that arrives now: a wrong prediction rewinds.
  const u32 arriving = tick + 1 - kLate;
  if (r.late && g_rb.phase == RB_LIVE && arriving >= kLateFrom) {
    VoskInputFrame used{};
    const bool had = vosk_ih_get(&r.hist, 0, arriving, &used);
    const VoskInputFrame real = frame_of(arriving, remote_word(arriving));
    vosk_ih_promote(&r.hist, 0, &real);
    if (had && used.buttons != real.buttons) {
      r.rollbacks++;
      r.load_tick = arriving - 1;
      r.load_pending = true;
      r.target = tick;
      g_rb.phase = RB_REPLAY;
      g_rb.load_tick = r.load_tick;
      ASSERT_TRUE(psx_netplay_rb_snap_has(r.load_tick)) << r.load_tick;
      psx_state_request(at_safe_point, nullptr);
      return;
    }
  }
  psx_netplay_rb_request_snap(tick);
  stage(r, tick + 1);
  if (!psx_state_request_waiting(at_safe_point)) psx_state_request(at_safe_point, nullptr);
}

void run_machine(Match &r) {
  ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame), nullptr);
  sio_set_pad_connected(0, 1);
  ASSERT_EQ(psx_netplay_rb_snap_begin(memory_get_bios_checksum(), kEntry), 1);
  vosk_ih_reset(&r.hist, 1);
  s_run = &r;
  psx_machine_run();
  psx_state_request_cancel();
  psx_netplay_rb_snap_end();
  psx_machine_shutdown();
  s_run = nullptr;
}

/* One match per process, each from a fresh boot. */
void run(Match &r) {
  void *shared = mmap(nullptr, sizeof(Match), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto *m = new (shared) Match{};
  m->late = r.late;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    run_machine(*m);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  r = *m;
  munmap(shared, sizeof(Match));
}

TEST(RollbackDemo, ReSimulationAfterLateInputsEndsEveryTickAsTheRunWithInputsInTime) {
  Match in_time;
  run(in_time);
  ASSERT_EQ(in_time.reached, kLastTick);
  EXPECT_EQ(in_time.rollbacks, 0u);
  Match late;
  late.late = true;
  run(late);
  ASSERT_EQ(late.reached, kLastTick);
  EXPECT_GE(late.rollbacks, 30u);
  EXPECT_EQ(late.replayed, late.rollbacks * kLate);
  u32 differing = 0;
  for (u32 t = 1; t <= kLastTick; t++) {
    char parts[128] = "";
    if (netplay_machine_digest_diff(&in_time.digests[t], &late.digests[t], parts, sizeof parts) && differing++ < 5)
      ADD_FAILURE() << "tick " << t << " differs in " << parts;
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
