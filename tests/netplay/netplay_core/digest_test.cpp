// Frame digests: standard CRC-32 (checked against zlib's) over the CPU
// record's words in their fixed order, and the pad / history-frame pair.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "netplay/netplay_state_digest.h"

namespace {

// The reference value comes from zlib, so the digest is not checked against its own code.
uint32_t zcrc(const std::vector<uint8_t> &bytes) {
  return uint32_t(crc32(0L, bytes.data(), uInt(bytes.size())));
}

// Copies the bytes as they lie in memory, so words enter in the host's byte order.
void append(std::vector<uint8_t> &out, const void *p, size_t n) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  out.insert(out.end(), b, b + n);
}

// The words within each register array differ from one another, so leaving one out or swapping two
// changes the CRC.
CPUState sample_cpu() {
  CPUState c{};
  for (int i = 0; i < 32; ++i) {
    c.gpr[i] = 0x01010101u * uint32_t(i);
    c.cop0[i] = 0xC0000000u + uint32_t(i);
    c.gte_data[i] = 0x1000u + uint32_t(i);
    c.gte_ctrl[i] = 0x2000u + uint32_t(i);
  }
  c.pc = 0x80012344u;
  c.hi = 0xDEADBEEFu;
  c.lo = 0x12345678u;
  return c;
}

}  // namespace

TEST(NetplayDigest, TheCpuPartIsTheCrcOfItsWordsEndToEnd) {
  const CPUState c = sample_cpu();
  std::vector<uint8_t> bytes;
  // The order of these calls is part of what is tested: a CRC depends on the sequence of its
  // bytes, so the same words in another order would not match.
  append(bytes, c.gpr, 128);
  append(bytes, &c.pc, 4);
  append(bytes, &c.hi, 4);
  append(bytes, &c.lo, 4);
  // Twelve bytes from index 12 are three words, cop0[12] to cop0[14]; the other cop0 words stay
  // out.
  append(bytes, &c.cop0[12], 12);
  append(bytes, c.gte_data, 128);
  append(bytes, c.gte_ctrl, 128);
  ASSERT_EQ(bytes.size(), 408u);  // 32 + 3 + 3 + 64 words
  NetplayDigestParts p;
  netplay_core_digest_parts(&c, &p);
  EXPECT_EQ(p.cpu, zcrc(bytes));
  std::vector<uint8_t> five;
  // The core digest is a CRC over the five part digests, 20 bytes in all. The shifts put the low
  // byte first on any host: 0x11223344 enters as 44 33 22 11.
  for (uint32_t v : {p.cpu, p.clk, p.tim, p.ram, p.dirty})
    for (int i = 0; i < 4; ++i) five.push_back(uint8_t(v >> (8 * i)));
  EXPECT_EQ(p.core, zcrc(five));
  EXPECT_EQ(netplay_core_digest(&c), p.core);
}

TEST(NetplayDigest, ThePcCountsAndOtherCop0WordsDoNot) {
  const CPUState a = sample_cpu();
  CPUState b = a;
  b.pc = 0;
  NetplayDigestParts pa, pb;
  netplay_core_digest_parts(&a, &pa);
  netplay_core_digest_parts(&b, &pb);
  // The changed pc reaches the core digest through the CPU part, while the clock part stays the
  // same.
  EXPECT_NE(pa.cpu, pb.cpu);
  EXPECT_NE(pa.core, pb.core);
  EXPECT_EQ(pa.clk, pb.clk);
  CPUState c = a;
  c.cop0[8] ^= 1;   // BadVaddr is no part of it
  c.cop0[12] ^= 1;  // SR is
  // This copy changes only cop0[8] and must keep the digest. That shows the difference found for
  // the copy above, which changes both words, comes from cop0[12].
  CPUState d = a;
  d.cop0[8] ^= 1;
  EXPECT_EQ(netplay_core_digest(&d), netplay_core_digest(&a));
  EXPECT_NE(netplay_core_digest(&c), netplay_core_digest(&a));
}

TEST(NetplayDigest, NoRecordGivesZeroes) {
  NetplayDigestParts p;
  // A non-zero fill first, so the zeroes checked below must have been written by the call.
  std::memset(&p, 0xAB, sizeof p);
  netplay_core_digest_parts(nullptr, &p);
  // The OR is zero only when all six digests are zero.
  EXPECT_EQ(p.cpu | p.clk | p.tim | p.ram | p.dirty | p.core, 0u);
  EXPECT_EQ(netplay_core_digest(nullptr), 0u);
}

TEST(NetplayHistoryFrame, APadRoundTripKeepsButtonsLeftStickAndAnalog) {
  const PsxNetPad pad{0xFFDF, 0x20, 0xF0, 0x11, 0x22, 1, 1};
  VoskInputFrame f;
  netplay_ih_pad_to_frame(&pad, 42, 0, &f);
  EXPECT_EQ(f.tick, 42u);
  EXPECT_EQ(f.valid, 1);
  EXPECT_EQ(f.invented, 0);
  EXPECT_EQ(f.buttons, 0xFFDF);
  // The frame holds stick positions relative to the centre 0x80: 0x20 becomes -96 and 0xF0 becomes
  // 112. The way back adds the centre again.
  EXPECT_EQ(f.stick_x, 0x20 - 0x80);
  EXPECT_EQ(f.stick_y, 0xF0 - 0x80);
  PsxNetPad back;
  netplay_ih_frame_to_pad(&f, &back);
  EXPECT_EQ(back.buttons, 0xFFDF);
  EXPECT_EQ(back.lx, 0x20);
  EXPECT_EQ(back.ly, 0xF0);
  EXPECT_EQ(back.rx, 0x80);  // the right stick is not carried
  EXPECT_EQ(back.ry, 0x80);
  EXPECT_EQ(back.analog, 1);
  EXPECT_EQ(back.present, 1);
}

TEST(NetplayHistoryFrame, InvalidAndMissingInputs) {
  VoskInputFrame f{};
  PsxNetPad pad;
  netplay_ih_frame_to_pad(&f, &pad);  // valid byte 0: the raw default
  // In the pad's field order: no button pressed (the bits are active low), four centred stick
  // axes, analog off, present set.
  const uint8_t want[8] = {0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(&pad, want, 8), 0);
  // Without a pad the frame gets released buttons; the third argument alone decides whether it is
  // marked as invented.
  netplay_ih_pad_to_frame(nullptr, 7, 0, &f);
  EXPECT_EQ(f.buttons, 0xFFFF);
  EXPECT_EQ(f.invented, 0);
  EXPECT_EQ(f.analog, 0);
  netplay_ih_pad_to_frame(nullptr, 7, 1, &f);
  EXPECT_EQ(f.invented, 1);
}
