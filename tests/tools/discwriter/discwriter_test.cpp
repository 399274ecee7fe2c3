// psxdisc's images checked with other tools: xorriso and isoinfo read the
// ISO 9660 layout back, chdman round-trips the BIN and accepts our parity,
// and every sector's framing is checked field by field.
#include <gtest/gtest.h>

#include "media/cd_sector.h"
#include "media/chd_file.h"
#include "media/iso_reader.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;

// Runs the psxdisc command on inputs built in a temporary directory, then judges the BIN and CUE
// it leaves by raw bytes, by the project's own readers and by outside programs. The fixture's
// disc() does the run, cooked() cuts the 2,352-byte sectors down to a plain ISO image for tools
// that know nothing of raw sectors, and expect_framed() checks the bytes that cooked() drops. Each
// disc() call in a test writes to the same disc.cue, so a result must be read or renamed before
// the next call. The last test needs no run: it opens an image that already exists when the tests
// start.
uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The 2,048-byte user data of every sector of a data track, as a plain ISO image.
std::vector<uint8_t> cooked(const std::vector<uint8_t> &bin, uint32_t sectors, bool mode1) {
  // The caller passes a sector count no larger than the BIN holds; the loop has no bounds check of
  // its own.
  std::vector<uint8_t> iso;
  for (uint32_t i = 0; i < sectors; ++i) {
    const uint8_t *s = &bin[std::size_t(i) * 2352];
    // User data follows 12 sync and 4 header bytes in Mode 1, hence 16, and 8 more subheader bytes
    // in Mode 2, hence 24. A Form 2 sector also gives just its first 2,048 bytes, which keeps LBA
    // n at offset n * 2048 in the result.
    iso.insert(iso.end(), s + (mode1 ? 16 : 24), s + (mode1 ? 16 : 24) + 2048);
  }
  return iso;
}

// Checks sync, header time and mode, subheader copy, EDC and parity of a data sector.
void expect_framed(const uint8_t *s, uint32_t lba, bool mode1) {
  // A failing ASSERT leaves only this function, so the caller's loop goes on to the next sector;
  // the streamed LBA tells which sector failed.
  ASSERT_TRUE(cd_sector_has_sync(s)) << lba;
  // LBA 0 lies two seconds into the disc, at 75 sectors a second. LBA 16 gives a = 166, so the
  // header must read minute 00, second 02, frame 16, each in BCD.
  const uint32_t a = lba + 150;
  ASSERT_EQ(s[12], cd_to_bcd(a / 4500)) << lba;
  ASSERT_EQ(s[13], cd_to_bcd(a / 75 % 60)) << lba;
  ASSERT_EQ(s[14], cd_to_bcd(a % 75)) << lba;
  ASSERT_EQ(s[15], mode1 ? 1 : 2) << lba;
  if (mode1) {
    // The Mode 1 EDC covers everything before it from the sync on: 12 + 4 + 2048 = 0x810 bytes.
    ASSERT_EQ(le32(s + 0x810), cd_edc_compute(s, 0x810)) << lba;
    ASSERT_TRUE(cd_sector_ecc_verify(s)) << lba;
    return;
  }
  // Mode 2 stores the four subheader bytes twice in a row, and both copies must agree.
  ASSERT_EQ(std::memcmp(s + 16, s + 20, 4), 0) << lba;
  // In Mode 2 the EDC starts at the subheader, leaving out sync and header. Form 2 covers 8 + 2324
  // = 0x91C bytes and Form 1 covers 8 + 2048 = 0x808. Form 2 gives up the parity area for user
  // data, so only Form 1 has parity to verify.
  if (s[18] & CD_SUBMODE_FORM2) {
    ASSERT_EQ(le32(s + 0x92C), cd_edc_compute(s + 16, 0x91C)) << lba;
  } else {
    ASSERT_EQ(le32(s + 0x818), cd_edc_compute(s + 16, 0x808)) << lba;
    ASSERT_TRUE(cd_sector_ecc_verify(s)) << lba;
  }
}

