// The reader's view of CUE/BIN and single raw images: sector sizes, the LBA
// layout of tracks with pregaps and INDEX 00/01, sub-channel Q, the flat C
// interface, and bad images refused with an error that names the file.
#include "media/iso_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/psx_mod_hooks.h"
#include "media/cd_sector.h"
#include "media/iso_reader_c.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using media_test::spit;
using media_test::spit_text;
using media_test::TempDir;
using PS1::ISOReader;

// A raw image whose sector i is Mode 2 Form 1 with user data filled with byte i.
std::vector<uint8_t> raw_image(uint32_t sectors) {
  std::vector<uint8_t> img(std::size_t(sectors) * CD_SECTOR_RAW);
  const uint8_t sub[4] = {0, 0, 8, 0};
  for (uint32_t i = 0; i < sectors; ++i) {
    // The fill byte is the sector number modulo 256, so sector 77 holds 77 and sector 600 holds
    // 88. Tests read the first user byte to learn which file sector an LBA was mapped to.
    std::vector<uint8_t> user(CD_SECTOR_USER, uint8_t(i));
    cd_sector_build_mode2_form1(&img[std::size_t(i) * CD_SECTOR_RAW], i, sub, user.data());
  }
  return img;
}

// Sets the length without writing data, so the file reads as zeros and a size of several gigabytes
// costs little disk where the file system supports holes. A failed ASSERT returns from this helper
// only; the calling test goes on.
void sparse_file(const std::string &path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
  ::close(fd);
}

// The table fixes how a size without other evidence is judged: a multiple of 2352 mounts as raw,
// otherwise the count is the number of whole 2048-byte sectors. 3000 bytes give one cooked sector,
// with 952 bytes left over, and a file with no sector at all is refused.
TEST(IsoReader, SectorSizeFollowsFileSize) {
  TempDir d;
  struct Case {
    const char *name;
    std::size_t size;
    bool mounts;
    uint32_t sectors;
    bool raw;
  } cases[] =
      {
          {"raw.img", 2352 * 5, true, 5, true},  {"cooked.iso", 2048 * 5, true, 5, false},
          {"odd.bin", 3000, true, 1, false},     {"empty.bin", 0, false, 0, false},
          {"both.car", 301056, true, 128, true},  // 128 x 2352 = 147 x 2048, no sync, no descriptor: raw
      };
  for (const Case &c : cases) {
    // A constant 0x11 can form neither a sync pattern nor a volume descriptor, so only the size is
    // left to decide.
    spit(d / c.name, std::vector<uint8_t>(c.size, 0x11));
    ISOReader r;
    ASSERT_EQ(r.Open(d / c.name), c.mounts) << c.name;
    if (!c.mounts) {
      EXPECT_NE(r.LastError().find(c.name), std::string::npos) << r.LastError();
      continue;
    }
    EXPECT_EQ(r.GetSectorCount(), c.sectors) << c.name;
    uint8_t raw[CD_SECTOR_RAW];
    EXPECT_EQ(r.ReadRawSector(0, raw), c.raw) << c.name;
    // LBAs count from zero, so the sector count itself is the first address past the end and must
    // fail.
    EXPECT_FALSE(r.ReadSector(c.sectors, raw)) << c.name;
    EXPECT_EQ(r.TrackCount(), 1u);
    EXPECT_EQ(r.TrackStartLBA(1), 0u);
    EXPECT_FALSE(r.TrackIsAudio(1));
  }
}

TEST(IsoReader, AmbiguousSizeDecidedBySyncOrDescriptor) {
  TempDir d;
  // 301,056 bytes divide into both sector sizes.
  std::vector<uint8_t> raw = raw_image(128);
  spit(d / "sync.bin", raw);
  std::vector<uint8_t> cooked(301056, 0);
  // The descriptor sits in sector 16: type 1, the identifier CD001, version 1. The literal is
  // split after the type byte because a hex escape takes in every hex digit that follows, and C,
  // D, 0 and 1 are all hex digits.
  std::memcpy(&cooked[16 * 2048],
              "\x01"
              "CD001\x01",
              7);
  spit(d / "cooked.iso", cooked);
  ISOReader a, b;
  ASSERT_TRUE(a.Open(d / "sync.bin"));
  EXPECT_EQ(a.GetSectorCount(), 128u);
  uint8_t s[2048];
  // Reading 77 back shows that the sectors were counted in steps of 2352 and that the header in
  // front of the user data was skipped.
  ASSERT_TRUE(a.ReadSector(77, s));
  EXPECT_EQ(s[0], 77);
  ASSERT_TRUE(b.Open(d / "cooked.iso"));
  EXPECT_EQ(b.GetSectorCount(), 147u);
}

