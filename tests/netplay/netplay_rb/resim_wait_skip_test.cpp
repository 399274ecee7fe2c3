// Re-simulated frames skip the demo's VBlank wait loop: every few ticks the
// machine rolls back and runs the frames again with the runtime told that it
// re-simulates. Each re-simulated tick must end with the digests of its live
// run in every part, and the wait skip must have skipped passes only then.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>

#include "core/memory.h"
#include "core/psx_idle_exact.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "devices/sio.h"
#include "machine/machine.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/psx_netplay_rb.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u32 kFirstLoad = 1, kLastTick = 480;  // rollbacks from the first frames of the boot on

struct Depth {
  const char *name;
  u32 depth, every;
};
/* One frame back, the 8 frames of the rollback benchmark, a long span. */
const Depth kDepths[] = {{"one_frame", 1, 7}, {"eight_frames", 8, 20}, {"thirty_two_frames", 32, 48}};

u16 player_word(u32 tick) {
  u16 pressed = (tick / 8) % 3 == 0 ? 0x8000 : (tick / 8) % 3 == 2 ? 0x2000 : 0;
  if (tick % 19 < 2) pressed |= 0x4000;
  return u16(~pressed);
}

struct Rerun {
  u32 depth = 0, every = 0;
  NetplayMachineDigest live[kLastTick + 1]{};
  u32 rollbacks = 0, checked = 0, differing = 0, first_differing = 0;
  char parts[128] = "";
  u64 skipped_live = 0, skipped_replay = 0;
  bool load_pending = false, replaying = false;
  u32 load_tick = 0, target = 0;
} *s_run;

void at_safe_point(CPUState *cpu, void *) {
  Rerun &r = *s_run;
  if (!r.load_pending) {
    psx_netplay_rb_snap_poll(cpu, cpu->pc);
    return;
  }
  r.load_pending = false;
  r.replaying = true;
  ASSERT_EQ(psx_netplay_rb_snap_apply(cpu, r.load_tick), 1) << r.load_tick;
  psx_machine_set_frame_count(r.load_tick);
  sio_set_pad_state_slot(0, player_word(r.load_tick + 1));
  psx_scheduler_resume_at(cpu->pc);
}

void on_frame(void *) {
  Rerun &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  if (tick > kLastTick) return psx_machine_stop();
  const u64 skipped = psx_idle_exact_skipped_passes();
  NetplayMachineDigest d;
  netplay_machine_digest(psx_machine_cpu(), &d);
  if (r.replaying) {
    r.checked++;
    char parts[128] = "";
    if (netplay_machine_digest_diff(&r.live[tick], &d, parts, sizeof parts) && !r.differing++) {
      r.first_differing = tick;
      snprintf(r.parts, sizeof r.parts, "%s", parts);
    }
    if (tick >= r.target) {
      r.replaying = false;
      r.skipped_replay = skipped;
    }
  } else {
    r.live[tick] = d;
    if (skipped != r.skipped_replay) r.skipped_live += skipped - r.skipped_replay;
    r.skipped_replay = skipped;
    if (tick >= kFirstLoad + r.depth && tick % r.every == 0 && tick != r.target) {
      r.rollbacks++;
      r.target = tick;
      r.load_tick = tick - r.depth;
      r.load_pending = true;
      psx_state_request(at_safe_point, nullptr);
      return;
    }
  }
  psx_netplay_rb_request_snap(tick);
  sio_set_pad_state_slot(0, player_word(tick + 1));
  if (!psx_state_request_waiting(at_safe_point)) psx_state_request(at_safe_point, nullptr);
}

void run_machine(Rerun &r) {
  ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame), nullptr);
  sio_set_pad_connected(0, 1);
  PsxNetplayHooks hooks{};
  hooks.is_resimulating = [] { return s_run->load_pending || s_run->replaying ? 1 : 0; };
  s_run = &r;
  psx_netplay_set_hooks(&hooks);
  ASSERT_EQ(psx_netplay_rb_snap_begin(memory_get_bios_checksum(), kEntry), 1);
  psx_machine_run();
  psx_state_request_cancel();
  psx_netplay_rb_snap_end();
  psx_netplay_set_hooks(nullptr);
  psx_machine_shutdown();
  s_run = nullptr;
}

/* One run per process, each from a fresh boot. */
void run(Rerun &r) {
  void *shared = mmap(nullptr, sizeof(Rerun), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto *m = new (shared) Rerun{};
  m->depth = r.depth;
  m->every = r.every;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    run_machine(*m);
    _exit(0);  // a failure in the run shows in its counts
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  r = *m;
  munmap(shared, sizeof(Rerun));
}

TEST(ResimWaitSkip, ReSimulatedTicksEndAsTheirLiveRunInEveryPart) {
  for (const Depth &c : kDepths) {
    SCOPED_TRACE(c.name);
    Rerun r;
    r.depth = c.depth;
    r.every = c.every;
    run(r);
    EXPECT_GE(r.rollbacks, (kLastTick - kFirstLoad) / c.every - 2);
    EXPECT_EQ(r.checked, r.rollbacks * c.depth);
    EXPECT_EQ(r.differing, 0u) << "first at tick " << r.first_differing << " in " << r.parts;
    EXPECT_EQ(r.skipped_live, 0u);
    EXPECT_GT(r.skipped_replay, 0u);
  }
}

}  // namespace
