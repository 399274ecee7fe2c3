// The render pass as a mod runs it, on a machine core with the OpenGL
// renderer: the pass function draws the machine's state some frames ahead
// into the pass rectangle through the bus, and afterwards the machine is
// exactly as before; stores the sandbox must not make are dropped and
// counted; a runaway function is stopped by the guest-cycle watchdog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_shards.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_icache.h"
#include "core/psx_lockstep.h"
#include "core/psx_overlay_hooks.h"
#include "core/state.h"
#include "core/timers.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "gpu/gpu_services.h"
#include "gpu/render_pass.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

constexpr int kScale = 2;
// The object the guest moves kStep pixels a frame (fills land on 16-pixel
// columns), kWidth wide: x at this RAM word. Four frames on it covers the
// display's centre column (160), which it does not yet.
constexpr u32 kObjectX = 0x80010000u;
constexpr int kFramesAhead = 4, kStep = 32, kWidth = 64;

// Runaway passes stop after this many guest cycles, and every pass checks
// the machine's state hash and VRAM at its end (both read once per process).
const bool kWatchdogSet = setenv("PSX_RENDER_PASS_WATCHDOG", "20000", 1) == 0;
const bool kVerifySet = setenv("PSX_RENDER_PASS_VERIFY", "1", 1) == 0;

// Everything a pass could change: every registered state section (RAM,
// VRAM, SPU and its RAM, devices, clocks), the CPU record and the scaled
// VRAM surface.
struct Machine {
  std::vector<u8> sections;
  std::vector<u32> scaled;
  std::vector<u8> cpu;
  bool operator==(const Machine &) const = default;
};

Machine machine(const CPUState &cpu) {
  Machine m;
  for (u32 i = 0; i < psx_state_section_count(); ++i) {
    const PsxStateSection *s = psx_state_section_at(i);
    const size_t at = m.sections.size();
    m.sections.resize(at + psx_state_section_size(s));
    psx_state_section_save(s, m.sections.data() + at, m.sections.size() - at);
  }
  m.scaled.resize((size_t)1024 * 512 * kScale * kScale);
  gr_render_display_hires(m.scaled.data(), 1024 * kScale * 4, (int)m.scaled.size(), 0, 0, 1024, 512);
  m.cpu.assign((const u8 *)&cpu, (const u8 *)&cpu + sizeof cpu);
  return m;
}

RenderPassStats stats() {
  RenderPassStats s{};
  render_pass_get_stats(&s);
  return s;
}

void bus_fill(int x, int y, int w, int h, int r, int g, int b) {
  psx_write_word(0x1F801810u, 0x02000000u | rgb5(r, g, b));
  psx_write_word(0x1F801810u, xy(x, y));
  psx_write_word(0x1F801810u, wh(w, h));
}

// The guest's own frame: the object drawn blue at its RAM position.
void guest_frame() {
  gp0({0x02000000u | rgb5(0, 0, 8), xy(0, 0), wh(320, 240)});
  const int x = (int)psx_read_word(kObjectX);
  gp0({0x02000000u | rgb5(0, 0, 31), xy(x, 100), wh(kWidth, 40)});
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
}

// Draws the object where it will be kFramesAhead frames on, as the guest
// would: it advances the position in RAM and the registers, then draws
// through the bus. Stores the pass may not make go along.
int ahead_pass(CPUState *cpu, void *, u32) {
  u32 x = psx_read_word(kObjectX);
  for (int i = 0; i < kFramesAhead; ++i) {
    x += kStep;
    psx_write_word(kObjectX, x);
    cpu->gpr[2] = x;
    psx_advance_cycles_slow(500);
  }
  psx_write_word(0x1F800010u, 0xABCD1234u);  // scratchpad
  psx_write_half(0x1F801C00u, 0x3FFFu);      // SPU voice volume: dropped
  psx_write_word(0x1F801100u, 0x55u);        // root counter: dropped
  psx_write_word(0x1F801074u, 0x7FFu);       // I_MASK: forwarded
  bus_fill(0, 0, 320, 240, 0, 0, 8);
  bus_fill((int)x, 100, kWidth, 40, 31, 0, 0);
  return 1;
}

