// Machine-state section 9: the 3,124-byte blob (version 1), its field
// offsets, round trips, and refusal of malformed blobs without touching the running SPU.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "util/crc32.h"
#include "spu_test_util.h"

using namespace spu_test;

namespace {

using Blob = std::vector<u8>;

// The writer takes no length, so the buffer must be sized from spu_snapshot_bytes() first.
Blob save() {
  Blob b(spu_snapshot_bytes());
  spu_snapshot_write(b.data());
  return b;
}

// Reads the bytes as little-endian on any host. The top byte is widened to u32 before the shift
// because a value of 0x80 or more would not fit a signed int. Nothing checks that at + 3 lies
// within the blob.
u32 le32(const Blob &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (u32)b[at + 3] << 24; }
void put32(Blob &b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
}

// The 512 register bytes end at 4 + 512 = 516. The 24 voices end at 516 + 24 * 106 = 3060, where
// the 64 bytes of global fields begin, giving 3124 in total.
constexpr size_t kRegs = 4, kVoice = 516, kVoiceBytes = 106;  // after the version word

// Builds a busy SPU so that a field lost in a round trip is likely to show: two looping voices at
// different pitches, sweeping volumes and a reverb that writes to sound RAM.
class SpuSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_spu();
    spu_write(kSpucnt, 0x80C0);
    spu_write(kMainVolL, 0x3FFF);
    spu_write(kMainVolR, 0x8005);  // sweeping
    spu_write(kRevBase, 0x7E000 / 8);
    spu_write(0x1F801D84, 0x2000);
    spu_write(0x1F801D86, 0x2000);
    spu_write(0x1F801DC4, 0x5000);
    spu_write(0x1F801DD0, 0x4000);
    spu_write(0x1F801DD4, 0x100);
    spu_write(0x1F801DE0, 0x80);
    spu_write(0x1F801DFC, 0x6000);
    spu_write(0x1F801DFE, 0x6000);
    spu_write(kEonLo, 0x3);
    std::array<s8, 28> saw;
    // The values run from -8 to 7 and start again, ending at 3, so they stay in the range of a
    // signed 4-bit sample.
    for (int i = 0; i < 28; ++i) saw[i] = (s8)(i % 16 - 8);
    // Flag 0x04 marks the loop start here and 0x03 on the next block jumps back to it, so both
    // voices keep playing.
    upload(0x1000, block(2, 1, 0x04, saw));
    upload(0x1010, block(3, 2, 0x03, saw));
    setup_voice(0, 0x1000, 0x0C00, 0x00FF, 0x1FC0);
    setup_voice(1, 0x1000, 0x1800, 0x0A3F, 0x5FCA, 0x8010, 0x2000);
    spu_write(kKonLo, 0x3);
    // The reverb steps on every second frame, so an odd count stops between steps and its phase
    // has to be saved correctly.
    run(777);
  }
};

TEST_F(SpuSnapshot, BlobIs3124BytesWithFieldsAtTheirOffsets) {
  EXPECT_EQ(spu_snapshot_bytes(), 3124u);
  EXPECT_EQ(le32(save(), 0), 1u);  // version
  spu_write(kXferAddr, 0x123);
  const Blob b = save();
  EXPECT_EQ(b[kRegs + 0x1AA] | b[kRegs + 0x1AB] << 8, 0x80C0);  // SPUCNT among the registers
  EXPECT_EQ(le32(b, kVoice), 1u);                // voice 0 active
  EXPECT_EQ(le32(b, kVoice + kVoiceBytes), 1u);  // voice 1 active
  // The blob holds the address in bytes, 0x918, not in the register's 8-byte units.
  EXPECT_EQ(le32(b, 3060), 0x123u * 8);          // transfer address
  EXPECT_EQ(le32(b, 3064), 2u);                  // key-on count
  EXPECT_EQ(le32(b, 3072), 0x3u);                // key-on latch
  SpuGlobalState g;
  spu_get_global_state(&g);
  EXPECT_EQ(le32(b, 3087), g.rev_cur);
  EXPECT_EQ(le32(b, 3108), g.capture_pos);
  EXPECT_EQ(b[3081] | b[3082] << 8, g.noise_lfsr);
  EXPECT_EQ((s16)(b[3118] | b[3119] << 8), (s16)spu_read(kMainVolR));  // swept main right level
  SpuVoiceState v1;
  spu_get_voice_state(1, &v1);
  // The voice state packs the sample position above bit 8, while the blob stores it as a word of
  // its own.
  EXPECT_EQ(le32(b, kVoice + kVoiceBytes + 74), (u32)(v1.position_flags >> 8));
  EXPECT_EQ(b[kVoice + kVoiceBytes + 87] | b[kVoice + kVoiceBytes + 88] << 8, v1.env_level);
  EXPECT_EQ(b[kVoice + kVoiceBytes + 93], v1.env_phase);
}

