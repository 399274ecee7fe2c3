// ISO 9660 file access on images made by genisoimage and xorriso, and on
// hand-built images with the damage real discs never have: looping
// directories, oversized directories, identifiers past their record,
// multi-extent files and files running off the end of the disc.
#include <gtest/gtest.h>

#include <random>

#include "media/iso_reader.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;
using PS1::ISOFileEntry;
using PS1::ISOReader;

// Builds both images on first use and hands out the same folder afterwards through a
// function-local static. The tests treat it as read-only: those that need damage copy the bytes
// and write them to their own TempDir.
const fs::path &tree_images() {
  static const fs::path dir = shared_fixture("iso9660", [](const fs::path &d) {
    make_tree(d / "tree");
    // Three directories down and 3000 bytes long, so it takes two sectors: 2048 bytes and then
    // 952.
    spit((d / "tree" / "A" / "B" / "C" / "DEEP.BIN").string(), pattern(3000, 9));
    const std::string t = q((d / "tree").string());
    return run("genisoimage -quiet -o " + q((d / "geniso.iso").string()) + " " + t) == 0 &&
           run("xorriso -as mkisofs -quiet -o " + q((d / "xorriso.iso").string()) + " " + t) == 0;
  });
  return dir;
}

// Runs each test once per image maker. The source tree the images were built from stays on disk,
// so expected sizes and bytes come from the host files, not from constants.
class Iso9660Images : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    tree_ = tree_images() / "tree";
    // A fatal failure in SetUp keeps the test body from running on a reader that did not open.
    ASSERT_TRUE(r_.Open((tree_images() / GetParam()).string())) << r_.LastError();
  }
  std::vector<uint8_t> host(const std::string &rel) { return slurp((tree_ / rel).string()); }
  fs::path tree_;
  ISOReader r_;
};

TEST_P(Iso9660Images, FindsRootAndNestedFilesInAnyCase) {
  ISOFileEntry e;
  ASSERT_TRUE(r_.FindFile("system.cnf", e));
  EXPECT_EQ(e.name, "SYSTEM.CNF");
  EXPECT_FALSE(e.is_dir);
  EXPECT_EQ(e.size, host("SYSTEM.CNF").size());
  // Returned names have the ";1" version suffix removed, and a lookup must leave it out too.
  EXPECT_FALSE(r_.FindFile("SYSTEM.CNF;1", e));
  ASSERT_TRUE(r_.FindFile("/SYSTEM.CNF", e));
  for (const char *p : {"DATA/TEXT.TXT", "data\\text.txt", "\\DATA\\TEXT.TXT", "DATA/LEVEL1/MAP.BIN",
                        "data\\level1/map.bin", "A/B/C/DEEP.BIN"})
    EXPECT_TRUE(r_.FindFile(p, e)) << p;
  ASSERT_TRUE(r_.FindFile("DATA", e));
  EXPECT_TRUE(e.is_dir);
  // These must fail for different reasons: a missing leaf, a missing directory, a nested file
  // asked for at the root, a path that goes through a plain file, and paths that name no entry.
  for (const char *p : {"DATA/NONE.TXT", "NONE/TEXT.TXT", "TEXT.TXT", "SYSTEM.CNF/X", "", "/"})
    EXPECT_FALSE(r_.FindFile(p, e)) << p;
  EXPECT_EQ(r_.GetFileSize("DATA/LEVEL1/MAP.BIN"), 70000u);
  EXPECT_EQ(r_.GetFileSize("DATA/EMPTY.DAT"), 0u);
  // A missing file and an empty one both report 0, so only FindFile tells them apart.
  EXPECT_EQ(r_.GetFileSize("MISSING"), 0u);
}

