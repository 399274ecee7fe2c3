// Every frame of the demo run twice: after each frame the machine loads the
// snapshot taken before it, runs the frame again on the same pads and must
// end it with the same digests in every part, through the opening movie's
// MDEC decoding and XA sound and the scene's CD audio. A device that reads
// host time is caught at once.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "gpu/gpu_vram_dirty.h"
#include "machine/machine.h"
#include "media/cdrom.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/netplay_snap_ring.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_state.h"
#include "snapshots/savestate.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u32 kFrames = 1200;
constexpr u32 kPlantedWord = 0x1F0000;  // a RAM word the demo leaves alone

u16 player_word(u32 tick) {
  u16 pressed = (tick / 11) % 3 == 0 ? 0x8000 : (tick / 11) % 3 == 2 ? 0x1000 : 0;
  if (tick % 17 < 2) pressed |= 0x4000;
  return u16(~pressed);
}

struct Sync {
  bool host_time = false;
  u32 checked = 0, skipped = 0, differing = 0;
  u32 movie_checked = 0;  // checked frames that decoded a movie macroblock
  u32 xa_checked = 0;     // checked frames replayed from a snapshot with the movie's XA sound streaming
  u32 decodes = 0;
  u32 first_differing = 0;
  u32 row_saves = 0;  // snapshots that copied only the VRAM rows drawn since the last one
  bool tracked_after_end = true;
  char parts[128] = "";
  bool replaying = false;
  NetplayMachineDigest live{};
} *s_run;

void plant_host_time() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const u32 now = u32(ts.tv_nsec) ^ u32(ts.tv_sec);
  std::memcpy(g_psx_mem.ram + kPlantedWord, &now, 4);
}

/* After frame t: the replay of t loads the snapshot of t - 1; a live frame
   end is saved as the snapshot of t. */
void at_safe_point(CPUState *cpu, void *) {
  Sync &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  if (!r.replaying) {
    CPUState copy = *cpu;
    copy.pc = pick_snap_resume_pc(cpu, cpu->pc, tick);
    zib_snap_ring_clear(g_rb.ring);
    if (copy.pc && netplay_snap_ring_save(g_rb.ring, tick, &copy, g_rb.bios_id, g_rb.entry_pc) &&
        boot_state_last_vram_incremental())
      r.row_saves++;
    return;
  }
  if (!psx_netplay_rb_snap_apply(cpu, tick - 1)) {
    r.replaying = false;
    r.skipped++;
    return;
  }
  psx_machine_set_frame_count(tick - 1);
  sio_set_pad_state_slot(0, player_word(tick));
  psx_scheduler_resume_at(cpu->pc);
}

void on_frame(void *) {
  Sync &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  if (r.host_time) plant_host_time();
  if (r.replaying) {
    NetplayMachineDigest again;
    netplay_machine_digest(psx_machine_cpu(), &again);
    r.checked++;
    if (mdec_get_decode_count() != r.decodes) r.movie_checked++;
    char parts[128] = "";
    if (netplay_machine_digest_diff(&r.live, &again, parts, sizeof parts) && r.differing++ == 0) {
      r.first_differing = tick;
      std::snprintf(r.parts, sizeof r.parts, "%s", parts);
    }
    r.replaying = false;
  } else if (tick > 1 && psx_netplay_rb_snap_has(tick - 1)) {
    netplay_machine_digest(psx_machine_cpu(), &r.live);
    r.decodes = mdec_get_decode_count();
    if (cdrom_xa_stream_active()) r.xa_checked++;
    r.replaying = true;
  } else if (tick > 1) {
    r.skipped++;
  }
  if (tick >= kFrames && !r.replaying) return psx_machine_stop();
  sio_set_pad_state_slot(0, player_word(r.replaying ? tick : tick + 1));
  if (!psx_state_request_waiting(at_safe_point)) psx_state_request(at_safe_point, nullptr);
}

void run_machine(Sync &r) {
  ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame), nullptr);
  sio_set_pad_connected(0, 1);
  ASSERT_EQ(psx_netplay_rb_snap_begin(memory_get_bios_checksum(), kEntry), 1);
  s_run = &r;
  psx_machine_run();
  psx_state_request_cancel();
  psx_netplay_rb_snap_end();
  r.tracked_after_end = gpu_vram_dirty_tracking() != 0;
  psx_machine_shutdown();
  s_run = nullptr;
}

/* One run per process, from a fresh boot. */
Sync run(bool host_time) {
  void *shared = mmap(nullptr, sizeof(Sync), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(shared, MAP_FAILED);
  auto *m = new (shared) Sync{};
  m->host_time = host_time;
  const pid_t pid = fork();
  if (pid == 0) {
    run_machine(*m);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Sync r = *m;
  munmap(shared, sizeof(Sync));
  return r;
}

TEST(SyncTestDemo, EveryFrameOfA1200FrameRunReSimulatesToItsDigests) {
  const Sync r = run(false);
  EXPECT_EQ(r.differing, 0u) << "first at tick " << r.first_differing << " in " << r.parts;
  EXPECT_EQ(r.skipped, 0u);
  EXPECT_EQ(r.checked, kFrames - 1);
  EXPECT_GT(r.movie_checked, 0u);
  EXPECT_GT(r.xa_checked, 15u);
  // Rollback tracks VRAM rows while it runs, and only then.
  EXPECT_GT(r.row_saves, kFrames / 2);
  EXPECT_FALSE(r.tracked_after_end);
}

TEST(SyncTestDemo, ADeviceThatReadsHostTimeIsCaughtAtTheFirstFrame) {
  const Sync r = run(true);
  EXPECT_EQ(r.differing, r.checked);
  EXPECT_EQ(r.first_differing, 2u);
  EXPECT_NE(std::strstr(r.parts, "ram"), nullptr) << r.parts;
}

}  // namespace