TEST(IsoReader, UserDataOffsetFollowsTheModeByte) {
  TempDir d;
  // User data begins at byte 16 of a Mode 1 sector and at byte 24 of a Mode 2 Form 1 sector,
  // behind the subheader. With both kinds in one image, an offset chosen once for the whole file
  // would fail one of the two compares.
  std::vector<uint8_t> img(2 * CD_SECTOR_RAW);
  std::vector<uint8_t> a(2048, 0xA1), b(2048, 0xB2);
  const uint8_t sub[4] = {0, 0, 8, 0};
  cd_sector_build_mode1(&img[0], 0, a.data());
  cd_sector_build_mode2_form1(&img[CD_SECTOR_RAW], 1, sub, b.data());
  spit(d / "mixed.bin", img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "mixed.bin"));
  uint8_t s[2048];
  ASSERT_TRUE(r.ReadSector(0, s));
  EXPECT_EQ(std::memcmp(s, a.data(), 2048), 0);
  ASSERT_TRUE(r.ReadSector(1, s));
  EXPECT_EQ(std::memcmp(s, b.data(), 2048), 0);
}

TEST(IsoReader, SubChannelQOfARawImage) {
  TempDir d;
  spit(d / "one.bin", raw_image(4));
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "one.bin"));
  uint8_t q[12];
  bool valid = false;
  ASSERT_TRUE(r.ReadSubChannelQ(0, q, &valid));
  EXPECT_TRUE(valid);
  // Byte 0 is 0x41 for a data track, then come track 1 and index 1. Bytes 3 to 5 hold the time
  // within the track, 00:00:00, and bytes 6 to 8 the absolute time, 00:02:00, because LBA 0 lies
  // 150 frames into the disc at 75 frames a second.
  const uint8_t want[12] = {0x41, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x30, 0x20};
  EXPECT_EQ(std::memcmp(q, want, 12), 0);
  // The valid flag is a required output: without a place to put it the read fails, even for a
  // sector that was just read.
  EXPECT_FALSE(r.ReadSubChannelQ(0, q, nullptr));
}

// Track 1 data in A (N1 sectors), track 2 audio in B (N2 sectors).
struct TwoFiles {
  // The counts differ so that a mix-up of the two files shows in every total and span length.
  static constexpr uint32_t n1 = 300, n2 = 400;
  TempDir d;
  TwoFiles() {
    spit(d / "a.bin", raw_image(n1));
    spit(d / "b.bin", std::vector<uint8_t>(std::size_t(n2) * CD_SECTOR_RAW, 0x22));
  }
};

TEST(IsoReader, CueIndex00InTheSecondFile) {
  TwoFiles f;
  spit_text(f.d / "g.cue",
            "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            "FILE \"b.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n");
  ISOReader r;
  ASSERT_TRUE(r.Open(f.d / "g.cue")) << r.LastError();
  EXPECT_EQ(r.GetSectorCount(), f.n1 + f.n2);
  EXPECT_EQ(r.TrackCount(), 2u);
  EXPECT_EQ(r.TrackStartLBA(1), 0u);
  EXPECT_EQ(r.TrackPregapLBA(1), 0u);
  EXPECT_TRUE(r.TrackIsAudio(2));
  // The second file begins at LBA 300, and INDEX 01 at 00:02:00 is 2 x 75 = 150 sectors into it,
  // so the track starts at 450. INDEX 00 marks the pregap at 300. That pregap is stored in the
  // file, which is why the total stays 700.
  EXPECT_EQ(r.TrackStartLBA(2), f.n1 + 150);
  EXPECT_EQ(r.TrackPregapLBA(2), f.n1);
  const PS1::BinSpan *sp = r.SpanForLBA(f.n1);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->first_lba, f.n1);
  EXPECT_EQ(sp->count, f.n2);
  // Segments count the files from zero, so 1 is b.bin, and file_sector is relative to that file
  // and not to the disc.
  EXPECT_EQ(sp->segment, 1);
  EXPECT_EQ(sp->file_sector, 0u);
  EXPECT_EQ(r.GetBinPath(), f.d / "a.bin");
  uint8_t raw[2352];
  ASSERT_TRUE(r.ReadRawSector(f.n1 + 5, raw));
  EXPECT_EQ(raw[100], 0x22);
}