TEST_P(Iso9660Images, ListsDirectoriesWithoutSpecialRecords) {
  std::vector<std::string> root;
  for (const ISOFileEntry &e : r_.ListFiles("")) root.push_back(e.name);
  // Sorted because the test is about which names appear, not the order of the records.
  std::sort(root.begin(), root.end());
  EXPECT_EQ(root, (std::vector<std::string>{"A", "DATA", "README.TXT", "SLUS_007.43", "SYSTEM.CNF"}));
  std::vector<std::string> data;
  for (const ISOFileEntry &e : r_.ListFiles("data")) data.push_back(e.name);
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::string>{"EMPTY.DAT", "LEVEL1", "TEXT.TXT"}));
  EXPECT_EQ(r_.ListFiles("DATA/LEVEL1").size(), 1u);
  EXPECT_TRUE(r_.ListFiles("NOWHERE").empty());

  std::vector<ISOFileEntry> all;
  std::string error;
  // ListTree gives paths from the root joined with "/", whereas ListFiles gives bare names.
  ASSERT_TRUE(r_.ListTree(all, &error)) << error;
  std::vector<std::string> names;
  for (const ISOFileEntry &e : all) names.push_back(e.name);
  for (const char *p : {"A/B/C/DEEP.BIN", "DATA/LEVEL1/MAP.BIN", "DATA/EMPTY.DAT", "SYSTEM.CNF"})
    EXPECT_NE(std::find(names.begin(), names.end(), p), names.end()) << p;
}

TEST_P(Iso9660Images, ReadsFilesSpanningManySectors) {
  for (const char *p : {"SYSTEM.CNF", "SLUS_007.43", "DATA/TEXT.TXT", "DATA/LEVEL1/MAP.BIN", "A/B/C/DEEP.BIN"}) {
    const std::vector<uint8_t> want = host(p);
    // The buffer is 100 bytes larger than the file, so a correct return value shows that the
    // file's size ends the read, not the buffer's. MAP.BIN, with 70000 bytes, covers 34 full
    // sectors and 368 bytes of a 35th.
    std::vector<uint8_t> got(want.size() + 100, 0xEE);
    ASSERT_EQ(r_.ReadFile(p, got.data(), got.size()), want.size()) << p;
    got.resize(want.size());
    EXPECT_TRUE(got == want) << p;
  }
  uint8_t small[16];
  // Here the buffer is the limit: the file is longer than 10 bytes, and the read stops there.
  EXPECT_EQ(r_.ReadFile("DATA/TEXT.TXT", small, 10), 10u);
  EXPECT_EQ(std::memcmp(small, host("DATA/TEXT.TXT").data(), 10), 0);
  EXPECT_EQ(r_.ReadFile("DATA/TEXT.TXT", small, 0), 0u);
  EXPECT_EQ(r_.ReadFile("DATA/EMPTY.DAT", small, sizeof small), 0u);
  EXPECT_EQ(r_.ReadFile("DATA/TEXT.TXT", nullptr, 10), 0u);
}

// These values must match the file names tree_images() writes, since SetUp opens them from that
// folder.
INSTANTIATE_TEST_SUITE_P(Makers, Iso9660Images, ::testing::Values("geniso.iso", "xorriso.iso"));

TEST(Iso9660, FileCutOffByTheEndOfTheImage) {
  TempDir d;
  ISOReader full;
  ASSERT_TRUE(full.Open((tree_images() / "geniso.iso").string()));
  // Truncate the image two sectors into the file that lies last on the disc.
  std::vector<ISOFileEntry> all;
  std::string error;
  ASSERT_TRUE(full.ListTree(all, &error));
  const ISOFileEntry *last = nullptr;
  // Takes the file with the highest start sector among those over 6144 bytes, so cutting two
  // sectors in is certain to remove part of it. last points into all, which must stay unmodified
  // from here on.
  for (const ISOFileEntry &e : all)
    if (!e.is_dir && e.size > 3 * 2048 && (!last || e.lba > last->lba)) last = &e;
  ASSERT_NE(last, nullptr);
  std::vector<uint8_t> img = slurp((tree_images() / "geniso.iso").string());
  // Keeps sectors 0 to lba + 1, so exactly two sectors of the file remain: 2 * 2048 = 4096 bytes.
  // The directory still states the full size.
  img.resize(std::size_t(last->lba + 2) * 2048);
  spit(d / "cut.iso", img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "cut.iso"));
  std::vector<uint8_t> buf(last->size);
  EXPECT_EQ(r.ReadFile(last->name, buf.data(), buf.size()), 4096u);
}

