// CHD images: chdman's output for every codec it offers must read back
// exactly as the CUE/BIN it was made from (raw sectors, user data, TOC);
// zstd codecs and broken images come from our own small CHD writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "media/cd_sector.h"
#include "media/chd_crc16.h"
#include "media/chd_file.h"
#include "media/chd_sha1.h"
#include "media/iso_reader.h"
#include "tests/media/common/chd_builder.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;
using PS1::ISOReader;

// Each entry is passed to chdman as its -c argument and, through chd_name, names the image. The
// last one offers three codecs at once, and chdman then picks among them hunk by hunk.
const char *const kCodecs[] = {"cdzl", "cdlz", "cdfl", "zlib", "lzma", "huff", "flac", "none", "cdlz,cdzl,cdfl"};

// Turns a codec list into a plain file name: "cdlz,cdzl,cdfl" becomes "cdlz_cdzl_cdfl.chd", while
// "cdzl" just gains its extension.
std::string chd_name(const std::string &codec) {
  std::string n = codec;
  for (char &c : n)
    if (c == ',') c = '_';
  return n + ".chd";
}

// Our writer's disc (data track from a file tree, two audio tracks with
// stored pregaps), a genisoimage ISO behind a MODE1/2048 sheet, and
// chdman's CHD of each for every codec.
const fs::path &fixtures() {
  // A function-local static, so the lambda's external tools are started at most once in a process,
  // on the first call, and later calls return the same path.
  static const fs::path dir = shared_fixture("chd", [](const fs::path &d) {
    make_tree(d / "tree");
    const std::string s = d.string() + "/";
    // The && chain stops at the first command that fails, and the lambda then returns false. The
    // noise lasts 1.3 s, which is 97.5 sectors at 75 a second, so that track's audio ends in the
    // middle of a sector.
    bool ok = run("sox -n -r 44100 -c 2 -b 16 " + q(s + "tone.wav") + " synth 2 sine 440 sine 660") == 0 &&
              run("sox -n -r 44100 -c 2 -b 16 " + q(s + "noise.wav") + " synth 1.3 pinknoise vol 0.3") == 0 &&
              run(kPsxdisc + " --out " + q(s + "disc.cue") + " --tree " + q(s + "tree") + " --audio " +
                  q(s + "tone.wav") + " --pregap 75 --audio " + q(s + "noise.wav")) == 0 &&
              run("genisoimage -quiet -o " + q(s + "plain.iso") + " " + q(s + "tree")) == 0;
    // The sheet names the ISO by a relative path, so both must stay in the same directory.
    spit_text(s + "plain.cue", "FILE \"plain.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    for (const char *c : kCodecs)
      ok = ok && run("chdman createcd -f -c " + std::string(c) + " -i " + q(s + "disc.cue") + " -o " +
                     q(s + chd_name(c))) == 0;
    // No -c here: this image gets chdman's default codecs.
    ok = ok && run("chdman createcd -f -i " + q(s + "plain.cue") + " -o " + q(s + "plain.chd")) == 0;
    return ok;
  });
  return dir;
}

// Going through fixtures() means that whichever test runs first triggers the build, so tests can
// be run alone or in any order.
std::string fx(const std::string &name) {
  return (fixtures() / name).string();
}

// Tracks are numbered from 1. A failed ASSERT returns from this helper only, and the calling test
// carries on with its own checks.
void expect_same_toc(ISOReader &a, ISOReader &b, const std::string &what) {
  ASSERT_EQ(a.GetSectorCount(), b.GetSectorCount()) << what;
  ASSERT_EQ(a.TrackCount(), b.TrackCount()) << what;
  for (int32_t t = 1; t <= int32_t(a.TrackCount()); ++t) {
    EXPECT_EQ(a.TrackStartLBA(t), b.TrackStartLBA(t)) << what << " track " << t;
    EXPECT_EQ(a.TrackPregapLBA(t), b.TrackPregapLBA(t)) << what << " track " << t;
    EXPECT_EQ(a.TrackIsAudio(t), b.TrackIsAudio(t)) << what << " track " << t;
  }
}

TEST(Chd, Crc16MatchesItsCatalogueValueInEveryForm) {
  // CRC-16/CCITT-FALSE: check value of "123456789" is 0x29B1.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(PS1::chd_crc16(check, 9), 0x29B1);
  EXPECT_EQ(PS1::chd_crc16_tables(check, 9), 0x29B1);
  // The buffer is read from offset 3, so the input is unaligned. The longest length ends at 3 +
  // 19600 = 19603, inside the 19648 bytes. The lengths fall on and around multiples of 16 and 64,
  // and 19584 is one hunk of eight 2448-byte frames.
  const std::vector<uint8_t> data = pattern(19584 + 64, 5);
  for (std::size_t n :
       {0u, 1u, 15u, 16u, 63u, 64u, 65u, 100u, 127u, 128u, 191u, 192u, 255u, 1000u, 2447u, 19584u, 19600u}) {
    // The reference is the builder's bit-at-a-time CRC, which shares no tables with the two forms
    // under test.
    const uint16_t bitwise = chd_test::crc16(data.data() + 3, n);
    EXPECT_EQ(PS1::chd_crc16(data.data() + 3, n), bitwise) << n;
    EXPECT_EQ(PS1::chd_crc16_tables(data.data() + 3, n), bitwise) << n;
  }
}

// FIPS 180 test vectors; an empty metadata entry is hashed from a null buffer.
TEST(Chd, Sha1MatchesItsTestVectorsAndTakesEmptyInput) {
  // Final writes the 20 digest bytes, which are spelled out high nibble first: 0xda gives "da".
  const auto hex = [](PS1::ChdSha1 &sha) {
    uint8_t d[20];
    sha.Final(d);
    std::string out;
    for (uint8_t b : d) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  PS1::ChdSha1 empty;
  empty.Update(nullptr, 0);
  EXPECT_EQ(hex(empty), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // The digest of "abc" must not depend on how the input is split, so it arrives as two bytes and
  // then one, with empty updates before and between them.
  PS1::ChdSha1 abc;
  abc.Update(nullptr, 0);
  abc.Update("ab", 2);
  abc.Update(nullptr, 0);
  abc.Update("c", 1);
  EXPECT_EQ(hex(abc), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The CUE/BIN reader serves as the reference here, and the CHD reader has to agree with it on the
// TOC, the volume ID, all 2352 raw bytes and the 2048 user bytes of each sector.
TEST(Chd, EveryChdmanCodecReadsBackByteIdentical) {
  ISOReader cue;
  ASSERT_TRUE(cue.Open(fx("disc.cue"))) << cue.LastError();
  ASSERT_EQ(cue.TrackCount(), 3u);
  for (const char *codec : kCodecs) {
    ISOReader chd;
    ASSERT_TRUE(chd.Open(fx(chd_name(codec)))) << chd.LastError();
    expect_same_toc(cue, chd, codec);
    EXPECT_EQ(chd.GetVolumeID(), cue.GetVolumeID());
    uint8_t a[2352], b[2352];
    // Differing sectors are counted and checked after the loop, so a bad codec reports one total
    // instead of stopping at its first mismatch. A failed read still ends the test at once.
    uint32_t raw_diff = 0, user_diff = 0;
    for (uint32_t lba = 0; lba < cue.GetSectorCount(); ++lba) {
      ASSERT_TRUE(cue.ReadRawSector(lba, a));
      ASSERT_TRUE(chd.ReadRawSector(lba, b)) << codec << " " << chd.LastError();
      raw_diff += std::memcmp(a, b, 2352) != 0;
      ASSERT_TRUE(cue.ReadSector(lba, a));
      ASSERT_TRUE(chd.ReadSector(lba, b));
      user_diff += std::memcmp(a, b, 2048) != 0;
    }
    EXPECT_EQ(raw_diff, 0u) << codec;
    EXPECT_EQ(user_diff, 0u) << codec;
  }
}

// A round trip would also succeed if chdman had fallen back to storing hunks uncompressed, so this
// looks for the codec's label in chdman's own hunk statistics. The three-codec image is left out
// because which of its codecs gets used is chdman's choice.
TEST(Chd, EachCodecIsActuallyUsedByItsImage) {
  const std::pair<const char *, const char *> names[] = {
      {"cdzl", "CD Deflate"}, {"cdlz", "CD LZMA"}, {"cdfl", "CD FLAC"}, {"zlib", "Deflate"},
      {"lzma", "LZMA"},       {"huff", "Huffman"}, {"flac", "FLAC"},    {"none", "Uncompressed"}};
  for (const auto &[codec, label] : names) {
    std::string info;
    ASSERT_EQ(run("chdman info -v -i " + q(fx(chd_name(codec))), &info), 0);
    EXPECT_NE(info.find(label), std::string::npos) << codec << " stored no hunk with its codec:\n" << info;
  }
}

TEST(Chd, ChdmanStripsOurParityAndWeRebuildIt) {
  // chdman's CD codecs drop sync and P/Q parity only from sectors whose
  // parity it verifies itself; rebuilding them must give our BIN back.
  const std::vector<uint8_t> bin = slurp(fx("disc.bin"));
  ISOReader cue;
  ASSERT_TRUE(cue.Open(fx("disc.cue")));
  // The data track ends where track 2's pregap begins. Its start LBA would be 75 sectors too far
  // and take in pregap sectors.
  const uint32_t data_sectors = cue.TrackPregapLBA(2);
  // Byte 0x12 is the submode of a Mode 2 sector: 12 bytes of sync, 4 of header, then the third
  // subheader byte. Form 2 sectors carry no P/Q parity, so the others are the ones chdman can
  // strip.
  uint64_t protected_sectors = 0;
  for (uint32_t lba = 0; lba < data_sectors; ++lba)
    protected_sectors += (bin[std::size_t(lba) * 2352 + 0x12] & CD_SUBMODE_FORM2) == 0;
  // Keeps the comparison below from passing on a disc with hardly any protected sectors.
  ASSERT_GT(protected_sectors, 50u);

  PS1::ChdFile chd;
  ASSERT_TRUE(chd.Open(fx("cdzl.chd"))) << chd.Error();
  std::vector<uint8_t> hunk(chd.HunkBytes());
  // Rounds up to whole hunks of eight frames: 61 sectors would need (61 + 7) / 8 = 8 hunks. The
  // last one may also hold the first pregap frames.
  const uint32_t data_hunks = (data_sectors + 7) / 8;
  // Each hunk is read exactly once, so the rebuilt count can be set against the number of
  // protected sectors.
  for (uint32_t h = 0; h < data_hunks; ++h) ASSERT_TRUE(chd.ReadHunk(h, hunk.data())) << chd.Error();
  EXPECT_EQ(chd.FramesRebuilt(), protected_sectors);

  std::string out;
  // The opposite direction: chdman rebuilds the parity itself while extracting, and its BIN must
  // equal ours too.
  ASSERT_EQ(
      run("chdman extractcd -f -i " + q(fx("cdzl.chd")) + " -o " + q(fx("back.cue")) + " -ob " + q(fx("back.bin")),
          &out),
      0)
      << out;
  EXPECT_TRUE(slurp(fx("back.bin")) == bin);
}

TEST(Chd, CookedMode1TrackReadsAtItsOwnOffset) {
  const std::vector<uint8_t> iso = slurp(fx("plain.iso"));
  ISOReader chd;
  ASSERT_TRUE(chd.Open(fx("plain.chd"))) << chd.LastError();
  // The sheet's single track has no pregap, so each 2048-byte block of the ISO is one sector, and
  // LBA n lies at n * 2048.
  ASSERT_EQ(chd.GetSectorCount(), iso.size() / 2048);
  uint8_t s[2352];
  for (uint32_t lba = 0; lba < chd.GetSectorCount(); ++lba) {
    ASSERT_TRUE(chd.ReadSector(lba, s));
    ASSERT_EQ(std::memcmp(s, &iso[std::size_t(lba) * 2048], 2048), 0) << lba;
  }
  // The image holds just the 2048 user bytes of a sector, so a raw 2352-byte read has to fail
  // while the cooked read of the same LBA works.
  EXPECT_FALSE(chd.ReadRawSector(16, s));
  PS1::ISOFileEntry e;
  EXPECT_TRUE(chd.FindFile("DATA/LEVEL1/MAP.BIN", e));
  EXPECT_EQ(e.size, 70000u);
}

// --- images from our own writer -------------------------------------------

std::string track_meta(int n, const char *type, uint32_t frames, uint32_t pregap = 0, const char *pgtype = "MODE1") {
  // track_meta(1, "MODE2_RAW", 60) gives "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:60 PREGAP:0
  // PGTYPE:MODE1 PGSUB:NONE POSTGAP:0".
  return "TRACK:" + std::to_string(n) + " TYPE:" + type + " SUBTYPE:NONE FRAMES:" + std::to_string(frames) +
         " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pgtype + " PGSUB:NONE POSTGAP:0";
}

// Frames of the first `sectors` sectors of our BIN, padded to whole hunks.
std::vector<uint8_t> frames_of(const std::vector<uint8_t> &bin, uint32_t sectors, uint32_t hunk_frames = 8) {
  // Rounds up to a multiple of hunk_frames: 60 sectors give 67 / 8 * 8 = 64 frames. The builder
  // needs whole hunks, and the four extra frames stay zero.
  const uint32_t padded = (sectors + hunk_frames - 1) / hunk_frames * hunk_frames;
  std::vector<uint8_t> f(std::size_t(padded) * chd_test::kFrame, 0);
  // A frame is 2448 bytes but only its first 2352 are copied, so the 96 sub-code bytes after each
  // sector stay zero.
  for (uint32_t i = 0; i < sectors; ++i)
    std::memcpy(&f[std::size_t(i) * chd_test::kFrame], &bin[std::size_t(i) * 2352], 2352);
  return f;
}

// Leaves spec.hunks empty, so the builder uses CdZlib throughout unless the caller replaces the
// list. FRAMES states the real sector count, not the padded one: 60 sectors are recorded as 60
// though the data holds 64 frames.
chd_test::Spec data_spec(uint32_t sectors) {
  chd_test::Spec spec;
  spec.data = frames_of(slurp(fx("disc.bin")), sectors);
  spec.metadata = {{"CHT2", track_meta(1, "MODE2_RAW", sectors)}};
  return spec;
}

// The sector count must be the one from the metadata, so filler frames in the last hunk may not
// show up as extra sectors.
void expect_matches_bin(const std::string &chd_path, uint32_t sectors) {
  const std::vector<uint8_t> bin = slurp(fx("disc.bin"));
  ISOReader r;
  ASSERT_TRUE(r.Open(chd_path)) << r.LastError();
  ASSERT_EQ(r.GetSectorCount(), sectors);
  uint8_t s[2352];
  for (uint32_t lba = 0; lba < sectors; ++lba) {
    ASSERT_TRUE(r.ReadRawSector(lba, s)) << r.LastError();
    ASSERT_EQ(std::memcmp(s, &bin[std::size_t(lba) * 2352], 2352), 0) << lba;
  }
}

TEST(Chd, ZstdCodecsStoredAndSelfHunks) {
  TempDir d;
  chd_test::Spec spec = data_spec(60);
  using chd_test::Codec;
  // 60 sectors pad to 64 frames, which is eight hunks, so all eight get an explicit codec. The
  // last one holds four filler frames.
  spec.hunks = {{Codec::CdZstd}, {Codec::Zstd},   {Codec::CdZlib}, {Codec::Zlib},
                {Codec::Stored}, {Codec::CdZstd}, {Codec::CdZstd}, {Codec::CdZstd}};
  spit(d / "mixed.chd", chd_test::build(spec));
  expect_matches_bin(d / "mixed.chd", 60);

  // A hunk identical to an earlier one is stored as a reference to it.
  chd_test::Spec copy = data_spec(16);
  // The second hunk's logical bytes are overwritten with the first's, so that the data agrees with
  // the reference which the builder writes in its place.
  std::memcpy(&copy.data[8 * chd_test::kFrame], &copy.data[0], 8 * chd_test::kFrame);
  copy.hunks = {{Codec::CdZstd}, {Codec::Self, 0}};
  spit(d / "self.chd", chd_test::build(copy));
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "self.chd")) << r.LastError();
  uint8_t a[2352], b[2352];
  ASSERT_TRUE(r.ReadRawSector(3, a));
  // LBA 11 is frame 3 of hunk 1, and the self reference leads to frame 3 of hunk 0, which is LBA
  // 3.
  ASSERT_TRUE(r.ReadRawSector(11, b));
  EXPECT_EQ(std::memcmp(a, b, 2352), 0);
}

TEST(Chd, TrackLayoutFromMetadata) {
  TempDir d;
  // Track 1 of 1,001 frames: track 2 starts at frame 1,004, its LBAs follow on at 1,001.
  chd_test::Spec spec;
  // Tracks are padded to a multiple of 4 frames: 1001 becomes 1004. Track 2's 150 frames become
  // 152 and end at 1156, and 4 more complete the last hunk at 1160 frames.
  spec.data.assign(std::size_t(1004 + 156) * chd_test::kFrame, 0);  // track 2 padded, then its hunk filled
  spec.data[std::size_t(1004) * chd_test::kFrame] = 0x12;           // first audio sample, big-endian in the image
  spec.data[std::size_t(1004) * chd_test::kFrame + 1] = 0x34;
  // 1160 frames in hunks of eight make 145 entries.
  spec.hunks.assign(spec.data.size() / spec.hunk_bytes, chd_test::Hunk{chd_test::Codec::Zlib});
  spec.metadata = {{"CHT2", track_meta(1, "MODE1_RAW", 1001)}, {"CHT2", track_meta(2, "AUDIO", 150, 0, "AUDIO")}};
  spit(d / "t.chd", chd_test::build(spec));
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "t.chd")) << r.LastError();
  // The padding frames are not sectors: 1001 + 150 = 1151.
  EXPECT_EQ(r.GetSectorCount(), 1151u);
  EXPECT_EQ(r.TrackStartLBA(2), 1001u);
  EXPECT_TRUE(r.TrackIsAudio(2));
  uint8_t s[2352];
  // LBA 1001 has to be read from frame 1004, past the padding. The bytes come back swapped because
  // the image stores samples big-endian and a raw sector holds them little-endian.
  ASSERT_TRUE(r.ReadRawSector(1001, s));
  EXPECT_EQ(s[0], 0x34);
  EXPECT_EQ(s[1], 0x12);

  // A stored pregap (PGTYPE V...) is inside the track's frames; another one is silence before them.
  for (const char *pgtype : {"VAUDIO", "AUDIO"}) {
    // In both forms the pregap starts at 1001 and the track 40 sectors later, at 1041. Stored, the
    // 40 are part of the 150 frames and the total stays 1151. Otherwise they are added to it,
    // which makes 1191.
    chd_test::Spec p = spec;
    p.metadata = {{"CHT2", track_meta(1, "MODE1_RAW", 1001)}, {"CHT2", track_meta(2, "AUDIO", 150, 40, pgtype)}};
    spit(d / "p.chd", chd_test::build(p));
    ISOReader q;
    ASSERT_TRUE(q.Open(d / "p.chd")) << q.LastError();
    EXPECT_EQ(q.TrackPregapLBA(2), 1001u) << pgtype;
    EXPECT_EQ(q.TrackStartLBA(2), 1041u) << pgtype;
    const bool stored = pgtype[0] == 'V';
    EXPECT_EQ(q.GetSectorCount(), stored ? 1151u : 1191u) << pgtype;
    // LBA 1001 is the first pregap sector, so it shows the image's marker sample when the pregap
    // is stored and silence when it is not.
    ASSERT_TRUE(q.ReadRawSector(1001, s));
    EXPECT_EQ(s[0], stored ? 0x34 : 0x00) << pgtype;
  }

  // Old CHTR entries carry no pregap.
  chd_test::Spec old = spec;
  old.metadata = {{"CHTR", "TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:1001"},
                  {"CHTR", "TRACK:2 TYPE:AUDIO SUBTYPE:NONE FRAMES:150"}};
  spit(d / "o.chd", chd_test::build(old));
  ISOReader o;
  ASSERT_TRUE(o.Open(d / "o.chd")) << o.LastError();
  EXPECT_EQ(o.TrackCount(), 2u);
  // With no pregap, both positions must be the same LBA.
  EXPECT_EQ(o.TrackPregapLBA(2), o.TrackStartLBA(2));
}

TEST(Chd, BrokenImagesAreRefusedNamingTheFile) {
  TempDir d;
  using chd_test::Codec;
  // The name is the file written and must appear in the error, says is a fragment the error must
  // contain, and make is called in the loop to produce the bytes.
  struct Case {
    const char *name;
    const char *says;
    std::function<std::vector<uint8_t>()> make;
  };
  // An intact image of 32 sectors, which is four hunks, for the cases that damage bytes after the
  // build.
  const auto base = [] { return chd_test::build(data_spec(32)); };
  const Case cases[] = {
      {"forward_self.chd", "not before it",
       [] {
         chd_test::Spec s = data_spec(32);
         // Hunk 0 refers to hunk 2, which lies after it. The hunks not listed fall back to CdZlib.
         s.hunks = {{Codec::Self, 2}};
         return chd_test::build(s);
       }},
      {"meta_loop.chd", "does not end",
       [] {
         chd_test::Spec s = data_spec(32);
         s.metadata_loop = true;
         return chd_test::build(s);
       }},
      {"no_tracks.chd", "no CD track",
       [] {
         chd_test::Spec s = data_spec(32);
         s.metadata.clear();
         return chd_test::build(s);
       }},
      {"order.chd", "out of order",
       [] {
         chd_test::Spec s = data_spec(32);
         s.metadata = {{"CHT2", track_meta(1, "MODE2_RAW", 16)}, {"CHT2", track_meta(3, "AUDIO", 16)}};
         return chd_test::build(s);
       }},
      {"long_track.chd", "runs past the end",
       [] {
         chd_test::Spec s = data_spec(32);
         // One frame more than the image's 32.
         s.metadata = {{"CHT2", track_meta(1, "MODE2_RAW", 33)}};
         return chd_test::build(s);
       }},
      {"bad_type.chd", "malformed",
       [] {
         chd_test::Spec s = data_spec(32);
         s.metadata = {{"CHT2", track_meta(1, "MODE3", 32)}};
         return chd_test::build(s);
       }},
      {"map_crc.chd", "checksum",
       [&] {
         std::vector<uint8_t> f = base();
         chd_test::Layout lay;
         chd_test::build(data_spec(32), &lay);
         // Bytes 10 and 11 of the map header hold its CRC-16, so the entries stay intact and the
         // stored checksum is what changes. The second build exists to fill the layout, and the
         // same spec gives the same offsets.
         f[lay.map_offset + 11] ^= 0x01;
         return f;
       }},
      {"truncated.chd", "outside the file",
       [&] {
         std::vector<uint8_t> f = base();
         // Hunk data comes last in the file, so the cut leaves the map pointing beyond the end.
         f.resize(f.size() - 500);
         return f;
       }},
      {"huge.chd", "logical size",
       [&] {
         std::vector<uint8_t> f = base();
         // The eight bytes at offset 32 are the logical size, here raised to 2^44 bytes with no
         // data behind it.
         chd_test::put_be(f, 32, uint64_t(1) << 44, 8);
         return f;
       }},
      {"odd_hunk.chd", "hunk size",
       [] {
         chd_test::Spec s;
         // 4096 is not a multiple of the 2448-byte frame, so a hunk would not hold whole frames.
         s.hunk_bytes = 4096;
         s.data.assign(4096 * 2, 1);
         s.hunks = {{Codec::Zlib}, {Codec::Zlib}};
         s.metadata = {{"CHT2", track_meta(1, "MODE1", 1)}};
         return chd_test::build(s);
       }},
      {"not_chd.chd", "not a CHD", [] { return std::vector<uint8_t>(4096, 0x55); }},
      {"v4.chd", "version 4",
       [&] {
         // The four bytes at offset 12 are the version. The rest of the file remains a version 5
         // image.
         std::vector<uint8_t> f = base();
         chd_test::put_be(f, 12, 4, 4);
         return f;
       }},
  };
  for (const Case &c : cases) {
    spit(d / c.name, c.make());
    ISOReader r;
    EXPECT_FALSE(r.Open(d / c.name)) << c.name;
    EXPECT_FALSE(r.IsOpen());
    EXPECT_NE(r.LastError().find(d / c.name), std::string::npos) << r.LastError();
    EXPECT_NE(r.LastError().find(c.says), std::string::npos) << c.name << ": " << r.LastError();
  }
}

uint64_t be64(const std::vector<uint8_t> &f, std::size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | f[at + std::size_t(i)];
  return v;
}

// chdman records the SHA-1 of the data with the checksummed metadata: an
// entry unlinked from the chain, retagged or changed no longer matches it.
TEST(Chd, TrackMetadataMustMatchTheHeaderDigest) {
  TempDir d;
  const std::vector<uint8_t> good = slurp(fx("cdzl.chd"));
  // Header offset 48 holds the position of the first metadata entry. An entry is a 4-byte tag, a
  // flag byte, a 3-byte length and the 8-byte position of the next one, with its text starting at
  // byte 16.
  const uint64_t first = be64(good, 48), second = be64(good, std::size_t(first) + 8);
  // The cases below edit the second entry or the link to it, so the chain needs at least two.
  ASSERT_NE(second, 0u);
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> damage;
    const char *says;
  };
  // "unlinked" copies the second entry's next link over the first's, so the chain skips the
  // second. "retagged" turns CHT2 into CHTR by its fourth byte. "changed text" replaces the digit
  // after "TRACK:". The last points the chain at byte 40, inside the 124-byte header.
  const Case cases[] = {
      {"unlinked", [&](auto &f) { std::copy_n(&f[second + 8], 8, &f[first + 8]); }, "does not match the SHA-1"},
      {"retagged", [&](auto &f) { f[second + 3] = 'R'; }, "does not match the SHA-1"},
      {"changed text", [&](auto &f) { f[second + 16 + 6] = '9'; }, "does not match the SHA-1"},
      {"into the header", [&](auto &f) { chd_test::put_be(f, std::size_t(first) + 8, 40, 8); }, "into the CHD header"},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> f = good;
    c.damage(f);
    spit(d / "meta.chd", f);
    ISOReader r;
    EXPECT_FALSE(r.Open(d / "meta.chd")) << c.name;
    EXPECT_NE(r.LastError().find(c.says), std::string::npos) << c.name << ": " << r.LastError();
  }
}