struct PassDriver : ::testing::Test {
  CPUState cpu{};
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::use_fake_clock(true);
    gltest::reset_gpu(true, kScale);
    gltest::set_present_size(640, 480);
    memory_reset();
    psx_cycles_reset_for_boot();
    timers_init();
    interrupts_init();
    psx_icache_reset();
    dma_init();
    spu_init();
    sio_init();
    mdec_init();
    memory_bind_cpu(&cpu);
    memory_set_sr_ptr(&cpu.cop0[12]);
    psx_irq_set_cause_ptr(&cpu.cop0[13]);
    render_pass_reset_session();
    gl_renderer_pass_force_refuse(0);
    gl_renderer_set_interpolation_source(1);
    gl_renderer_set_interpolation_suspended(0);
    ASSERT_EQ(gl_renderer_set_interpolation(1, 2, 60, 120, 30), 1);
    psx_write_word(kObjectX, 32);
    for (u32 i = 0; i < 32; ++i) cpu.gpr[i] = 0x1000u * i;
    guest_frame();
    ASSERT_EQ(psx_mod_render_pass_status(), 0);
  }
  void TearDown() override {
    gl_renderer_set_interpolation(0, 0, 60, 0, 0);
    gl_renderer_set_interpolation_source(0);
    gltest::use_fake_clock(false);
    gltest::reset_gpu(false);
    psx_irq_set_cause_ptr(nullptr);
    memory_set_sr_ptr(nullptr);
  }
  // Plans one guest interval; its phases.
  std::vector<u32> plan() {
    u32 phases[16] = {};
    const u32 n = psx_mod_render_pass_plan(1, 0, phases, 16);
    return std::vector<u32>(phases, phases + n);
  }
  int pass(RenderPassFn fn, u32 phase, void *user = nullptr) {
    const RenderPassDesc d{sizeof(RenderPassDesc), phase, 0, 0, 320, 240};
    return psx_mod_render_pass(&cpu, &d, fn, user);
  }
};

GlPassDiag pass_diag() {
  GlPassDiag d{};
  gl_renderer_pass_diag(&d);
  return d;
}

// 0xAARRGGBB or 0xRRGGBB.
bool red(u32 rgb) {
  return (rgb >> 16 & 0xFF) >= 0xC0 && (rgb >> 8 & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
}

}  // namespace

TEST_F(PassDriver, APassDrawsFramesAheadAndLeavesTheMachineAsItWas) {
  const Machine before = machine(cpu);
  const std::vector<u32> phases = plan();
  ASSERT_FALSE(phases.empty());
  const RenderPassStats s0 = stats();
  EXPECT_EQ(s0.plans, 1u);
  EXPECT_EQ(s0.planned, phases.size());
  EXPECT_GE(s0.wanted, phases.size());
  ASSERT_EQ(pass(ahead_pass, phases[0]), 1);
  EXPECT_TRUE(machine(cpu) == before);
  EXPECT_EQ(psx_read_word(kObjectX), 32u);
  EXPECT_EQ(interrupts_get_i_mask(), 0u);
  const RenderPassStats s = stats();
  EXPECT_EQ(s.passes, 1u);
  EXPECT_EQ(s.dropped_spu, 1u);
  EXPECT_EQ(s.dropped_timer, 1u);
  EXPECT_EQ(s.dropped_gpu + s.dropped_dma + s.dropped_cd + s.dropped_other, 0u);
  EXPECT_EQ(s.last_guest_cycles, 4u * 500u);
  EXPECT_TRUE(kVerifySet);
  EXPECT_EQ(s.verify_checks, 1u);
  EXPECT_EQ(s.verify_mismatch, 0u);
  EXPECT_EQ(gl_renderer_pass_pictures(), 2);
  // The picture shows the object 4 frames on, over the centre of the
  // display; the guest's next frame moves it one frame and promotes the
  // generation, whose pictures the presents then show.
  EXPECT_FALSE(red(gltest::swapped().centres.back()));
  const unsigned long long promotions = pass_diag().promotions;
  psx_write_word(kObjectX, 32 + kStep);
  guest_frame();
  EXPECT_EQ(pass_diag().promotions - promotions, 1u);
  EXPECT_TRUE(red(gltest::swapped().centres.back()));
}