TEST(Iso9660, ImageWithoutVolumeDescriptor) {
  TempDir d;
  spit(d / "blank.iso", std::vector<uint8_t>(2048 * 40, 0));
  ISOReader r;
  // Opening does not require a volume descriptor: sector 16 exists but is all zeros, and the
  // failure shows up only in the lookups.
  ASSERT_TRUE(r.Open(d / "blank.iso"));
  ISOFileEntry e;
  EXPECT_FALSE(r.FindFile("SYSTEM.CNF", e));
  EXPECT_EQ(r.GetFileSize("SYSTEM.CNF"), 0u);
  EXPECT_TRUE(r.ListFiles("").empty());
  std::vector<ISOFileEntry> all;
  std::string error;
  // ListTree reports failure here, whereas ListFiles can only return an empty list.
  EXPECT_FALSE(r.ListTree(all, &error));
}

// --- hand-built images ------------------------------------------------------

struct HandIso {
  // 64 zeroed sectors, with sector n at byte n * 2048. The zeros matter: a length byte of 0 after
  // the last record marks the end of the records in that sector.
  std::vector<uint8_t> img = std::vector<uint8_t>(2048 * 64, 0);

  // Stores v twice in 8 bytes, little-endian and then big-endian, as ISO 9660 does for 32-bit
  // fields. For v = 20 the bytes are 14 00 00 00 00 00 00 14 in hex.
  void both32(std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      img[at + std::size_t(i)] = uint8_t(v >> (8 * i));
      img[at + 7 - std::size_t(i)] = uint8_t(v >> (8 * i));
    }
  }
  // Writes a record at a byte offset; returns its length.
  std::size_t record(std::size_t at, const std::string &id, uint32_t lba, uint32_t size, uint8_t flags,
                     uint8_t length_override = 0) {
    // 33 fixed bytes plus the identifier, padded to an even length: "LOOP" gives 33 + 4 + 1 = 38,
    // and a one-byte identifier gives 34.
    const std::size_t len = 33 + id.size() + (id.size() % 2 == 0 ? 1 : 0);
    // An override puts a false length in the record and is also what the caller advances by, so
    // the next record starts where a reader trusting that byte will look for it.
    img[at] = length_override ? length_override : uint8_t(len);
    both32(at + 2, lba);
    both32(at + 10, size);
    // Bit 0x02 marks a directory; bit 0x80 says that another section of the same file follows in
    // the next record.
    img[at + 25] = flags;
    img[at + 32] = uint8_t(id.size());
    std::memcpy(&img[at + 33], id.data(), id.size());
    return length_override ? length_override : len;
  }
  // Fills in only the descriptor's type, identifier, version and root record. The path tables stay
  // zero, so tests on these images rest on directory records alone.
  HandIso(uint32_t root_lba, uint32_t root_size) {
    uint8_t *pvd = &img[16 * 2048];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    record(16 * 2048 + 156, std::string(1, '\0'), root_lba, root_size, 2);
  }
  // A directory at `lba` with "." and ".." and then the given records.
  std::size_t dir(uint32_t lba, uint32_t self_size) {
    // Returns the offset just after the two special records, 68 bytes into the sector, where the
    // caller appends its own. The ".." entry is fixed to sector 20, which is the root in each
    // image built here.
    std::size_t at = std::size_t(lba) * 2048;
    at += record(at, std::string(1, '\0'), lba, self_size, 2);
    at += record(at, std::string(1, '\1'), 20, 2048, 2);
    return at;
  }
  // There is no bounds check: lba must be below 64, the number of sectors in img.
  void fill(uint32_t lba, uint8_t v) { std::memset(&img[std::size_t(lba) * 2048], v, 2048); }
};

