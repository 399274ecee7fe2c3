// One instruction at a widescreen site as generated code runs it: its own
// result while nothing is widened or away from the site, the widened result
// at 16:9 (margin 53) at the site.
#include <functional>

#include "gpu/ws_sites.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

// Neighbouring instruction addresses, 4 bytes apart, so a lookup that matched too loosely would
// show up at kElsewhere.
constexpr u32 kSite = 0x80012340u, kElsewhere = 0x80012344u;

struct SiteCase {
  const char *name;
  std::function<void(const u32 *site)> install;  // puts the site into its table
  // For loads and the halfword store, a is the value being moved, not an address. Elsewhere a and
  // b stand for rs and rt.
  u32 word, a, b;                                // the instruction and the registers it reads
  // For branches these are 1 when taken and 0 when not.
  u32 plain, widened;
};

// Picks the hook from the primary opcode (the top six bits), as the hooks take different
// arguments.
u32 run(const SiteCase &c, u32 pc) {
  u32 gpr[32] = {};
  const u32 op = c.word >> 26;
  switch (op) {
    case 0x00:
      // Function code 0x2A is slt; any other word under opcode 0 is run as a subtraction, so a new
      // row with another function needs its own case here.
      if ((c.word & 63) == 0x2A) return psx_ws_site_slt(gpr, pc, c.word, c.a, c.b);
      return psx_ws_site_sub(pc, c.word, c.a, c.b);
    case 0x01: {
      // Both branches share opcode 1 and differ in the rt field: 1 is bgez, 0 is bltz.
      const bool bgez = ((c.word >> 16) & 31) == 1;
      // The hook gets the undisturbed condition as its last argument and answers with the outcome
      // to use.
      return u32(psx_ws_site_branch(pc, c.word, c.a, bgez ? s32(c.a) >= 0 : s32(c.a) < 0));
    }
    case 0x04:
      return u32(psx_ws_site_branch(pc, c.word, c.a, c.a == c.b));
    case 0x09:
      return psx_ws_site_addi(pc, c.word, c.a);
    case 0x0A:
      return psx_ws_site_slti(gpr, pc, c.word, c.a);
    case 0x0B:
      return psx_ws_site_sltiu(pc, c.word, c.a);
    case 0x0D:
      return psx_ws_site_ori(pc, c.word, c.a);
    case 0x0F:
      return psx_ws_site_lui(pc, c.word);
    case 0x21:
    case 0x23:
      return psx_ws_site_load(pc, c.word, c.a);
    case 0x29:
      return psx_ws_site_store_half(pc, c.a);
    default:
      ADD_FAILURE() << c.name;
      return 0;
  }
}

