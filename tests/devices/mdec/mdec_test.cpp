// MDEC decode of blocks with known coefficients to known pixels (worked out by
// hand from the decoder's IDCT and colour definitions with the standard IDCT
// matrix), registers, DMA side, movie predicates and snapshot.
#include "devices/mdec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/psx_cycles.h"
#include "devices/mdec_diag.h"
#include "devices/mdec_kernels.h"

namespace {

constexpr u32 kData = 0x1F801820, kCtrl = 0x1F801824;

// The standard IDCT matrix, rows = frequency, columns = position.
const u16 kStdIdct[64] = {
    0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707,
    0xB8E3, 0x9592, 0x8275, 0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641, 0x6A6D, 0xE707,
    0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592, 0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D,
    0x5A82, 0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3, 0x30FB, 0x89BE, 0x7641, 0xCF04,
    0xCF04, 0x7641, 0x89BE, 0x30FB, 0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707};

void send(u32 w) { mdec_write(kData, w); }
u32 status() { return mdec_read(kCtrl); }
u32 out_word() { return mdec_read(kData); }

MdecDebugState dbg() {
  MdecDebugState s;
  mdec_debug_get_state(&s);
  return s;
}

// Every quantisation entry `q`, both tables (bit 0 clear).
void load_quant(u8 q) {
  send(0x40000000);
  for (int i = 0; i < 16; ++i) send(q * 0x01010101u);
}

void load_std_idct() {
  send(0x60000000);
  for (int i = 0; i < 32; ++i) send(kStdIdct[2 * i] | u32(kStdIdct[2 * i + 1]) << 16);
}

struct Mdec : ::testing::Test {
  void SetUp() override {
    psx_cycle_count = 0;
    mdec_init();
    mdec_write(kCtrl, 0x80000000);
    load_quant(8);
    load_std_idct();
  }
};

TEST(MdecRegisters, StatusAfterResetAndEnables) {
  mdec_init();
  mdec_write(kCtrl, 0x80000000);
  EXPECT_EQ(status(), 0x8604FFFFu);
  mdec_write(kCtrl, 0xC0000000);
  EXPECT_EQ(status(), 0x9604FFFFu);
  mdec_write(kCtrl, 0x60000000);  // enables only, no reset; the output request needs output
  EXPECT_EQ(status(), 0x9604FFFFu);
}

TEST(MdecRegisters, ZeroWordDecodeDoesNothing) {
  mdec_init();
  send(0x30000000);
  EXPECT_EQ(status() & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(dbg().busy, 0u);
  EXPECT_EQ(status() >> 29 & 1, 0u);
}

TEST(MdecRegisters, ParameterCountdownAndBusy) {
  mdec_init();
  send(0x30000100);  // 24-bit decode of 0x100 words
  EXPECT_EQ(status() & 0xFFFF, 0x00FFu);
  EXPECT_EQ(status() >> 25 & 3, 2u);
  EXPECT_EQ(status() >> 29 & 1, 1u);
  send(0xFE00FE00);
  EXPECT_EQ(status() & 0xFFFF, 0x00FEu);
}

TEST_F(Mdec, QuantCommandWithoutChromaCopiesLuma) {
  send(0x40000000);
  for (int i = 0; i < 16; ++i) send(0x04030201u + i * 0x04040404u);
  std::vector<u8> blob(mdec_snapshot_bytes());
  mdec_snapshot_write(blob.data());
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(blob[68 + i], u8(i + 1)) << i;
    EXPECT_EQ(blob[132 + i], u8(i + 1)) << i;
  }
}

// DC 100 with Q[0] = 8: coefficient 800; pass 1 gives (800 * 2896 + 0xFFF) >> 13
// = 283, pass 2 (283 * 2896 + 0xFFF) >> 13 = 100. DC -50: -400, -141, -50.
TEST_F(Mdec, MonochromeDcOnlyBlock) {
  send(0x28000001);  // 8-bit monochrome, 1 word
  send(0xFE000464);
  EXPECT_EQ(dbg().output_size, 64u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out_word(), 0xE4E4E4E4u) << i;  // 100 ^ 0x80
  EXPECT_EQ(status() >> 31, 1u);
  send(0x2C000001);  // signed output
  send(0xFE0007CE);  // DC -50
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out_word(), 0xCECECECEu) << i;
}