TEST(Iso9660, LoopingDirectoryTreeIsReportedNotFollowed) {
  TempDir d;
  HandIso h(20, 2048);
  std::size_t at = h.dir(20, 2048);
  at += h.record(at, "LOOP", 20, 2048, 2);  // points back at the root
  at += h.record(at, "FILE.BIN;1", 30, 100, 0);
  h.fill(30, 0x77);
  spit(d / "loop.iso", h.img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "loop.iso"));
  std::vector<ISOFileEntry> all;
  std::string error;
  // The walk must end with an error that names the image and the looping entry, rather than
  // recurse until the stack runs out.
  EXPECT_FALSE(r.ListTree(all, &error));
  EXPECT_NE(error.find("loop.iso"), std::string::npos) << error;
  EXPECT_NE(error.find("LOOP"), std::string::npos) << error;
  EXPECT_NE(error.find("loop"), std::string::npos) << error;
  ISOFileEntry e;
  EXPECT_TRUE(r.FindFile("LOOP/LOOP/LOOP/FILE.BIN", e));  // each step consumes a name: no endless walk
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "LOOP/";
  // Each of the 200 steps would resolve on this disc, so the lookup has to give up on depth or
  // length alone; three steps are still accepted above.
  EXPECT_FALSE(r.FindFile(deep + "FILE.BIN", e));
}

TEST(Iso9660, DamagedRecordsAndOversizedDirectories) {
  TempDir d;
  // The root claims 4 GiB; only what the disc holds is read.
  HandIso h(20, 0xFFFFFFFFu);
  std::size_t at = h.dir(20, 0xFFFFFFFFu);
  at += h.record(at, "LONGNAME.BIN;1", 30, 10, 0, 40);  // identifier runs past its 40-byte record
  at += h.record(at, "GOOD.BIN;1", 30, 10, 0);
  at += h.record(at, "EMPTYDIR", 40, 0, 2);
  // This directory holds a "." record and no "..". That record is 34 bytes long, which is why
  // INNER.TXT is written at offset 34.
  h.record(40 * 2048, std::string(1, '\0'), 40, 0, 2);
  h.record(40 * 2048 + 34, "INNER.TXT;1", 30, 5, 0);
  h.fill(30, 0x31);
  spit(d / "damaged.iso", h.img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "damaged.iso"));
  const std::vector<ISOFileEntry> root = r.ListFiles("");
  std::vector<std::string> names;
  for (const ISOFileEntry &e : root) names.push_back(e.name);
  // LONGNAME.BIN;1 needs 33 + 14 = 47 bytes but its record claims 40, so it is dropped. The reader
  // still steps on by 40 and finds GOOD.BIN, so one bad record does not hide those after it.
  EXPECT_EQ(names, (std::vector<std::string>{"GOOD.BIN", "EMPTYDIR"}));
  // A directory of data length 0 is read as one sector.
  ASSERT_EQ(r.ListFiles("EMPTYDIR").size(), 1u);
  EXPECT_EQ(r.ListFiles("EMPTYDIR")[0].name, "INNER.TXT");
  uint8_t record[64] = {};
  ISOFileEntry e;
  // The fixed part before the identifier is 33 bytes, so a length of 32 cannot be a record.
  record[0] = 32;
  EXPECT_FALSE(ISOReader::ParseDirectoryRecord(record, e));
}

