// XA-ADPCM decoding (samples worked out by hand from the 4-bit ADPCM rule
// s = (t << shift) + ((s1*K0 + s2*K1 + 32) >> 6) with K0 = 0, 60, 115, 98,
// K1 = 0, 0, -52, -55), resampling to 44.1 kHz, the volume matrix, XA
// sectors picked out of a read stream, and CD-DA playback with reports.
#include "cdrom_fixture.h"
#include "media/cdrom_audio_xa.h"

using namespace cdtest;

namespace {

using Bytes = std::vector<u8>;

/* Puts nibble `v` as sample `j` of unit `u` of a 128-byte group. */
void nib(u8 *group, int u, int j, u8 v) {
  u8 &b = group[16 + 4 * j + u / 2];
  b = (u & 1) ? u8((b & 0x0F) | (v << 4)) : u8((b & 0xF0) | (v & 0x0F));
}

TEST(XaDecode, StereoGroupByHand) {
  u8 groups[2304] = {};
  u8 *g = groups;
  g[4 + 0] = 0x00;  // unit 0 (left): shift 12, filter 0
  nib(g, 0, 0, 0x1);
  nib(g, 0, 1, 0xF);
  g[4 + 1] = 0x18;  // unit 1 (right): shift 4, filter 1
  nib(g, 1, 0, 0x2);
  g[4 + 2] = 0x2C;  // unit 2 (left): shift 0, filter 2
  nib(g, 2, 0, 0x7);
  g[4 + 3] = 0x3C;  // unit 3 (right): shift 0, filter 3 (98, -55), continuing unit 1's history (8, 8)
  nib(g, 3, 0, 0x8);
  nib(g, 3, 1, 0xF);
  g[4 + 4] = 0x0D;  // unit 4: range 13 -> shift 0
  nib(g, 4, 0, 0x3);
  g[4 + 6] = 0x30;  // unit 6 (left): shift 12, filter 3: saturates, and the clamped value is history
  nib(g, 6, 0, 0x7);
  nib(g, 6, 1, 0x7);
  s32 hl[2] = {0, 0}, hr[2] = {0, 0};
  std::vector<s16> out(2 * CD_XA_MAX_DECODED);
  ASSERT_EQ(cd_xa_decode_sector(groups, 1, hl, hr, out.data()), 2016);
  auto L = [&](int f) { return out[size_t(2 * f)]; };
  auto R = [&](int f) { return out[size_t(2 * f + 1)]; };
  // Units 0/1: frames 0-27.
  EXPECT_EQ(L(0), 4096);
  EXPECT_EQ(L(1), -4096);
  EXPECT_EQ(L(2), 0);
  const s16 right01[] = {32, 30, 28, 26, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 8};
  for (int f = 0; f < 22; f++) EXPECT_EQ(R(f), right01[f]) << f;
  EXPECT_EQ(R(27), 8);
  // Units 2/3: frames 28-55; the shift floors negative sums (-702 >> 6 = -11).
  const s16 left2[] = {7, 13, 18, 22};
  const s16 right3[] = {-3, -12, -16, -14};
  for (int j = 0; j < 4; j++) {
    EXPECT_EQ(L(28 + j), left2[j]) << j;
    EXPECT_EQ(R(28 + j), right3[j]) << j;
  }
  EXPECT_EQ(L(56), 3);
  EXPECT_EQ(R(56), 0);
  // Unit 6: 28672, then 28672 + 43904 clamps to 32767, which feeds the next.
  EXPECT_EQ(L(84), 28672);
  EXPECT_EQ(L(85), 32767);
  EXPECT_EQ(L(86), 25534);  // (32767*98 - 28672*55 + 32) >> 6
  EXPECT_EQ(L(87), 10940);  // (25534*98 - 32767*55 + 32) >> 6
}

TEST(XaDecode, MonoUsesOneHistoryForBothChannels) {
  u8 groups[2304] = {};
  groups[4] = 0x00;
  nib(groups, 0, 0, 0x1);
  groups[5] = 0x18;
  nib(groups, 1, 0, 0x2);
  s32 hl[2] = {0, 0}, hr[2] = {5, 5};
  std::vector<s16> out(2 * CD_XA_MAX_DECODED);
  ASSERT_EQ(cd_xa_decode_sector(groups, 0, hl, hr, out.data()), 4032);
  EXPECT_EQ(out[0], 4096);
  EXPECT_EQ(out[1], 4096);
  EXPECT_EQ(out[2 * 28], 32);
  EXPECT_EQ(out[2 * 28 + 1], 32);
  EXPECT_EQ(out[2 * 29], 30);
  EXPECT_EQ(hr[0], hl[0]);
  EXPECT_EQ(hr[1], hl[1]);
}

TEST(XaResample, LinearInterpolationTruncatesTowardZero) {
  const s16 in[] = {0, 0, 100, -100, 200, -200};
  s16 out[2 * 8] = {};
  ASSERT_EQ(cd_xa_resample(in, 3, 37800, out), 4);
  // g steps by 37,800 modulo 44,100: 0, 37800, 31500 (source 1), 25200 (source 2).
  const s16 expect[] = {0, 0, 85, -85, 171, -171, 200, -200};
  for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], expect[i]) << i;
}