// Length of the data track in sectors: up to where track 2's pregap begins, or the whole disc when
// there is a single track. ASSERT needs a void function, so a failed Open is reported by EXPECT
// and the function still returns a value.
uint32_t data_sectors_of(const std::string &cue) {
  PS1::ISOReader r;
  EXPECT_TRUE(r.Open(cue)) << r.LastError();
  return r.TrackCount() > 1 ? r.TrackPregapLBA(2) : r.GetSectorCount();
}

// diff exits with 0 only when both trees hold the same names and contents; its listing becomes the
// failure message.
void expect_tree_equal(const fs::path &a, const fs::path &b) {
  std::string out;
  EXPECT_EQ(run("diff -r " + q(a.string()) + " " + q(b.string()), &out), 0) << out;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory and a newly made tree.
class Writer : public ::testing::Test {
 protected:
  void SetUp() override { make_tree(d.path() / "tree"); }
  // Returns the tool's exit status. The arguments go into a command line as they are, so callers
  // quote paths with q(). The BIN appears beside the CUE as disc.bin.
  int disc(const std::string &args, std::string *out = nullptr) {
    return run(kPsxdisc + " --out " + q(d / "disc.cue") + " " + args, out);
  }
  TempDir d;
};

TEST_F(Writer, TreeLayoutReadsBackWithXorrisoAndIsoinfo) {
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --volume 'MY DISC'"), 0);
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  // A whole number of raw sectors is needed before n can stand for the disc's length.
  ASSERT_EQ(bin.size() % 2352, 0u);
  const uint32_t n = uint32_t(bin.size() / 2352);
  spit(d / "plain.iso", cooked(bin, n, false));
  std::string out;
  ASSERT_EQ(run("xorriso -osirrox on -indev " + q(d / "plain.iso") + " -extract / " + q(d / "back"), &out), 0) << out;
  expect_tree_equal(d.path() / "tree", d.path() / "back");
  ASSERT_EQ(run("isoinfo -d -i " + q(d / "plain.iso"), &out), 0);
  EXPECT_NE(out.find("Volume id: MY DISC"), std::string::npos) << out;
  // With no audio tracks the data track is the whole BIN, so the size in the volume descriptor
  // must equal the BIN's sector count.
  EXPECT_NE(out.find("Volume size is: " + std::to_string(n)), std::string::npos) << out;
  ASSERT_EQ(run("isoinfo -f -i " + q(d / "plain.iso"), &out), 0);
  EXPECT_NE(out.find("/DATA/LEVEL1/MAP.BIN;1"), std::string::npos) << out;
  // Path tables agree with the directory records (isoinfo -p reads the path table).
  ASSERT_EQ(run("isoinfo -p -i " + q(d / "plain.iso"), &out), 0);
  EXPECT_NE(out.find("LEVEL1"), std::string::npos) << out;
}

TEST_F(Writer, EverySectorIsFramedAndChdmanRoundTripsIt) {
  // Both passes use the same file names; chdman's -f lets the second pass overwrite the first
  // one's CHD and extracted files.
  for (const bool mode1 : {false, true}) {
    ASSERT_EQ(disc("--tree " + q(d / "tree") + (mode1 ? " --mode1" : "")), 0);
    const std::vector<uint8_t> bin = slurp(d / "disc.bin");
    const uint32_t n = uint32_t(bin.size() / 2352);
    uint32_t protected_sectors = 0;
    for (uint32_t lba = 0; lba < n; ++lba) {
      expect_framed(&bin[std::size_t(lba) * 2352], lba, mode1);
      // Counts the sectors that carry parity: each Mode 1 sector, and the Mode 2 sectors without
      // the Form 2 bit. mode1 has to be tested first, because byte 18 is ordinary user data in a
      // Mode 1 sector.
      protected_sectors += mode1 || !(bin[std::size_t(lba) * 2352 + 18] & CD_SUBMODE_FORM2);
    }
    std::string out;
    ASSERT_EQ(run("chdman createcd -f -c cdzl -i " + q(d / "disc.cue") + " -o " + q(d / "disc.chd"), &out), 0) << out;
    ASSERT_EQ(
        run("chdman extractcd -f -i " + q(d / "disc.chd") + " -o " + q(d / "x.cue") + " -ob " + q(d / "x.bin"), &out),
        0)
        << out;
    EXPECT_TRUE(slurp(d / "x.bin") == bin) << "mode1 " << mode1;
    PS1::ChdFile chd;
    ASSERT_TRUE(chd.Open(d / "disc.chd")) << chd.Error();
    std::vector<uint8_t> hunk(chd.HunkBytes());
    // Reads all hunks, so that the rebuilt-frame count below covers the whole disc.
    for (uint32_t h = 0; h < chd.HunkCount(); ++h) ASSERT_TRUE(chd.ReadHunk(h, hunk.data()));
    // chdman leaves out a sector's parity only when it can work out the same bytes itself, and the
    // reader then has to rebuild them. A count below protected_sectors means that some parity did
    // not match chdman's own calculation.
    EXPECT_EQ(chd.FramesRebuilt(), protected_sectors) << "chdman refused our parity, mode1 " << mode1;
  }
}

TEST_F(Writer, ModeOneUserDataFollowsTheHeader) {
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --mode1"), 0);
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  // true takes the user data from offset 16. With the Mode 2 offset each sector would be shifted
  // by 8 bytes and xorriso would find no volume descriptor.
  spit(d / "plain.iso", cooked(bin, uint32_t(bin.size() / 2352), true));
  std::string out;
  ASSERT_EQ(run("xorriso -osirrox on -indev " + q(d / "plain.iso") + " -extract / " + q(d / "back"), &out), 0) << out;
  expect_tree_equal(d.path() / "tree", d.path() / "back");
  // No CD-XA marks on a Mode 1 disc.
  EXPECT_NE(std::memcmp(&bin[16 * 2352 + 16 + 1024], "CD-XA001", 8), 0);
}

TEST_F(Writer, IsoImageInputKeepsEverySector) {
  std::string out;
  ASSERT_EQ(run("genisoimage -quiet -o " + q(d / "in.iso") + " " + q(d / "tree"), &out), 0) << out;
  ASSERT_EQ(disc("--iso " + q(d / "in.iso")), 0);
  const std::vector<uint8_t> iso = slurp(d / "in.iso");
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  const uint32_t n = uint32_t(iso.size() / 2048);
  // One raw sector for each ISO sector, with nothing added or dropped: a 200-sector image of
  // 409,600 bytes must give 470,400 bytes.
  ASSERT_EQ(bin.size(), std::size_t(n) * 2352);
  EXPECT_TRUE(cooked(bin, n, false) == iso);
  for (uint32_t lba = 0; lba < n; ++lba) expect_framed(&bin[std::size_t(lba) * 2352], lba, false);
  // The last sector of a file carries end-of-record and end-of-file.
  PS1::ISOReader r;
  ASSERT_TRUE(r.Open(d / "in.iso"));
  PS1::ISOFileEntry e;
  ASSERT_TRUE(r.FindFile("DATA/LEVEL1/MAP.BIN", e));
  // Rounds the size up to whole sectors: 5,000 bytes take 3 sectors, so the last is e.lba + 2. The
  // check on last - 1 needs a file of at least two sectors.
  const uint32_t last = e.lba + (e.size + 2047) / 2048 - 1;
  // Submode 0x89 is data (0x08) with end of record (0x01) and end of file (0x80); the sector
  // before it has the data bit alone.
  EXPECT_EQ(bin[std::size_t(last) * 2352 + 18], 0x89);
  EXPECT_EQ(bin[std::size_t(last - 1) * 2352 + 18], 0x08);
}

TEST_F(Writer, AnIsoImageThatCannotBootIsWrappedWithAWarning) {
  std::string out;
  ASSERT_EQ(run("genisoimage -quiet -o " + q(d / "good.iso") + " " + q(d / "tree"), &out), 0) << out;
  ASSERT_EQ(disc("--iso " + q(d / "good.iso"), &out), 0) << out;
  // The undamaged image must pass without a warning, so that the warnings below can be put down to
  // the damage.
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;

  // The root directory record of the volume descriptor at LBA 0xFFFFFFFF.
  std::vector<uint8_t> lost = slurp(d / "good.iso");
  // Sector 16 holds the volume descriptor and its root record starts at byte 156. The extent at
  // offset 2 is stored little-endian and then big-endian, so filling all 8 bytes keeps the two
  // halves in agreement.
  for (int i = 0; i < 8; ++i) lost[16 * 2048 + 156 + 2 + i] = 0xFF;
  spit(d / "lost_root.iso", lost);
  spit_text(d / "junk tree/SYSTEM.CNF", "\x01\xFE garbage \x7F\n\xC3(");
  ASSERT_EQ(run("genisoimage -quiet -o " + q(d / "junk_cnf.iso") + " " + q(d / "junk tree"), &out), 0) << out;
  const std::pair<std::string, std::string> cases[] = {
      {"lost_root.iso", "the root directory starts at LBA 4294967295, past the end of the disc"},
      {"junk_cnf.iso", "SYSTEM.CNF has no BOOT line, so it names no boot file"},
  };
  for (const auto &[image, says] : cases) {
    // Removes the CUE of the run before, so that finding one afterwards proves this run wrote it.
    fs::remove(d / "disc.cue");
    // A disc that cannot boot is still written: the exit status stays 0 and the problem is told
    // only as a warning.
    ASSERT_EQ(disc("--iso " + q(d / image), &out), 0) << image << ": " << out;
    EXPECT_NE(out.find("psxdisc: warning: " + (d / image) + " will not boot: " + says), std::string::npos)
        << image << ": " << out;
    EXPECT_TRUE(fs::exists(d / "disc.cue")) << image;
  }
}

TEST_F(Writer, AFlippedBitInTheVolumeDescriptorIsSaid) {
  std::string out;
  ASSERT_EQ(run("genisoimage -quiet -o " + q(d / "good.iso") + " " + q(d / "tree"), &out), 0) << out;
  std::vector<uint8_t> img = slurp(d / "good.iso");
  // The same number is stored big-endian in the next four bytes. Flipping one bit moves this half
  // by 8 sectors, so the two halves disagree whatever size genisoimage wrote.
  img[16 * 2048 + 80] ^= 0x08;  // the volume space size's little-endian half
  spit(d / "flip.iso", img);
  ASSERT_EQ(disc("--iso " + q(d / "flip.iso"), &out), 0) << out;
  // The expected text stops before the numbers, since they depend on the image genisoimage made.
  EXPECT_NE(out.find("psxdisc: warning: " + (d / "flip.iso") +
                     ": the ISO 9660 volume descriptor is damaged (volume space size reads "),
            std::string::npos)
      << out;
}

TEST_F(Writer, XaFileMixesForm1AndForm2Sectors) {
  // Four XA records: Form 1, Form 2 (audio), Form 2, Form 1 with end of file.
  std::vector<uint8_t> xa;
  // 0x64 combines real-time (0x40), Form 2 (0x20) and audio (0x04).
  const uint8_t submodes[4] = {0x08, 0x64, 0x64, 0x89};
  for (int i = 0; i < 4; ++i) {
    // A record is a raw sector without its 16 sync and header bytes: 2352 - 16 = 2336. Each gets
    // its own filler byte, so a record that ends up in the wrong place shows.
    std::vector<uint8_t> rec(2336, uint8_t(0x40 + i));
    const uint8_t sub[4] = {1, 2, submodes[i], uint8_t(submodes[i] & 0x04 ? 0x01 : 0)};
    std::memcpy(&rec[0], sub, 4);
    std::memcpy(&rec[4], sub, 4);
    xa.insert(xa.end(), rec.begin(), rec.end());
  }
  spit(d / "music.xa", xa);
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --xa STREAM/MUSIC.XA=" + q(d / "music.xa")), 0);
  PS1::ISOReader r;
  ASSERT_TRUE(r.Open(d / "disc.cue")) << r.LastError();
  PS1::ISOFileEntry e;
  ASSERT_TRUE(r.FindFile("STREAM/MUSIC.XA", e));
  // The directory counts 2,048 bytes for every sector, even for the Form 2 ones that hold more.
  EXPECT_EQ(e.size, 4u * 2048);
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t *s = &bin[std::size_t(e.lba + i) * 2352];
    // The records end in filler where EDC and parity belong, so passing this check takes values
    // computed for the sector, not bytes copied from the input.
    expect_framed(s, e.lba + i, false);
    EXPECT_EQ(s[18], submodes[i]);
    EXPECT_EQ(s[24], 0x40 + i);
    const bool form2 = submodes[i] & CD_SUBMODE_FORM2;
    // Checks the last user byte: Form 2 holds 2,324 of them, ending at offset 24 + 2323, and Form
    // 1 holds 2,048, ending at 24 + 2047.
    EXPECT_EQ(s[form2 ? 24 + 2323 : 24 + 2047], 0x40 + i);
  }
  // The directory record carries the CD-XA attributes of an interleaved Form 2 file.
  const std::vector<PS1::ISOFileEntry> dir = r.ListFiles("STREAM");
  ASSERT_EQ(dir.size(), 1u);
  uint32_t root = 0;
  r.GetRootDirectory(&root, nullptr);
  PS1::ISOFileEntry stream;
  ASSERT_TRUE(r.FindFile("STREAM", stream));
  uint8_t sector[2048];
  ASSERT_TRUE(r.ReadSector(stream.lba, sector));
  // Byte 0 of a directory record is its length, so adding it steps to the next record: here from
  // "." to "..".
  const uint8_t *rec = sector + sector[0];
  rec += rec[0];           // past "." and ".."
  ASSERT_EQ(rec[32], 10);  // MUSIC.XA;1
  // The CD-XA entry fills the last 14 bytes of the record: owner ids in bytes 0 to 3, attributes
  // in 4 and 5, the "XA" signature in 6 and 7, then the file number. 0x3D55 is 0x0555 for
  // permissions plus 0x0800 (Form 1), 0x1000 (Form 2) and 0x2000 (interleaved). File number 1
  // matches the first subheader byte of the records.
  const uint8_t *su = rec + rec[0] - 14;
  EXPECT_EQ(su[4], 0x3D);
  EXPECT_EQ(su[5], 0x55);
  EXPECT_EQ(su[6], 'X');
  EXPECT_EQ(su[7], 'A');
  EXPECT_EQ(su[8], 1);
}