TEST(Iso9660, ReadsStopAtTheEndOfTheDisc) {
  TempDir d;
  HandIso h(20, 2048);
  std::size_t at = h.dir(20, 2048);
  at += h.record(at, "PAST.BIN;1", 60, 10 * 2048, 0);          // sectors 60-69 of a 64-sector disc
  at += h.record(at, "WRAP.BIN;1", 0xFFFFFFFEu, 8 * 2048, 0);  // extent that wraps a 32-bit LBA
  h.fill(60, 0x60);
  spit(d / "end.iso", h.img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "end.iso"));
  std::vector<uint8_t> buf(10 * 2048);
  // The file claims ten sectors from 60, but the disc ends after sector 63: 4 * 2048 = 8192 bytes
  // are returned as a short read.
  EXPECT_EQ(r.ReadFile("PAST.BIN", buf.data(), buf.size()), 4u * 2048);
  EXPECT_EQ(buf[0], 0x60);
  // Adding 2 to the start sector 0xFFFFFFFE in 32 bits would give 0, and the read would return
  // data from the start of the image. It must return nothing instead.
  EXPECT_EQ(r.ReadFile("WRAP.BIN", buf.data(), buf.size()), 0u);
}

TEST(Iso9660, MultiExtentFileReadsAllItsSections) {
  TempDir d;
  HandIso h(20, 2048);
  std::size_t at = h.dir(20, 2048);
  at += h.record(at, "SPLIT.BIN;1", 30, 2 * 2048, 0x80);  // more sections follow
  at += h.record(at, "SPLIT.BIN;1", 50, 1000, 0);         // the last one, elsewhere on the disc
  at += h.record(at, "NEXT.BIN;1", 55, 3, 0);
  h.fill(30, 0xA0);
  h.fill(31, 0xA1);
  h.fill(50, 0xB0);
  spit(d / "multi.iso", h.img);
  ISOReader r;
  ASSERT_TRUE(r.Open(d / "multi.iso"));
  ISOFileEntry e;
  ASSERT_TRUE(r.FindFile("SPLIT.BIN", e));
  // Both sections count towards the size: 4096 + 1000 = 5096 bytes, read from two separate
  // extents.
  EXPECT_EQ(e.size, 2u * 2048 + 1000);
  ASSERT_EQ(e.extents.size(), 2u);
  std::vector<uint8_t> buf(6000, 0);
  ASSERT_EQ(r.ReadFile("SPLIT.BIN", buf.data(), buf.size()), 5096u);
  // The offsets sample each part: 0 is sector 30, 2048 is sector 31, 4096 is the start of the
  // second extent at sector 50, and 5095 is the file's last byte.
  EXPECT_EQ(buf[0], 0xA0);
  EXPECT_EQ(buf[2048], 0xA1);
  EXPECT_EQ(buf[4096], 0xB0);
  EXPECT_EQ(buf[5095], 0xB0);
  // The two SPLIT.BIN records appear as one entry, and NEXT.BIN, which follows the closing
  // section, is not merged into it.
  EXPECT_EQ(r.ListFiles("").size(), 2u);
  EXPECT_EQ(r.GetFileSize("NEXT.BIN"), 3u);
}

TEST(Iso9660, RandomDamageNeverCrashes) {
  TempDir d;
  const std::vector<uint8_t> good = slurp((tree_images() / "geniso.iso").string());
  ISOReader clean;
  ASSERT_TRUE(clean.Open((tree_images() / "geniso.iso").string()));
  uint32_t root = 0, root_size = 0;
  clean.GetRootDirectory(&root, &root_size);
  // A fixed seed makes each run damage the same bytes, so a crash can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> img = good;
    // Damage the volume descriptor, the path tables and the directories.
    for (int k = 0; k < 1 + int(rng() % 8); ++k) {
      // The loop draws its bound again on each pass, so a round changes from one to eight bytes.
      // They fall between the start of sector 16 and the end of sector root + 7.
      const std::size_t at = 16 * 2048 + rng() % ((root + 8 - 16) * 2048);
      img[at] = uint8_t(rng());
    }
    spit(d / "fuzz.iso", img);
    ISOReader r;
    ASSERT_TRUE(r.Open(d / "fuzz.iso"));
    std::vector<ISOFileEntry> all;
    std::string error;
    // The result is ignored on purpose: damaged images may list or fail, and the test asks only
    // that the calls return.
    r.ListTree(all, &error);
    ISOFileEntry e;
    // Larger than the 70000-byte MAP.BIN. Damage can make a size field claim far more, and the
    // length passed to ReadFile is then what bounds the write.
    std::vector<uint8_t> buf(80000);
    for (const char *p : {"SYSTEM.CNF", "DATA/LEVEL1/MAP.BIN", "A/B/C/DEEP.BIN"})
      if (r.FindFile(p, e)) r.ReadFile(p, buf.data(), buf.size());
  }
}

}  // namespace

