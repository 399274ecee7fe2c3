// The demo machine with rewind at interval 1 and depth 200: the time a
// capture takes against a frame and the history's resident size once full;
// then a slot save and a slot load, each from its request to its end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/snapshots/demo_machine.h"
#include "bench_common.h"
#include "core/memory.h"
#include "machine/machine.h"
#include "snapshots/psx_rewind.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate_requests.h"
#include "snapshots/savestate_slots.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;
constexpr u32 kEntry = 0x80010000u;
/* The demo runs about 214 frames: 201 captures fill the history. */
constexpr u64 kWarm = 4, kCaptures = 201;

// The -1 in s_save and s_load means "not ended yet": on_frame waits for the sign to change and
// main reads a remaining -1 as a failure.
double s_save_start, s_save = -1, s_load_start, s_load = -1;
double s_history_mib, s_rss_mib, s_rss_before;
u64 s_captured;
double s_capture_seconds;
// 0 while the history fills, 1 while the slot save is awaited, 2 while the slot load is awaited.
int s_phase;

// Loads are timed by on_loaded, so they are passed over here. A failed save leaves s_save at -1,
// which holds on_frame in phase 1 until its frame limit.
void on_notify(int is_load, u32, int ok) {
  if (!is_load && ok) s_save = bench::now_seconds() - s_save_start;
}

void on_loaded() {
  s_load = bench::now_seconds() - s_load_start;
}

void on_frame(void *) {
  const u64 f = psx_machine_frame_count();
  if (s_phase == 0) {
    // The baseline is taken just before the first rewind call, so the growth measured later does
    // not include the machine's own start-up memory.
    if (f == kWarm) s_rss_before = bench::resident_mib();
    if (f >= kWarm) psx_rewind_note_frame();
    if (f < kWarm + kCaptures) return;
    // Reached first at frame 4 + 201 = 205. The figures are read before the save is requested, and
    // later frames no longer call psx_rewind_note_frame from here.
    psx_rewind_capture_stats(&s_captured, &s_capture_seconds);
    s_history_mib = (double)psx_rewind_resident_bytes() / (1024.0 * 1024.0);
    s_rss_mib = bench::resident_mib() - s_rss_before;
    s_phase = 1;
    // Phase and start time are set before the request, so a callback arriving during the call
    // itself would already find them valid.
    s_save_start = bench::now_seconds();
    savestate_request_save(0);
  } else if (s_phase == 1 && s_save >= 0) {
    // The load waits for the save to end, because it reads the same slot 0 and the two times must
    // not overlap.
    s_phase = 2;
    s_load_start = bench::now_seconds();
    savestate_request_load(0);
  } else if (s_phase == 2 && s_load >= 0) {
    psx_machine_stop();
  }
  // A save or load that fails never moves the phase on; this limit, passed at frame 806, ends the
  // run anyway.
  if (f > kWarm + kCaptures + 600) psx_machine_stop();
}

}  // namespace

int main(int argc, char **argv) {
  if (!bench::start_demo_machine(argc, argv, "bench_saves", on_frame)) return 2;
  // The process id in the name keeps benchmarks running at the same time apart, and lets the
  // clean-up below delete the whole folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("morv_bench_saves_" + std::to_string(getpid()));
  savestate_configure(root.c_str(), memory_get_bios_checksum(), kEntry, "scph1001", 0);
  PsxStateFrontendHooks hooks{};
  hooks.savestate_notify = on_notify;
  hooks.savestate_loaded = on_loaded;
  psx_state_notify_set_hooks(&hooks);
  psx_rewind_set_enabled(1);
  psx_rewind_set_interval(1);
  psx_rewind_set_depth(200);
  psx_rewind_configure(memory_get_bios_checksum(), kEntry);
  psx_machine_run();
  psx_state_notify_set_hooks(nullptr);
  psx_rewind_shutdown();
  psx_machine_shutdown();
  std::filesystem::remove_all(root);
  // Checked after the clean-up, so a failed run leaves no folder behind. s_captured is still 0 if
  // phase 0 never finished, so this also protects the division below.
  if (s_captured < 200 || s_save < 0 || s_load < 0) {
    std::fprintf(stderr, "bench_saves: the demo machine did not finish (%llu captures, save %.3f s, load %.3f s)\n",
                 (unsigned long long)s_captured, s_save, s_load);
    return 1;
  }
  const double per_capture = s_capture_seconds / (double)s_captured;
  // For scale on a busy machine: one plain copy of an image's worth of bytes.
  const size_t image_bytes = 3686175;
  std::vector<u8> x(image_bytes, 1), y(image_bytes, 2);
  const double c0 = bench::now_seconds();
  // Even rounds copy x to y, odd rounds y to x. Both vectors were filled beforehand, so
  // first-touch page faults stay out of the timing.
  for (int i = 0; i < 20; i++) std::memcpy((i & 1) ? x.data() : y.data(), (i & 1) ? y.data() : x.data(), image_bytes);
  const double copy = (bench::now_seconds() - c0) / 20;
  std::printf(
      "rewind: %llu captures, %.3f ms each (one memcpy of a raw image here: %.3f ms); history %.1f MiB (resident "
      "growth %.1f MiB); slot save %.1f ms, "
      "load %.1f ms\n",
      (unsigned long long)s_captured, per_capture * 1e3, copy * 1e3, s_history_mib, s_rss_mib, s_save * 1e3,
      s_load * 1e3);
  // 5 percent of a 16.68 ms frame allows about 0.83 ms per capture.
  bench::report("rewind_capture", per_capture / kFrameSeconds, "rewind capture at interval 1 over one frame", "max",
                0.05);
  // 200 plain copies of the 3686175-byte image would need about 703 MiB, so the 400 MiB limit is
  // only met if the history stores less than whole raw images.
  bench::report("rewind_depth_200", s_history_mib / 400.0, "MiB of a full depth-200 history over 400 MiB", "max", 1.0);
  bench::report("slot_save", s_save, "seconds from a slot save request to its end", "max", 0.1);
  bench::report("slot_load", s_load, "seconds from a slot load request to its end", "max", 0.1);
  return 0;
}