// Offset and length of a WAV file's data chunk.
std::pair<std::size_t, std::size_t> wav_data(const std::vector<uint8_t> &w) {
  // Starts after the 12-byte RIFF header and steps over each chunk by its 8-byte header and stated
  // length. With a 16-byte "fmt " chunk at 12, the next chunk is at 36 and its data at 44. Without
  // a data chunk the result is {0, 0}, which the caller rejects by its length.
  for (std::size_t i = 12; i + 8 <= w.size(); i += 8 + le32(&w[i + 4]))
    if (std::memcmp(&w[i], "data", 4) == 0) return {i + 8, le32(&w[i + 4])};
  return {0, 0};
}

TEST_F(Writer, AudioTracksWithStoredPregaps) {
  std::string out;
  ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 " + q(d / "a.wav") + " synth 1.5 sine 500", &out), 0) << out;
  // Ten full sectors and 100 bytes more, so track 3 takes 11 sectors and the last one needs
  // padding.
  std::vector<uint8_t> raw = pattern(2352 * 10 + 100, 7);
  spit(d / "b.pcm", raw);
  // --pregap 0 stands between the two --audio options and affects only the second: track 2 keeps a
  // pregap of 150 sectors.
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --audio " + q(d / "a.wav") + " --pregap 0 --audio " + q(d / "b.pcm")),
            0);
  const uint32_t data = data_sectors_of(d / "disc.cue");
  const std::vector<uint8_t> wav = slurp(d / "a.wav");
  const auto [at, len] = wav_data(wav);
  ASSERT_GT(len, 0u);
  // Rounds up to whole sectors: 1.5 seconds at 44,100 Hz and 4 bytes a sample pair is 264,600
  // bytes, or 112.5 sectors, so 113.
  const uint32_t a_sectors = uint32_t((len + 2351) / 2352);
  // CUE times count from the start of the BIN, so the 150 sectors that sector headers add are left
  // out here. f = 400 gives 00:05:25.
  auto msf = [](uint32_t f) {
    char b[16];
    std::snprintf(b, sizeof b, "%02u:%02u:%02u", f / 4500, f / 75 % 60, f % 75);
    return std::string(b);
  };
  const std::string want =
      "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 00 " +
      msf(data) + "\n    INDEX 01 " + msf(data + 150) + "\n  TRACK 03 AUDIO\n    INDEX 01 " +
      msf(data + 150 + a_sectors) + "\n";
  const std::vector<uint8_t> cue = slurp(d / "disc.cue");
  EXPECT_EQ(std::string(cue.begin(), cue.end()), want);
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  ASSERT_EQ(bin.size(), std::size_t(data + 150 + a_sectors + 11) * 2352);
  // The pregap is stored in the BIN as silence, not just declared in the CUE.
  for (std::size_t i = std::size_t(data) * 2352; i < std::size_t(data + 150) * 2352; ++i) ASSERT_EQ(bin[i], 0) << i;
  EXPECT_EQ(std::memcmp(&bin[std::size_t(data + 150) * 2352], &wav[at], len), 0);
  EXPECT_EQ(std::memcmp(&bin[std::size_t(data + 150 + a_sectors) * 2352], raw.data(), raw.size()), 0);
  // The unused 2,252 bytes of the last sector must be zero too.
  for (std::size_t i = std::size_t(data + 150 + a_sectors) * 2352 + raw.size(); i < bin.size(); ++i)
    ASSERT_EQ(bin[i], 0);
}

