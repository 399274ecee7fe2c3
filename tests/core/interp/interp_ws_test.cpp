// Guest programs on the interpreter whose configured widescreen sites change
// an instruction's result: the plain result with widescreen off, the widened
// one at 16:9 (margin 53), the automatic cull detection with its per-PC
// verdicts and the backdrop interception of the scroll adds.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/interp_ws.h"
#include "core/interpreter.h"
#include "devices/dma.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"
#include "tests/mips_asm.h"

namespace {

constexpr u32 kCode = 0x800A0000u; /* interpreted RAM */
constexpr u32 kData = 0x800A0100u;

using namespace mipsasm;

constexpr u32 site(int index) {
  return kCode + 4u * u32(index);
}

/* A branch at index 0 over one marker: v0 = 1 only on the fall-through. */
std::vector<u32> branch_over(u32 branch) {
  return {branch, kNop, addiu(v0, zero, 1), kNop};
}

struct InterpWs : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dirty_ram_ld_delay_discard();
    dma_init();
    psx_machine_set_frame_count(5000);
    gputest::reset_gpu();
    wstest::gp1(0x08000001u);
    wstest::gp1(0x03000000u);
    wstest::reset_widescreen();
    gpu_ws_reset_scene_state();
    wstest::clear_site_tables();
    gpu_ws_install_hooks();
  }
  void TearDown() override {
    wstest::reset_widescreen();
    wstest::clear_site_tables();
    CoreMachine::TearDown();
  }
  static void widen() {
    gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
    gpu_ws_set_full_2d(1);
  }
  /* Code arrives as a loader brings it: written, then marked executable
     (which moves the code generation on, as a disc load does). */
  static void code_at(u32 at, const std::vector<u32> &words) {
    u32 a = at;
    for (u32 w : words) {
      psx_write_word(a, w);
      a += 4;
    }
    dirty_ram_mark_executable_range(at & 0x1FFFFFFFu, 4u * u32(words.size()));
  }
  static void code(const std::vector<u32> &words) { code_at(kCode, words); }
  /* Runs the program from kCode to its end through the run loop. */
  void run(const std::vector<u32> &words) {
    code(words);
    InterpRun r{};
    r.pc = kCode;
    r.stop_pc = kCode + 4u * u32(words.size());
    psx_interp_run(&cpu, &r);
    EXPECT_EQ(r.exit, PSX_INTERP_EXIT_SEQUENTIAL);
  }
};

struct SiteCase {
  const char *name;
  std::function<void()> configure; /* the site tables */
  std::vector<u32> program;
  std::vector<std::pair<u32, u32>> regs; /* before the run */
  u32 data;                              /* the word at kData */
  u32 reg;                               /* the result register, or 0: the halfword at kData */
  u32 vanilla, widened;
};


