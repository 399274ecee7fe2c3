// Texture banks: the bank table's limits, packet arenas, bank packets and
// their precision footers, read back through the guest memory map.
#include "mods/mod_texture_banks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_hooks.h"

namespace {

// The bank table, the guest memory and the hooks outlive a single test, so they are reset around
// each one. TearDown also withdraws the initialized flag and the hooks that the two GPU tests
// install; otherwise later tests would run with a live runtime.
struct Banks : ::testing::Test {
  void SetUp() override {
    memory_reset();
    mod_texture_banks_reset();
  }
  void TearDown() override {
    mod_texture_banks_reset();
    MorvathenV4::state().initialized = false;
    psx_mod_set_hooks(nullptr);
  }
};

// Values climb by 7 and wrap at 16 bits, so neighbouring pixels differ and a shifted or transposed
// copy does not compare equal by accident.
std::vector<uint16_t> pixels(uint32_t w, uint32_t h, uint16_t seed = 0x1234) {
  std::vector<uint16_t> p(size_t(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint16_t(seed + i * 7);
  return p;
}

// A shaded textured triangle (command 0x35) carrying `bank` in bytes 15 and 27.
std::vector<uint32_t> packet(uint16_t bank, uint32_t command = 0x35) {
  std::vector<uint32_t> w = {command << 24 | 0x808080, 0x00100010, 0x7FC00000, 0x00808080, 0x00100040,
                             0x00080010,               0x00808080, 0x00400010, 0x00002020};
  // The colour words of the second and third vertex use only their low 24 bits, which leaves the
  // top byte free. Bank 0xBEEF puts 0xEF into word 3 and 0xBE into word 6; in little-endian order
  // those are bytes 15 and 27.
  w[3] |= uint32_t(bank & 0xFF) << 24;
  w[6] |= uint32_t(bank >> 8) << 24;
  return w;
}

// Copies the bits and does not convert the value, so infinities and NaN reach guest memory
// unchanged.
uint32_t float_word(float v) {
  uint32_t w;
  std::memcpy(&w, &v, sizeof w);
  return w;
}

// Packet, footer tag, factors and positions at a guest address.
void store_footer_packet(uint32_t at, const float values[9]) {
  const std::vector<uint32_t> w = packet(7);
  for (uint32_t i = 0; i < 9; ++i) psx_host_write_word(at + 4 * i, w[i]);
  // The nine packet words take 36 bytes, then comes the tag, then three factors and three x, y
  // pairs from byte 40. Packet and footer together take 76 bytes.
  psx_host_write_word(at + 36, MOD_TEXTURE_PACKET_FOOTER_TAG);
  for (uint32_t i = 0; i < 9; ++i) psx_host_write_word(at + 40 + 4 * i, float_word(values[i]));
}

TEST_F(Banks, DefinitionsOutsideTheLimitsFail) {
  // One pixel larger than the limit in both directions, so the oversized cases still point at
  // enough data and fail on their size alone.
  const std::vector<uint16_t> p = pixels(1025, 513);
  struct Case {
    uint32_t index, width, height;
    const void *pixels;
    int result;
  } cases[] = {
      {0, 16, 16, p.data(), 0},       {0x10000, 16, 16, p.data(), 0},  // bank 0 in the low 16 bits
      {1, 1025, 1, p.data(), 0},      {1, 0, 1, p.data(), 0},
      {1, 1, 513, p.data(), 0},       {1, 1, 0, p.data(), 0},
      {1, 16, 16, nullptr, 0},        {0x10002, 1024, 512, p.data(), 1},  // bank 2
      {2, 1024, 512, p.data(), 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(psx_mod_define_texture_bank(c.index, c.width, c.height, c.pixels), c.result)
        << c.index << " " << c.width << "x" << c.height;
  // Indexes 0x10002 and 2 name the same bank. The second, identical definition succeeds but is
  // counted once: 1024 x 512 pixels of two bytes each.
  EXPECT_EQ(mod_texture_bank_bytes(), 1024u * 512u * 2u);
}

TEST_F(Banks, BanksCannotBeRedefined) {
  std::vector<uint16_t> p = pixels(8, 4);
  const std::vector<uint16_t> first = p;
  EXPECT_EQ(psx_mod_define_texture_bank(9, 8, 4, p.data()), 1);
  EXPECT_EQ(psx_mod_define_texture_bank(9, 8, 4, p.data()), 1);
  // 4 x 8 has the same 32 pixels as 8 x 4, so comparing the data alone would let this through. The
  // shape has to match too.
  EXPECT_EQ(psx_mod_define_texture_bank(9, 4, 8, p.data()), 0);
  // Changes one bit in the last pixel, which a comparison that stopped early would miss.
  p[31] ^= 1;
  EXPECT_EQ(psx_mod_define_texture_bank(9, 8, 4, p.data()), 0);
  int32_t w = 0, h = 0;
  const auto *stored = static_cast<const uint16_t *>(mod_texture_bank_pixels(9, &w, &h));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  // p has changed since the first definition, so equality with the saved copy shows that the table
  // holds its own pixels and not the caller's pointer.
  EXPECT_EQ(std::vector<uint16_t>(stored, stored + 32), first);
  EXPECT_EQ(mod_texture_bank_bytes(), 64u);
}

TEST_F(Banks, TotalStaysWithinTwoHundredFiftySixMebibytes) {
  const std::vector<uint16_t> p = pixels(1024, 512);  // 1 MiB a bank
  for (uint32_t bank = 1; bank <= 256; ++bank) ASSERT_EQ(psx_mod_define_texture_bank(bank, 1024, 512, p.data()), 1);
  EXPECT_EQ(mod_texture_bank_bytes(), MOD_TEXTURE_BANK_BYTES_MAX);
  // The smallest possible bank needs two bytes and is still refused, so the limit is exact. The
  // refusal leaves the total as it was.
  EXPECT_EQ(psx_mod_define_texture_bank(257, 1, 1, p.data()), 0);
  EXPECT_EQ(mod_texture_bank_bytes(), MOD_TEXTURE_BANK_BYTES_MAX);
  int32_t w = -1, h = -1;
  EXPECT_EQ(mod_texture_bank_pixels(257, &w, &h), nullptr);
  // A lookup of a valid but undefined bank sets both sizes to 0. Bank 0 and a missing output
  // pointer behave differently, as the next test shows.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Banks, LookupsOfBankZeroOrWithoutOutputsLeaveTheOutputs) {
  const std::vector<uint16_t> p = pixels(2, 2);
  ASSERT_EQ(psx_mod_define_texture_bank(3, 2, 2, p.data()), 1);
  int32_t w = -1, h = -1;
  // Only the low 16 bits count, so 0x10000 is bank 0 and 0x10003 further down is bank 3.
  EXPECT_EQ(mod_texture_bank_pixels(0x10000, &w, &h), nullptr);
  EXPECT_EQ(mod_texture_bank_pixels(3, nullptr, &h), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_NE(mod_texture_bank_pixels(0x10003, &w, &h), nullptr);
  EXPECT_EQ(w, 2);
}

uint32_t s_resolver_calls = 0;
// Starts as a non-null marker, so that finding null later proves the resolver ran its own lookup
// and got nothing.
const void *s_inner = reinterpret_cast<const void *>(1);

// Runs in the middle of a lookup and asks for the same bank before defining it. That inner lookup
// must return null without calling the resolver again, or the two would call each other without
// end. Only bank 40 is ever defined; others stay unresolved.
void resolver(uint32_t bank) {
  ++s_resolver_calls;
  int32_t w = 0, h = 0;
  s_inner = mod_texture_bank_pixels(bank, &w, &h);  // no second call from in here
  if (bank == 40) {
    const std::vector<uint16_t> p = pixels(4, 4);
    psx_mod_define_texture_bank(bank, 4, 4, p.data());
  }
}

TEST_F(Banks, ResolverDefinesBanksOnFirstUseWithoutRecursing) {
  psx_mod_set_texture_bank_resolver(resolver);
  s_resolver_calls = 0;
  int32_t w = 0, h = 0;
  // The first lookup misses, calls the resolver and then finds the bank it has just defined, all
  // within one call.
  EXPECT_NE(mod_texture_bank_pixels(40, &w, &h), nullptr);
  EXPECT_EQ(s_resolver_calls, 1u);
  EXPECT_EQ(s_inner, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_NE(mod_texture_bank_pixels(40, &w, &h), nullptr);
  EXPECT_EQ(s_resolver_calls, 1u);  // defined now
  EXPECT_EQ(mod_texture_bank_pixels(41, &w, &h), nullptr);
  EXPECT_EQ(s_resolver_calls, 2u);
  // Withdraws the resolver. Bank 41 is still undefined, so a resolver left in place would raise
  // the count to 3.
  mod_texture_banks_reset_plugin_settings();
  EXPECT_EQ(mod_texture_bank_pixels(41, &w, &h), nullptr);
  EXPECT_EQ(s_resolver_calls, 2u);
}

TEST_F(Banks, SixteenPacketArenasOfAtLeastFortyBytes) {
  // 39 bytes is one short of the minimum. The refused request must not use up one of the sixteen
  // places counted below.
  EXPECT_EQ(psx_mod_alloc_texture_packet_memory(39, 4), 0u);
  for (int i = 0; i < 16; ++i) EXPECT_NE(psx_mod_alloc_texture_packet_memory(40, 4), 0u) << i;
  EXPECT_EQ(psx_mod_alloc_texture_packet_memory(40, 4), 0u);
}

TEST_F(Banks, PacketsCarryABankOnlyInsideAnArena) {
  // 72 bytes hold exactly two packets of 36 bytes, which makes arena + 36 the last start that
  // fits. At arena + 40 the packet would end at byte 76.
  const uint32_t arena = psx_mod_alloc_texture_packet_memory(72, 4);
  ASSERT_NE(arena, 0u);
  struct Case {
    uint32_t address;
    uint32_t command, count;
    uint32_t bank;
  } cases[] = {
      {arena, 0x35, 9, 0xBEEF},
      {arena + 36, 0x35, 9, 0xBEEF},                // the arena's last 36 bytes
      {(arena + 36) | 0xA0000000u, 0x35, 9, 0xBEEF},  // any segment
      {arena + 40, 0x35, 9, 0},                     // one word later
      {arena - 4, 0x35, 9, 0},
      {arena, 0x34, 9, 0xBEEF},
      {arena, 0x37, 9, 0xBEEF},
      {arena, 0x38, 9, 0},
      {arena, 0x24, 9, 0},
      {arena, 0x35, 8, 0},
  };
  for (const Case &c : cases) {
    // The bank bytes are present in each case, so an expected 0 can only come from the address,
    // the command or the word count.
    std::vector<uint32_t> words = packet(0xBEEF, c.command);
    EXPECT_EQ(mod_texture_packet_bank(c.address, words.data(), c.count), c.bank)
        << std::hex << c.address << " " << c.command;
  }
  EXPECT_EQ(mod_texture_packet_bank(arena, nullptr, 9), 0u);
  EXPECT_EQ(mod_texture_packet_bank(arena, packet(0).data(), 9), 0u);  // an ordinary packet
}

TEST_F(Banks, PrecisionFootersAreCheckedValueByValue) {
  // 80 bytes leave one spare word after a 76-byte packet with footer, so the starts at 0 and 4 fit
  // and the one at 8 would end at 84.
  const uint32_t arena = psx_mod_alloc_texture_packet_memory(80, 8);
  ASSERT_NE(arena, 0u);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float factor2, x0;
    int result;
  } cases[] = {
      {1.0f, -2048.0f, 1}, {0.5f, 2048.0f, 1}, {0.0f, 0.0f, 0}, {-0.5f, 0.0f, 0}, {1.5f, 0.0f, 0},
      {1.0f, 2048.5f, 0},  {1.0f, -2049.0f, 0}, {nan, 0.0f, 0}, {1.0f, inf, 0},   {1.0f, nan, 0},
  };
  for (const Case &c : cases) {
    // The varied factor is the second of three and the varied position is the first of six; the
    // other values are valid, so each refusal has one cause.
    const float values[9] = {0.25f, c.factor2, 1.0f, c.x0, 2.0f, -3.5f, 4.0f, 5.0f, 6.0f};
    store_footer_packet(arena, values);
    float f[3] = {}, xy[6] = {};
    EXPECT_EQ(mod_texture_packet_precision(arena, f, xy), c.result) << c.factor2 << " " << c.x0;
    if (c.result) {
      EXPECT_EQ(f[1], c.factor2);
      EXPECT_EQ(xy[0], c.x0);
      EXPECT_EQ(xy[5], 6.0f);
    }
  }
  const float good[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
  store_footer_packet(arena, good);
  float f[3], xy[6];
  EXPECT_EQ(mod_texture_packet_precision(arena | 0xA0000000u, f, xy), 1);
  store_footer_packet(arena + 4, good);  // the footer's last word is the arena's last
  EXPECT_EQ(mod_texture_packet_precision(arena + 4, f, xy), 1);
  EXPECT_EQ(mod_texture_packet_precision(arena + 8, f, xy), 0);  // it would pass the arena's end
  store_footer_packet(arena, good);
  psx_host_write_word(arena + 36, 0);
  EXPECT_EQ(mod_texture_packet_precision(arena, f, xy), 0);  // no tag
}

TEST_F(Banks, BatchingOnlyForPlainBlendsWithoutMaskChecks) {
  // Batching is off until a plugin asks for it, even for a blend that is accepted below.
  EXPECT_EQ(mod_texture_bank_batchable(1, 0, 0), 0);
  psx_mod_set_texture_bank_batching(5);
  struct Case {
    int selected, mask, blend, result;
  } cases[] = {{1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 2, 0}, {1, 0, 3, 1}, {1, 0, -1, 0},
               {1, 0, 4, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(mod_texture_bank_batchable(c.selected, c.mask, c.blend), c.result) << c.blend;
  // Resetting the plugin settings brings back the starting state, so one plugin's choice does not
  // carry over to the next.
  mod_texture_banks_reset_plugin_settings();
  EXPECT_EQ(mod_texture_bank_batchable(1, 0, 0), 0);
}

TEST_F(Banks, TheGpuAsksThroughTheRuntimesHooks) {
  const uint32_t arena = psx_mod_alloc_texture_packet_memory(40, 4);
  const std::vector<uint32_t> w = packet(0x0102);
  EXPECT_EQ(psx_mod_texture_packet_bank(arena, w.data(), 9), 0);  // no runtime
  // The same packet gave 0 a moment ago. With the runtime marked initialized and its hooks
  // registered, the GPU's question reaches the arena check.
  MorvathenV4::state().initialized = true;
  MorvathenV4::mods_runtime_register_hooks();
  EXPECT_EQ(psx_mod_texture_packet_bank(arena, w.data(), 9), 0x0102);
}

// The GPU draws a 15-bit textured triangle from words read at `source`.
u16 draw_at(uint32_t source, const std::vector<uint32_t> &words) {
  gr_set_backend(0);
  sw_renderer_set_scale(1);
  gpu_init();
  const auto gp0 = [](uint32_t word, uint32_t from) {
    // The source address goes in before the word it belongs to, since the GPU judges a packet by
    // where its words were read. Setup words use 0xFFFFFFFF, which lies in no arena.
    gpu_set_gp0_source(from);
    gpu_write_gp0(word);
  };
  gp0(0xE3000000u, 0xFFFFFFFFu);
  gp0(0xE4000000u | 511u << 10 | 1023u, 0xFFFFFFFFu);
  gp0(0xE5000000u, 0xFFFFFFFFu);
  gp0(0xA0000000u, 0xFFFFFFFFu);  // white texels at (256, 0), 64 x 64
  gp0(0x00000100u, 0xFFFFFFFFu);
  gp0(0x00400040u, 0xFFFFFFFFu);
  // Each word carries two 16-bit pixels, so 64 x 64 texels take 2048 words. Sending fewer would
  // leave the GPU taking the triangle's words as image data.
  for (int i = 0; i < 64 * 64 / 2; ++i) gp0(0x7FFF7FFFu, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < 9; ++i) gp0(words[i], source + 4 * i);
  // (24, 24) lies well inside the triangle: 8 right and 8 down from its corner, where the sum may
  // go up to 48.
  return gr_vram_read(24, 24);
}

TEST_F(Banks, BankPacketsAreDroppedWithoutTheOpenGlRenderer) {
  const uint32_t arena = psx_mod_alloc_texture_packet_memory(64, 4);
  MorvathenV4::state().initialized = true;
  MorvathenV4::mods_runtime_register_hooks();
  // Vertices (16,16) (64,16) (16,64); texels (0,0) (48,0) (0,48) of the
  // 15-bit page at x 256.
  const auto triangle = [](uint16_t bank) {
    // Colour 0x80 in each channel leaves the texel unchanged, so white arrives as 0x7FFF. The
    // upper half of word 5, 0x0104, selects the 15-bit page at x 256.
    std::vector<uint32_t> w = {0x34808080u, 0x00100010u, 0x00000000u, 0x00808080u, 0x00100040u,
                               0x01040030u, 0x00808080u, 0x00400010u, 0x00003000u};
    w[3] |= uint32_t(bank & 0xFF) << 24;
    w[6] |= uint32_t(bank >> 8) << 24;
    return w;
  };
  EXPECT_EQ(draw_at(0x80100000u, triangle(5)), 0x7FFFu);  // outside every arena: an ordinary packet
  EXPECT_EQ(draw_at(arena, triangle(0)), 0x7FFFu);
  // A dropped packet leaves the pixel at 0. This relies on draw_at starting from a blank
  // framebuffer, because the draws before it put white at the same spot.
  EXPECT_EQ(draw_at(arena, triangle(5)), 0u);
}

}  // namespace
