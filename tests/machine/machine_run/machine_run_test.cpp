// Whole machines over the spu_voice guest program, which waits on the SPU's
// capture position and reads back ENDX and envelope levels: the SPU follows
// emulated time whether or not a host drains the audio, and a reset brings
// every module and the machine's clocks back to power-on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interrupts.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/state.h"
#include "devices/spu.h"
#include "gpu/gpu_render.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"

namespace {

/* What the guest can see of the SPU, and the machine's clocks. */
struct SpuView {
  std::vector<u16> regs; /* 0x1F801C00-0x1F801E5F */
  std::vector<u8> ram;
  u32 spu_irq = 0; /* I_STAT bit 9 */
  u64 frames = 0;
  u64 cycles = 0;
  bool operator==(const SpuView &) const = default;
};

SpuView view() {
  SpuView v;
  for (u32 a = 0x1F801C00u; a < 0x1F801E60u; a += 2) v.regs.push_back((u16)spu_read(a));
  const u8 *ram = spu_get_ram();
  v.ram.assign(ram, ram + spu_get_ram_bytes());
  v.spu_irq = (interrupts_get_i_stat() >> PSX_IRQ_SPU) & 1u;
  v.frames = psx_machine_frame_count();
  v.cycles = psx_get_cycle_count();
  return v;
}

PsxMachineConfig config() {
  PsxMachineConfig c{};
  c.bios_path = MORV_TEST_BIOS;
  const PsxEmbeddedExe *exe = psx_embedded_exe();
  c.exe = exe ? exe->data : nullptr;
  c.exe_size = exe ? exe->size : 0;
  return c;
}

/* An audio host: drains the ring whenever frames arrive. */
struct Drain {
  u64 frames = 0;
  int calls = 0;
  static void ready(void *user) {
    auto *d = static_cast<Drain *>(user);
    d->calls++;
    s16 buf[2 * 512];
    for (int n; (n = psx_machine_audio_read(buf, 512)) > 0;) d->frames += (u64)n;
  }
};

struct MachineRun : ::testing::Test {
  void SetUp() override {
    ASSERT_NE(psx_embedded_exe(), nullptr);
    ASSERT_TRUE(psx_bios_activate(psx_bios_bundled()));
  }
  void TearDown() override { psx_machine_shutdown(); }
};

TEST_F(MachineRun, SpuFollowsEmulatedTimeWithOrWithoutAnAudioHost) {
  const PsxMachineConfig c = config();
  ASSERT_NE(psx_machine_init(&c, nullptr, nullptr), nullptr);
  psx_machine_run();
  const SpuView silent = view();
  const u64 rendered = (u64)psx_machine_audio_available() + psx_machine_audio_dropped();
  ASSERT_GT(silent.frames, 0u);
  /* The guest waited for four capture halves of 256 frames: voice 1 holds
     its sustain level and voice 0 has ended. */
  EXPECT_EQ(silent.regs[(0x1F801D9Cu - 0x1F801C00u) / 2] & 3u, 3u);
  EXPECT_EQ(silent.regs[(0x1F801C1Cu - 0x1F801C00u) / 2], 0x7FF7u);
  EXPECT_GT(rendered, 3u * 256u);
  psx_machine_shutdown();

  Drain drain;
  PsxHost host{};
  host.user = &drain;
  host.audio_ready = Drain::ready;
  ASSERT_NE(psx_machine_init(&c, &host, nullptr), nullptr);
  psx_machine_run();
  const SpuView heard = view();
  EXPECT_TRUE(heard == silent) << "frames " << heard.frames << " vs " << silent.frames << ", cycles " << heard.cycles
                               << " vs " << silent.cycles;
  EXPECT_EQ(drain.frames, rendered);
  EXPECT_GT(drain.calls, 0);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  EXPECT_EQ(psx_machine_audio_dropped(), 0u);
}

TEST_F(MachineRun, ResetBringsTheClocksAndTheGuestBackToPowerOn) {
  const PsxMachineConfig c = config();
  CPUState *cpu = psx_machine_init(&c, nullptr, nullptr);
  ASSERT_EQ(cpu, psx_machine_cpu());
  psx_machine_run();
  const SpuView first = view();
  ASSERT_GT(first.frames, 0u);
  ASSERT_GT(psx_machine_audio_available(), 0);

  psx_machine_reset();
  EXPECT_EQ(psx_machine_frame_count(), 0u);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  EXPECT_EQ(psx_machine_audio_dropped(), 0u);
  EXPECT_EQ(psx_get_cycle_count(), 0u);
  EXPECT_EQ(cpu->pc, 0xBFC00000u);
  EXPECT_EQ(spu_read(0x1F801D9Cu), 0u);  // ENDX back to power-on
  psx_machine_run();
  EXPECT_TRUE(view() == first);
}

/* A host that records what its doors saw. */
struct Recorder {
  std::vector<std::string> events;
  static Recorder *of(void *user) { return static_cast<Recorder *>(user); }
  static void input(void *user) { of(user)->events.push_back("input " + std::to_string(psx_machine_frame_count())); }
  static void frame(void *user) { of(user)->events.push_back("frame " + std::to_string(psx_machine_frame_count())); }
  static void message(void *user, const char *title, const char *text) {
    of(user)->events.push_back(std::string("message ") + title + ": " + text);
  }
  PsxHost host() {
    PsxHost h{};
    h.user = this;
    h.input_poll = input;
    h.frame = frame;
    h.message = message;
    return h;
  }
};

TEST_F(MachineRun, EveryVBlankPollsInputThenReportsTheFrame) {
  const PsxMachineConfig c = config();
  Recorder rec;
  const PsxHost host = rec.host();
  psx_machine_init(&c, &host, nullptr);
  psx_machine_run();
  const u64 frames = psx_machine_frame_count();
  ASSERT_GT(frames, 1u);
  std::vector<std::string> want;
  for (u64 f = 1; f <= frames; f++) {
    want.push_back("input " + std::to_string(f));
    want.push_back("frame " + std::to_string(f));
  }
  EXPECT_EQ(rec.events, want);
}

// The OpenGL backend is part of every build: asked for, it draws (with the
// software rasteriser until the host lends it a context) and nothing is said.
TEST_F(MachineRun, TheOpenGlRendererIsTakenWhenAskedFor) {
  PsxMachineConfig c = config();
  Recorder rec;
  PsxHost host = rec.host();
  host.renderer = PSX_RENDERER_OPENGL;
  psx_machine_init(&c, &host, nullptr);
  EXPECT_EQ(gr_backend(), PSX_RENDERER_OPENGL);
  EXPECT_TRUE(rec.events.empty());
  psx_machine_shutdown();
  gr_set_backend(PSX_RENDERER_SOFTWARE);
}

TEST_F(MachineRun, WhatTheMachineCannotDoReachesTheHostsMessageDoor) {
  struct Case {
    int renderer;
    const char *disc;
    int backend;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {PSX_RENDERER_VULKAN, nullptr, PSX_RENDERER_VULKAN, {}},  // part of this build: no message
      {PSX_RENDERER_SOFTWARE, "/nonexistent/disc.cue", PSX_RENDERER_SOFTWARE,
       {"message Disc Could Not Be Mounted: disc image /nonexistent/disc.cue could not be mounted"}},
  };
  for (const Case &k : cases) {
    PsxMachineConfig c = config();
    c.disc_path = k.disc;
    Recorder rec;
    PsxHost host = rec.host();
    host.renderer = k.renderer;
    psx_machine_init(&c, &host, nullptr);
    EXPECT_EQ(gr_backend(), k.backend);
    EXPECT_EQ(rec.events, k.messages);
    psx_machine_shutdown();
  }
}

}  // namespace