TEST_F(SpuSnapshot, RestoringContinuesExactlyAsTheOriginal) {
  const Blob blob = save();
  // The blob does not contain sound RAM, which the capture buffers and the reverb keep changing,
  // so the test must save and restore it separately.
  const std::vector<u8> ram(spu_get_ram_ptr(), spu_get_ram_ptr() + spu_get_ram_bytes());
  const auto first = render(1500);
  run(333);
  std::copy(ram.begin(), ram.end(), spu_get_ram_ptr());
  ASSERT_EQ(spu_snapshot_read(blob.data(), blob.size()), 1);
  EXPECT_EQ(save(), blob);
  EXPECT_EQ(render(1500), first);
}

TEST_F(SpuSnapshot, WriteReadWriteGivesIdenticalBytes) {
  const Blob a = save();
  // Clearing the SPU first means that the matching bytes can only come from the blob.
  fresh_spu();
  ASSERT_EQ(spu_snapshot_read(a.data(), a.size()), 1);
  EXPECT_EQ(save(), a);
}

TEST_F(SpuSnapshot, WrongSizesAndVersionsAreRefusedWithTheReasonAndChangeNothing) {
  const Blob before = save();
  Blob other = before;
  // A changed key-on count makes a partly applied blob visible in the next save().
  put32(other, 3064, 99);
  struct Case {
    size_t length;
    u32 version;
    const char *reason;
  };
  const Case cases[] = {{3123, 1, "truncated"},
                        {3125, 1, "trailing bytes"},
                        {0, 1, "truncated"},
                        {3124, 0, "version 0"},
                        {3124, 2, "version 2"}};
  for (const Case &c : cases) {
    // The spare byte keeps data() non-null at length 0, so that case tests the length and not the
    // pointer. The calls below pass c.length, never sized.size().
    Blob sized(c.length + 1, 0);
    std::copy(other.begin(), other.begin() + std::min(c.length, other.size()), sized.begin());
    if (c.length >= 4) put32(sized, 0, c.version);
    PsxError why{};
    EXPECT_EQ(spu_snapshot_validate(sized.data(), c.length, &why), 0);
    EXPECT_NE(std::string(why.text).find(c.reason), std::string::npos) << why.text;
    EXPECT_EQ(spu_snapshot_read(sized.data(), c.length), 0);
    EXPECT_EQ(save(), before);
  }
  EXPECT_EQ(spu_snapshot_read(nullptr, 3124), 0);
  EXPECT_EQ(save(), before);
}

struct BadField {
  const char *name;
  size_t offset;
  int width;
  u32 value;
  const char *reason;
};

class SpuSnapshotBad : public SpuSnapshot, public ::testing::WithParamInterface<BadField> {};