TEST(IsoReader, CuePregapInsertsSilence) {
  TwoFiles f;
  spit_text(f.d / "g.cue",
            "FILE \"a.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            "FILE \"b.bin\" BINARY\n TRACK 02 AUDIO\n  PREGAP 00:02:00\n  INDEX 01 00:00:00\n");
  ISOReader r;
  ASSERT_TRUE(r.Open(f.d / "g.cue")) << r.LastError();
  // PREGAP describes sectors that are in no file, so unlike INDEX 00 it lengthens the disc: 300 +
  // 150 + 400 = 850.
  EXPECT_EQ(r.GetSectorCount(), f.n1 + 150 + f.n2);
  EXPECT_EQ(r.TrackStartLBA(2), f.n1 + 150);
  EXPECT_EQ(r.TrackPregapLBA(2), f.n1);
  const PS1::BinSpan *gap = r.SpanForLBA(f.n1 + 10);
  ASSERT_NE(gap, nullptr);
  // Segment -1 marks a span with no file behind it; its sectors are made up as zeros when read.
  EXPECT_EQ(gap->segment, -1);
  EXPECT_EQ(gap->count, 150u);
  const PS1::BinSpan *data = r.SpanForLBA(f.n1 + 150);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->first_lba, f.n1 + 150);
  EXPECT_EQ(data->count, f.n2);
  uint8_t s[2048];
  // The buffer is filled with another value first, so the zeros checked below must have been
  // written by the read.
  std::memset(s, 0xEE, sizeof s);
  ASSERT_TRUE(r.ReadSector(f.n1 + 10, s));
  for (uint8_t b : s) ASSERT_EQ(b, 0);
}

TEST(IsoReader, SeveralTracksInOneBinWithPregapsAndMsfPositions) {
  TempDir d;
  // 45,150 is INDEX 01 at 10:02:00, that is 602 x 75, and 1000 more sectors follow it as the body
  // of track 2.
  const uint32_t n = 45150 + 1000;
  sparse_file(d / "one.bin", uint64_t(n) * CD_SECTOR_RAW);
  spit_text(d / "g.cue",
            "FILE \"one.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            " TRACK 02 AUDIO\n  INDEX 00 10:00:00\n  INDEX 01 10:02:00\n");
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "g.cue")) << r.LastError();
  // The file is cut at INDEX 00 and not at INDEX 01: LBA 0 to 44,999 form the first span, and the
  // second holds the 150 pregap sectors together with the 1000 of the track.
  ASSERT_EQ(r.SpanForLBA(0)->count, 45000u);
  const PS1::BinSpan *sp = r.SpanForLBA(45000);
  EXPECT_EQ(sp->first_lba, 45000u);
  EXPECT_EQ(sp->count, n - 45000);
  EXPECT_EQ(sp->file_sector, 45000u);
  EXPECT_EQ(r.TrackStartLBA(2), 45150u);
  EXPECT_EQ(r.TrackPregapLBA(2), 45000u);

  uint8_t q[12];
  bool valid = false;
  // Inside track 2: relative 00:00:05, absolute 45,155 + 150 = 10:04:05.
  ASSERT_TRUE(r.ReadSubChannelQ(45155, q, &valid));
  // The high nibble is 0 for audio and 4 for data. The times are in BCD, so ten minutes is written
  // as 0x10 and not 0x0A.
  EXPECT_EQ(q[0], 0x01);
  EXPECT_EQ(q[1], 0x02);
  EXPECT_EQ(q[3], 0x00);
  EXPECT_EQ(q[4], 0x00);
  EXPECT_EQ(q[5], 0x05);
  EXPECT_EQ(q[6], 0x10);
  EXPECT_EQ(q[7], 0x04);
  EXPECT_EQ(q[8], 0x05);
  // In the pregap of track 2 the previous track goes on counting: 10:00:10 relative, 10:02:10 absolute.
  ASSERT_TRUE(r.ReadSubChannelQ(45010, q, &valid));
  // The control nibble also still belongs to track 1, which is data, although the sector lies
  // behind the INDEX 00 of an audio track.
  EXPECT_EQ(q[0], 0x41);
  EXPECT_EQ(q[1], 0x01);
  EXPECT_EQ(q[3], 0x10);
  EXPECT_EQ(q[4], 0x00);
  EXPECT_EQ(q[5], 0x10);
  EXPECT_EQ(q[6], 0x10);
  EXPECT_EQ(q[7], 0x02);
  EXPECT_EQ(q[8], 0x10);
}

