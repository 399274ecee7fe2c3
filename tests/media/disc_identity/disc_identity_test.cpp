// Disc identity on images from our writer and chdman: serial and region,
// CRC-32 (checked against zlib), the TOC text and its SHA-256 (checked
// against sha256sum), and the netplay verdicts.
#include "media/disc_identity.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>

#include "media/disc_boot_check.h"
#include "media/disc_file_opens.h"
#include "tests/media/common/media_fixtures.h"

namespace {

using namespace media_test;
using MorvathenV4::DiscIdentity;
using MorvathenV4::identify_disc;
using MorvathenV4::NetplayDiscExpect;

// Gives the folder of images that the tests share. The static makes each process ask for it once,
// and shared_fixture decides whether to build. The path is returned even when building failed, so
// tests then stumble over missing files. Treat the images as read-only: tests that need a damaged
// disc change a copy in their own TempDir.
const fs::path &images() {
  static const fs::path dir = shared_fixture("disc_identity", [](const fs::path &d) {
    make_tree(d / "tree");
    const std::string s = d.string() + "/";
    // The steps depend on each other: psxdisc needs the tone, and chdman needs the finished sheet.
    // The && chain stops at the first failure and returns false, which leaves the stamp unwritten,
    // so the next process builds again.
    return run("sox -n -r 44100 -c 2 -b 16 " + q(s + "tone.wav") + " synth 1 sine 300") == 0 &&
           run(kPsxdisc + " --out " + q(s + "disc.cue") + " --tree " + q(s + "tree") + " --volume 'CINDER HOLLOW' " +
               "--audio " + q(s + "tone.wav") + " --audio " + q(s + "tone.wav")) == 0 &&
           run("chdman createcd -f -i " + q(s + "disc.cue") + " -o " + q(s + "disc.chd")) == 0;
  });
  return dir;
}

std::string img(const std::string &name) {
  return (images() / name).string();
}

std::string sha256sum(const std::string &text, const TempDir &d) {
  // spit_text writes in binary mode, so the tool hashes exactly the bytes of `text`, with no
  // newline added.
  spit_text(d / "toc.txt", text);
  std::string out;
  EXPECT_EQ(run("sha256sum " + q(d / "toc.txt"), &out), 0);
  // The tool prints 64 hex digits followed by the file name; only the digits are wanted.
  return out.substr(0, 64);
}

uint32_t zlib_crc(const std::vector<uint8_t> &b) {
  return uint32_t(crc32(0, b.data(), uInt(b.size())));
}

// INDEX lines of our writer's single-BIN sheet: file positions are disc LBAs.
std::string toc_from_cue_text(const std::string &cue, uint32_t leadout) {
  // Rebuilds the text behind the fingerprint from the sheet alone, without the code under test, so
  // that both can be compared through their hashes.
  std::vector<std::array<uint32_t, 3>> t;  // audio, start, pregap
  std::istringstream in(cue);
  std::string line;
  bool audio = false;
  uint32_t idx0 = 0;
  bool has0 = false;
  while (std::getline(in, line)) {
    unsigned n, m, s, f;
    char type[32];
    if (std::sscanf(line.c_str(), " TRACK %u %31s", &n, type) == 2) {
      audio = std::string(type) == "AUDIO";
      // Forget the INDEX 00 of the track before, or a track without one would inherit a pregap
      // position from its neighbour.
      has0 = false;
    } else if (std::sscanf(line.c_str(), " INDEX 00 %u:%u:%u", &m, &s, &f) == 3) {
      // A minute is 60 * 75 = 4500 sectors, so 00:02:10 gives 0 + 150 + 10 = 160.
      idx0 = m * 4500 + s * 75 + f;
      has0 = true;
    } else if (std::sscanf(line.c_str(), " INDEX 01 %u:%u:%u", &m, &s, &f) == 3) {
      const uint32_t i1 = m * 4500 + s * 75 + f;
      // A track is stored when its INDEX 01 comes, so INDEX 00 has to stand before it. Without an
      // INDEX 00 the pregap position equals the start.
      t.push_back({audio ? 1u : 0u, i1, has0 ? idx0 : i1});
    }
  }
  std::string text =
      "morvathen-toc-v1\ntracks=" + std::to_string(t.size()) + "\nleadout=" + std::to_string(leadout) + "\n";
  // A data track at the start of the disc gives "t=1,a=0,start=0,pregap=0". Order, commas and the
  // final newline all count, since the result is compared as a hash.
  for (std::size_t i = 0; i < t.size(); ++i)
    text += "t=" + std::to_string(i + 1) + ",a=" + std::to_string(t[i][0]) + ",start=" + std::to_string(t[i][1]) +
            ",pregap=" + std::to_string(t[i][2]) + "\n";
  return text;
}

TEST(DiscIdentity, CueImageFromOurWriter) {
  TempDir d;
  const std::vector<uint8_t> bin = slurp(img("disc.bin"));
  const DiscIdentity id = identify_disc(img("disc.cue"), "SLUS-00743", zlib_crc(bin), true, true, nullptr);
  EXPECT_TRUE(id.opened);
  EXPECT_TRUE(id.iso9660);
  EXPECT_EQ(id.volume_id, "CINDER HOLLOW");
  EXPECT_EQ(id.serial, "SLUS-00743");
  EXPECT_EQ(id.region, "NTSC-U");
  EXPECT_TRUE(id.serial_expected);
  EXPECT_TRUE(id.serial_match);
  EXPECT_TRUE(id.crc_computed);
  EXPECT_EQ(id.image_crc, zlib_crc(bin));
  EXPECT_TRUE(id.crc_match);
  EXPECT_TRUE(id.cue_mounted);
  EXPECT_TRUE(id.toc_opened);
  // One data track made from the tree and the two audio tracks.
  EXPECT_EQ(id.tracks, 3);
  EXPECT_EQ(id.leadout_lba, bin.size() / 2352);
  const std::vector<uint8_t> cue = slurp(img("disc.cue"));
  const std::string text = toc_from_cue_text(std::string(cue.begin(), cue.end()), uint32_t(bin.size() / 2352));
  EXPECT_EQ(id.toc_fingerprint, sha256sum(text, d)) << text;
  // No netplay expectations were passed (null), and a disc whose TOC opened is then accepted.
  EXPECT_TRUE(id.netplay_ok);
  EXPECT_TRUE(id.error.empty()) << id.error;

  // Identifying the same image a second time must give the same answers, since the fingerprint is
  // compared between machines in netplay.
  const DiscIdentity again = identify_disc(img("disc.cue"), "SLUS-00743", zlib_crc(bin), true, true, nullptr);
  EXPECT_EQ(again.toc_fingerprint, id.toc_fingerprint);
  EXPECT_EQ(again.serial, id.serial);
  EXPECT_EQ(again.image_crc, id.image_crc);

  // Flipping one bit of the right CRC makes a mismatch certain while the sum itself is still
  // computed.
  const DiscIdentity wrong = identify_disc(img("disc.cue"), "", zlib_crc(bin) ^ 1, true, true, nullptr);
  EXPECT_TRUE(wrong.crc_computed);
  EXPECT_FALSE(wrong.crc_match);
  EXPECT_FALSE(wrong.serial_expected);
  // The last flag turns the summing off. image_crc then stays 0 and crc_match false although an
  // expected value was given, so a false crc_match only means a wrong image when crc_computed is
  // true.
  const DiscIdentity no_sum = identify_disc(img("disc.cue"), "", 1234, true, false, nullptr);
  EXPECT_FALSE(no_sum.crc_computed);
  EXPECT_FALSE(no_sum.crc_match);
  EXPECT_EQ(no_sum.image_crc, 0u);
}

// Start-up opens an image once: the sheet is read by the resolution, the
// reader mounts from it, and the identity (CRC-32 included) and the boot
// check read through that reader, answering as the path forms do.
TEST(DiscIdentity, AnImageOpenedOnceIsIdentifiedAndCheckedThroughItsReader) {
  const uint32_t crc = zlib_crc(slurp(img("disc.bin")));
  const struct {
    const char *image;
    uint64_t file_opens;  // the sheet and its BIN; the CHD
  } cases[] = {{"disc.cue", 2}, {"disc.chd", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    // Only the difference matters, as slurp and earlier rounds of the loop come before this point.
    // Read the counter right before the resolution, which already opens the sheet.
    const uint64_t before = disc_file_opens_count();
    const MorvathenV4::DiscPathResolution res = MorvathenV4::resolve_disc_path(img(c.image));
    PS1::ISOReader reader;
    ASSERT_TRUE(MorvathenV4::open_resolved_disc(reader, res));
    const DiscIdentity id = MorvathenV4::identify_open_disc(reader, res, "SLUS-00743", crc, true, true, nullptr);
    // Runs on the same reader after the identity has read the whole image for its CRC, so neither
    // may depend on where the other left off.
    const MorvathenV4::DiscBootCheck boot = MorvathenV4::check_open_disc_boot(reader);
    // This has to come before the calls by path below, which start from a file name and open the
    // image on their own.
    EXPECT_EQ(disc_file_opens_count() - before, c.file_opens);
    const DiscIdentity by_path = identify_disc(img(c.image), "SLUS-00743", crc, true, true, nullptr);
    EXPECT_TRUE(id.opened);
    EXPECT_EQ(id.serial, "SLUS-00743");
    EXPECT_TRUE(id.crc_match);
    EXPECT_EQ(id.toc_fingerprint, by_path.toc_fingerprint);
    EXPECT_EQ(id.tracks, by_path.tracks);
    EXPECT_EQ(id.cue_mounted, by_path.cue_mounted);
    EXPECT_EQ(id.error, by_path.error);
    const MorvathenV4::DiscBootCheck boot_by_path = MorvathenV4::check_disc_boot(res.mount_path);
    EXPECT_EQ(boot.bootable, boot_by_path.bootable);
    EXPECT_EQ(boot.problem, boot_by_path.problem);
    EXPECT_EQ(boot.boot_file, boot_by_path.boot_file);
  }
}

TEST(DiscIdentity, ChdOfTheSameDisc) {
  const std::vector<uint8_t> bin = slurp(img("disc.bin"));
  // Wanted only for its fingerprint, so the CRC is not asked for.
  const DiscIdentity cue = identify_disc(img("disc.cue"), "", 0, false, false, nullptr);
  const DiscIdentity id = identify_disc(img("disc.chd"), "SLUS-00743", zlib_crc(bin), true, true, nullptr);
  EXPECT_TRUE(id.opened);
  EXPECT_TRUE(id.iso9660);
  EXPECT_EQ(id.volume_id, "CINDER HOLLOW");
  EXPECT_EQ(id.serial, "SLUS-00743");
  EXPECT_TRUE(id.serial_match);
  // Raw sectors of every track summed in order: the single BIN's CRC.
  EXPECT_TRUE(id.crc_computed);
  EXPECT_TRUE(id.crc_match);
  EXPECT_EQ(id.tracks, 3);
  // The fingerprint covers track types and positions and nothing of the container, so the CHD and
  // the sheet it was made from agree.
  EXPECT_EQ(id.toc_fingerprint, cue.toc_fingerprint);
  // Stays false even though the contents match, and this is what a netplay rule asking for a CUE
  // goes by.
  EXPECT_FALSE(id.cue_mounted);
}

TEST(DiscIdentity, ChdWithACorruptHunkHasNoCrc) {
  TempDir d;
  std::vector<uint8_t> c = slurp(img("disc.chd"));
  uint64_t map_offset = 0, first = 0;
  // The 8 bytes at offset 40 of a version 5 CHD header are the big-endian position of the hunk
  // map. The damage below goes into the 2000 bytes just before it.
  for (int i = 0; i < 8; ++i) map_offset = map_offset << 8 | c[40 + std::size_t(i)];
  for (int i = 0; i < 6; ++i) first = first << 8 | c[map_offset + 4 + std::size_t(i)];
  // Damage hunk data well after the first 16 MiB scan window would matter: the last hunks.
  for (uint64_t at = map_offset - 2000; at < map_offset; at += 97) c[at] ^= 0xA5;
  spit(d / "bad.chd", c);
  const DiscIdentity id = identify_disc(d / "bad.chd", "", 0, true, true, nullptr);
  // The volume descriptor and the track list do not touch the last hunks, so the disc opens. Only
  // the CRC, which reads everything, meets the damage.
  EXPECT_TRUE(id.opened);
  EXPECT_FALSE(id.crc_computed);
  EXPECT_FALSE(id.crc_match);
  const std::string said = "The CHD opened, but a raw sector could not be decoded: " + (d / "bad.chd") + ": hunk ";
  // rfind with position 0 tests for a prefix. The hunk number after it is left open, since it
  // depends on how the data was compressed.
  EXPECT_EQ(id.error.rfind(said, 0), 0u) << id.error;
}

// Damage inside the start of the disc the identity reads: the error names
// the hunk.
TEST(DiscIdentity, ChdWithACorruptEarlyHunkSaysWhichHunk) {
  TempDir d;
  std::vector<uint8_t> c = slurp(img("disc.chd"));
  uint64_t map_offset = 0, first = 0;
  for (int i = 0; i < 8; ++i) map_offset = map_offset << 8 | c[40 + std::size_t(i)];
  // The compressed map begins with a 4-byte length, then 6 big-endian bytes giving the position of
  // the first hunk's data.
  for (int i = 0; i < 6; ++i) first = first << 8 | c[map_offset + 4 + std::size_t(i)];
  // Makes sure the damage stays in hunk data. Were the map hit instead, the CHD would fail in
  // another way and name no hunk.
  ASSERT_LT(first + 600, map_offset);
  // XOR with a nonzero value changes every byte it touches: 84 of them, seven apart.
  for (uint64_t at = first + 16; at < first + 600; at += 7) c[at] ^= 0x5A;
  spit(d / "bad.chd", c);
  const DiscIdentity id = identify_disc(d / "bad.chd", "", 0, false, false, nullptr);
  const std::string hunk = (d / "bad.chd") + ": hunk ";
  const size_t at = id.error.find(hunk);
  // An ASSERT, because `at` is used as an index on the next line.
  ASSERT_NE(at, std::string::npos) << id.error;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id.error[at + hunk.size()]))) << id.error;
  // The damage can surface while the data track is scanned or later when sector 16 is read, so
  // either opening is accepted.
  EXPECT_TRUE(id.error.rfind("The CHD's volume descriptor (sector 16) could not be read: ", 0) == 0 ||
              id.error.rfind("The CHD header is present, but its data track could not be scanned: ", 0) == 0)
      << id.error;
}

