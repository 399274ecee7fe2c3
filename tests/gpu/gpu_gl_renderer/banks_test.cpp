// Texture banks on the OpenGL backend: while a bank is selected, textured
// primitives read their texels (and, unless the CLUT is live, their CLUT)
// from the bank instead of VRAM. The software reference draws the same
// quads with the bank's areas copied into VRAM; both must agree exactly.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<u16> px;
};
std::map<u16, Image> g_banks;

int bank_pixels(u16 bank, const u16 **pixels, int *w, int *h) {
  const auto it = g_banks.find(bank);
  if (it == g_banks.end()) return 0;
  *pixels = it->second.px.data();
  *w = it->second.w;
  *h = it->second.h;
  return 1;
}

// A rectangle of an image (row length w) as rows of words.
struct Area {
  int x, y, w, h;
  std::vector<u16> px;
};

void put_area(Image &img, const Area &a) {
  for (int r = 0; r < a.h; ++r)
    for (int c = 0; c < a.w; ++c) img.px[(size_t)(a.y + r) * img.w + a.x + c] = a.px[(size_t)r * a.w + c];
}

// The areas a bank replaces: a 15-bit page, a 4-bit page and its CLUT.
const std::vector<Area> &bank_areas() {
  static const std::vector<Area> areas = {{kPage15X, 0, 64, 64, pattern(64 * 64, 21, true)},
                                          {kPage4X, 0, 16, 64, pattern(16 * 64, 22, true)},
                                          {0, kClut4Y, 16, 1, pattern(16, 23, true)}};
  return areas;
}

Image bank_image(int w, int h) {
  Image img{w, h, std::vector<u16>((size_t)w * h, 0x7C1F)};
  for (const Area &a : bank_areas()) put_area(img, a);
  return img;
}

// A 64 x 64 quad mapping texels 1:1 from two shaded textured triangles.
void quad(int x, int y, u16 texpage, u16 clut_y) {
  const u32 c = 0x808080u;
  gr_draw_shaded_textured_triangle(x, y, 0, 0, c, x + 64, y, 64, 0, c, x, y + 64, 0, 64, c, 0, clut_y, texpage, 0);
  gr_draw_shaded_textured_triangle(x + 64, y, 64, 0, c, x, y + 64, 0, 64, c, x + 64, y + 64, 64, 64, c, 0, clut_y,
                                   texpage, 0);
}

void quads() {
  quad(100, 300, (u16)page_attr(kPage15X, 2), 0);
  quad(200, 300, (u16)page_attr(kPage4X, 0), kClut4Y);
}

std::vector<u16> drawn_area() {
  gr_sync_cpu();
  std::vector<u16> out;
  for (int y = 300; y < 364; ++y)
    for (int x = 100; x < 264; ++x) out.push_back(px(x, y));
  return out;
}

// The software reference: VRAM with the bank's areas (all but the CLUT
// when the CLUT is live).
std::vector<u16> reference(bool live_clut) {
  gltest::reset_gpu(false);
  setup_vram();
  for (const Area &a : bank_areas())
    if (!(live_clut && a.y == kClut4Y)) upload(a.x, a.y, a.w, a.h, a.px);
  quads();
  return drawn_area();
}

struct GlBanks : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    g_banks.clear();
    g_banks[5] = bank_image(1024, 512);
    g_banks[6] = bank_image(1024, 512);
    for (u16 &p : g_banks[6].px) p ^= 0x0421;  // another picture
    g_banks[7] = bank_image(832, 482);         // smaller than VRAM, still covering the areas
    gl_renderer_set_bank_source(bank_pixels);
    gltest::reset_gpu(true);
    setup_vram();
  }
  void TearDown() override {
    gl_renderer_select_texture_bank(0);
    gl_renderer_set_bank_source(nullptr);
  }
};

}  // namespace

TEST_F(GlBanks, BankTexelsAndClutReplaceVram) {
  const std::vector<u16> want = reference(false);
  for (u16 bank : {5, 7}) {
    gltest::reset_gpu(true);
    setup_vram();
    ASSERT_EQ(gl_renderer_select_texture_bank(bank), 1);
    quads();
    ASSERT_EQ(gl_renderer_select_texture_bank(0), 1);
    EXPECT_EQ(drawn_area(), want) << "bank " << bank;
  }
  // Deselected, VRAM's own texels are read again.
  gltest::reset_gpu(true);
  setup_vram();
  quads();
  EXPECT_NE(drawn_area(), want);
}

TEST_F(GlBanks, LiveClutReadsTheColoursFromVram) {
  const std::vector<u16> want = reference(true);
  gltest::reset_gpu(true);
  setup_vram();
  ASSERT_EQ(gl_renderer_select_texture_bank_live_clut(5), 1);
  quads();
  gl_renderer_select_texture_bank(0);
  EXPECT_EQ(drawn_area(), want);
}

TEST_F(GlBanks, SelectionRules) {
  EXPECT_EQ(gl_renderer_texture_banks_supported(), 1);
  // A bank without pixels is refused and the selection stays.
  ASSERT_EQ(gl_renderer_select_texture_bank(5), 1);
  EXPECT_EQ(gl_renderer_select_texture_bank(9), 0);
  quads();
  gl_renderer_select_texture_bank(0);
  EXPECT_EQ(drawn_area(), reference(false));
  // Without the GPU only bank 0 can be selected.
  gl_renderer_shutdown();
  EXPECT_EQ(gl_renderer_texture_banks_supported(), 0);
  EXPECT_EQ(gl_renderer_select_texture_bank(5), 0);
  EXPECT_EQ(gl_renderer_select_texture_bank(0), 1);
}

TEST_F(GlBanks, ABankChangeBreaksTheBatchOnlyThen) {
  auto draws_for = [](std::initializer_list<u16> banks) {
    gl_renderer_flush_cpu_uploads();
    gl_renderer_reset_counters();
    for (u16 b : banks) {
      gl_renderer_select_texture_bank(b);
      quad(100, 300, (u16)page_attr(kPage15X, 2), 0);
    }
    gl_renderer_select_texture_bank(0);
    gl_renderer_flush_cpu_uploads();
    GlRendererCounters c{};
    gl_renderer_counters(&c);
    return c.draw_calls;
  };
  EXPECT_EQ(draws_for({5, 5, 5}), 1u);
  EXPECT_EQ(draws_for({5, 6, 5}), 3u);
}