TEST(IsoReader, PostgapInsertsSilenceAfterTheTrack) {
  TempDir d;
  spit(d / "one.bin", raw_image(1000));
  spit_text(d / "g.cue",
            "FILE \"one.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n  POSTGAP 00:01:00\n"
            " TRACK 02 AUDIO\n  INDEX 01 00:08:00\n");
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "g.cue")) << r.LastError();
  // The gap of one second adds 75 sectors to the 1000 in the file.
  EXPECT_EQ(r.GetSectorCount(), 1075u);
  EXPECT_EQ(r.SpanForLBA(600)->segment, -1);
  // INDEX times count within the file: 00:08:00 is file sector 600. The silence takes LBA 600 to
  // 674, so the track moves to 675. With no INDEX 00 its pregap address equals its start.
  EXPECT_EQ(r.TrackStartLBA(2), 675u);
  EXPECT_EQ(r.TrackPregapLBA(2), 675u);
  uint8_t s[2048];
  ASSERT_TRUE(r.ReadSector(675, s));
  // LBA 675 must read file sector 600, whose fill byte is 600 modulo 256 = 88; the inserted gap
  // may not shift the position in the file.
  EXPECT_EQ(s[0], uint8_t(600));
}

TEST(IsoReader, CueWithoutIndex01HasOneDefaultTrack) {
  TwoFiles f;
  // File names may stand without quotes. With no TRACK lines the two files are still laid end to
  // end under a single track.
  spit_text(f.d / "g.cue", "FILE a.bin BINARY\nFILE b.bin BINARY\n");
  ISOReader r;
  ASSERT_TRUE(r.Open(f.d / "g.cue"));
  EXPECT_EQ(r.TrackCount(), 1u);
  EXPECT_EQ(r.GetSectorCount(), f.n1 + f.n2);
}

// The flat interface hands every sector it read to the mod runtime's patcher,
// which may change it before the caller sees it; without one the data is the image's.
TEST(IsoReader, SectorsPassThroughTheModPatcher) {
  TempDir d;
  spit(d / "p.bin", raw_image(20));
  IsoReaderHandle *h = iso_open((d / "p.bin").c_str());
  ASSERT_NE(h, nullptr);
  // Static because the hook is a lambda without captures, which can name a static but not an
  // ordinary local.
  static std::vector<uint32_t> seen;
  PsxModHooks mods{};
  mods.patch_disc_sector = [](u32 lba, int raw, u8 *data, u32 length) {
    seen.insert(seen.end(), {lba, uint32_t(raw), length});
    data[0] ^= 0xFF;
  };
  uint8_t s[2352];
  // This read comes before the hooks are installed and must leave no entry in the list of calls.
  ASSERT_EQ(iso_read_sector(h, 7, s, 2048), 1);
  EXPECT_EQ(s[0], 7);
  psx_mod_set_hooks(&mods);
  ASSERT_EQ(iso_read_sector(h, 7, s, 2048), 1);
  EXPECT_EQ(s[0], 7 ^ 0xFF);
  ASSERT_EQ(iso_read_raw_sector(h, 9, s, 2352), 1);
  EXPECT_EQ(s[0], 0x00 ^ 0xFF);  // the first sync byte
  // The hooks are set without reference to a handle, so they are removed before the test ends and
  // do not act on reads made by later tests.
  psx_mod_set_hooks(nullptr);
  iso_close(h);
  // Each patched read leaves three numbers: LBA, raw flag and length. The unhooked read of sector
  // 7 is absent.
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 0, 2048, 9, 1, 2352}));
}