TEST_P(SpuSnapshotBad, OutOfRangeFieldIsRefusedBeforeAnythingIsApplied) {
  const BadField &f = GetParam();
  const Blob before = save();
  Blob bad = before;
  // This field lies after the voices but before the bad reverb and capture fields, so a reader
  // that applied values as it checked them would leave 12345 behind.
  put32(bad, 3064, 12345);  // an earlier, valid field that must not be applied either
  // The phases are single bytes; writing four would also overwrite the fields after them.
  if (f.width == 4) put32(bad, f.offset, f.value);
  else bad[f.offset] = (u8)f.value;
  PsxError why{};
  EXPECT_EQ(spu_snapshot_validate(bad.data(), bad.size(), &why), 0);
  EXPECT_NE(std::string(why.text).find(f.reason), std::string::npos) << why.text;
  EXPECT_EQ(spu_snapshot_read(bad.data(), bad.size()), 0);
  EXPECT_EQ(save(), before);
  // The unchanged blob still loads, so the refusal came from the bad field alone.
  EXPECT_EQ(spu_snapshot_read(before.data(), before.size()), 1);
}

// Positions may be 0 to 28 and are read as signed, so 0xFFFFFFFF is reported as -1. The capture
// position must stay below 1024, the size of one capture buffer. The voice entries also cover the
// first and last voice.
INSTANTIATE_TEST_SUITE_P(
    Fields, SpuSnapshotBad,
    ::testing::Values(BadField{"position29", kVoice + 5 * kVoiceBytes + 74, 4, 29, "sample position=29 out of range"},
                      BadField{"positionNeg", kVoice + 0 * kVoiceBytes + 74, 4, 0xFFFFFFFFu,
                               "sample position=-1 out of range"},
                      BadField{"phase4", kVoice + 23 * kVoiceBytes + 93, 1, 4, "envelope phase out of range"},
                      BadField{"revPhase", 3091, 1, 2, "reverb phase out of range"},
                      BadField{"capture", 3108, 4, 0x400, "capture position=1024 out of range"}),
    [](const ::testing::TestParamInfo<BadField> &p) { return std::string(p.param.name); });

TEST_F(SpuSnapshot, PositionTwentyEightIsValidAndFetchesNext) {
  Blob b = save();
  // A block has 28 samples, so 28 means the block is used up and the next frame has to fetch
  // another before it plays.
  put32(b, kVoice + 74, 28);  // voice 0
  ASSERT_EQ(spu_snapshot_read(b.data(), b.size()), 1);
  run(1);
  SpuVoiceState s;
  spu_get_voice_state(0, &s);
  EXPECT_LT(s.position_flags >> 8, 28);
}

// Fields that are not indices are accepted as they come; the SPU must stay
// within its RAM and well defined with any of them (run under the sanitizers).
TEST_F(SpuSnapshot, ExtremeCountersAndAddressesStayHarmless) {
  Blob b = save();
  for (int v = 0; v < 24; ++v) {
    const size_t at = kVoice + v * kVoiceBytes;
    put32(b, at + 4, 0xFFFFFFF8u);   // current address
    put32(b, at + 8, 0xFFFFFFFFu);   // repeat address
    put32(b, at + 78, 0xFFFFFFFFu);  // pitch counter
    b[at + 87] = 0xFF;               // envelope level 0xFFFF
    b[at + 88] = 0xFF;
    put32(b, at + 89, 0x7FFFFFFFu);  // envelope counter
    put32(b, at + 96, 0x80000000u);  // sweep counters
    put32(b, at + 102, 0x7FFFFFFFu);
  }
  // The word written below starts outside sound RAM and is dropped, yet the address still
  // advances: 0xFFFFFFFE + 4 overflows 32 bits to 2.
  put32(b, 3060, 0xFFFFFFFEu);  // transfer address
  put32(b, 3083, 0x80000000u);  // noise timer
  put32(b, 3087, 0xFFFFFFFFu);  // reverb address
  for (size_t at : {size_t(3092), size_t(3096), size_t(3100), size_t(3104)}) put32(b, at, 0x7FFFFFFFu);
  ASSERT_EQ(spu_snapshot_read(b.data(), b.size()), 1);
  const std::vector<u8> before(spu_get_ram_ptr(), spu_get_ram_ptr() + spu_get_ram_bytes());
  spu_dma_write(0x12345678u);  // not stored: the address is outside sound RAM
  EXPECT_TRUE(std::equal(before.begin(), before.end(), spu_get_ram_ptr()));
  spu_write(kXferData, 0xABCD);  // the address wrapped to 2
  EXPECT_EQ((u16)ram16(2), 0xABCD);
  // Enough frames for the extreme counters and addresses to be used and stepped many times.
  run(3000);
  SpuGlobalState g;
  spu_get_global_state(&g);
  // 0x7FFFE is the last halfword of sound RAM, so the reverb address must have been brought back
  // into range.
  EXPECT_LE(g.rev_cur, 0x7FFFEu);
}

