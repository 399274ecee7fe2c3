// Discs that cannot boot, given to the real program as a user gives them:
// each is refused before the guest runs (no kernel line appears) with what
// is wrong with it and a non-zero status, and the files given stay as they
// were. Damaged cue sheets mount a substitute only with a notice. The
// fixtures are made here: ISO volumes by genisoimage and patched records,
// raw discs by our psxdisc, CHD images by chdman.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;

constexpr uint32_t kSector = 2048;
// The volume descriptor is sector 16 and embeds the root directory's record at byte 156, so this
// is 16 * 2048 + 156 = 32924.
constexpr std::size_t kRootRecord = 16 * kSector + 156;

// A PS-X EXE the kernel would load: text of one sector at 0x80010000.
std::vector<uint8_t> exe(uint32_t text_size = kSector, uint32_t file_text = kSector) {
  // The file is a one-sector header followed by `file_text` bytes, while `text_size` is only what
  // the header announces. Giving them different values makes an executable whose header promises
  // more than the file holds.
  std::vector<uint8_t> e(kSector + file_text, 0);
  std::memcpy(e.data(), "PS-X EXE", 8);
  const auto put = [&e](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) e[at + std::size_t(i)] = uint8_t(v >> (8 * i));
  };
  // The little-endian header fields set are the entry point (0x10), the load address (0x18), the
  // text size (0x1C) and the initial stack (0x30). Entry and load address are equal, so execution
  // would begin at the first byte of the text.
  put(0x10, 0x80010000u);
  put(0x18, 0x80010000u);
  put(0x1C, text_size);
  put(0x30, 0x801FFFF0u);
  return e;
}

const std::string kCnf = "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";

// The four bytes from `at` must lie inside the image; there is no bounds check.
uint32_t le32(const std::vector<uint8_t> &img, std::size_t at) {
  return uint32_t(img[at]) | uint32_t(img[at + 1]) << 8 | uint32_t(img[at + 2]) << 16 | uint32_t(img[at + 3]) << 24;
}

// A both-endian 32-bit field of a directory record.
void both32(std::vector<uint8_t> &img, std::size_t at, uint32_t v) {
  // Eight bytes are written, the little-endian copy going up from `at` and the big-endian copy
  // coming down from at + 7: the value 1 becomes 01 00 00 00 00 00 00 01. Both halves must change
  // together, or the result would depend on which half a reader takes.
  for (int i = 0; i < 4; ++i) {
    img[at + std::size_t(i)] = uint8_t(v >> (8 * i));
    img[at + 7 - std::size_t(i)] = uint8_t(v >> (8 * i));
  }
}

// The byte offset of the record named `name` (before any ";") in the directory at `lba`.
std::size_t record_of(const std::vector<uint8_t> &img, uint32_t lba, const std::string &name) {
  // A record's first byte is its length, which leads to the next record; a zero length ends the
  // walk. The name's length is at byte 32 and the name itself at 33. The walk stops at the first
  // padding byte, so the entry sought must be in the directory's first sector.
  for (std::size_t at = std::size_t(lba) * kSector; img[at] != 0; at += img[at]) {
    const std::string id(reinterpret_cast<const char *>(&img[at + 33]), img[at + 32]);
    // A directory's name has no ";", in which case find gives npos and substr keeps the whole
    // name.
    if (id.substr(0, id.find(';')) == name) return at;
  }
  ADD_FAILURE() << name << " not in the directory at LBA " << lba;
  // The failure is already recorded; a valid offset is returned so that the caller's read or write
  // stays inside the image.
  return kRootRecord;
}

uint32_t root_lba(const std::vector<uint8_t> &img) {
  // The extent's LBA is the both-endian field at byte 2 of a record, and its little-endian half
  // comes first. The size field follows at byte 10, which is why the damage below writes at + 2 or
  // + 10.
  return le32(img, kRootRecord + 2);
}

