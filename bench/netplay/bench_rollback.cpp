// A rollback of the demo machine: restore a raw image from the rollback
// ring and re-simulate 8 frames (presentation off, the runtime told that it
// re-simulates, as the rollback driver tells it), against half a 16.7 ms
// frame; and the ring the snapshot policy keeps once full, against 200 MiB.
// Also printed: what one snapshot costs, and how many VRAM rows it copied;
// with --full-vram last, dirty-row tracking is off and every snapshot copies
// all of VRAM (the cost without it).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/snapshots/demo_machine.h"
#include "bench_common.h"
#include "core/memory.h"
#include "core/psx_idle_exact.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "devices/sio.h"
#include "gpu/gpu_vram_dirty.h"
#include "machine/machine.h"
#include "netplay/psx_netplay_rb.h"
#include "snapshots/savestate.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;
constexpr u32 kEntry = 0x80010000u;
// The ring is measured at tick 720 and rollbacks follow at 740, 760 and so on, so the twentieth
// falls on tick 1120. kEvery has to stay above kDepth, or a rollback would reach back past the one
// before it.
constexpr u32 kDepth = 8, kFull = 720, kEvery = 20, kRollbacks = 20;

double s_rss_before, s_rss_mib, s_ring_mib;
int s_ring_count;
std::vector<double> s_took, s_restore, s_save;
unsigned long long s_save_rows;
u32 s_rolled_at, s_load_tick;
// s_load_pending passes a rollback from on_frame to at_safe_point; s_replaying then holds until
// on_frame is back at s_rolled_at.
bool s_load_pending, s_replaying;
double s_t0;

// A player who keeps the scene running: a direction now and then, never Start.
void stage(u32 tick) {
  // Input depends on the tick alone, so a replayed frame gets the same pad as the first time.
  // Ticks 0 to 7 press, 8 to 23 release, 24 to 31 press again. Pad bits are active low, hence the
  // inversion.
  const u16 pressed = (tick / 8) % 3 == 0 ? 0x8000 : 0;
  sio_set_pad_state_slot(0, u16(~pressed));
}

// Does one of two jobs: with no load pending it lets the requested snapshot be taken, otherwise it
// restores s_load_tick and starts the replay.
void at_safe_point(CPUState *cpu, void *) {
  if (!s_load_pending) {
    u32 tick = 0;
    const bool pending = psx_netplay_rb_pending_save(&tick);
    const double t0 = bench::now_seconds();
    psx_netplay_rb_snap_poll(cpu, cpu->pc);
    // Pending before the poll and no longer after it means that this call took the snapshot; other
    // polls would only pull the median down.
    if (pending && !psx_netplay_rb_pending_save(&tick)) {
      s_save.push_back(bench::now_seconds() - t0);
      s_save_rows += boot_state_last_vram_dirty_rows();
    }
    return;
  }
  s_load_pending = false;
  s_t0 = bench::now_seconds();
  // Set before the restore, so the is_resimulating hook already answers 1 while the snapshot is
  // applied.
  s_replaying = true;
  if (!psx_netplay_rb_snap_apply(cpu, s_load_tick)) {
    std::fprintf(stderr, "bench_rollback: no snapshot of tick %u\n", s_load_tick);
    psx_machine_stop();
    return;
  }
  s_restore.push_back(bench::now_seconds() - s_t0);
  // The frame counter and the pad have to match the restored tick before execution resumes, since
  // on_frame steers the replay by that counter.
  psx_machine_set_frame_count(s_load_tick);
  stage(s_load_tick + 1);
  psx_scheduler_resume_at(cpu->pc);
}

void on_frame(void *) {
  const u32 tick = u32(psx_machine_frame_count());
  if (s_replaying) {
    stage(tick + 1);
    // For a rollback at tick 740, ticks 733 to 739 leave here without a new snapshot request; 740
    // ends the timing and goes on as a normal frame.
    if (tick < s_rolled_at) return;
    s_took.push_back(bench::now_seconds() - s_t0);
    s_replaying = false;
  }
  if (tick == 4) s_rss_before = bench::resident_mib();
  if (tick == kFull) {
    s_ring_count = psx_netplay_rb_snap_count();
    s_ring_mib = (double)psx_netplay_rb_snap_resident_bytes() / (1024.0 * 1024.0);
    s_rss_mib = bench::resident_mib() - s_rss_before;
  }
  if (s_took.size() >= kRollbacks) return psx_machine_stop();
  // The last test keeps a replay that has just returned to its starting tick from rolling back
  // again.
  if (tick > kFull && tick % kEvery == 0 && tick != s_rolled_at) {
    s_rolled_at = tick;
    s_load_tick = tick - kDepth;
    s_load_pending = true;
    psx_state_request(at_safe_point, nullptr);
    return;
  }
  psx_netplay_rb_request_snap(tick);
  stage(tick + 1);
  // A request still waiting will serve this tick too, so no second one is queued.
  if (!psx_state_request_waiting(at_safe_point)) psx_state_request(at_safe_point, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  const bool full_vram = argc > 1 && std::string(argv[argc - 1]) == "--full-vram";
  // The flag is read only as the last argument, and the shortened count hides it from the demo
  // machine's own parsing.
  if (!bench::start_demo_machine(full_vram ? argc - 1 : argc, argv, "bench_rollback", on_frame)) return 2;
  sio_set_pad_connected(0, 1);
  PsxNetplayHooks hooks{};
  hooks.is_resimulating = [] { return s_replaying ? 1 : 0; };
  psx_netplay_set_hooks(&hooks);
  if (!psx_netplay_rb_snap_begin(memory_get_bios_checksum(), kEntry)) return 1;
  if (full_vram) gpu_vram_dirty_set_tracking(0);
  psx_machine_run();
  psx_state_request_cancel();
  psx_netplay_rb_snap_end();
  psx_netplay_set_hooks(nullptr);
  psx_machine_shutdown();
  // Too few rollbacks means an early stop, such as a missing snapshot, and the medians below would
  // not be valid.
  if (s_took.size() < kRollbacks) {
    std::fprintf(stderr, "bench_rollback: the demo machine did not finish (%zu rollbacks)\n", s_took.size());
    return 1;
  }
  std::sort(s_took.begin(), s_took.end());
  std::sort(s_restore.begin(), s_restore.end());
  std::sort(s_save.begin(), s_save.end());
  const double median = s_took[s_took.size() / 2];
  std::printf("rollback: %zu rollbacks of %u frames, median %.3f ms (best %.3f ms; the restore alone %.3f ms; %llu "
              "wait-loop passes skipped); ring %d snapshots %.1f MiB (resident growth %.1f MiB)\n",
              s_took.size(), kDepth, median * 1e3, s_took.front() * 1e3, s_restore[s_restore.size() / 2] * 1e3,
              (unsigned long long)psx_idle_exact_skipped_passes(), s_ring_count, s_ring_mib, s_rss_mib);
  // With no saves, the median index and the average's division would both fail.
  if (!s_save.empty())
    std::printf("rollback snapshot%s: %zu saves, median %.3f ms, %.1f VRAM rows copied on average\n",
                full_vram ? " (dirty-row tracking off)" : "", s_save.size(), s_save[s_save.size() / 2] * 1e3,
                (double)s_save_rows / (double)s_save.size());
  bench::report("rollback_8", median / kFrameSeconds, "restore plus 8 re-simulated frames over one frame", "max", 0.5);
  bench::report("rollback_ring", s_ring_mib / 200.0, "MiB of the policy's full ring over 200 MiB", "max", 1.0);
  return 0;
}