std::vector<SiteCase> site_cases() {
  static u32 a[1];
  auto one = [](int index) {
    a[0] = site(index);
    return a;
  };
  return {
      {"SLTI slti site", [=] { gpu_ws_set_explicit_cull_sites(nullptr, 0, one(0), 1, nullptr, 0); },
       {slti(v0, a0, 320)}, {{a0, 360}}, 0, v0, 0, 1},
      {"SLTI slti-lower site", [=] { gpu_ws_set_slti_lower_cull_sites(one(0), 1); },
       {slti(v0, a0, 0xFFF6)}, {{a0, u32(-40)}}, 0, v0, 1, 0},
      {"SLTI depth site", [=] { gpu_ws_set_depth_cull_sites(one(0), 1); },
       {slti(v0, a0, 3000)}, {{a0, 3500}}, 0, v0, 0, 1},
      {"SLTIU range site", [=] { gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, one(0), 1); },
       {sltiu(v0, a0, 320)}, {{a0, 340}}, 0, v0, 0, 1},
      {"SLTIU vertex-x range site", [=] { gpu_ws_set_vxrange_cull_sites(one(0), 1); },
       {sltiu(v0, a0, 320)}, {{a0, 0xFFFFFFE0u}}, 0, v0, 0, 1},
      {"ADDIU bias site", [=] { gpu_ws_set_explicit_cull_sites(one(0), 1, nullptr, 0, nullptr, 0); },
       {addiu(v0, a0, 10)}, {{a0, 100}}, 0, v0, 110, 163},
      {"ADDIU bias-lower site", [=] { gpu_ws_set_bias_lower_cull_sites(one(0), 1); },
       {addiu(v0, a0, 10)}, {{a0, 100}}, 0, v0, 110, 57},
      {"ADDIU signed x bound",
       [=] {
         static const u32 w = addiu(v0, zero, 0xFFF0);
         gpu_ws_set_signed_x_bound_sites(one(0), &w, 1);
       },
       {addiu(v0, zero, 0xFFF0)}, {}, 0, v0, u32(-16), u32(-69)},
      {"ORI signed x bound",
       [=] {
         static const u32 w = ori(v0, zero, 16);
         gpu_ws_set_signed_x_bound_sites(one(0), &w, 1);
       },
       {ori(v0, zero, 16)}, {}, 0, v0, 16, 69},
      {"LUI player x bound",
       [=] {
         static const u32 w = lui(v0, 320);
         gpu_ws_set_signed_x_bound_sites(one(0), &w, 1);
       },
       {lui(v0, 320)}, {}, 0, v0, 320u << 16, 426u << 16},
      {"ADDIU angle site",
       [=] {
         static const u32 w = addiu(v0, zero, 512);
         gpu_ws_set_angle_sites(one(0), &w, 1);
       },
       {addiu(v0, zero, 512)}, {}, 0, v0, 512, 604},
      {"SUBU negated subtract", [=] { gpu_ws_set_negsub_cull_sites(one(0), 1); },
       {subu(v0, zero, a0)}, {{a0, 10}}, 0, v0, u32(-10), u32(-63)},
      {"SLT cull keep",
       [=] {
         static const u32 w = slt(v0, a0, a1);
         static const int keep = 0;
         gpu_ws_set_cull_keep_sites(one(0), &w, &keep, 1);
       },
       {slt(v0, a0, a1)}, {{a0, 100}, {a1, 320}}, 0, v0, 1, 0},
      {"LW clip-edge x load", [=] { gpu_ws_set_clip_edge_x_load_sites(one(0), 1, 320); },
       {lw(v0, t0, 0x100)}, {{t0, kCode}}, 320, v0, 320, 373},
      {"LH clip-edge x load", [=] { gpu_ws_set_clip_edge_x_load_sites(one(0), 1, 320); },
       {lh(v0, t0, 0x100)}, {{t0, kCode}}, 0, v0, 0, u32(-53)},
      {"LW plane normal x", [=] { gpu_ws_set_plane_nx_sites(one(0), 1); },
       {lw(v0, t0, 0x100)}, {{t0, kCode}}, u32(-4096), v0, u32(-4096), u32(-3072)},
      {"LW x-clip load", [=] { gpu_ws_set_xclip_load_sites(one(0), 1); },
       {lw(v0, t0, 0x100)}, {{t0, kCode}}, 5, v0, 5, 0x7FFFFFFFu},
      {"SH backdrop x", [=] { psx_ws_set_backdrop_sites(one(0), 1); },
       {sh(a0, t0, 0x100)}, {{a0, 320}, {t0, kCode}}, 0, 0, 320, 280},
      {"BLTZ cull site", [=] { gpu_ws_set_branch_cull_sites(one(0), 1, nullptr, 0, nullptr, 0); },
       branch_over(bltz(a0, 2)), {{a0, u32(-40)}}, 0, v0, 0, 1},
      {"BGEZ cull site", [=] { gpu_ws_set_branch_cull_sites(nullptr, 0, one(0), 1, nullptr, 0); },
       branch_over(bgez(a0, 2)), {{a0, u32(-40)}}, 0, v0, 1, 0},
      {"BEQ branch keep", [=] { gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, one(0), 1); },
       branch_over(beq(a0, a1, 2)), {{a0, 7}, {a1, 7}}, 0, v0, 0, 1},
  };
}

}  // namespace

TEST_F(InterpWs, ConfiguredSitesChangeTheResult) {
  for (const SiteCase &c : site_cases()) {
    for (const bool wide : {false, true}) {
      wstest::clear_site_tables();
      c.configure();
      if (wide)
        widen();
      else
        gpu_ws_configure(4, 3, 0, 0, WS_MODE_OFF);
      ASSERT_EQ(g_psx_ws_hooks != nullptr, wide) << c.name;
      std::memset(cpu.gpr, 0, sizeof cpu.gpr);
      for (const auto &[r, v] : c.regs) cpu.gpr[r] = v;
      psx_write_word(kData, c.data);
      run(c.program);
      const u32 got = c.reg ? cpu.gpr[c.reg] : psx_read_word(kData) & 0xFFFFu;
      EXPECT_EQ(got, wide ? c.widened : c.vanilla) << c.name << (wide ? " at 16:9" : " off");
    }
  }
}

TEST_F(InterpWs, SingleStepAsksTheSameSites) {
  static const u32 addr = site(0);
  gpu_ws_set_explicit_cull_sites(nullptr, 0, &addr, 1, nullptr, 0);
  widen();
  code({slti(v0, a0, 320)});
  cpu.gpr[a0] = 360;
  u32 next = 0;
  EXPECT_EQ(exec_one_fetched(&cpu, kCode, psx_read_word(kCode), &next), 0);
  EXPECT_EQ(cpu.gpr[v0], 1u);
}