TEST_F(Writer, SplitBinsGiveTheSameDisc) {
  std::string out;
  ASSERT_EQ(run("sox -n -r 44100 -c 2 -b 16 " + q(d / "a.wav") + " synth 0.5 sine 500", &out), 0) << out;
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --audio " + q(d / "a.wav")), 0);
  // Only the CUE is renamed. Its FILE line still names disc.bin, so that BIN has to survive the
  // split run, which writes to disc_01.bin and disc_02.bin.
  fs::rename(d / "disc.cue", d / "one.cue");
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --audio " + q(d / "a.wav") + " --split"), 0);
  EXPECT_TRUE(fs::exists(d / "disc_01.bin"));
  EXPECT_TRUE(fs::exists(d / "disc_02.bin"));
  PS1::ISOReader one, split;
  ASSERT_TRUE(one.Open(d / "one.cue"));
  ASSERT_TRUE(split.Open(d / "disc.cue")) << split.LastError();
  // Equal lengths come first, because the loop below reads both discs by the first one's sector
  // count.
  ASSERT_EQ(split.GetSectorCount(), one.GetSectorCount());
  ASSERT_EQ(split.TrackCount(), 2u);
  EXPECT_EQ(split.TrackStartLBA(2), one.TrackStartLBA(2));
  EXPECT_EQ(split.TrackPregapLBA(2), one.TrackPregapLBA(2));
  uint8_t a[2352], b[2352];
  for (uint32_t lba = 0; lba < one.GetSectorCount(); ++lba) {
    ASSERT_TRUE(one.ReadRawSector(lba, a));
    ASSERT_TRUE(split.ReadRawSector(lba, b));
    ASSERT_EQ(std::memcmp(a, b, 2352), 0) << lba;
  }
}

