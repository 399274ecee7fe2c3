// A machine that loads a raw image during the demo's boot loading goes on
// exactly as the machine that saved it: one run saves at a tick and runs on,
// a second run from a fresh boot loads that image at the same tick, and every
// later frame's digests (each part, the CD-ROM's included) are equal.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "machine/machine.h"
#include "netplay/netplay_machine_digest.h"
#include "snapshots/savestate.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u32 kFrames = 60;                // frames compared after the restore
constexpr size_t kImageCap = 16u << 20;    // a raw image of the demo machine fits

struct BootRun {
  u32 tick = 0;
  bool load = false;
  int done = 0;  // 1 once the image was saved or loaded
  NetplayMachineDigest after[kFrames]{};
  u32 recorded = 0;
  size_t image_len = 0;
  u8 image[kImageCap];
} *s_run;

void at_safe_point(CPUState *cpu, void *) {
  BootRun &r = *s_run;
  if (r.load) {
    PsxError why{};
    if (!boot_state_apply_buffer(r.image, r.image_len, memory_get_bios_checksum(), kEntry, cpu, &why))
      return psx_machine_stop();
    r.done = 1;
    psx_scheduler_resume_at(cpu->pc);
    return;
  }
  u8 *image = nullptr;
  size_t len = 0;
  if (!boot_state_save_buffer_raw(cpu, memory_get_bios_checksum(), kEntry, &image, &len) || len > kImageCap) {
    std::free(image);
    return psx_machine_stop();
  }
  std::memcpy(r.image, image, len);
  std::free(image);
  r.image_len = len;
  r.done = 1;
}

void on_frame(void *) {
  BootRun &r = *s_run;
  const u32 tick = u32(psx_machine_frame_count());
  if (tick == r.tick) psx_state_request(at_safe_point, nullptr);
  if (tick > r.tick && r.done && r.recorded < kFrames)
    netplay_machine_digest(psx_machine_cpu(), &r.after[r.recorded++]);
  if (tick > r.tick + kFrames) psx_machine_stop();
}

/* Ready for a run at `tick` (the image itself stays). */
void prepare(BootRun &r, u32 tick, bool load) {
  r.tick = tick;
  r.load = load;
  r.done = 0;
  r.recorded = 0;
}

/* One run per process, each from a fresh boot. */
void run(BootRun &r) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    s_run = &r;
    if (demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame)) psx_machine_run();
    psx_state_request_cancel();
    psx_machine_shutdown();
    _exit(0);  // a failure in the run shows in its counts
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(RestoreDuringBoot, LaterFramesEqualTheRunThatNeverRestored) {
  void *shared = mmap(nullptr, 2 * sizeof(BootRun), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  BootRun *saver = new (shared) BootRun{}, *loader = new (saver + 1) BootRun{};
  for (u32 tick : {20u, 40u, 60u, 80u, 100u}) {
    SCOPED_TRACE(tick);
    prepare(*saver, tick, false);
    run(*saver);
    ASSERT_EQ(saver->done, 1);
    ASSERT_EQ(saver->recorded, kFrames);
    prepare(*loader, tick, true);
    loader->image_len = saver->image_len;
    std::memcpy(loader->image, saver->image, saver->image_len);
    run(*loader);
    ASSERT_EQ(loader->done, 1);
    ASSERT_EQ(loader->recorded, kFrames);
    for (u32 i = 0; i < kFrames; i++) {
      char parts[128] = "";
      EXPECT_FALSE(netplay_machine_digest_diff(&saver->after[i], &loader->after[i], parts, sizeof parts))
          << "frame " << tick + 1 + i << " differs in " << parts;
    }
  }
  munmap(shared, 2 * sizeof(BootRun));
}

}  // namespace