/* ADDU v0 = x + w; BLTZ v0 over the marker with SUBU v1 = x - w in its delay
   slot and SLTI v1 < 320 after it: the left half of a screen-x cull, when
   the function also compares against a screen height. */
std::vector<u32> auto_cull(bool with_height) {
  return {addu(v0, a0, a1), bltz(v0, 4), subu(v1, a0, a1), slti(v1, v1, 320),
          with_height ? slti(t1, a2, 224) : kNop, addiu(t2, zero, 1), kNop};
}

TEST_F(InterpWs, AutomaticCullNeedsWidthAndHeight) {
  gpu_ws_set_auto_hooks(1, 0);
  widen();
  struct Case {
    bool height;
    u32 marker; /* t2: 1 when the BLTZ fell through */
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case &c : cases) {
    std::memset(cpu.gpr, 0, sizeof cpu.gpr);
    cpu.gpr[a0] = u32(-80);
    cpu.gpr[a1] = 40; /* x + w = -40: inside the 53-pixel margin */
    run(auto_cull(c.height));
    EXPECT_EQ(cpu.gpr[t2], c.marker) << (c.height ? "width and height" : "width only");
  }
}

TEST_F(InterpWs, AutomaticSltiAtAScreenWidth) {
  gpu_ws_set_auto_hooks(1, 0);
  widen();
  for (const bool height : {true, false}) {
    std::memset(cpu.gpr, 0, sizeof cpu.gpr);
    cpu.gpr[a0] = 360;
    run({slti(v0, a0, 320), height ? slti(t1, a2, 241) : kNop});
    EXPECT_EQ(cpu.gpr[v0], height ? 1u : 0u);
  }
}

TEST_F(InterpWs, RewritingACachedWordRecomputes) {
  gpu_ws_set_auto_hooks(1, 0);
  widen();
  code({kNop, slti(v1, a1, 320)});
  EXPECT_EQ(ws_cull_site(kCode), 0); /* a width, no height */
  EXPECT_EQ(ws_cull_site(kCode), 0); /* cached */
  psx_write_word(kCode, slti(v0, a0, 224)); /* a store: only the word at the pc changed */
  EXPECT_EQ(ws_cull_site(kCode), 1);
}

TEST_F(InterpWs, WindowNearTheStartOfRam) {
  gpu_ws_set_auto_hooks(1, 0);
  widen();
  /* pc 0x100: the window starts at address 0 and holds the height at 0. */
  code_at(0x80000000u, {slti(t1, a2, 224)});
  code_at(0x80000100u, {slti(v0, a0, 320)});
  EXPECT_EQ(ws_cull_site(0x80000100u), 1);
  code_at(0x80000000u, {kNop});
  EXPECT_EQ(ws_cull_site(0x80000100u), 0);
}

TEST_F(InterpWs, BackdropAddsAreWidened) {
  cpu.write_half(0x1F800176u, 8000); /* camera x 8000: column 8000 / 80 = 100 */
  constexpr u32 kTable = 0x800B0000u;
  psx_write_word(kTable + 8, 0x100);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gpu_ws_set_full_2d(1);
  gpu_ws_set_auto_hooks(0, 1);
  gpu_ws_set_adaptive_backdrop_preload(1);
  ASSERT_EQ(psx_ws_backdrop_preload(), 1);
  cpu.gpr[s7] = 2;
  cpu.gpr[s4] = kTable;
  run(camera_scroll(16, 176, true));
  /* d = ceil(160 x 53 / 320) = 27: the left end moves left, the right end right. */
  EXPECT_EQ(cpu.gpr[a0], 116u - 27u);
  EXPECT_EQ(cpu.gpr[a1], 276u + 27u);
  EXPECT_EQ(g_ws_bd_from_interp, 0);
  EXPECT_EQ(interp_ws_backdrop_bounds().lo, kTable);
  EXPECT_EQ(interp_ws_backdrop_bounds().hi, kTable + 0x400u + 0x100u);
  std::string ring(512 * 220, '\0');
  ring.resize(size_t(psx_ws_backdrop_ring_json(ring.data(), int(ring.size()))));
  EXPECT_NE(ring.find("\"pc\":\"800a0020\",\"k\":1,\"wc\":160,\"o\":116,\"fin\":89,\"ext\":2,\"cam\":8000"),
            std::string::npos)
      << ring.substr(ring.size() > 600 ? ring.size() - 600 : 0);
  /* Equal immediates are no scroll site: the adds run as written. */
  run(camera_scroll(16, 16, true));
  EXPECT_EQ(cpu.gpr[a0], 116u);
  EXPECT_EQ(cpu.gpr[a1], 116u);
}