TEST_F(Writer, SystemAreaAndIdentifiers) {
  // 10,340 bytes end partway through sector 5 of the 16-sector system area; the rest must read as
  // zeros.
  const std::vector<uint8_t> area = pattern(5 * 2048 + 100, 11);
  spit(d / "license.dat", area);
  ASSERT_EQ(disc("--tree " + q(d / "tree") + " --system-area " + q(d / "license.dat") + " --system-id 'CD RTOS'"), 0);
  const std::vector<uint8_t> bin = slurp(d / "disc.bin");
  const std::vector<uint8_t> user = cooked(bin, 16, false);
  EXPECT_EQ(std::memcmp(user.data(), area.data(), area.size()), 0);
  for (std::size_t i = area.size(); i < user.size(); ++i) ASSERT_EQ(user[i], 0) << i;
  // The last four system-area sectors are Form 2, the rest Form 1.
  EXPECT_EQ(bin[11 * 2352 + 18], 0x08);
  EXPECT_EQ(bin[12 * 2352 + 18], 0x20);
  std::string out;
  spit(d / "plain.iso", cooked(bin, uint32_t(bin.size() / 2352), false));
  ASSERT_EQ(run("isoinfo -d -i " + q(d / "plain.iso"), &out), 0);
  EXPECT_NE(out.find("System id: CD RTOS"), std::string::npos) << out;
  // No --volume was given, so this is the default name.
  EXPECT_NE(out.find("Volume id: CDROM"), std::string::npos) << out;
}

