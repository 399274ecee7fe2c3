// A mod's texture bank end to end: the bank defined in the mod runtime's
// table, its number carried by a shaded textured packet in a packet arena,
// the packet fed to the GPU with its guest address and drawn by the OpenGL
// backend, equals the software renderer drawing the same packet over VRAM
// that holds the bank's areas.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "gpu/gpu.h"
#include "gpu/gpu_services.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_hooks.h"
#include "mods/mod_texture_banks.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

constexpr u32 kNoSource = 0xFFFFFFFFu;

// The areas a bank replaces: a 15-bit page, a 4-bit page and its CLUT.
struct Area {
  int x, y, w, h;
  u32 seed;
};
constexpr Area kAreas[] = {{kPage15X, 0, 64, 64, 31}, {kPage4X, 0, 16, 64, 32}, {0, kClut4Y, 16, 1, 33}};

std::vector<u16> bank_image(u32 salt) {
  std::vector<u16> img((size_t)1024 * 512, 0x7C1F);
  for (const Area &a : kAreas) {
    const std::vector<u16> px = pattern(a.w * a.h, a.seed + salt, true);
    for (int r = 0; r < a.h; ++r)
      for (int c = 0; c < a.w; ++c) img[(size_t)(a.y + r) * 1024 + a.x + c] = px[(size_t)r * a.w + c];
  }
  return img;
}

// A shaded textured triangle packet (command 0x34) with the bank number in
// bytes 15 and 27, which the GPU ignores.
std::vector<u32> triangle(u16 bank, const int (&v)[3][4], u32 clut, u32 page) {
  const u32 c = 0x808080u;
  return {0x34000000u | c,
          xy(v[0][0], v[0][1]),
          clut | uv(v[0][2], v[0][3]),
          (u32)(bank & 0xFF) << 24 | c,
          xy(v[1][0], v[1][1]),
          page << 16 | uv(v[1][2], v[1][3]),
          (u32)(bank >> 8) << 24 | c,
          xy(v[2][0], v[2][1]),
          uv(v[2][2], v[2][3])};
}

// Two 64 x 64 quads mapping texels 1:1, from the arena (or no guest address).
void draw_quads(u16 bank, u32 arena) {
  struct Quad {
    int x, y;
    u32 clut, page;
  } quads[] = {{100, 300, 0, page_attr(kPage15X, 2)}, {200, 300, clut_word(0, kClut4Y), page_attr(kPage4X, 0)}};
  for (const Quad &q : quads) {
    const int a[3][4] = {{q.x, q.y, 0, 0}, {q.x + 64, q.y, 64, 0}, {q.x, q.y + 64, 0, 64}};
    const int b[3][4] = {{q.x + 64, q.y, 64, 0}, {q.x, q.y + 64, 0, 64}, {q.x + 64, q.y + 64, 64, 64}};
    for (const auto *v : {&a, &b}) {
      const std::vector<u32> words = triangle(bank, *v, q.clut, q.page);
      for (size_t i = 0; i < words.size(); ++i) {
        if (arena) psx_host_write_word(arena + 4 * (u32)i, words[i]);
        gpu_set_gp0_source(arena ? arena + 4 * (u32)i : kNoSource);
        gpu_write_gp0(words[i]);
      }
    }
  }
  gpu_set_gp0_source(kNoSource);
}

std::vector<u16> drawn_area() {
  gr_sync_cpu();
  std::vector<u16> out;
  for (int y = 300; y < 364; ++y)
    for (int x = 100; x < 264; ++x) out.push_back(px(x, y));
  return out;
}

// The software renderer over VRAM holding the bank's areas.
std::vector<u16> reference(const std::vector<u16> &bank) {
  gltest::reset_gpu(false);
  setup_vram();
  for (const Area &a : kAreas) {
    std::vector<u16> px;
    for (int r = 0; r < a.h; ++r)
      for (int c = 0; c < a.w; ++c) px.push_back(bank[(size_t)(a.y + r) * 1024 + a.x + c]);
    upload(a.x, a.y, a.w, a.h, px);
  }
  draw_quads(0, 0);
  return drawn_area();
}

int keep_vertex(u32, u32, int x, int y, int *fx, int *fy, s16 *z) {
  *fx = x * 65536, *fy = y * 65536, *z = 0;
  return 0;
}

struct GlModBanks : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    memory_reset();
    mod_texture_banks_reset();
    MorvathenV4::state().initialized = true;
    MorvathenV4::mods_runtime_register_hooks();
  }
  void TearDown() override {
    mod_texture_banks_reset();
    MorvathenV4::state().initialized = false;
    psx_mod_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
    gl_renderer_set_bank_source(nullptr);
    gltest::reset_gpu(false);
  }
  // The OpenGL backend drawing bank 5 (holding `image`) from an arena.
  std::vector<u16> drawn_by_gl(const std::vector<u16> &image) {
    EXPECT_EQ(psx_mod_define_texture_bank(5, 1024, 512, image.data()), 1);
    const u32 arena = psx_mod_alloc_texture_packet_memory(64, 4);
    EXPECT_NE(arena, 0u);
    gltest::reset_gpu(true);
    setup_vram();
    EXPECT_EQ(psx_mod_texture_banks_supported(), 1);
    draw_quads(5, arena);
    return drawn_area();
  }
};

}  // namespace

TEST_F(GlModBanks, ABankPacketDrawnByTheCardEqualsTheSoftwarePicture) {
  const std::vector<u16> image = bank_image(0);
  const std::vector<u16> want = reference(image);
  EXPECT_EQ(drawn_by_gl(image), want);
  // The same packet outside an arena is an ordinary one: VRAM's own texels.
  draw_quads(5, 0);
  EXPECT_NE(drawn_area(), want);
}

TEST_F(GlModBanks, BanksDefinedAgainAfterAResetAreDrawnAnew) {
  const std::vector<u16> first = bank_image(0), second = bank_image(100);
  ASSERT_EQ(drawn_by_gl(first), reference(first));
  // The runtime forgets its banks while the card keeps drawing.
  mod_texture_banks_reset();
  const u32 again = psx_mod_alloc_texture_packet_memory(64, 4);
  ASSERT_NE(again, 0u);
  ASSERT_EQ(psx_mod_define_texture_bank(5, 1024, 512, second.data()), 1);
  gp0({0x02000000u, xy(96, 300), wh(176, 64)});  // the first picture cleared
  draw_quads(5, again);
  const std::vector<u16> drawn = drawn_area();
  EXPECT_EQ(drawn, reference(second));
}

TEST_F(GlModBanks, TheRegistrationKeepsTheOtherServiceHooks) {
  GpuServiceHooks hooks{};
  gpu_get_service_hooks(&hooks);
  hooks.precise_vertex = keep_vertex;
  gpu_set_service_hooks(&hooks);
  MorvathenV4::mods_runtime_register_hooks();
  GpuServiceHooks now{};
  gpu_get_service_hooks(&now);
  EXPECT_EQ(now.precise_vertex, &keep_vertex);
  EXPECT_NE(now.select_texture_bank, nullptr);
  EXPECT_NE(now.texture_banks_supported, nullptr);
}