TEST(XaResample, FrameCountsPerSector) {
  std::vector<s16> in(2 * CD_XA_MAX_DECODED), out(2 * CD_XA_MAX_OUTPUT);
  EXPECT_EQ(cd_xa_resample(in.data(), 2016, 37800, out.data()), 2352);
  EXPECT_EQ(cd_xa_resample(in.data(), 4032, 37800, out.data()), 4704);
  EXPECT_EQ(cd_xa_resample(in.data(), 2016, 18900, out.data()), 4704);
  EXPECT_EQ(cd_xa_resample(in.data(), 4032, 18900, out.data()), 9408);
}

TEST(XaVolume, MatrixRule) {
  s16 f[] = {1001, -3, 32767, 32767, -32768, 12345};
  const u8 unity[4] = {0x80, 0, 0, 0x80};
  s16 g[6];
  std::memcpy(g, f, sizeof f);
  cd_xa_apply_volume(g, 3, unity);
  EXPECT_EQ(std::memcmp(g, f, sizeof f), 0);
  const u8 half[4] = {0x40, 0x40, 0x40, 0x40};
  std::memcpy(g, f, sizeof f);
  cd_xa_apply_volume(g, 1, half);
  EXPECT_EQ(g[0], 498);  // (1001*64 >> 7) + (-3*64 >> 7) = 500 + -2
  EXPECT_EQ(g[1], 498);
  const u8 loud[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(g, f, sizeof f);
  cd_xa_apply_volume(g, 3, loud);
  EXPECT_EQ(g[2], 32767);
  EXPECT_EQ(g[3], 32767);
  const u8 swap[4] = {0x00, 0x80, 0x80, 0x00};
  std::memcpy(g, f, sizeof f);
  cd_xa_apply_volume(g, 3, swap);
  EXPECT_EQ(g[4], 12345);
  EXPECT_EQ(g[5], -32768);
}

/* XA sectors at LBAs 100-107: channels 0 and 1 of file 1 alternate; 104 is a
   mono 18.9 kHz sector of channel 0, 107 ends the file on channel 1. */
bool xa_sector(int lba, u8 *s) {
  if (lba < 100 || lba > 107) return false;
  u8 user[2324] = {};
  for (int i = 0; i < 2304; i++) user[i] = u8(i * 31 + lba);
  for (int gi = 0; gi < 18; gi++)
    for (int k = 0; k < 16; k++) user[128 * gi + k] = 0x08;  // shift 4, filter 0
  const u8 channel = u8(lba & 1);
  const u8 coding = lba == 104 ? 0x04 : 0x01;
  const u8 submode = u8(0x64 | (lba == 107 ? 0x80 : 0));
  const u8 sub[4] = {1, channel, submode, coding};
  cd_sector_build_mode2_form2(s, uint32_t(lba), sub, user);
  return true;
}

class Audio : public Cd {
 protected:
  void setup_read(u8 mode, int lba) {
    command(0x0E, {mode});
    take();
    const int a = lba + 150;
    command(0x02, {0x00, cd_to_bcd(uint32_t(a / 75)), cd_to_bcd(uint32_t(a % 75))});
    take();
    command(0x06);
    take();
  }
  static u64 pushed() { return audio_trace_tap_total(1); }
};

TEST_F(Audio, FilteredXaChannelIsDecodedTheOtherNeitherDecodedNorDelivered) {
  mount(xa_sector);
  command(0x0D, {1, 1});
  take();
  setup_read(0xC8, 98);
  const u64 p0 = pushed();
  std::vector<s32> ints;
  for (int guard = 0; guard < 20 && cdrom_get_delivered_lba() < 109; guard++) {
    wait_flag(300000);
    if (flag() == 1) ints.push_back(cdrom_get_delivered_lba());
    if (flag() == 4) ints.push_back(-cdrom_get_delivered_lba());
    take();
  }
  // Data sectors 98, 99 give INT1; channel 1 (101, 103, 105) is decoded;
  // channel 0 is skipped; 107 ends the file with INT4; 108 is data again.
  EXPECT_EQ(ints, (std::vector<s32>{98, 99, -107, 108, 109}));
  EXPECT_EQ(pushed() - p0, 4u * 2352u);
  EXPECT_EQ(cdrom_xa_stream_active(), 1);
  EXPECT_EQ(cdrom_fmv_stream_pending(), 1);
  EXPECT_EQ(cdrom_load_in_progress(), 0);
}

TEST_F(Audio, PauseAndPlayEndTheXaStream) {
  mount(xa_sector);
  const struct {
    const char *what;
    u8 cmd;
    std::initializer_list<u8> params;
  } ends[] = {{"Pause", 0x09, {}}, {"Play", 0x03, {0x02}}};
  for (const auto &e : ends) {
    setup_read(0xC0, 100);
    const u64 p0 = pushed();
    ASSERT_LT(run_until([&] { return pushed() > p0; }, 2000000), 2000000u) << e.what;
    EXPECT_EQ(cdrom_xa_stream_active(), 1) << e.what;
    command(e.cmd, e.params);
    EXPECT_EQ(cdrom_xa_stream_active(), 0) << e.what;
    wait_flag(300000);
    take();
    command(0x09);  // stop playing or reading before the next case
    wait_flag(300000);
    take();
    run(3000000);
    ack();
    clear_line();
  }
}

TEST_F(Audio, UnfilteredStreamRestartsOnAnotherChannelAndDecodesMono) {
  mount(xa_sector);
  setup_read(0xC0, 104);
  const u64 p0 = pushed();
  wait_flag(2000000);  // nothing until the end of the file at 107
  EXPECT_EQ(flag(), 4);
  // 104 mono 18.9 kHz: 9,408 frames; 105, 106, 107 stereo 37.8 kHz: 2,352 each.
  EXPECT_EQ(pushed() - p0, 9408u + 3u * 2352u);
}

/* The controller's and the SPU's state blobs. */
Bytes cd_state() {
  Bytes b(cdrom_snapshot_bytes());
  cdrom_snapshot_write(b.data());
  return b;
}
Bytes spu_state() {
  Bytes b(spu_snapshot_bytes());
  spu_snapshot_write(b.data());
  return b;
}

TEST_F(Audio, AnXaStreamRestoredMidwayGoesOnAsTheRunThatWentOn) {
  // A rollback across XA audio: the state saved after the first decoded
  // sector is restored once the stream has gone on; the stream, its ADPCM
  // history and the CD samples queued for the SPU come back, and the run
  // after the restore ends as the first one did.
  mount(xa_sector);
  setup_read(0xC0, 100);
  const u64 p0 = pushed();
  for (int guard = 0; guard < 2000 && pushed() == p0; guard++) run(1000);
  ASSERT_EQ(pushed() - p0, 2352u);
  ASSERT_EQ(cdrom_xa_stream_active(), 1);
  const Bytes cd = cd_state(), spu = spu_state();
  const u64 at = now();
  run(1200000);
  const u64 went_on = pushed() - p0;
  ASSERT_GT(went_on, 2u * 2352u);  // later sectors decoded with the history of the first
  const Bytes cd_end = cd_state(), spu_end = spu_state();
  psx_cycle_count = at;
  ASSERT_EQ(cdrom_snapshot_read(cd.data(), cd.size()), 1);
  ASSERT_EQ(spu_snapshot_read(spu.data(), spu.size()), 1);
  const u64 p1 = pushed();
  run(1200000);
  EXPECT_EQ(pushed() - p1 + 2352u, went_on);
  EXPECT_EQ(cd_state(), cd_end);
  EXPECT_EQ(spu_state(), spu_end);
}

TEST_F(Audio, MutedXaIsNotDecoded) {
  mount(xa_sector);
  command(0x0B);
  take();
  setup_read(0xC0, 100);
  const u64 p0 = pushed();
  wait_flag(600000);
  EXPECT_EQ(flag(), 1);  // not decoded, and with the filter off delivered as data
  EXPECT_EQ(cdrom_get_delivered_lba(), 100);
  EXPECT_EQ(pushed(), p0);
}

TEST_F(Audio, PlayReportsAbsoluteAndRelativePositionsWithThePeak) {
  mount();
  command(0x0E, {0x04});
  take();
  command(0x03, {0x03});
  EXPECT_EQ(take(), (Bytes{0x82}));
  const u64 p0 = pushed();
  std::vector<Bytes> reports;
  for (int i = 0; i < 3; i++) {
    wait_flag(5000000);
    EXPECT_EQ(flag(), 1);
    reports.push_back(take());
  }
  // LBA 750 = absolute 00:12:00: absolute report; peak of the left samples 2250..2837.
  EXPECT_EQ(reports[0], (Bytes{0x82, 0x03, 0x01, 0x00, 0x12, 0x00, 0x15, 0x0B}));
  // LBA 760 = 00:12:10: relative 00:00:10 with bit 7 on the second; peak 2280 + 587.
  EXPECT_EQ(reports[1], (Bytes{0x82, 0x03, 0x01, 0x00, 0x80, 0x10, 0x33, 0x0B}));
  EXPECT_EQ(reports[2], (Bytes{0x82, 0x03, 0x01, 0x00, 0x12, 0x20, 0x51, 0x0B}));
  EXPECT_EQ(pushed() - p0, 21u * 588u);
  command(0x11);
  // GetlocP while playing: track 3, index 1, relative 00:00:21, absolute 00:12:21.
  EXPECT_EQ(take(), (Bytes{0x03, 0x01, 0x00, 0x00, 0x21, 0x00, 0x12, 0x21}));
}

TEST_F(Audio, MutedPlaybackStillReportsTheTruePeak) {
  mount();
  command(0x0B);
  take();
  command(0x0E, {0x04});
  take();
  command(0x03, {0x03});
  take();
  AudioTraceStats before;
  audio_trace_get_stats(&before);
  wait_flag(5000000);
  EXPECT_EQ(take(), (Bytes{0x82, 0x03, 0x01, 0x00, 0x12, 0x00, 0x15, 0x0B}));
  AudioTraceStats after;
  audio_trace_get_stats(&after);
  EXPECT_EQ(after.frames[1] - before.frames[1], 588u);
  EXPECT_EQ(after.nonsilent[1], before.nonsilent[1]);
}

TEST_F(Audio, PlaybackEndsAtTheDiscEndOrWithAutoPauseAtTheTrackEnd) {
  struct Case {
    u8 mode, track;
    u64 sectors;
  } cases[] = {{0x00, 3, 200}, {0x02, 2, 300}, {0x00, 2, 500}};
  for (const Case &c : cases) {
    mount();
    command(0x0E, {c.mode});
    take();
    const u64 t0 = now();
    command(0x03, {c.track});
    take();
    wait_flag(600ull * 451584);
    EXPECT_EQ(flag(), 4) << int(c.track);
    EXPECT_EQ(now() - t0, c.sectors * 451584) << int(c.track) << " mode " << int(c.mode);
    EXPECT_EQ(take(), (Bytes{0x02})) << int(c.track);
  }
}

}  // namespace