namespace {

TEST_F(MachineRun, ClockStateCarriesTheFrameCountAndTheSpuClocksLastBoundary) {
  const PsxMachineConfig c = config();
  psx_machine_init(&c, nullptr, nullptr);
  psx_machine_run();
  const u64 frames = psx_machine_frame_count();
  const u64 end = psx_get_cycle_count();
  ASSERT_GT(frames, 0u);
  psx_machine_spu_clock();  // the SPU is now clocked to the last boundary at or before the end
  const PsxStateSection *s = psx_state_section_by_id(PSX_STATE_ID_MACHINE_CLOCKS);
  ASSERT_NE(s, nullptr);
  std::vector<u8> blob(psx_state_section_size(s));
  ASSERT_EQ(psx_state_section_save(s, blob.data(), blob.size()), blob.size());

  psx_machine_reset();
  PsxError err{};
  ASSERT_TRUE(psx_state_section_apply(s, blob.data(), blob.size(), &err)) << err.text;
  EXPECT_EQ(psx_machine_frame_count(), frames);
  /* Five frames are due 5 x 768 cycles after that boundary, not counted
     from cycle 0. */
  psx_cycle_count = end - end % PSX_SPU_SAMPLE_CYCLES + 5 * PSX_SPU_SAMPLE_CYCLES + 1;
  psx_machine_spu_clock();
  EXPECT_EQ(psx_machine_audio_available(), 5);
}

}  // namespace