namespace {

// One flipped bit in a field the volume descriptor stores twice, or in one
// of the two path tables, is named by the volume check.
TEST(Iso9660, FlippedVolumeDescriptorAndPathTableBitsAreNamed) {
  TempDir d;
  const std::vector<uint8_t> good = slurp((tree_images() / "geniso.iso").string());
  ISOReader clean;
  ASSERT_TRUE(clean.Open((tree_images() / "geniso.iso").string()));
  std::string error;
  // The undamaged image has to pass first; otherwise the failures expected below would prove
  // nothing about the flipped bit.
  ASSERT_TRUE(clean.CheckVolume(&error)) << error;
  const uint8_t *pvd = &good[16 * 2048];
  const std::size_t l_table = std::size_t(ISOReader::Read733(pvd + 140)) * 2048;
  // The M path table's location is stored big-endian, so the highest byte comes first. Like the L
  // table's, it is a sector number and is multiplied by 2048 to get a byte offset.
  const uint32_t m_lba = uint32_t(pvd[148]) << 24 | uint32_t(pvd[149]) << 16 | uint32_t(pvd[150]) << 8 | pvd[151];
  const std::size_t m_table = std::size_t(m_lba) * 2048;
  // Each case flips one bit in one copy, so the two copies disagree. At offset 129 the
  // little-endian block size turns from 2048 into 6144 while the big-endian half keeps 2048. In
  // the M table the root record takes 10 bytes and a name starts 8 bytes into its record, so 10 +
  // 8 is the first letter of the second name, and 0x20 changes its case.
  const struct {
    const char *what;
    std::size_t at;
    uint8_t bit;
    const char *says;
  } cases[] = {
      {"volume space size, little-endian half", 16 * 2048 + 80, 0x04, "volume space size reads"},
      {"volume space size, big-endian half", 16 * 2048 + 87, 0x01, "volume space size reads"},
      {"logical block size", 16 * 2048 + 129, 0x10, "logical block size reads"},
      {"path table size", 16 * 2048 + 132, 0x02, "path table size reads"},
      {"root directory extent", 16 * 2048 + 158, 0x01, "root directory extent reads"},
      {"root directory size", 16 * 2048 + 171, 0x40, "root directory size reads"},
      {"the L path table's root extent", l_table + 2, 0x01, "differs between the two path tables"},
      {"the M path table's second record name", m_table + 10 + 8, 0x20, "differs between the two path tables"},
  };
  for (const auto &c : cases) {
    // A fresh copy for each case, so the message can only come from that case's bit.
    std::vector<uint8_t> img = good;
    img[c.at] ^= c.bit;
    spit(d / "flip.iso", img);
    ISOReader r;
    ASSERT_TRUE(r.Open(d / "flip.iso")) << c.what;
    EXPECT_FALSE(r.CheckVolume(&error)) << c.what;
    // rfind with position 0 tests for a prefix: the message must begin with the image path, not
    // merely contain it.
    EXPECT_EQ(error.rfind(std::string(d / "flip.iso") + ": the ISO 9660 volume descriptor is damaged (", 0), 0u)
        << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