// DC 100 plus one AC coefficient 40 at zigzag position 1 (horizontal frequency 1):
// every row reads 107 106 104 101 99 96 94 93.
TEST_F(Mdec, MonochromeBlockWithAcCoefficient) {
  send(0x28000002);
  send(0x00280464);  // DC (scale 1, 100), AC (run 0, 40)
  send(0xFE000000);  // AC (run 0, 0), end of block
  const u8 row[8] = {235, 234, 232, 229, 227, 224, 222, 221};
  for (int r = 0; r < 8; ++r) {
    const u32 w0 = out_word(), w1 = out_word();
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(u8(w0 >> (8 * c)), row[c]) << "row " << r << " col " << c;
      EXPECT_EQ(u8(w1 >> (8 * c)), row[4 + c]) << "row " << r << " col " << 4 + c;
    }
  }
  EXPECT_EQ(dbg().decode_blocks, 1u);
  EXPECT_EQ(dbg().decode_stop_reason, 1u);
}

// 4-bit output keeps each byte's top nibble, two pixels a byte with the first
// in the low nibble: the rows above become EE EE EE DD (32 bytes a block).
TEST_F(Mdec, MonochromeFourBitPacksTwoPixelsAByte) {
  send(0x20000002);
  send(0x00280464);
  send(0xFE000000);
  EXPECT_EQ(dbg().output_size, 32u);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(out_word(), 0xDDEEEEEEu) << "row " << r;
  EXPECT_EQ(status() >> 31, 1u);
  send(0x24000001);  // signed: DC -50 is 0xCE, nibble C
  send(0xFE0007CE);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out_word(), 0xCCCCCCCCu) << i;
}

// FE00h padding after the last block (DMA blocks of 32 words) starts no block.
TEST_F(Mdec, TrailingPaddingDecodesNothing) {
  send(0x28000004);
  send(0xFE000064);
  for (int i = 0; i < 3; ++i) send(0xFE00FE00);
  EXPECT_EQ(dbg().decode_blocks, 1u);
  EXPECT_EQ(dbg().output_size, 64u);
}

// Cr 0, Cb 40 and Y1..Y4 = 100, -50, 0, 100 (all DC only, quant scale 1, so
// with Q[0] = 8 each DC level is its sample). Chroma terms: R + 0,
// G + ((-3520 & ~31) + 128) >> 8 = -14, B + (40 * 454 + 128) >> 8 = 71.
const u32 kMacroblock[6] = {0xFE000000, 0xFE000428, 0xFE000464, 0xFE0007CE, 0xFE000000, 0xFE000464};
const u8 kQuarterRgb[4][3] = {{228, 214, 255}, {78, 64, 149}, {128, 114, 199}, {228, 214, 255}};

TEST_F(Mdec, Colour24BitMacroblock) {
  send(0x30000006);
  for (u32 w : kMacroblock) send(w);
  std::vector<u8> bytes;
  for (int i = 0; i < 192; ++i) {
    const u32 w = out_word();
    for (int b = 0; b < 4; ++b) bytes.push_back(u8(w >> (8 * b)));
  }
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      const u8 *want = kQuarterRgb[(row / 8) * 2 + col / 8];
      const u8 *got = &bytes[(row * 16 + col) * 3];
      EXPECT_EQ(got[0], want[0]) << row << "," << col;
      EXPECT_EQ(got[1], want[1]) << row << "," << col;
      EXPECT_EQ(got[2], want[2]) << row << "," << col;
    }
  EXPECT_EQ(dbg().dma_read_underflows, 0u);
  EXPECT_EQ(out_word(), 0u);  // the 193rd read
  EXPECT_EQ(dbg().dma_read_underflows, 1u);
}

TEST_F(Mdec, Colour15BitMacroblockWithBit15) {
  const u16 want[4] = {0x7F7D, 0x4D0A, 0x65D0, 0x7F7D};
  for (u32 cmd : {0x38000006u, 0x3A000006u}) {
    send(cmd);
    for (u32 w : kMacroblock) send(w);
    const u16 flip = (cmd & 0x02000000) ? 0x8000 : 0;
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 16; col += 2) {
        const u32 w = out_word();
        EXPECT_EQ(u16(w), want[(row / 8) * 2 + col / 8] ^ flip) << row << "," << col;
        EXPECT_EQ(u16(w >> 16), want[(row / 8) * 2 + col / 8] ^ flip) << row << "," << col + 1;
      }
  }
}

TEST(MdecColour, MidGrey15Bit) {
  u8 rgb[3];
  mdec_emit_rgb_pixel(0, 0, 0, 0, rgb);
  EXPECT_EQ(mdec_rgb15(rgb, 0, 0), 0x4210);
  EXPECT_EQ(mdec_rgb15(rgb, 0, 1), 0x0000);
  EXPECT_EQ(mdec_rgb15(rgb, 1, 0), 0xC210);
}