TEST(DiscIdentity, RawImageTocText) {
  TempDir d;
  // 1000 raw sectors of zeros: the size alone yields one data track and a lead-out at 1000, while
  // no volume descriptor can be found.
  spit(d / "plain.bin", std::vector<uint8_t>(1000 * 2352, 0));
  const DiscIdentity id = identify_disc(d / "plain.bin", "", 0, false, false, nullptr);
  EXPECT_TRUE(id.toc_opened);
  EXPECT_EQ(id.tracks, 1);
  EXPECT_EQ(id.leadout_lba, 1000u);
  const std::string text = "morvathen-toc-v1\ntracks=1\nleadout=1000\nt=1,a=0,start=0,pregap=0\n";
  // 64 bytes is exactly one SHA-256 block, so the padding needs a second block of its own, an edge
  // case for the hashing code.
  ASSERT_EQ(text.size(), 64u);
  EXPECT_EQ(id.toc_fingerprint, sha256sum(text, d));
  EXPECT_FALSE(id.iso9660);
  EXPECT_EQ(id.error, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");
}

TEST(DiscIdentity, DescriptorLocationsAndSmallFiles) {
  TempDir d;
  std::vector<uint8_t> cooked(40000, 0);
  // Sector 16 of an image with 2048-byte sectors starts at 16 * 2048 = 32768. The seven bytes are
  // the type, "CD001" and the version. The literal is split because the C would otherwise be read
  // as a hex digit of the escape.
  std::memcpy(&cooked[32768],
              "\x01"
              "CD001\x01",
              7);
  std::memset(&cooked[32768 + 40], ' ', 32);
  // The volume name is a 32-byte field padded with blanks. The tab after VOL must be trimmed along
  // with them.
  std::memcpy(&cooked[32768 + 40], "VOL\t", 4);
  spit(d / "cooked.iso", cooked);
  const DiscIdentity a = identify_disc(d / "cooked.iso", "", 0, false, false, nullptr);
  EXPECT_TRUE(a.iso9660);
  EXPECT_EQ(a.volume_id, "VOL");
  // 32768 + 2048 = 34816, so this file ends one byte before sector 16 is complete. The signature
  // is there, but a partial descriptor is not accepted.
  std::vector<uint8_t> small(34815, 0);
  std::memcpy(&small[32768],
              "\x01"
              "CD001\x01",
              7);
  spit(d / "small.iso", small);
  const DiscIdentity b = identify_disc(d / "small.iso", "", 0, false, false, nullptr);
  EXPECT_FALSE(b.iso9660);
  EXPECT_EQ(b.error, "No ISO9660 CD001 header was found at the standard PS1 disc locations.");
}

// A 2,048-byte image made by genisoimage from a tree holding only the given files.
std::string iso_with(const TempDir &d, const std::string &name,
                     const std::vector<std::pair<std::string, std::string>> &files) {
  // The folder carries the image's name, so several images made in one TempDir do not mix their
  // files.
  const fs::path tree = d.path() / (name + "_tree");
  for (const auto &[f, text] : files) spit_text((tree / f).string(), text);
  EXPECT_EQ(run("genisoimage -quiet -o " + q(d / name) + " " + q(tree.string())), 0);
  return d / name;
}

TEST(DiscIdentity, SerialFromBootLines) {
  TempDir d;
  // A name like SCES_123.45 becomes SCES-12345: the underscore turns into a dash, the dot goes,
  // and letters are put in upper case. In the third case the BOOT line names GAME.EXE, which is no
  // serial, so it is taken from a path in the text of another file.
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    const char *serial;
    const char *region;
  } cases[] = {
      {{{"SYSTEM.CNF", "BOOT = cdrom:\\ABCD_123.45;1\r\n"}}, "ABCD-12345", ""},
      {{{"SYSTEM.CNF", "BOOT = cdrom:SCES_123.45;1\r\n"}}, "SCES-12345", "PAL"},
      {{{"SYSTEM.CNF", "BOOT=cdrom:\\\\GAME.EXE;1\r\n"}, {"OTHER.TXT", "run cdrom:\\SLPM_861.23;1 later"}},
       "SLPM-86123",
       "NTSC-J"},
      {{{"SYSTEM.CNF", "BOOT = cdrom:\\DIR\\slus_000.01;1\r\n"}}, "SLUS-00001", "NTSC-U"},
      {{{"README.TXT", "no boot line"}}, "", ""},
  };
  int i = 0;
  for (const Case &c : cases) {
    const std::string path = iso_with(d, "s" + std::to_string(i++) + ".iso", c.files);
    const DiscIdentity id = identify_disc(path, "", 0, false, false, nullptr);
    EXPECT_EQ(id.serial, c.serial) << path;
    EXPECT_EQ(id.region, c.region) << path;
  }
}