// Upper bounds grow by one margin (320 + 53 = 373), unsigned ranges by both (320 + 2 x 53 = 426),
// and depth by 4/3 (3000 to 4000). Inputs lie between the plain and the widened limit, so the two
// results differ.
const SiteCase kCases[] = {
    {"bltz a0: -40 is not left of -53", [](const u32 *s) { gpu_ws_set_branch_cull_sites(s, 1, s, 0, s, 0); },
     0x04800002u, u32(-40), 0, 1, 0},
    {"bgez a0: -40 is right of -53", [](const u32 *s) { gpu_ws_set_branch_cull_sites(s, 0, s, 1, s, 0); },
     0x04810002u, u32(-40), 0, 0, 1},
    {"beq a0, a1 kept: falls through", [](const u32 *s) { gpu_ws_set_branch_cull_sites(s, 0, s, 0, s, 1); },
     0x10850002u, 7, 7, 1, 0},
    {"slti v0, a0, 320: 360 < 373", [](const u32 *s) { gpu_ws_set_explicit_cull_sites(s, 0, s, 1, s, 0); },
     0x28820140u, 360, 0, 0, 1},
    {"slti v0, a0, 0 lower: -40 < -53 fails", [](const u32 *s) { gpu_ws_set_slti_lower_cull_sites(s, 1); },
     0x28820000u, u32(-40), 0, 1, 0},
    {"slti v0, a0, 3000 depth: 3500 < 4000", [](const u32 *s) { gpu_ws_set_depth_cull_sites(s, 1); },
     0x28820BB8u, 3500, 0, 0, 1},
    {"sltiu v0, a0, 320 range: 330 < 426", [](const u32 *s) { gpu_ws_set_explicit_cull_sites(s, 0, s, 0, s, 1); },
     0x2C820140u, 330, 0, 0, 1},
    {"sltiu v0, a0, 320 vxrange: -32 + 53 < 426", [](const u32 *s) { gpu_ws_set_vxrange_cull_sites(s, 1); },
     0x2C820140u, 0xFFFFFFE0u, 0, 0, 1},
    {"addiu v0, a0, 10 bias: 110 + 53", [](const u32 *s) { gpu_ws_set_explicit_cull_sites(s, 1, s, 0, s, 0); },
     0x2482000Au, 100, 0, 110, 163},
    {"addiu v0, a0, 10 bias-lower: 110 - 53", [](const u32 *s) { gpu_ws_set_bias_lower_cull_sites(s, 1); },
     0x2482000Au, 100, 0, 110, 57},
    {"addiu v0, zero, -16 signed bound: -69",
     [](const u32 *s) {
       // This setter also takes the instruction word, which must equal the row's own. The
       // immediate 0xFFF0 sign-extends to -16, and a negative bound moves left: -16 - 53 = -69.
       const u32 w = 0x2402FFF0u;
       gpu_ws_set_signed_x_bound_sites(s, &w, 1);
     },
     0x2402FFF0u, 0, 0, u32(-16), u32(-69)},
    {"ori v0, zero, 320 signed bound: 373",
     [](const u32 *s) {
       // A positive bound moves right instead: 320 + 53.
       const u32 w = 0x34020140u;
       gpu_ws_set_signed_x_bound_sites(s, &w, 1);
     },
     0x34020140u, 0, 0, 320, 373},
    {"lui v0, 320 player bound: 426 << 16",
     [](const u32 *s) {
       // The bound sits in the upper halfword, so the widening is applied before the shift.
       const u32 w = 0x3C020140u;
       gpu_ws_set_signed_x_bound_sites(s, &w, 1);
     },
     0x3C020140u, 0, 0, 320u << 16, 426u << 16},
    {"subu v0, zero, a1 negsub: -(53 + 10)", [](const u32 *s) { gpu_ws_set_negsub_cull_sites(s, 1); }, 0x00051023u,
     0, 10, u32(-10), u32(-63)},
    {"slt v0, a0, a1 kept", [](const u32 *s) {
       const u32 w = 0x0085102Au;
       // 5 < 3 is false; the keep value 1 replaces that result once widened.
       const int keep = 1;
       gpu_ws_set_cull_keep_sites(s, &w, &keep, 1);
     },
     0x0085102Au, 5, 3, 0, 1},
    {"lw plane normal x: -4096 x 3 / 4", [](const u32 *s) { gpu_ws_set_plane_nx_sites(s, 1); }, 0x8C820000u,
     u32(-4096), 0, u32(-4096), u32(-3072)},
    {"lw x clip: no bound", [](const u32 *s) { gpu_ws_set_xclip_load_sites(s, 1); }, 0x8C820000u, 5, 0, 5,
     0x7FFFFFFFu},
    {"lh clip edge 320: 373", [](const u32 *s) { gpu_ws_set_clip_edge_x_load_sites(s, 1, 320); }, 0x84820000u, 320,
     0, 320, 373},
    {"sh backdrop x 0: squashed about the centre to 40", [](const u32 *s) { psx_ws_set_backdrop_sites(s, 1); },
     0xA4820000u, 0, 0, 0, 40},
};

struct WidescreenSites : Widescreen {
  void TearDown() override {
    // A failed ASSERT leaves the test with its site still installed, so the tables are emptied
    // here too.
    clear_site_tables();
    Widescreen::TearDown();
  }
};

}  // namespace

TEST_F(WidescreenSites, EachSiteGivesItsOwnResultUnlessWidened) {
  for (const SiteCase &c : kCases) {
    clear_site_tables();
    const u32 site = kSite;
    c.install(&site);
    // Turns widening off while the site stays installed, so the plain result cannot come from an
    // empty table.
    reset_widescreen();
    EXPECT_EQ(run(c, kSite), c.plain) << c.name << ": widescreen off";
    squash_16_9_widened();
    // The widened values in the table hold for this margin only.
    ASSERT_EQ(psx_ws_x_margin(), 53);
    EXPECT_EQ(run(c, kSite), c.widened) << c.name;
    // The mask drops the segment bits: 0x80012340 becomes 0x00012340, which must find the same
    // site.
    EXPECT_EQ(run(c, kSite & 0x1FFFFFFFu), c.widened) << c.name << ": physical address";
    EXPECT_EQ(run(c, kElsewhere), c.plain) << c.name << ": not a site";
    clear_site_tables();
    // Widening is still on here, so only the missing table entry can restore the plain result.
    EXPECT_EQ(run(c, kSite), c.plain) << c.name << ": empty tables";
  }
}