TEST_F(Mdec, InputEndingInsideMacroblockOutputsNothing) {
  send(0x30000004);  // Cr, Cb, Y1, Y2 only
  for (int i = 0; i < 4; ++i) send(kMacroblock[i]);
  EXPECT_EQ(dbg().decode_stop_reason, 6u);
  EXPECT_EQ(dbg().decode_macroblocks, 0u);
  EXPECT_EQ(dbg().output_size, 0u);
  EXPECT_EQ(status() >> 31, 1u);
}

TEST_F(Mdec, DmaRunStopsWhenOutputIsPending) {
  std::vector<u32> run = {0x38000006};
  run.insert(run.end(), kMacroblock, kMacroblock + 6);
  run.push_back(0x38000006);
  EXPECT_EQ(mdec_dma_write_ready(), 1);
  EXPECT_EQ(mdec_dma_write_words(run.data(), u32(run.size())), 7u);
  EXPECT_EQ(mdec_dma_write_ready(), 0);
  EXPECT_EQ(mdec_dma_read_ready(), 1);
  std::vector<u32> out(200);
  EXPECT_EQ(mdec_dma_read_words(out.data(), 200), 128u);
  EXPECT_EQ(u16(out[0]), 0x7F7D);
  EXPECT_EQ(mdec_dma_read_ready(), 0);
  EXPECT_EQ(mdec_dma_write_ready(), 1);
}

TEST_F(Mdec, MoviePredicateWindow) {
  EXPECT_EQ(mdec_color_age_cycles(), -1);
  EXPECT_EQ(mdec_recently_active(1000), 0);
  psx_cycle_count = 5000000;
  send(0x30000006);
  for (u32 w : kMacroblock) send(w);
  psx_cycle_count += 169344;
  EXPECT_EQ(mdec_recently_active(0), 1);
  EXPECT_EQ(mdec_color_age_cycles(), 169344);
  psx_cycle_count += 1;
  EXPECT_EQ(mdec_recently_active(0), 0);
  EXPECT_EQ(mdec_recently_active(1), 1);
  const u32 count = mdec_get_decode_count();
  send(0x28000001);  // monochrome decodes do not count as movie frames
  send(0xFE000064);
  EXPECT_EQ(mdec_get_decode_count(), count + 1);
  EXPECT_EQ(mdec_recently_active(0), 0);
}

// The vector transform equals the definition bit for bit, also for tables
// that no guest command can produce (a restored state may carry any value).
TEST(MdecIdct, FastTransformEqualsDefinition) {
  std::mt19937 rng(1234);
  for (int t = 0; t < 40; ++t) {
    alignas(16) s16 table[64];
    for (auto &v : table) v = s16(t < 20 ? s16(rng() % 8192) - 4096 : s16(rng()));
    if (t == 0)
      for (int n = 0; n < 64; ++n) table[8 * (n % 8) + n / 8] = s16(s16(kStdIdct[n]) >> 3);
    MdecIdctPlan plan;
    mdec_idct_plan(&plan, table);
    for (int b = 0; b < 200; ++b) {
      alignas(16) s16 a[64], f[64];
      for (int i = 0; i < 64; ++i) {
        const u32 r = rng();
        a[i] = (b % 3 == 0 && i > 0) ? 0 : (r & 3) ? 0 : s16(s32(r >> 16 & 0x7FFF) - 0x4000);
      }
      if (b % 7 == 0) a[0] = s16(-0x4000);
      std::memcpy(f, a, sizeof a);
      mdec_idct_reference(table, a);
      mdec_idct_fast(&plan, f);
      ASSERT_EQ(std::memcmp(a, f, sizeof a), 0) << "table " << t << " block " << b;
    }
  }
}

TEST(MdecSnapshot, IdleBlobAfterStartUp) {
  mdec_init();
  ASSERT_EQ(mdec_snapshot_bytes(), 340u);
  std::vector<u8> blob(340);
  mdec_snapshot_write(blob.data());
  u32 version;
  std::memcpy(&version, blob.data(), 4);
  EXPECT_EQ(version, 1u);
  for (int i = 196; i < 324; ++i) EXPECT_EQ(blob[i], 0) << i;
  u64 age;
  std::memcpy(&age, blob.data() + 332, 8);
  EXPECT_EQ(age, ~u64(0));  // "no colour decode"
}

TEST(MdecSnapshot, LoadingIdleStateDoesNotLookLikeAMovie) {
  psx_cycle_count = 10000000;
  mdec_init();
  std::vector<u8> blob(mdec_snapshot_bytes());
  mdec_snapshot_write(blob.data());
  ASSERT_EQ(mdec_snapshot_read(blob.data(), u32(blob.size())), 1);
  EXPECT_EQ(mdec_recently_active(0), 0);
  EXPECT_EQ(mdec_color_age_cycles(), -1);
}

