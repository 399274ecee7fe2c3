// ".ranges" manifests, module file names, segment directories and the
// compiler tier, each as a table of cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/host_options.h"
#include "overlays/overlay_backend.h"
#include "overlays/overlay_manifest.h"
#include "overlays/overlay_posix.h"

namespace {

// Checks the text side of the overlay cache: manifest parsing, module file names, the segment a
// path implies and the choice of compiler tier. Manifest tests go through this wrapper, which
// parses in its constructor and frees the result in its destructor, so a refused text is cleaned
// up just like an accepted one. The other tests call the functions directly, row by row. The tier
// test alone depends on the process environment, and it has to refresh the host options after each
// change.
struct Parsed {
  bool ok;
  OverlayManifest m{};
  explicit Parsed(const std::string &text) { ok = overlay_manifest_parse(text.data(), text.size(), &m) == 1; }
  ~Parsed() { overlay_manifest_free(&m); }
};

// The smallest manifest that is accepted, one function whose only range starts at its entry. Rows
// add it to a line under test so that only that line can cause a refusal.
const std::string kF = "F 80100000 12345678\nR 80100000 00000010\n";

// One manifest and whether it must be accepted; what is printed when the result is wrong.
struct Case {
  const char *what;
  std::string text;
  bool ok;
};

TEST(Manifest, EveryRuleAsATable) {
  // The # and 127 more characters make 128, the longest line accepted; one more is refused, while
  // a CR LF ending does not count towards the length.
  const std::string line128 = "#" + std::string(127, 'x');
  // The range rows work at the limits. 807FFFF0 with length 20 ends at offset 0x800010, past the 8
  // MiB end at 0x800000. A length of 0E is no multiple of four. Range starts carry 80000000 even
  // when the segment is KUSEG or KSEG1, and only the entry follows the segment. The NUL row passes
  // its length of 6, because the string would otherwise end at the NUL.
  const Case cases[] = {
      {"one function", kF, true},
      {"segment before the functions", "S 80000000\n" + kF, true},
      {"KUSEG segment and entry", "S 00000000\nF 00100000 1\nR 80100000 10\n", true},
      {"KSEG1 segment and entry", "S A0000000\nF A0100000 1\nR 80100000 10\n", true},
      {"entry outside the segment", "S A0000000\n" + kF, false},
      {"segment after a function", kF + "S 80000000\n", false},
      {"two segment lines", "S 80000000\nS 80000000\n" + kF, false},
      {"segment 20000000", "S 20000000\n" + kF, false},
      {"segment with nine digits", "S 080000000\n" + kF, false},
      {"pair id", "P 1122334455667788\n" + kF, true},
      {"second pair id", "P 1\nP 2\n" + kF, false},
      {"pair id of seventeen digits", "P 11223344556677889\n" + kF, false},
      {"range before any function is ignored", "R 80200000 00000010\n" + kF, true},
      {"no function", "S 80000000\n", false},
      {"range of length 0", "F 80100000 1\nR 80100000 0\n", false},
      {"range start without the segment", "F 80100000 1\nR 00100000 10\n", false},
      {"range past 8 MiB", "F 807FFFF0 1\nR 807FFFF0 20\n", false},
      {"range start in the scratchpad", "F 80100000 1\nR 80100000 10\nR 9F800000 10\n", false},
      {"entry outside its ranges", "F 80100020 1\nR 80100000 10\n", false},
      {"entry in its second range", "F 80200000 1\nR 80100000 10\nR 80200000 10\n", true},
      {"two functions with one entry", kF + kF, false},
      {"last function misaligned", "F 80100002 1\nR 80100000 10\n", false},
      {"last range misaligned", "F 80100000 1\nR 80100000 0E\n", false},
      {"last function overlapping ranges", "F 80100000 1\nR 80100000 10\nR 80100008 10\n", false},
      {"entry with fewer than four bytes left", "F 8010000C 1\nR 80100000 0E\n", false},
      {"sixteen ranges", "F 80100000 1\n" + [] {
         // The addresses are built as decimal numbers but read as hex digits, which works because
         // only the digits 0 to 9 occur: i = 15 gives 80101500, read as 0x80101500. The ranges lie
         // far enough apart not to overlap, so only their number is tested.
         std::string r;
         for (int i = 0; i < 16; i++) r += "R " + std::to_string(80100000 + i * 100) + " 10\n";
         return r;
       }(),
       true},
      {"seventeen ranges", "F 80100000 1\n" + [] {
         // The same ranges plus one; sixteen for each function is the limit.
         std::string r;
         for (int i = 0; i < 17; i++) r += "R " + std::to_string(80100000 + i * 100) + " 10\n";
         return r;
       }(),
       false},
      {"field with a trailing letter", "F 80100000 1234x\nR 80100000 10\n", false},
      {"junk after the last field", "F 80100000 1 2\nR 80100000 10\n", false},
      {"blanks and CR LF line ends", "  F\t80100000   12345678 \r\n R 80100000 10\r\n", true},
      {"lower-case hex digits", "F 8010000c abcdef\nR 80100000 10\n", true},
      {"lower-case letters are not records", "f 80100000 1\n" + kF, true},
      {"comment and text lines", "# built by hand\nhello\n" + kF, true},
      {"line of 128 characters and CR LF", line128 + "\r\n" + kF, true},
      {"line of 129 characters", line128 + "x\n" + kF, false},
      {"byte above 7F", "# caf\xC3\xA9\n" + kF, false},
      {"NUL byte", std::string("# a\0b\n", 6) + kF, false},
      {"more than 159 characters with a CR early", "#\r" + std::string(160, 'x') + "\n" + kF, false},
  };
  for (const Case &c : cases) {
    Parsed p(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.what;
  }
}

TEST(Manifest, RecordsFieldsAndProvenance) {
  const std::string hosted = "# morvathen overlay provenance hosted-v1";
  // Guards the literal itself, since the marker is recognised only by its exact text.
  ASSERT_EQ(hosted.size(), 40u);
  Parsed p(hosted + "\nS 80000000\nP 00000000DEADBEEF\nF 800A6640 CAFEF00D\nR 800A6640 00000180\nR 800DEE54 00000040\n");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.m.provenance, 1);
  EXPECT_EQ(p.m.has_pair_id, 1);
  // The leading zeros of the sixteen digits carry no value, so the id compares equal to the short
  // form.
  EXPECT_EQ(p.m.pair_id, 0xDEADBEEFull);
  EXPECT_EQ(p.m.segment, 0x80000000u);
  ASSERT_EQ(p.m.count, 1);
  const OverlayManifestRecord &r = p.m.records[0];
  EXPECT_EQ(r.entry, 0x800A6640u);
  EXPECT_EQ(r.checksum, 0xCAFEF00Du);
  EXPECT_EQ(r.valid, 1);
  ASSERT_EQ(r.range_count, 2);
  // The second range lies far from the entry and keeps its place in file order; a function may
  // consist of separate pieces.
  EXPECT_EQ(r.range_start[1], 0x800DEE54u);
  EXPECT_EQ(r.range_len[1], 0x40u);

  // Provenance is 0 without a marker, 1 for hosted and 2 for orphan. A trailing blank, an unknown
  // version or a repeated marker gives -1, but the manifest is still accepted in each of these
  // cases.
  const struct {
    std::string lines;
    int provenance;
  } prov[] = {
      {"", 0},
      {hosted + "\n", 1},
      {hosted + "\r\n", 1},
      {"# morvathen overlay provenance orphan-v1\n", 2},
      {hosted + " \n", -1},
      {"# morvathen overlay provenance hosted-v2\n", -1},
      {hosted + "\n" + hosted + "\n", -1},
  };
  for (const auto &c : prov) {
    Parsed q(c.lines + kF);
    ASSERT_TRUE(q.ok) << c.lines;
    EXPECT_EQ(q.m.provenance, c.provenance) << c.lines;
  }
}

TEST(Manifest, StructuralCheckOfOneRecordLeavesEarlierBadRecordsToTheLoader) {
  /* Only the last record must pass the check at reading. */
  Parsed p("F 80100000 1\nR 80100000 0E\nF 80200000 1\nR 80200000 10\n");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(man_structurally_valid(&p.m.records[0]), 0);
  EXPECT_EQ(man_structurally_valid(&p.m.records[1]), 1);
}

TEST(CacheNames, ModuleFileNames) {
  // Two groups of eight hex digits in either case, an optional third group, and a lower-case .so.
  // The third group is checked for its length but is not returned.
  const struct {
    const char *name;
    int ok;
    u32 region, checksum;
  } cases[] = {
      {"0009c000_1234abcd.so", 1, 0x0009C000u, 0x1234ABCDu},
      {"0009C000_1234ABCD_00000001.so", 1, 0x0009C000u, 0x1234ABCDu},
      {"0009c000_1234abcd.SO", 0, 0, 0},
      {"0009c000-1234abcd.so", 0, 0, 0},
      {"009c000_1234abcd.so", 0, 0, 0},
      {"0009c000_1234abcg.so", 0, 0, 0},
      {"0009c000_1234abcd_0000001.so", 0, 0, 0},
      {"0009c000_1234abcd.ranges", 0, 0, 0},
  };
  for (const auto &c : cases) {
    u32 r = 0, k = 0;
    EXPECT_EQ(psx_overlay_cache_name_parse(c.name, &r, &k), c.ok) << c.name;
    // The outputs are compared only after success; for a refused name the test makes no claim
    // about them.
    if (c.ok) {
      EXPECT_EQ(r, c.region) << c.name;
      EXPECT_EQ(k, c.checksum) << c.name;
    }
  }
}

TEST(CacheNames, SegmentOfTheParentDirectory) {
  // Only the directory directly above the file counts, compared without regard to case. An
  // ordinary or unknown name such as seg-kuseg2, or no directory at all, gives 0x80000000.
  EXPECT_EQ(cache_seg_from_path("/c/tag/seg-kseg1/0009c000_1234abcd.so"), 0xA0000000u);
  EXPECT_EQ(cache_seg_from_path("/c/tag/0009c000_1234abcd.so"), 0x80000000u);
  EXPECT_EQ(cache_seg_from_path("/c/tag/SEG-KUSEG/0009c000_1234abcd.so"), 0x00000000u);
  EXPECT_EQ(cache_seg_from_path("/c/tag/seg-kuseg2/0009c000_1234abcd.so"), 0x80000000u);
  EXPECT_EQ(cache_seg_from_path("0009c000_1234abcd.so"), 0x80000000u);
  // The name must equal a whole path component, in any case and with either kind of slash; gcc2
  // does not match gcc.
  EXPECT_EQ(path_component_eq("/c//GCC/linux-x64/x.so", "gcc"), 1);
  EXPECT_EQ(path_component_eq("/c/gcc2/x.so", "gcc"), 0);
  EXPECT_EQ(path_component_eq("c:\\cache\\tcc\\x.so", "tcc"), 1);
}

TEST(Backend, TierChoice) {
  // A known value in the environment wins over the configured one, while an unknown or empty one
  // is passed over. auto takes gcc when its toolchain is present and tcc otherwise, and so does a
  // missing or unknown configured value. An explicit gcc is kept even without the toolchain.
  const struct {
    const char *env, *configured;
    int gcc, tier;
  } cases[] = {
      {nullptr, "gcc", 0, OVERLAY_BACKEND_GCC},     {nullptr, "tcc", 1, OVERLAY_BACKEND_TCC},
      {nullptr, "auto-no-gcc", 1, OVERLAY_BACKEND_TCC}, {nullptr, "auto", 1, OVERLAY_BACKEND_GCC},
      {nullptr, nullptr, 0, OVERLAY_BACKEND_TCC},   {nullptr, "clang", 1, OVERLAY_BACKEND_GCC},
      {"clang", "tcc", 1, OVERLAY_BACKEND_TCC},     {"auto", "gcc", 0, OVERLAY_BACKEND_TCC},
      {"gcc", "tcc", 0, OVERLAY_BACKEND_GCC},       {"", "tcc", 1, OVERLAY_BACKEND_TCC},
  };
  for (const auto &c : cases) {
    if (c.env)
      setenv("PSX_OVERLAY_BACKEND", c.env, 1);
    else
      unsetenv("PSX_OVERLAY_BACKEND");
    // The options must be read again after each change of the environment, or the row would be
    // resolved with the previous row's value.
    psx_host_options_set(nullptr);
    EXPECT_EQ(overlay_backend_resolve(c.configured, c.gcc), c.tier)
        << (c.env ? c.env : "(unset)") << " / " << (c.configured ? c.configured : "(none)");
    // The resolved tier is also remembered, so the active one must follow each row.
    EXPECT_EQ(overlay_backend_active(), c.tier);
  }
  // Removes the last row's variable and refreshes the options, so that the message below reflects
  // the configured auto and no later test sees the override.
  unsetenv("PSX_OVERLAY_BACKEND");
  psx_host_options_set(nullptr);
  overlay_backend_resolve("auto", 0);
  EXPECT_STREQ(overlay_backend_last_msg(), "backend resolved: want=auto effective=tcc (gcc_toolchain=0)");
}

}  // namespace