TEST_F(PassDriver, APassOfTheSamePlanOverAnUnchangedMachineReusesTheRestore) {
  const std::vector<u32> phases = plan();
  ASSERT_FALSE(phases.empty());
  const unsigned long long reused = gl_renderer_pass_backups_reused();
  ASSERT_EQ(pass(ahead_pass, phases[0]), 1);
  ASSERT_EQ(pass(ahead_pass, phases[0] + 0x100u), 1);
  EXPECT_EQ(gl_renderer_pass_backups_reused() - reused, 1u);
  EXPECT_EQ(gl_renderer_pass_pictures(), 3);
}

TEST_F(PassDriver, TheSandboxDropsTheStoresAPassMayNotMake) {
  struct Case {
    u32 address, value;
    int width;
    u64 RenderPassStats::*counter;  // null: performed or forwarded
  } cases[] = {
      {0x1F801C02u, 0x1234u, 2, &RenderPassStats::dropped_spu},
      {0x1F801810u, 0x1234u, 2, &RenderPassStats::dropped_gpu},    // GP0 by halves
      {0x1F801814u, 0x08000001u, 4, &RenderPassStats::dropped_gpu},  // display mode
      {0x1F801814u, 0x04000002u, 4, nullptr},                      // DMA direction
      {0x1F801801u, 0x01u, 1, &RenderPassStats::dropped_cd},
      {0x1F8010C8u, 0x01000201u, 4, &RenderPassStats::dropped_dma},  // SPU channel
      {0x1F8010A0u, 0x00100000u, 4, nullptr},                      // GPU channel
      {0x1F801104u, 0x0100u, 2, &RenderPassStats::dropped_timer},
      {0x1F801040u, 0x11u, 1, &RenderPassStats::dropped_other},      // pads
      {0xC0000000u, 0x11u, 4, &RenderPassStats::dropped_other},      // KSEG2
      {0x80020000u, 0x11u, 4, nullptr},                            // RAM
  };
  for (const Case &c : cases) {
    guest_frame();
    const std::vector<u32> phases = plan();
    ASSERT_FALSE(phases.empty());
    const RenderPassStats s0 = stats();
    static const Case *now;
    now = &c;
    const Machine at = machine(cpu);
    const int kept = pass(
        [](CPUState *, void *, u32) {
          if (now->width == 4) psx_write_word(now->address, now->value);
          if (now->width == 2) psx_write_half(now->address, now->value);
          if (now->width == 1) psx_write_byte(now->address, now->value);
          return 1;
        },
        phases[0]);
    EXPECT_EQ(kept, 1) << std::hex << c.address;
    const RenderPassStats s = stats();
    const u64 drops = (s.dropped_spu + s.dropped_cd + s.dropped_timer + s.dropped_dma + s.dropped_gpu +
                       s.dropped_other) -
                      (s0.dropped_spu + s0.dropped_cd + s0.dropped_timer + s0.dropped_dma + s0.dropped_gpu +
                       s0.dropped_other);
    EXPECT_EQ(drops, c.counter ? 1u : 0u) << std::hex << c.address;
    if (c.counter) {
      EXPECT_EQ(s.*c.counter - s0.*c.counter, 1u) << std::hex << c.address;
    }
    EXPECT_TRUE(machine(cpu) == at) << std::hex << c.address;
  }
  // Outside a pass the same stores take their normal paths.
  const RenderPassStats s0 = stats();
  const Machine at = machine(cpu);
  psx_write_half(0x1F801C02u, 0x1234u);
  psx_write_word(0x80020000u, 0x11u);
  EXPECT_FALSE(machine(cpu) == at);
  EXPECT_EQ(psx_read_word(0x80020000u), 0x11u);
  const RenderPassStats s = stats();
  EXPECT_EQ(s.dropped_spu, s0.dropped_spu);
}