// Images that record no digest (ours) still show a dropped track: data a
// whole hunk beyond the last track's frames.
TEST(Chd, TrackEntriesMustCoverTheImage) {
  TempDir d;
  chd_test::Spec spec = data_spec(32);
  // 20 frames end in hunk 2, which covers frames 16 to 23, so nothing accounts for hunk 3, frames
  // 24 to 31.
  spec.metadata = {{"CHT2", track_meta(1, "MODE2_RAW", 20)}};
  spit(d / "short.chd", chd_test::build(spec));
  ISOReader r;
  EXPECT_FALSE(r.Open(d / "short.chd"));
  EXPECT_NE(r.LastError().find("describe 20 of the image's 32 frames"), std::string::npos) << r.LastError();
  spec.metadata = {{"CHT2", track_meta(1, "MODE2_RAW", 25)}};  // padded to 28: the last hunk's filler
  spit(d / "filled.chd", chd_test::build(spec));
  ISOReader ok;
  EXPECT_TRUE(ok.Open(d / "filled.chd")) << ok.LastError();
}

// An uncompressed image has no hunk checksum: the sector's EDC is checked.
TEST(Chd, UncompressedImageChecksEachDataSectorsEdc) {
  TempDir d;
  std::vector<uint8_t> f = slurp(fx("none.chd"));
  const std::vector<uint8_t> bin = slurp(fx("disc.bin"));
  const std::vector<uint8_t> sector = bin_sector(bin, 24);
  // An uncompressed image holds the sector verbatim, so a search for its bytes finds the place to
  // damage without reading the map.
  const auto at = std::search(f.begin(), f.end(), sector.begin(), sector.end());
  ASSERT_NE(at, f.end());
  // User data starts at 0x18 in a Mode 2 sector, so the flipped bit lies in the data and the EDC
  // stored behind it no longer agrees.
  at[0x18 + 700] ^= 0x10;
  spit(d / "flipped.chd", f);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "flipped.chd")) << r.LastError();
  uint8_t s[2352];
  // LBA 23 is in hunk 2, while 24 and 25 share hunk 3. The failure must stay with the damaged
  // sector and not spread to its hunk.
  EXPECT_TRUE(r.ReadRawSector(23, s));
  EXPECT_FALSE(r.ReadRawSector(24, s));
  EXPECT_NE(r.LastError().find("LBA 24 fails its EDC check"), std::string::npos) << r.LastError();
  EXPECT_FALSE(r.ReadSector(24, s));
  EXPECT_TRUE(r.ReadRawSector(25, s));
}