TEST(DiscIdentity, ExpectedSerialAndItsRegion) {
  TempDir d;
  const std::string none = iso_with(d, "none.iso", {{"README.TXT", "plain"}});
  const std::string named = iso_with(d, "named.iso", {{"README.TXT", "the file ABCD_123.45 is mentioned"}});
  // The disc itself names no serial, so the region is derived from the expected one, in either
  // case of letters. It is filled in although serial_match is false, so a region does not show
  // that the disc was recognised.
  const std::pair<const char *, const char *> regions[] = {
      {"slus-00001", "NTSC-U"}, {"SCED-00001", "PAL"}, {"ESPM-00001", "NTSC-J"}, {"LSP-00001", ""}, {"ABC", ""}};
  for (const auto &[serial, region] : regions) {
    const DiscIdentity id = identify_disc(none, serial, 0, false, false, nullptr);
    EXPECT_EQ(id.region, region) << serial;
    EXPECT_FALSE(id.serial_match) << serial;
    EXPECT_TRUE(id.serial_expected);
  }
  // The match needs no BOOT line: the expected serial, brought to the form ABCD_123.45, is found
  // in the text of a file.
  EXPECT_TRUE(identify_disc(named, "abcd-12345", 0, false, false, nullptr).serial_match);
}

TEST(DiscIdentity, MissingDataTrack) {
  TempDir d;
  spit_text(d / "g.cue", "FILE \"gone.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n");
  const DiscIdentity id = identify_disc(d / "g.cue", "", 0, false, false, nullptr);
  EXPECT_FALSE(id.toc_opened);
  EXPECT_FALSE(id.opened);
  EXPECT_EQ(id.error, "The cue sheet \"g.cue\" references files that are not next to it: \"gone.bin\".");
  EXPECT_FALSE(id.netplay_ok);
  // Without expectations there is no verdict text, so netplay_ok is false with no reason given
  // here; `error` holds it.
  EXPECT_TRUE(id.netplay_message.empty());
  // Even expectations left at their defaults need a readable TOC.
  NetplayDiscExpect any;
  const DiscIdentity with = identify_disc(d / "g.cue", "", 0, false, false, &any);
  EXPECT_FALSE(with.netplay_ok);
  EXPECT_EQ(with.netplay_message, "Disc TOC could not be opened for netplay.");
}