TEST_F(PassDriver, TheWatchdogEndsARunawayPassAndRepairsTheNesting) {
  ASSERT_TRUE(kWatchdogSet);
  const Machine before = machine(cpu);
  const std::vector<u32> phases = plan();
  ASSERT_FALSE(phases.empty());
  const s32 depth = psx_overlay_unit_depth();
  ::testing::internal::CaptureStderr();
  const int kept = pass(
      [](CPUState *c, void *, u32) {
        psx_overlay_unit_depth_set(psx_overlay_unit_depth() + 1);  // a native unit entered, never left
        for (;;) {
          psx_write_word(kObjectX, c->gpr[3]++);
          psx_advance_cycles_slow(64);
        }
        return 1;
      },
      phases[0]);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kept, 0);
  EXPECT_NE(err.find("morvathen: render pass rolled back (guest-cycle watchdog; restored skipped exits: call unit +1)"),
            std::string::npos)
      << err;
  EXPECT_EQ(psx_overlay_unit_depth(), depth);
  EXPECT_TRUE(machine(cpu) == before);
  const RenderPassStats s = stats();
  EXPECT_EQ(s.watchdog, 1u);
  EXPECT_EQ(s.aborted, 1u);
  EXPECT_EQ(s.nesting_repairs, 1u);
  EXPECT_EQ(s.verify_mismatch, 0u);
  EXPECT_EQ(s.passes, 0u);
  EXPECT_EQ(s.watchdog_fired, 0u);
  EXPECT_GE(s.last_guest_cycles, 20000u);
}

TEST_F(PassDriver, EightFaultsDisablePassesUntilTheSessionReset) {
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 8; ++i) {
    guest_frame();
    const std::vector<u32> phases = plan();
    ASSERT_FALSE(phases.empty()) << i;
    // A write outside the rectangle once the journal is full is a leak.
    EXPECT_EQ(pass(
                  [](CPUState *, void *, u32) {
                    for (int k = 0; k < 17; ++k) bus_fill(400 + 32 * (k % 8), 256 + 32 * (k / 8), 8, 8, 1, 2, 3);
                    return 1;
                  },
                  phases[0]),
              0)
        << i;
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("morvathen: render pass rolled back (VRAM write outside the pass rect)"), std::string::npos);
  EXPECT_NE(err.find("morvathen: render passes disabled for this session after 8 faults"), std::string::npos);
  RenderPassStats s = stats();
  EXPECT_EQ(s.vram_leaks, 8u);
  EXPECT_EQ(s.aborted, 8u);
  EXPECT_EQ(s.disabled, 1u);
  EXPECT_EQ(psx_mod_render_pass_status(), RENDER_PASS_DISABLED);
  u32 phases[16];
  EXPECT_EQ(psx_mod_render_pass_plan(1, 0, phases, 16), 0u);
  render_pass_reset_session();
  EXPECT_EQ(psx_mod_render_pass_status(), 0);
  s = stats();
  EXPECT_EQ(s.aborted, 0u);
}