TEST(Chd, CorruptHunkFailsItsReadAndKeepsTheMount) {
  TempDir d;
  // Our writer's stored hunk changed after its CRC-16 was taken: a wrong checksum.
  chd_test::Spec spec = data_spec(32);
  spec.hunks = {{chd_test::Codec::Zlib}, {chd_test::Codec::Stored}};
  chd_test::Layout lay;
  std::vector<uint8_t> f = chd_test::build(spec, &lay);
  // A stored hunk lies in the file as is, so byte 5000 falls in its third frame (5000 / 2448 = 2),
  // which is LBA 10.
  f[lay.hunk_offset[1] + 5000] ^= 0xFF;
  spit(d / "crc.chd", f);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "crc.chd")) << r.LastError();
  uint8_t s[2352];
  EXPECT_TRUE(r.ReadRawSector(0, s));
  // LBA 9 is itself undamaged, but the CRC-16 covers the whole hunk, so no sector from 8 to 15 may
  // be read.
  EXPECT_FALSE(r.ReadRawSector(9, s));
  EXPECT_NE(r.LastError().find("crc.chd"), std::string::npos);
  EXPECT_NE(r.LastError().find("hunk 1"), std::string::npos);
  EXPECT_NE(r.LastError().find("CRC-16"), std::string::npos) << r.LastError();
  // LBA 20 is in hunk 2: a failed hunk must not stop later reads of others.
  EXPECT_TRUE(r.ReadRawSector(20, s));
  EXPECT_FALSE(r.ReadRawSector(9, s));  // retried, still corrupt

  // chdman's LZMA image with a damaged byte in the middle of its hunk data.
  std::vector<uint8_t> c = slurp(fx("cdlz.chd"));
  uint64_t map_offset = 0, first = 0;
  // Header offset 40 holds the map's position, and the six bytes at offset 4 of the map header say
  // where hunk data begins.
  for (int i = 0; i < 8; ++i) map_offset = map_offset << 8 | c[40 + std::size_t(i)];
  for (int i = 0; i < 6; ++i) first = first << 8 | c[map_offset + 4 + std::size_t(i)];
  // chdman puts the hunk data before the map, unlike our writer. The loop below relies on that
  // order to leave the map untouched.
  ASSERT_LT(first, map_offset);
  for (uint64_t at = first + 64; at < map_offset; at += 4096) c[at] ^= 0x5A;
  spit(d / "damaged.chd", c);
  ISOReader z;
  // The damage lies in compressed data, so opening must still work and the failures appear when
  // sectors are read.
  ASSERT_TRUE(z.Open(d / "damaged.chd")) << z.LastError();
  uint32_t failed = 0;
  // A sector counts as failed when neither the raw nor the user-data read succeeds, and then the
  // error must name the file.
  for (uint32_t lba = 0; lba < z.GetSectorCount(); ++lba)
    if (!z.ReadRawSector(lba, s) && !z.ReadSector(lba, s)) {
      ++failed;
      EXPECT_NE(z.LastError().find("damaged.chd"), std::string::npos);
    }
  EXPECT_GT(failed, 0u);
}