TEST_F(Mdec, SnapshotKeepsColourDecodeAge) {
  psx_cycle_count = 3000000;
  send(0x30000006);
  for (u32 w : kMacroblock) send(w);
  psx_cycle_count += 1000;
  std::vector<u8> blob(mdec_snapshot_bytes());
  mdec_snapshot_write(blob.data());
  psx_cycle_count = 9000000;
  ASSERT_EQ(mdec_snapshot_read(blob.data(), u32(blob.size())), 1);
  EXPECT_EQ(mdec_color_age_cycles(), 1000);
  // the unread output came back whole: first pixel (228, 214, 255), then R of the second
  EXPECT_EQ(out_word(), 0xE4FFD6E4u);
}

TEST_F(Mdec, BadBlobsAreRefusedAndChangeNothing) {
  send(0x28000001);
  send(0xFE000064);
  out_word();  // output_pos 4
  std::vector<u8> good(mdec_snapshot_bytes());
  mdec_snapshot_write(good.data());
  std::vector<u8> before = good;

  auto refused = [&](std::vector<u8> blob, u32 len, const char *what) {
    EXPECT_EQ(mdec_snapshot_validate(blob.data(), len, nullptr), 0) << what;
    EXPECT_EQ(mdec_snapshot_read(blob.data(), len), 0) << what;
    std::vector<u8> now(mdec_snapshot_bytes());
    mdec_snapshot_write(now.data());
    EXPECT_EQ(now, before) << what;
  };
  refused(good, 339, "339 bytes");
  std::vector<u8> v2 = good;
  v2[0] = 2;
  refused(v2, u32(v2.size()), "version 2");
  std::vector<u8> m_low = good;
  m_low[48] = 8;  // output_pos 8 above m = 4
  m_low[328] = 4;
  m_low[329] = m_low[330] = m_low[331] = 0;
  refused(m_low, u32(m_low.size()), "m below output_pos");
  std::vector<u8> busy_over = good;
  busy_over[8] = 2;  // expected 2 halfwords
  busy_over[64] = 1;  // busy
  busy_over[324] = 4;  // but 4 received
  busy_over.resize(340 + 8 + 64);
  refused(busy_over, u32(busy_over.size()), "more halfwords than the command takes");
  std::vector<u8> depth = good;
  depth[62] = 7;
  refused(depth, u32(depth.size()), "depth 7");
  std::vector<u8> longer = good;
  longer.push_back(0);
  refused(longer, u32(longer.size()), "a trailing byte");
  std::vector<u8> many = good;
  many[326] = 0x40;  // n = 0x400000 + the halfwords present
  many[327] = 0;
  refused(many, u32(many.size()), "n above 0x400000");
  std::vector<u8> huge = good;
  huge[331] = 0x01;  // m above 0x800000
  refused(huge, u32(huge.size()), "m above 0x800000");
  EXPECT_EQ(mdec_snapshot_validate(nullptr, 340, nullptr), 0);
  EXPECT_EQ(mdec_snapshot_validate(good.data(), good.size(), nullptr), 1);
}

TEST_F(Mdec, HalfReceivedCommandSurvivesSnapshot) {
  send(0x38000005);  // 15-bit decode of 5 words
  send(kMacroblock[0]);
  send(kMacroblock[1]);
  send(kMacroblock[2]);
  std::vector<u8> blob(mdec_snapshot_bytes());
  mdec_snapshot_write(blob.data());
  mdec_init();  // fresh decoder: no parameter buffer at all
  load_quant(8);
  load_std_idct();
  ASSERT_EQ(mdec_snapshot_read(blob.data(), u32(blob.size())), 1);
  EXPECT_EQ(dbg().busy, 1u);
  EXPECT_EQ(dbg().expected_halfwords, 10u);
  EXPECT_EQ(dbg().input_count, 6u);
  send(kMacroblock[3]);
  send(kMacroblock[4]);  // ends before Y4
  EXPECT_EQ(dbg().decode_stop_reason, 7u);
  EXPECT_EQ(dbg().decode_input_end, 10u);
}

// A restored command that still expects many halfwords gets a buffer large
// enough for all of them.
TEST_F(Mdec, RestoredCommandGetsRoomForItsParameters) {
  send(0x30000000 | 300);  // 600 halfwords expected
  send(0xFE00FE00);
  std::vector<u8> blob(mdec_snapshot_bytes());
  mdec_snapshot_write(blob.data());
  mdec_init();
  ASSERT_EQ(mdec_snapshot_read(blob.data(), u32(blob.size())), 1);
  for (int i = 0; i < 299; ++i) send(0xFE00FE00);
  EXPECT_EQ(dbg().busy, 0u);
  EXPECT_EQ(dbg().decode_input_end, 600u);
}

}  // namespace