TEST(IsoReader, CookedImageHasNoRawSectors) {
  TempDir d;
  // 40,960 bytes are 20 sectors of 2048 but no whole number of 2352, so the image mounts as
  // cooked.
  spit(d / "c.iso", std::vector<uint8_t>(2048 * 20, 1));
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "c.iso"));
  uint8_t s[2352];
  for (uint32_t l : {0u, 5u, 19u}) EXPECT_FALSE(r.ReadRawSector(l, s));
  EXPECT_TRUE(r.ReadSector(19, s));
  EXPECT_FALSE(r.ReadSector(20, s));
}

TEST(IsoReader, VolumeIdDropsEveryBlank) {
  TempDir d;
  std::vector<uint8_t> img(2048 * 20, 0);
  uint8_t *pvd = &img[16 * 2048];
  pvd[0] = 1;
  std::memcpy(pvd + 1, "CD001", 5);
  // The volume identifier is a 32-byte field padded with blanks. The padding is written first and
  // the name over it; the other order would wipe the name. The blank inside the name must go as
  // well as those after it.
  std::memset(pvd + 40, ' ', 32);
  std::memcpy(pvd + 40, "CINDER HOLLOW", 13);
  // The root directory record starts at byte 156. Its extent address is at offset 2 and its length
  // at offset 10, both little-endian: 22, and 00 08 for 0x0800 = 2048.
  pvd[158] = 22;
  pvd[166] = 0x00;
  pvd[167] = 0x08;
  spit(d / "v.iso", img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "v.iso"));
  EXPECT_EQ(r.GetVolumeID(), "CINDERHOLLOW");
  uint32_t lba = 0, len = 0;
  r.GetRootDirectory(&lba, &len);
  EXPECT_EQ(lba, 22u);
  EXPECT_EQ(len, 2048u);
}

TEST(IsoReader, SeekOffsetsAre64Bit) {
  TempDir d;
  // Sector 2,000,000 of a raw image lies beyond 4 GiB.
  const uint32_t lba = 2000000;
  // One sector more than the LBA, so the sector under test is the last one in the file.
  sparse_file(d / "big.bin", uint64_t(lba + 1) * CD_SECTOR_RAW);
  std::vector<uint8_t> s(CD_SECTOR_RAW);
  std::vector<uint8_t> user(2048, 0x5A);
  const uint8_t sub[4] = {0, 0, 8, 0};
  cd_sector_build_mode2_form1(s.data(), lba, sub, user.data());
  const int fd = ::open((d / "big.bin").c_str(), O_WRONLY);
  // The offset is 2,000,000 x 2352 = 4,704,000,000. Cut to 32 bits it would be 409,032,704, which
  // lies in the empty part of the file and reads as zeros instead of 0x5A.
  ASSERT_EQ(::pwrite(fd, s.data(), s.size(), off_t(uint64_t(lba) * CD_SECTOR_RAW)), ssize_t(s.size()));
  ::close(fd);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "big.bin"));
  uint8_t out[2048];
  ASSERT_TRUE(r.ReadSector(lba, out));
  EXPECT_EQ(out[0], 0x5A);
  EXPECT_EQ(out[2047], 0x5A);
}

