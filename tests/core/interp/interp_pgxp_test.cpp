// A guest program on the interpreter moves the left edge of a triangle a
// quarter pixel per frame: it projects the edge's two ends with RTPS (the end
// below half a pixel to the right of the one above) and stores them with
// SWC2 into the packet the GPU draws. Snapped to whole pixels the two ends
// step on different frames, so the edge's slant changes from frame to frame
// (it wobbles); with precise geometry the 4x surface shows it at its
// sub-pixel place, one surface column further each frame at a constant slant.
#include <algorithm>
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/interpreter.h"
#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "gpu/gpu_services.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/mips_asm.h"

namespace {

using namespace mipsasm;

constexpr u32 kCode = 0x800A0000u;
constexpr u32 kPacket = 0x800A0200u;
constexpr int kScale = 4;
constexpr u32 kRtps = 0x0180001u;

/* a0 = k, t0 = the packet: the ends (k, -80, 1000) and (k + 2, 80, 1000),
   each moved into V0, projected and stored from SXY2 as packet words 1 and 2. */
std::vector<u32> program() {
  std::vector<u32> w = {addiu(t3, zero, 1000), addiu(t4, a0, 2)};
  auto end = [&w](u32 x_reg, u32 y_high, u32 word) {
    const std::vector<u32> e = {lui(t1, y_high),
                                andi(t2, x_reg, 0xFFFF),
                                or_(t2, t2, t1),
                                mtc2(t2, 0),
                                mtc2(t3, 1),
                                kNop,
                                kNop,
                                cop2(kRtps),
                                kNop,
                                kNop,
                                swc2(14, t0, 4 * word)};
    w.insert(w.end(), e.begin(), e.end());
  };
  end(a0, 0xFFB0, 1);
  end(t4, 0x0050, 2);
  return w;
}

struct Edge {
  int top, bottom;  // first lit surface column of a row near each end
};

struct InterpPgxp : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dirty_ram_ld_delay_discard();
    gputest::reset_gpu(kScale);
    gte_precision_install_hooks();
    // Identity rotation, no translation, the screen centre (160, 120) and
    // H 250: at depth 1000 one unit of x is a quarter pixel (q = 0x4000).
    const u32 ctrl[][2] = {{0, 0x1000}, {2, 0x1000}, {4, 0x1000}, {24, 160u << 16}, {25, 120u << 16}, {26, 250}};
    for (const auto &c : ctrl) gte_write_ctrl(&cpu, c[0], c[1]);
    const std::vector<u32> code = program();
    for (size_t i = 0; i < code.size(); ++i) psx_write_word(kCode + 4u * u32(i), code[i]);
    dirty_ram_mark_executable_range(kCode & 0x1FFFFFFFu, 4u * u32(code.size()));
    psx_write_word(kPacket, gputest::cmd(0x20, 0xFFFFFF));  // flat triangle, white
    psx_write_word(kPacket + 12, gputest::xy(240, 120));    // the far corner, built by the game
  }
  void TearDown() override {
    gte_geometry_correction_set(0);
    pgxp_set_tolerance(0.5f);
    gte_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
    sw_renderer_set_scale(1);
    CoreMachine::TearDown();
  }
  // Frame k: clear, run the program, draw its packet from RAM word by word
  // as the DMA feeds it.
  Edge frame(u32 k) {
    gputest::gp0({0x02000000u, 0, gputest::xy(320, 240)});
    cpu.gpr[a0] = k;
    cpu.gpr[t0] = kPacket;
    InterpRun r{};
    r.pc = kCode;
    r.stop_pc = kCode + 4u * u32(program().size());
    psx_interp_run(&cpu, &r);
    EXPECT_EQ(r.exit, PSX_INTERP_EXIT_SEQUENTIAL);
    for (u32 i = 0; i < 4; ++i) {
      gpu_set_gp0_source(kPacket + 4u * i);
      gpu_write_gp0(psx_read_word(kPacket + 4u * i));
    }
    int w = 0, h = 0;
    const u16 *s = sw_scaled_surface(&w, &h);
    EXPECT_NE(s, nullptr);
    auto first_lit = [&](int row) {
      for (int x = 0; x < w; ++x)
        if (s[size_t(row) * w + x]) return x;
      return -1;
    };
    return {first_lit(kScale * 101), first_lit(kScale * 139)};
  }
  // The edge over 16 frames (four pixels of motion).
  std::vector<Edge> run_frames() {
    std::vector<Edge> out;
    for (u32 k = 0; k < 16; ++k) out.push_back(frame(k));
    return out;
  }
  static int slant_spread(const std::vector<Edge> &edges) {
    int lo = 1 << 20, hi = -(1 << 20);
    for (const Edge &e : edges) {
      lo = std::min(lo, e.bottom - e.top);
      hi = std::max(hi, e.bottom - e.top);
    }
    return hi - lo;
  }
};

}  // namespace

TEST_F(InterpPgxp, AWobblingEdgeBecomesStable) {
  // Snapped: the ends sit at 160 + floor(k / 4) and 160 + floor((k + 2) / 4),
  // one pixel (4 surface columns) apart on half the frames, level on the rest.
  // The lower end runs ahead and waits: the edge moves in jumps, standing
  // still every other frame.
  const std::vector<Edge> snapped = run_frames();
  EXPECT_GE(slant_spread(snapped), 3);
  int still = 0;
  for (size_t k = 1; k < snapped.size(); ++k) still += snapped[k].top == snapped[k - 1].top;
  EXPECT_GE(still, 7);

  // Precise: the ends stay half a pixel apart. Every fraction of a quarter
  // step is to be used, so the tolerance takes any fraction (at 0.5, those
  // above one half fall back to whole pixels).
  pgxp_set_tolerance(-1.0f);
  gte_geometry_correction_set(1);
  ASSERT_EQ(pgxp_enabled(), 1);
  PgxpStats before{};
  pgxp_get_stats(&before);
  const std::vector<Edge> precise = run_frames();
  PgxpStats after{};
  pgxp_get_stats(&after);
  EXPECT_EQ(after.dataflow_hit - before.dataflow_hit, 2u * 16);
  EXPECT_EQ(slant_spread(precise), 0);
  for (size_t k = 1; k < precise.size(); ++k) {
    EXPECT_EQ(precise[k].top - precise[k - 1].top, 1) << k;
    EXPECT_EQ(precise[k].bottom - precise[k - 1].bottom, 1) << k;
  }
}