TEST_F(SpuSnapshot, PartDigestsCoverRegistersVoicesAndGlobals) {
  const Blob b = save();
  u32 d[3];
  spu_snapshot_part_digests(d);
  // The three ranges, 512, 24 * 106 = 2544 and 64 bytes, cover the blob except for its version
  // word.
  EXPECT_EQ(d[0], crc32_compute(b.data() + kRegs, 512));
  EXPECT_EQ(d[1], crc32_compute(b.data() + kVoice, 2544));
  EXPECT_EQ(d[2], crc32_compute(b.data() + 3060, 64));
  spu_write(0x1F801DC0, 0x1234);  // a register only
  u32 e[3];
  spu_snapshot_part_digests(e);
  EXPECT_NE(e[0], d[0]);
  EXPECT_EQ(e[1], d[1]);
  EXPECT_EQ(e[2], d[2]);
}

}  // namespace

namespace {

// Returns an empty blob if the section is not registered; the size check in the test then fails.
Blob save_cd_input() {
  const PsxStateSection *s = psx_state_section_by_id(PSX_STATE_ID_SPU_CD_INPUT);
  if (!s) return {};
  Blob b(psx_state_section_size(s));
  EXPECT_EQ(psx_state_section_save(s, b.data(), b.size()), b.size());
  return b;
}

s32 cd_fill() {
  SpuDebugInfo info{};
  spu_debug_info(&info);
  return info.cd_fill;
}

// The CD audio the mixer has not consumed yet is machine state: a snapshot
// taken mid-stream hands the same samples to the mixer after a load.
TEST(SpuCdInput, PendingFramesRoundTripThroughTheirSection) {
  fresh_spu();
  std::vector<s16> cd(2 * 3000);
  // The products overflow s16 and wrap, but 37 is odd, so all 6000 samples differ and a shifted or
  // swapped frame would show.
  for (size_t i = 0; i < cd.size(); ++i) cd[i] = (s16)(i * 37);
  spu_cd_audio_push(cd.data(), 3000);
  spu_write(kSpucnt, 0x8001);  // CD audio on
  run(1000);
  const s32 held = cd_fill();
  ASSERT_GT(held, 0);
  ASSERT_LT(held, 3000);
  const Blob before = save_cd_input();
  ASSERT_EQ(before.size(), 4u + 4u + 4u * (size_t)held);  // version, count, frames
  spu_cd_audio_reset();
  // Different frames are left pending so that the load has to replace the ring's contents, not add
  // to them.
  std::vector<s16> other(2 * 50, 7);
  spu_cd_audio_push(other.data(), 50);
  const PsxStateSection *s = psx_state_section_by_id(PSX_STATE_ID_SPU_CD_INPUT);
  PsxError why{};
  ASSERT_EQ(psx_state_section_apply(s, before.data(), before.size(), &why), 1) << why.text;
  EXPECT_EQ(cd_fill(), held);
  EXPECT_EQ(save_cd_input(), before);
  Blob bad = before;
  // The frame count follows the version word. The ring holds 352800 frames, so this is the
  // smallest count that must be refused.
  put32(bad, 4, 352801);  // more frames than the ring holds
  EXPECT_EQ(psx_state_section_validate(s, bad.data(), bad.size(), &why), 0);
}

}  // namespace
