// The speed programs, code no generated unit covers, run to the same machine
// at every frame on the default dispatch path as on the interpreter alone:
// the CPU record, the cycle count, RAM and VRAM at each VBlank. The default
// path runs them through its interpreter without handing every block back
// to the dispatcher. The interpreter's poll-loop skip leaves every frame as
// it is without it, for the speed programs and an outside conformance program,
// and so does the skip of generated code's poll loops for the demo disc.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dirty_ram_dispatch.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_poll_skip.h"
#include "core/run_options.h"
#include "gpu/gpu.h"
#include "machine/machine.h"

namespace {

constexpr u64 kFrames = 90;

u64 fnv(u64 h, const void *data, size_t n) {
  const u8 *p = static_cast<const u8 *>(data);
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

struct FrameState {
  u64 frame = 0, cycles = 0, ram = 0, vram = 0, cpu = 0;
  bool operator==(const FrameState &) const = default;
};

std::vector<FrameState> s_frames;

void on_frame(void *) {
  const CPUState *c = psx_machine_cpu();
  FrameState f;
  f.frame = psx_machine_frame_count();
  f.cycles = psx_get_cycle_count();
  f.ram = fnv(0xCBF29CE484222325ull, memory_get_ram_ptr(), g_psx_mem.ram_size);
  f.vram = fnv(0xCBF29CE484222325ull, gpu_get_vram(), 1024 * 512 * 2);
  u64 h = fnv(0xCBF29CE484222325ull, c->gpr, sizeof c->gpr);
  h = fnv(h, &c->hi, sizeof c->hi);
  f.cpu = fnv(h, &c->lo, sizeof c->lo);
  s_frames.push_back(f);
  if (f.frame >= kFrames) psx_machine_stop();
}

std::vector<u8> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

struct GuestRun {
  std::vector<FrameState> frames;
  u64 blocks = 0;       /* interpreter runs the dispatch started */
  u64 poll_skipped = 0; /* poll-loop passes skipped */
};

/* The program exe, or the disc at disc_path when exe is empty. */
GuestRun run_guest(const std::vector<u8> &exe, bool interp_only, bool poll_skip = true,
                   const char *disc_path = nullptr) {
  PsxRunOptions options;
  psx_run_options_defaults(&options);
  options.force_interp = interp_only ? 1 : 0;
  options.poll_skip = poll_skip ? 1 : 0;
  PsxMachineConfig config{};
  config.bios_path = MORV_TEST_BIOS;
  if (disc_path) {
    config.disc_path = disc_path;
  } else {
    config.exe = exe.data();
    config.exe_size = (u32)exe.size();
  }
  PsxHost host{};
  host.frame = on_frame;
  s_frames.clear();
  const u64 blocks0 = g_dirty_dispatch_diag.blocks_run;
  EXPECT_NE(psx_machine_init(&config, &host, &options), nullptr);
  psx_machine_run();
  GuestRun r{s_frames, g_dirty_dispatch_diag.blocks_run - blocks0, psx_poll_skip_diag()->passes};
  psx_machine_shutdown();
  return r;
}

class OutsideCode : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override { ASSERT_TRUE(psx_bios_activate(psx_bios_bundled())); }
};

TEST_P(OutsideCode, DefaultPathMatchesTheInterpreterAtEveryFrame) {
  const std::vector<u8> exe = read_file(std::string(MORV_TEST_GUEST_DIR) + "/" + GetParam() + ".exe");
  ASSERT_GT(exe.size(), 2048u);
  const GuestRun def = run_guest(exe, false);
  const GuestRun interp = run_guest(exe, true);
  ASSERT_EQ(def.frames.size(), kFrames);
  ASSERT_EQ(interp.frames.size(), kFrames);
  for (u64 i = 0; i < kFrames; i++) ASSERT_EQ(def.frames[i], interp.frames[i]) << "frame " << i + 1;
  /* The program keeps working: RAM moves on from frame to frame. */
  EXPECT_NE(def.frames[kFrames / 2].ram, def.frames[kFrames - 1].ram);
  /* Interpretation goes on across blocks: far fewer interpreter runs than
     frames times the blocks a frame executes (thousands). */
  EXPECT_LT(def.blocks, kFrames * 200);
}

/* Every frame of a run with the poll-loop skip equals the run without it. */
void expect_poll_skip_exact(const std::vector<u8> &exe, bool expect_skips, const char *disc_path = nullptr) {
  const GuestRun on = run_guest(exe, false, true, disc_path);
  const GuestRun off = run_guest(exe, false, false, disc_path);
  ASSERT_EQ(on.frames.size(), kFrames);
  ASSERT_EQ(off.frames.size(), kFrames);
  for (u64 i = 0; i < kFrames; i++) ASSERT_EQ(on.frames[i], off.frames[i]) << "frame " << i + 1;
  EXPECT_EQ(off.poll_skipped, 0u);
  if (expect_skips) {
    EXPECT_GT(on.poll_skipped, kFrames * 100);
  }
}

TEST_P(OutsideCode, PollLoopSkipKeepsEveryFrame) {
  const std::vector<u8> exe = read_file(std::string(MORV_TEST_GUEST_DIR) + "/" + GetParam() + ".exe");
  ASSERT_GT(exe.size(), 2048u);
  /* The drawing program waits for each VBlank polling the interrupt status. */
  expect_poll_skip_exact(exe, std::string(GetParam()) == "bench_draw");
}

class OutsideConformance : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(psx_bios_activate(psx_bios_bundled())); }
};

#ifdef MORV_TEST_CONFORMANCE_BIN
TEST_F(OutsideConformance, PollLoopSkipKeepsEveryFrame) {
  const std::vector<u8> exe = read_file(std::string(MORV_TEST_CONFORMANCE_BIN) + "/dma.ps-exe");
  ASSERT_FALSE(exe.empty()) << MORV_TEST_CONFORMANCE_BIN;
  expect_poll_skip_exact(exe, false);
}
#endif

/* The demo's generated code waits in counted loops: on its VBlank counter in
   RAM, on the serial status during a pad or card exchange and in the
   kernel's CD-ROM wait on the interrupt status. */
TEST_F(OutsideConformance, GeneratedPollLoopSkipKeepsEveryFrameOfTheDemo) {
  expect_poll_skip_exact({}, true, MORV_TEST_DEMO_DISC);
}

INSTANTIATE_TEST_SUITE_P(SpeedPrograms, OutsideCode, ::testing::Values("bench_draw", "bench_cpu_loop", "bench_mixed"));

}  // namespace