TEST_F(PassDriver, StatusAndPlanFollowTheMachineAndTheRenderer) {
  u32 phases[16];
  // Bad requests plan nothing.
  const struct {
    u32 period, lead, capacity;
  } bad[] = {{0, 0, 16}, {9, 0, 16}, {1, 9, 16}, {1, 0, 0}};
  for (const auto &b : bad) EXPECT_EQ(psx_mod_render_pass_plan(b.period, b.lead, phases, b.capacity), 0u);
  EXPECT_EQ(psx_mod_render_pass_plan(1, 0, nullptr, 16), 0u);
  EXPECT_EQ(stats().plans, 0u);
  // Without a plan a pass opens no generation: refused.
  EXPECT_EQ(pass(ahead_pass, 0x4000u), 0);
  // Bad descriptors.
  RenderPassDesc d{sizeof(RenderPassDesc), 0x4000u, 0, 0, 320, 240};
  const u32 n = psx_mod_render_pass_plan(1, 0, phases, 16);
  ASSERT_GT(n, 0u);
  d.size = 12;
  EXPECT_EQ(psx_mod_render_pass(&cpu, &d, ahead_pass, nullptr), 0);
  d.size = sizeof d, d.phase = 0;
  EXPECT_EQ(psx_mod_render_pass(&cpu, &d, ahead_pass, nullptr), 0);
  d.phase = 0x4000u, d.w = 0;
  EXPECT_EQ(psx_mod_render_pass(&cpu, &d, ahead_pass, nullptr), 0);
  // Inside a pass: busy, and passes do not nest.
  static int inner_status, inner_pass;
  ASSERT_EQ(pass(
                [](CPUState *c, void *, u32) {
                  inner_status = psx_mod_render_pass_status();
                  const RenderPassDesc in{sizeof(RenderPassDesc), 0x2000u, 0, 0, 320, 240};
                  inner_pass = psx_mod_render_pass(c, &in, ahead_pass, nullptr);
                  return 1;
                },
                phases[0]),
            1);
  EXPECT_EQ(inner_status, RENDER_PASS_BUSY);
  EXPECT_EQ(inner_pass, 0);
  // Replays and recordings that a pass would corrupt.
  for (int *flag : {&g_psx_cyc.ls_mode, &g_psx_cyc.ls_replay_active, &g_ds.recording}) {
    *flag = 1;
    EXPECT_EQ(psx_mod_render_pass_status(), RENDER_PASS_REPLAYING);
    *flag = 0;
  }
  // Fast-forward and rewind, then the renderer's own refusal.
  GpuServiceHooks saved{}, hooks{};
  gpu_get_service_hooks(&saved);
  hooks = saved;
  hooks.fast_forward_active = [] { return 1; };
  gpu_set_service_hooks(&hooks);
  EXPECT_EQ(psx_mod_render_pass_status(), RENDER_PASS_FAST_FORWARD);
  hooks.fast_forward_active = nullptr;
  hooks.rewind_open = [] { return 1; };
  gpu_set_service_hooks(&hooks);
  EXPECT_EQ(psx_mod_render_pass_status(), RENDER_PASS_REPLAYING);
  gpu_set_service_hooks(&saved);
  gl_renderer_pass_force_refuse(1);
  EXPECT_EQ(psx_mod_render_pass_status(), 2);
  guest_frame();
  EXPECT_EQ(psx_mod_render_pass_plan(1, 0, phases, 16), 0u);
  gl_renderer_pass_force_refuse(0);
  EXPECT_EQ(psx_mod_render_pass_status(), 0);
  // The refused plan left the new interval to the next one; a plan over an
  // interval already planned finds nothing.
  const u32 m = psx_mod_render_pass_plan(1, 0, phases, 16);
  EXPECT_GT(m, 0u);
  EXPECT_EQ(psx_mod_render_pass_plan(1, 0, phases, 16), 0u);
  const RenderPassStats s = stats();
  EXPECT_EQ(s.plans, 2u);
  EXPECT_EQ(s.planned, n + m);
  EXPECT_EQ(s.refused, 0u);
}

TEST_F(PassDriver, PlansFollowTheCostThePassesMeasure) {
  // No estimate yet: one pass per interval.
  std::vector<u32> phases = plan();
  ASSERT_EQ(phases.size(), 1u);
  // Passes that made textures are not measured; the estimate follows once
  // three passes over the same capture were timed.
  GlPassDiag d{};
  int rounds = 0;
  for (; rounds < 12 && gl_renderer_pass_diag(&d) == 0; ++rounds) {
    ASSERT_FALSE(phases.empty()) << rounds;
    ASSERT_EQ(pass(ahead_pass, phases[0]), 1) << rounds;
    guest_frame();
    phases = plan();
  }
  ASSERT_GT(d.cost_us, 0u);
  const RenderPassStats s = stats();
  EXPECT_EQ(s.passes, (u64)rounds);
  // The pass time the driver measured is what the renderer plans with (the
  // fake clock makes every pass take as long).
  EXPECT_NEAR((double)d.cost_us, s.last_ms * 1000.0, 1.0);
  // With a cost the plan places what the presenter's idle time leaves room
  // for, never more than the present instants of the interval.
  guest_frame();
  const RenderPassStats before = stats();
  phases = plan();
  const RenderPassStats after = stats();
  EXPECT_LE(phases.size(), after.wanted - before.wanted);
  if (phases.empty()) {
    EXPECT_EQ(after.refused - before.refused, 1u);
  } else {
    EXPECT_EQ(after.planned - before.planned, phases.size());
  }
}