TEST(IsoReader, BadImagesAreRefusedNamingTheFile) {
  TempDir d;
  spit(d / "ok.bin", raw_image(20));
  std::vector<uint8_t> cut = raw_image(20);
  // 46,040 bytes remain: 19 whole raw sectors and 1352 bytes of the twentieth.
  cut.resize(cut.size() - 1000);
  spit(d / "cut.bin", cut);
  spit_text(d / "missing.cue", "FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  // Track 2 would start at file sector 75, but ok.bin has only 20.
  spit_text(d / "short.cue",
            "FILE \"ok.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
            " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n");
  spit_text(d / "wave.cue", "FILE \"ok.bin\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
  // Frames run from 0 to 74, so 80 is no position. The fault lies in the sheet itself, and the
  // error gives the name of the sheet and its line instead of the image's.
  spit_text(d / "bad.cue", "FILE \"ok.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:80\n");
  spit_text(d / "audio.cue", "FILE \"cut.bin\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
  struct Case {
    const char *image;
    const char *names;
    const char *says;
  } cases[] = {
      {"cut.bin", "cut.bin", "truncated"},
      {"missing.cue", "gone.bin", "does not exist"},
      {"short.cue", "ok.bin", "truncated"},
      {"wave.cue", "ok.bin", "not BINARY"},
      {"bad.cue", "bad.cue: line 3", "MM:SS:FF"},
      {"audio.cue", "cut.bin", "truncated"},
      {"nothing.bin", "nothing.bin", "does not exist"},
  };
  for (const Case &c : cases) {
    ISOReader r;
    EXPECT_FALSE(r.Open(d / c.image)) << c.image;
    // A refused image leaves the reader closed with no sectors, while the error text stays
    // readable.
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.GetSectorCount(), 0u);
    EXPECT_NE(r.LastError().find(c.names), std::string::npos) << c.image << ": " << r.LastError();
    EXPECT_NE(r.LastError().find(c.says), std::string::npos) << c.image << ": " << r.LastError();
    // The C entry point gets no handle to ask for the error, so the text comes back through the
    // caller's struct and must match the class's own.
    PsxError err{};
    EXPECT_EQ(iso_open_report((d / c.image).c_str(), &err), nullptr);
    EXPECT_EQ(std::string(err.text), r.LastError());
  }
}

TEST(IsoReader, ReopenReplacesTheMount) {
  TwoFiles f;
  spit_text(f.d / "g.cue", "FILE a.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  ISOReader r;
  // Opened without a sheet, b.bin has no sync pattern, but its 940,800 bytes divide by 2352 and
  // not by 2048, so it mounts as raw.
  ASSERT_TRUE(r.Open(f.d / "b.bin"));
  EXPECT_EQ(r.GetSectorCount(), f.n2);
  ASSERT_TRUE(r.Open(f.d / "g.cue"));
  EXPECT_EQ(r.GetSectorCount(), f.n1);
  // A failed Open does not fall back to the image mounted before it; that mount is gone as well.
  EXPECT_FALSE(r.Open(f.d / "none.cue"));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.TrackCount(), 0u);
}

TEST(IsoReaderC, FlatInterface) {
  TwoFiles f;
  EXPECT_EQ(iso_open(nullptr), nullptr);
  // A null handle reports one track, while the other queries give 0.
  EXPECT_EQ(iso_track_count(nullptr), 1);
  EXPECT_EQ(iso_sector_count(nullptr), 0);
  EXPECT_EQ(iso_track_start_lba(nullptr, 1), 0);
  EXPECT_EQ(iso_track_is_audio(nullptr, 1), 0);
  uint8_t buf[2352];
  int valid = 0;
  EXPECT_EQ(iso_read_sector(nullptr, 0, buf, 2048), 0);
  EXPECT_EQ(iso_read_subq(nullptr, 0, buf, 12, &valid), 0);
  IsoReaderHandle *h = iso_open((f.d / "a.bin").c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(iso_sector_count(h), int32_t(f.n1));
  EXPECT_EQ(iso_track_count(h), 1);
  // The length is the caller's buffer size: one byte short of a sector is refused instead of
  // filled in part. The 2047 and 11 below test the same limit for user data and sub-channel Q.
  EXPECT_EQ(iso_read_raw_sector(h, 3, buf, 2351), 0);
  EXPECT_EQ(iso_read_raw_sector(h, 3, buf, 2352), 1);
  // Byte 15 is the mode, after 12 sync bytes and 3 address bytes.
  EXPECT_EQ(buf[15], 2);
  EXPECT_EQ(iso_read_sector(h, 3, buf, 2047), 0);
  EXPECT_EQ(iso_read_sector(h, 3, buf, 2048), 1);
  EXPECT_EQ(buf[0], 3);
  // LBA 300 is the first past the end of a.bin, and the reason stays on the handle for
  // iso_last_error.
  EXPECT_EQ(iso_read_sector(h, int32_t(f.n1), buf, 2048), 0);
  EXPECT_NE(std::string(iso_last_error(h)).find("past the end"), std::string::npos);
  EXPECT_EQ(iso_read_subq(h, 0, buf, 11, &valid), 0);
  EXPECT_EQ(iso_read_subq(h, 0, buf, 12, nullptr), 0);
  EXPECT_EQ(iso_read_subq(h, 0, buf, 12, &valid), 1);
  EXPECT_EQ(valid, 1);
  iso_close(h);
  iso_close(nullptr);
}

}  // namespace