uint32_t lba_of(const std::vector<uint8_t> &img, uint32_t dir, const std::string &name) {
  return le32(img, record_of(img, dir, name) + 2);
}

// Each test gets a temporary folder with two parts: an install the program runs from and a folder
// of discs given to it. volume() and chd() build images outside the discs folder, the tests damage
// them and write them in with at(), and start() runs the program and inspects what it printed.
class StartupDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(discs_);
    // Creating "bios" also creates the install folder above it, which both symbolic links below
    // need.
    fs::create_directories(install_ / "bios");
    fs::create_symlink(MORVATHEN_EXE, install_ / "morvathen");
    fs::create_symlink(SHIPPED_BIOS, install_ / "bios" / "OpenBIOS.BIN");
  }

  // Writes a tree (a null value is a directory) and makes it an ISO volume.
  std::vector<uint8_t> volume(const std::map<std::string, std::vector<uint8_t>> &files) {
    const fs::path tree = dir_.path() / "tree";
    // Files left from an earlier call would otherwise end up in this volume too; the case loops
    // call this repeatedly.
    fs::remove_all(tree);
    for (const auto &[name, bytes] : files) {
      // An empty vector stands for a directory, so an empty file cannot be asked for.
      if (bytes.empty()) {
        fs::create_directories(tree / name);
      } else {
        spit((tree / name).string(), bytes);
      }
    }
    const std::string iso = dir_ / "made.iso";
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // that returns void. The same holds for chd() and start().
    EXPECT_EQ(run("genisoimage -quiet -o " + q(iso) + " " + q(tree.string())), 0);
    return slurp(iso);
  }
  std::vector<uint8_t> good_volume() { return volume({{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE", exe()}}); }
  static std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

  // The status keeps -1 until the run sets it, and `output` is what the program printed, searched
  // as plain text.
  struct Outcome {
    int status = -1;
    std::string output;
    bool says(const std::string &t) const { return output.find(t) != std::string::npos; }
  };

  // Runs the program from the install on `disc`; checks that the guest never
  // started and that every file beside the disc is unchanged.
  Outcome start(const std::string &disc) {
    // The snapshot is taken before the run and compared after it. Only files present beforehand
    // are compared, so a file the program adds would not be noticed here.
    std::map<fs::path, std::vector<uint8_t>> before;
    // Only regular files are read. One test puts a FIFO in this folder, and reading that here
    // would block for want of a writer.
    for (const auto &e : fs::recursive_directory_iterator(discs_))
      if (e.is_regular_file()) before[e.path()] = slurp(e.path().string());
    Outcome o;
    // The program is started from inside the install, where the links made in SetUp give it its
    // own name and its "bios" folder.
    o.status = run("cd " + q(install_.string()) + " && ./morvathen --headless --disc " + q(disc), &o.output);
    // A "tty:" line would be kernel output, the sign that the guest had begun to run.
    EXPECT_FALSE(o.says("tty:")) << o.output;
    for (const auto &[path, content] : before) EXPECT_EQ(slurp(path.string()), content) << path;
    return o;
  }

  // The program refuses `disc` as unbootable for `reason`.
  void expect_refused(const std::string &disc, const std::string &reason) {
    // `reason` is the text between "cannot boot: " and the closing full stop, which is added here
    // together with the newline. It must therefore be complete to its last character; a reason cut
    // short would not match.
    const Outcome o = start(disc);
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_TRUE(o.says("Disc Image Not Bootable: " + disc + " cannot boot: " + reason + ".\n")) << o.output;
  }

  // A raw two-track disc (data and silence) of `files`, then a CHD of it.
  std::string chd(const std::map<std::string, std::vector<uint8_t>> &files, const std::string &codec) {
    const fs::path tree = dir_.path() / "raw_tree";
    for (const auto &[name, content] : files) spit((tree / name).string(), content);
    // Twenty sectors of 2352 bytes, the size of a raw audio sector: 47040 zero bytes that become
    // the second track.
    spit(dir_ / "silence.pcm", std::vector<uint8_t>(2352 * 20, 0));
    fs::create_directories(dir_.path() / "raw");
    const std::string cue = dir_ / "raw/disc.cue";
    EXPECT_EQ(
        run(q(kPsxdisc) + " --out " + q(cue) + " --tree " + q(tree.string()) + " --audio " + q(dir_ / "silence.pcm")),
        0);
    const std::string out = dir_ / ("made_" + codec + ".chd");
    // The codec is passed straight to chdman, so "none" gives an uncompressed image and "cdzl" a
    // compressed one. The codec is also in the output's name, so two images made in one test do
    // not collide.
    EXPECT_EQ(run("chdman createcd -i " + q(cue) + " -o " + q(out) + " -c " + codec), 0);
    // The tree, the raw disc and the silence are removed once the CHD exists, so a second call in
    // the same test starts from nothing.
    fs::remove_all(dir_.path() / "raw");
    fs::remove_all(tree);
    fs::remove(dir_ / "silence.pcm");
    return out;
  }

  // The discs and what they are made of; the install the program runs from.
  std::string at(const std::string &name) const { return (discs_ / name).string(); }

  // Must stay declared before the two paths below: members are initialised in order of
  // declaration, and both paths are built from this folder.
  TempDir dir_;
  const fs::path discs_ = dir_.path() / "discs";
  const fs::path install_ = dir_.path() / "install";
};

// One way of breaking a volume: `damage` edits the image in place and `reason` is the text
// expect_refused() looks for.
struct VolumeCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> damage;
  std::string reason;
};

TEST_F(StartupDisc, BrokenVolumeRecordsAreNamed) {
  const std::vector<uint8_t> good = good_volume();
  // LBAs run from 0 to sectors - 1, so `sectors` itself is the first one past the end and serves
  // as the smallest bad value in the SYSTEM.CNF case.
  const uint32_t sectors = uint32_t(good.size() / kSector), root = root_lba(good);
  const std::string n = std::to_string(sectors);
  // The messages quote numbers taken from the undamaged volume, so they do not depend on where
  // genisoimage places things. In the volume descriptor case the boot file is 4096 bytes, a header
  // and one sector of text; moved to LBA 15 it covers sectors 15 and 16, and 16 holds the
  // descriptor.
  const std::vector<VolumeCase> cases = {
      {"root LBA all ones", [](auto &i) { both32(i, kRootRecord + 2, 0xFFFFFFFFu); },
       "the root directory starts at LBA 4294967295, past the end of the disc (" + n + " sectors)"},
      {"root size all ones", [](auto &i) { both32(i, kRootRecord + 10, 0xFFFFFFFFu); },
       "the root directory runs past the end of the disc (4294967295 bytes from LBA " + std::to_string(root) +
           "; the disc has " + n + " sectors)"},
      {"SYSTEM.CNF LBA past the end", [&](auto &i) { both32(i, record_of(i, root, "SYSTEM.CNF") + 2, sectors); },
       "SYSTEM.CNF starts at LBA " + n + ", past the end of the disc (" + n + " sectors)"},
      {"boot file size all ones", [&](auto &i) { both32(i, record_of(i, root, "GAME.EXE") + 10, 0xFFFFFFFFu); },
       "the boot file \"cdrom:\\GAME.EXE;1\" runs past the end of the disc (4294967295 bytes from LBA " +
           std::to_string(lba_of(good, root, "GAME.EXE")) + "; the disc has " + n + " sectors)"},
      {"SYSTEM.CNF on the root directory", [&](auto &i) { both32(i, record_of(i, root, "SYSTEM.CNF") + 2, root); },
       "SYSTEM.CNF lies on top of the root directory (a self-referencing extent)"},
      {"boot file on the volume descriptor", [&](auto &i) { both32(i, record_of(i, root, "GAME.EXE") + 2, 15); },
       "the boot file \"cdrom:\\GAME.EXE;1\" lies on top of the volume descriptor (sector 16)"},
      {"no volume descriptor", [](auto &i) { std::memset(&i[16 * kSector], 0, kSector); },
       "it has no ISO 9660 volume (no CD001 descriptor at sector 16), so there is no file to boot"},
  };
  for (const VolumeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so one case's damage does not carry over into the next.
    std::vector<uint8_t> img = good;
    c.damage(img);
    const std::string disc = at("disc.iso");
    spit(disc, img);
    expect_refused(disc, c.reason);
  }
}

// Two different faults are told apart: a directory that leads back to one of its own ancestors,
// and two directories that merely use the same extent.
TEST_F(StartupDisc, DirectoriesLoopingBackOrSharingAnExtentAreNamed) {
  const std::vector<uint8_t> good = volume({{"SYSTEM.CNF", bytes("BOOT = cdrom:\\BIN\\GAME.EXE;1\r\n")},
                                            {"BIN/GAME.EXE", exe()},
                                            {"BIN/LOOP", {}},
                                            {"DATA", {}}});
  const uint32_t root = root_lba(good), bin = lba_of(good, root, "BIN");
  std::vector<uint8_t> loop = good;
  // LOOP lies inside BIN, which lies inside the root. Pointing LOOP at the root makes an endless
  // path, BIN/LOOP/BIN/LOOP and so on, for a walk that does not notice it.
  both32(loop, record_of(loop, bin, "LOOP") + 2, root);
  spit(at("loop.iso"), loop);
  expect_refused(at("loop.iso"),
                 "directory \"BIN/LOOP\" points back at a directory that encloses it (a self-referencing extent)");
  std::vector<uint8_t> shared = good;
  // DATA and BIN are siblings, so nothing loops here; the same sectors are simply reached under
  // two names, which has its own message.
  both32(shared, record_of(shared, root, "DATA") + 2, bin);
  spit(at("shared.iso"), shared);
  expect_refused(at("shared.iso"), "directory \"DATA\" shares its extent with another directory");
}

// These volumes are well formed as genisoimage makes them; only what they contain is wrong.
TEST_F(StartupDisc, BootConfigurationProblemsAreNamed) {
  struct Case {
    const char *name;
    std::map<std::string, std::vector<uint8_t>> files;
    std::string reason;
  };
  // A path such as "SYSTEM.CNF/X.TXT" makes SYSTEM.CNF a directory. In the last case the header
  // announces 3 * 2048 = 6144 bytes of text while 2048 follow it, and in the one before it the
  // first eight bytes of the file are quoted where the magic should be.
  const std::vector<Case> cases = {
      {"SYSTEM.CNF a directory",
       {{"SYSTEM.CNF/X.TXT", bytes("x")}, {"GAME.EXE", exe()}},
       "SYSTEM.CNF is a directory, not a file"},
      {"boot file a directory",
       {{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE/X.TXT", bytes("x")}},
       "the boot file \"cdrom:\\GAME.EXE;1\" is a directory, not a file"},
      {"no BOOT line",
       {{"SYSTEM.CNF", bytes("TCB = 4\r\nSTACK = 801FFF00\r\n")}, {"GAME.EXE", exe()}},
       "SYSTEM.CNF has no BOOT line, so it names no boot file"},
      {"missing boot file",
       {{"SYSTEM.CNF", bytes("BOOT = cdrom:\\NOPE.EXE;1\r\n")}, {"GAME.EXE", exe()}},
       "the boot file \"cdrom:\\NOPE.EXE;1\" is not on the disc"},
      {"nothing to boot",
       {{"README.TXT", bytes("hello")}},
       "it has neither SYSTEM.CNF nor PSX.EXE in its root directory, so there is nothing to boot"},
      {"boot file not an executable",
       {{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE", std::vector<uint8_t>(4096, 'x')}},
       "the boot file \"cdrom:\\GAME.EXE;1\" is not a PS-X EXE that can load (Invalid magic identifier. Expected "
       "'PS-X EXE', got 'xxxxxxxx')"},
      {"text longer than the file",
       {{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE", exe(3 * kSector, kSector)}},
       "the boot file \"cdrom:\\GAME.EXE;1\" announces 6144 bytes of text but holds 2048 after its header"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string disc = at("disc.iso");
    spit(disc, volume(c.files));
    expect_refused(disc, c.reason);
  }
}

// Each sheet beside an image that cannot boot: what is mounted in its place
// is told, then refused at once.
TEST_F(StartupDisc, DamagedCueSheetsMountASubstituteOnlyWithTheNotice) {
  // This image stays in place for the whole loop while the sheet beside it changes. It holds a
  // volume with nothing to boot, so the substitute is refused as well and the program ends by
  // itself.
  spit(at("GAME.bin"), volume({{"README.TXT", bytes("no boot file")}}));
  const std::string fallback =
      "does not resolve to a usable BINARY payload; falling back to \"GAME.bin\". CD audio "
      "tracks described by the cue will not be available.";
  struct Case {
    const char *sheet;
    std::string error;  // the line-numbered message; empty: none
  };
  // The frame field runs from 0 to 74, so 75 is the smallest value out of range. In the second
  // sheet track 2 starts at frame 5 although track 1 already starts at frame 10 of the same file.
  // The number in each message is the sheet's line that holds the faulty INDEX.
  const std::vector<Case> cases = {
      {"FILE \"GAME.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:75\n",
       "GAME.cue: line 3: time \"00:00:75\" is not a valid MM:SS:FF (MM <= 99, SS < 60, FF < 75)"},
      {"FILE \"GAME.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:10\n  TRACK 02 AUDIO\n"
       "    INDEX 01 00:00:05\n",
       "GAME.cue: line 5: INDEX 01 00:00:05 goes back before an earlier index of the same file"},
      {"FILE \"GAME.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 -00:00:01\n",
       "GAME.cue: line 3: time \"-00:00:01\" is not a valid MM:SS:FF (MM <= 99, SS < 60, FF < 75)"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sheet);
    const std::string cue = at("GAME.cue");
    spit_text(cue, c.sheet);
    const Outcome o = start(cue);
    EXPECT_EQ(o.status, 1) << o.output;
    // Without an error message the notice goes straight from "Disc Image Warning: " to naming the
    // sheet, so this part must vanish completely, its trailing space included.
    const std::string why = c.error.empty() ? "" : "The cue sheet has an error (" + c.error + "). ";
    EXPECT_TRUE(o.says("Disc Image Warning: " + why + "The cue sheet \"GAME.cue\" " + fallback + "\n")) << o.output;
    // The refusal names the .bin and not the .cue that was given, which shows that the substitute
    // was the disc mounted.
    EXPECT_TRUE(o.says("Disc Image Not Bootable: " + (at("GAME.bin")) + " cannot boot: ")) << o.output;
  }
}

TEST_F(StartupDisc, CueFilesOutsideTheFolderAreToldAndOnlyRegularFilesOpen) {
  // The image goes in the discs folder and the sheet in "sub" below it, so "../OUT.bin" does exist
  // but lies outside the sheet's folder. Having nothing to boot, it gives status 1 even when it is
  // mounted.
  spit(at("OUT.bin"), volume({{"README.TXT", bytes("no boot file")}}));
  const std::string cue = at("sub/outside.cue");
  spit_text(cue, "FILE \"../OUT.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const Outcome out = start(cue);
  EXPECT_EQ(out.status, 1) << out.output;
  EXPECT_TRUE(
      out.says("Disc Image Warning: The cue sheet \"outside.cue\" names files outside its folder: "
               "\"../OUT.bin\".\n"))
      << out.output;

  // Opening a FIFO for reading blocks until something writes to it, so a program that tried would
  // hang instead of failing. "sub" exists by now because the first sheet was written there.
  // ASSERT, since without the FIFO the rest would only test a missing file.
  ASSERT_EQ(::mkfifo(at("sub/PIPE.bin").c_str(), 0600), 0);
  const std::string pipe = at("sub/pipe.cue");
  spit_text(pipe, "FILE \"PIPE.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const Outcome p = start(pipe);  // returns: a FIFO is never opened
  EXPECT_EQ(p.status, 1) << p.output;
  EXPECT_TRUE(p.says("The cue sheet \"pipe.cue\" references files that are not next to it: \"PIPE.bin\".")) << p.output;
}

// The .bin is what the user names, but the sheet beside it lists a second, audio track that the
// .bin alone cannot describe.
TEST_F(StartupDisc, AChosenBinIsMountedThroughItsSheetWithALine) {
  spit(at("GAME.bin"), volume({{"README.TXT", bytes("no boot file")}}));
  spit_text(at("GAME.cue"),
            "FILE \"GAME.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:00:20\n");
  const Outcome o = start(at("GAME.bin"));
  EXPECT_EQ(o.status, 1) << o.output;
  EXPECT_TRUE(
      o.says("morvathen: Mounting \"GAME.cue\" instead of \"GAME.bin\" so the disc's 2 tracks (including CD "
             "audio) are available.\n"))
      << o.output;
  // From here on the disc goes by the sheet's name, so the refusal names GAME.cue although
  // GAME.bin was given.
  EXPECT_TRUE(o.says("Disc Image Not Bootable: " + at("GAME.cue") + " cannot boot: ")) << o.output;
}

TEST_F(StartupDisc, ASheetStartingWithAByteOrderMarkIsRead) {
  spit(at("GAME.bin"), volume({{"README.TXT", bytes("no boot file")}}));
  const std::string cue = at("bom.cue");
  // The mark is a string literal of its own because a hex escape takes in as many hex digits as
  // follow: joined to the text, "\xBF" would swallow the F of FILE.
  spit_text(cue,
            "\xEF\xBB\xBF"
            "FILE \"GAME.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const Outcome o = start(cue);
  EXPECT_EQ(o.status, 1) << o.output;
  EXPECT_FALSE(o.says("names no FILE")) << o.output;
  // This reason can only come from looking into the volume, so it shows that the FILE line behind
  // the mark was understood and its image mounted.
  EXPECT_TRUE(o.says("Disc Image Not Bootable: " + cue + " cannot boot: it has neither SYSTEM.CNF nor PSX.EXE"))
      << o.output;
}

// Entry 0 of the CD track metadata at its fixed place after the 124-byte header.
constexpr std::size_t kFirstMeta = 124;

// The track entries form a linked chain in the CHD. Each damage breaks a link or a tag in a copy
// of one good image, and the program must refuse it instead of mounting a disc with a track
// missing.
TEST_F(StartupDisc, DamagedChdTrackMetadataIsRefused) {
  const std::string made = chd({{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE", exe()}}, "cdzl");
  const std::vector<uint8_t> good = slurp(made);
  // An entry begins with 16 bytes: a four-character tag, flags and length, and the offset of the
  // next entry. They must be there before the reads below.
  ASSERT_GT(good.size(), kFirstMeta + 16);
  ASSERT_EQ(std::string(good.begin() + kFirstMeta, good.begin() + kFirstMeta + 4), "CHT2");
  std::size_t second = 0;
  // The offset of the next entry is the big-endian number in bytes 8 to 15, gathered from its
  // highest byte down.
  for (int i = 8; i < 16; ++i) second = second << 8 | good[kFirstMeta + std::size_t(i)];
  // An offset of 0 ends the chain. If it were 0 here, the cases below would edit bytes at the
  // start of the file and not the second track's entry.
  ASSERT_NE(second, 0u) << "a two-track image has a second entry";
  const std::string refused = "Could not open or decode the CHD disc image. ";
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> damage;
    std::string reason;
  };
  // Ending the chain at the first entry hides track 2, which leaves a plausible one-track disc
  // that only the SHA-1 gives away. The last case turns the tag "CHT2" into "CHT" and a zero byte.
  const std::vector<Case> cases = {
      {"first entry ends the chain", [](auto &i) { std::fill(&i[kFirstMeta + 8], &i[kFirstMeta + 16], 0); },
       "has metadata that does not match the SHA-1 its header records (a damaged, cut or unlinked track entry)"},
      {"first entry points into the header",
       [](auto &i) {
         // All eight bytes are cleared before the lowest one is set, so the offset is exactly 16,
         // which lies within the 124-byte header.
         std::fill(&i[kFirstMeta + 8], &i[kFirstMeta + 16], 0);
         i[kFirstMeta + 15] = 16;
       },
       "has a metadata entry that points back into the CHD header"},
      {"second entry's tag cut", [&](auto &i) { i[second + 3] = 0; },
       "has metadata that does not match the SHA-1 its header records (a damaged, cut or unlinked track entry)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> img = good;
    c.damage(img);
    const std::string disc = at("damaged.chd");
    spit(disc, img);
    const Outcome o = start(disc);
    EXPECT_EQ(o.status, 1) << o.output;
    // Unlike expect_refused(), this matches only the beginning of the message, under the heading
    // for a disc that could not be opened at all.
    EXPECT_TRUE(o.says("Disc Image Not Found: " + refused + disc + ": " + c.reason)) << o.output;
  }
}

// An uncompressed CHD keeps no checksum of its own: a flipped byte in the
// boot file is caught by the sector's EDC. In a compressed one the hunk's
// checks catch it.
TEST_F(StartupDisc, AFlippedByteInAChdIsRefusedNamingTheSector) {
  for (const std::string codec : {"none", "cdzl"}) {
    SCOPED_TRACE(codec);
    // Incompressible text of 32 sectors: most of a compressed image's bytes.
    const std::vector<uint8_t> text = pattern(32 * kSector, 5);
    // The header announces the same 32 sectors the file holds, so the flipped byte is the only
    // thing wrong with the disc.
    std::vector<uint8_t> game = exe(32 * kSector, 32 * kSector);
    // The text starts after the one-sector header and so at a sector boundary of the file, which
    // means its first 64 bytes lie together in one sector of the raw disc.
    std::copy(text.begin(), text.end(), game.begin() + kSector);
    const std::string made = chd({{"SYSTEM.CNF", bytes(kCnf)}, {"GAME.EXE", game}}, codec);
    std::vector<uint8_t> img = slurp(made);
    // The text's bytes are stored as they are in an uncompressed image; in a
    // compressed one any byte of the hunk's data will do.
    const auto hit = codec == "none" ? std::search(img.begin(), img.end(), text.begin(), text.begin() + 64)
                                     : img.begin() + std::ptrdiff_t(img.size() / 2);
    // Without a match the write below would go past the end of the image. The byte changed is 100
    // further on, still within the same sector's 2048 bytes of data, and XOR with a non-zero value
    // is sure to alter it.
    ASSERT_NE(hit, img.end());
    *(hit + 100) ^= 0x5A;
    const std::string disc = at("flipped.chd");
    spit(disc, img);
    const Outcome o = start(disc);
    EXPECT_EQ(o.status, 1) << o.output;
    // The two images fail at different depths: the uncompressed one is read and its sector found
    // bad, while the compressed one already fails on the hunk.
    if (codec == "none")
      EXPECT_TRUE(o.says("fails its EDC check (damaged data in an image that records no checksums)")) << o.output;
    else
      EXPECT_TRUE(o.says(disc + ": hunk ")) << o.output;
  }
}

}  // namespace