TEST(Chd, RandomDamageNeverCrashes) {
  TempDir d;
  // A fixed seed, so a failing round comes up again in the next run.
  std::mt19937 rng(99);
  const std::vector<uint8_t> images[] = {chd_test::build(data_spec(32)), slurp(fx("cdlz.chd"))};
  for (const std::vector<uint8_t> &good : images) {
    uint64_t map_offset = 0;
    for (int i = 0; i < 8; ++i) map_offset = map_offset << 8 | good[40 + std::size_t(i)];
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> f = good;
      const int flips = 1 + int(rng() % 4);
      for (int k = 0; k < flips; ++k) {
        // Header and metadata, the map, or anywhere.
        const uint64_t region = rng() % 3;
        // The first 400 bytes cover the 124-byte header and what follows it. Aiming at these and
        // at the map matters because uniform flips in a large file would mostly hit hunk data.
        const uint64_t at = region == 0 ? rng() % 400 : region == 1 ? map_offset + rng() % 64 : rng() % f.size();
        // The first two regions ignore the file's length, so the offset is checked before it is
        // used.
        if (at < f.size()) f[at] ^= uint8_t(1u << (rng() % 8));
      }
      // About one round in five also cuts the file, possibly down to nothing.
      if (rng() % 5 == 0) f.resize(rng() % f.size());
      spit(d / "fuzz.chd", f);
      ISOReader r;
      // Damaged images may still open, for example when the flip hit hunk data. A refusal must
      // come with a message.
      if (!r.Open(d / "fuzz.chd")) {
        EXPECT_FALSE(r.LastError().empty());
        continue;
      }
      uint8_t s[2352];
      // Read results are ignored, since a read may rightly fail and the point is that it returns.
      // The cap bounds the time when damaged metadata claims a huge disc.
      for (uint32_t lba = 0; lba < std::min<uint32_t>(r.GetSectorCount(), 2000); ++lba) {
        r.ReadRawSector(lba, s);
        r.ReadSector(lba, s);
      }
    }
  }
}

}  // namespace
namespace {

// chdman's header with any one of its bits flipped (codec slots in use or
// not, the sizes, map and metadata offsets, digests) is refused by name.
TEST(Chd, EveryFlippedHeaderBitIsRefused) {
  TempDir d;
  // A chdman image is needed because our writer leaves the header's digests zero.
  const std::vector<uint8_t> good = slurp(fx(chd_name("cdlz")));
  ASSERT_GE(good.size(), 124u);
  // The lowest and highest bit of each of the 124 header bytes are flipped one at a time, which
  // makes 248 files.
  for (int at = 0; at < 124; ++at)
    for (const uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
      std::vector<uint8_t> f = good;
      f[std::size_t(at)] ^= bit;
      spit(d / "flip.chd", f);
      ISOReader r;
      EXPECT_FALSE(r.Open(d / "flip.chd")) << "byte " << at << " bit " << int(bit);
      EXPECT_NE(r.LastError().find("flip.chd"), std::string::npos) << "byte " << at << ": " << r.LastError();
    }
}

}  // namespace