TEST(DiscIdentity, NetplayExpectations) {
  // Supplies the real lead-out and fingerprint, so the cases hold for whatever sizes the tools
  // produce.
  const DiscIdentity base = identify_disc(img("disc.cue"), "", 0, false, false, nullptr);
  struct Case {
    // A track count of 0 asks for nothing, and the lead-out is compared only when the flag before
    // it is set. That is why a lead-out of 0 in the other cases does no harm.
    NetplayDiscExpect x;
    const char *path;
    bool ok;
    std::string message;
  } cases[] = {
      {{}, "disc.cue", true, ""},
      {{true, 3, true, base.leadout_lba, base.toc_fingerprint}, "disc.cue", true, ""},
      {{true, 0, false, 0, ""}, "disc.bin", true, ""},  // a bare BIN beside its sheet is redirected to it
      {{false, 2, false, 0, ""},
       "disc.cue",
       false,
       "Disc has 3 track(s); netplay requires 2 (use the supported multi-track .cue dump)."},
      {{false, 0, true, 12, ""},
       "disc.cue",
       false,
       "Disc lead-out LBA " + std::to_string(base.leadout_lba) + " != required 12."},
      {{false, 0, false, 0, std::string(64, '0')},
       "disc.cue",
       false,
       "Disc TOC fingerprint does not match this build's required dump."},
      // A CHD is held to the same rules: it is not a complete CUE dump.
      {{true, 0, false, 0, ""},
       "disc.chd",
       false,
       "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump."},
      {{false, 3, true, base.leadout_lba, base.toc_fingerprint}, "disc.chd", true, ""},
      {{false, 4, false, 0, ""},
       "disc.chd",
       false,
       "Disc has 3 track(s); netplay requires 4 (use the supported multi-track .cue dump)."},
  };
  for (const Case &c : cases) {
    const DiscIdentity id = identify_disc(img(c.path), "", 0, false, false, &c.x);
    EXPECT_EQ(id.netplay_ok, c.ok) << c.path << " " << c.message;
    EXPECT_EQ(id.netplay_message, c.message) << c.path;
  }
  TempDir d;
  // The same bytes as disc.bin, but alone in a fresh folder: with no sheet beside it there is
  // nothing to redirect to, and the rule refuses it.
  spit(d / "lone.bin", slurp(img("disc.bin")));
  NetplayDiscExpect cue_only;
  cue_only.require_cue = true;
  const DiscIdentity lone = identify_disc(d / "lone.bin", "", 0, false, false, &cue_only);
  EXPECT_FALSE(lone.netplay_ok);
  EXPECT_EQ(lone.netplay_message,
            "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.");
}

}  // namespace