TEST_F(Writer, OutputIsAFunctionOfTheInput) {
  ASSERT_EQ(disc("--tree " + q(d / "tree")), 0);
  // Read into memory before the second run writes the same file again.
  const std::vector<uint8_t> first = slurp(d / "disc.bin");
  ASSERT_EQ(disc("--tree " + q(d / "tree")), 0);
  EXPECT_TRUE(slurp(d / "disc.bin") == first);
}

TEST_F(Writer, BadInputIsRefusedAndLeavesNoFiles) {
  std::string out;
  spit_text(d / "bad tree/bad name.txt", "x");
  ASSERT_EQ(run("sox -n -r 22050 -c 2 -b 16 " + q(d / "slow.wav") + " synth 0.1 sine 500", &out), 0);
  // 1,000 bytes is less than one 2,336-byte XA record.
  spit(d / "short.xa", std::vector<uint8_t>(1000, 0));
  struct Case {
    std::string args;
    std::string says;
  } cases[] = {
      {"--tree " + q(d / "none"), "none: not a directory"},
      {"--tree " + q(d / "bad tree"), "bad name.txt"},
      {"--tree " + q(d / "tree") + " --audio " + q(d / "slow.wav"), "slow.wav: CD audio must be"},
      {"--tree " + q(d / "tree") + " --audio " + q(d / "missing.wav"), "missing.wav"},
      {"--tree " + q(d / "tree") + " --xa X.XA=" + q(d / "short.xa"), "short.xa: an XA file holds whole"},
      {"--iso " + q(d / "tree/SYSTEM.CNF"), "SYSTEM.CNF"},
      {"--tree " + q(d / "tree") + " --iso x.iso", "usage"},
  };
  // Nothing is deleted between cases, as no case may leave a file behind. The last one names an
  // ISO that was never made, yet must fail on usage: the clash of --tree and --iso is what gets
  // reported.
  for (const Case &c : cases) {
    EXPECT_NE(disc(c.args, &out), 0) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    EXPECT_FALSE(fs::exists(d / "disc.cue")) << c.args;
    EXPECT_FALSE(fs::exists(d / "disc.bin")) << c.args;
    EXPECT_FALSE(fs::exists(d / "disc.bin.tmp")) << c.args;
  }
}

// Uses TEST, not the fixture, since the disc at CMAKE_DISC is only read.
TEST(WriterFromCmake, BuildTimeDiscMounts) {
  PS1::ISOReader r;
  ASSERT_TRUE(r.Open(CMAKE_DISC)) << r.LastError();
  EXPECT_EQ(r.GetVolumeID(), "CMAKEDISC");
  uint8_t buf[64] = {};
  const std::size_t n = r.ReadFile("DOCS/NOTE.TXT", buf, sizeof buf);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), "written by the build\n");
  EXPECT_EQ(r.GetFileSize("SYSTEM.CNF"), 26u);  // BOOT = cdrom:\PROG.EXE;1 and CR LF
}

}  // namespace
