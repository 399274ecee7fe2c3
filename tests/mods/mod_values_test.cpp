/*
 * Pins down the helper functions for mod metadata: ids, digests, hex bytes, versions, integers,
 * value encodings, option values, channels, file reading and archive names. Each test stands alone
 * and compares results with literal values, so the order of tests does not matter. The parsers
 * answer with a bool or a valid flag, and some tests also check that a failed call leaves its
 * output as it was. The two file tests create their input in a temporary directory.
 */
#include "mods/mod_values.h"

#include <gtest/gtest.h>

#include "tests/config/temp_files.h"

using namespace MorvathenV4;

TEST(ModValues, Ids) {
  EXPECT_TRUE(valid_id("a"));
  // 96 characters is the longest accepted id; the 97 at the end of this test are refused.
  EXPECT_TRUE(valid_id(std::string(96, 'x')));
  // Dots may repeat inside an id, but ".a" and "a." below are refused.
  EXPECT_TRUE(valid_id("a..b"));
  EXPECT_TRUE(valid_id("psx.fast-loading_2"));
  for (const char *bad : {"", ".a", "a.", "Abc", "a b", "a/b"}) EXPECT_FALSE(valid_id(bad)) << bad;
  EXPECT_FALSE(valid_id(std::string(97, 'x')));
}

TEST(ModValues, Sha256Text) {
  const std::string good(64, 'a');
  EXPECT_TRUE(valid_sha256(good));
  EXPECT_FALSE(valid_sha256(std::string(63, 'a')));
  EXPECT_FALSE(valid_sha256(std::string(65, 'a')));
  // The length is still 64, so the capital A alone causes the refusal.
  EXPECT_FALSE(valid_sha256("A" + std::string(63, 'a')));
}

TEST(ModValues, HexBytes) {
  ModBytes out;
  // Spaces and underscores may separate digits, and both letter cases count: 0A, BC and DE come
  // out.
  ASSERT_TRUE(parse_hex_bytes("0A bc_DE", out));
  EXPECT_EQ(out, (ModBytes{0x0A, 0xBC, 0xDE}));
  out = {1};
  EXPECT_FALSE(parse_hex_bytes("123", out));
  EXPECT_EQ(out, ModBytes{1});  // an odd count leaves the output unchanged
  EXPECT_FALSE(parse_hex_bytes("0x12", out));
  // Separators alone succeed with zero bytes, whereas an odd number of digits fails.
  ASSERT_TRUE(parse_hex_bytes("__", out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(hex_bytes({}), "");
  EXPECT_EQ(hex_bytes({0x00, 0x0F, 0xAB}), "000fab");
}

TEST(ModValues, SemverSyntax) {
  // The syntax check is loose: leading zeros, an empty pre-release and even slashes after the dash
  // pass. Code that builds a path from a version therefore needs valid_package_version, tested
  // below, and not just parse_semver.
  for (const char *good : {"1.2.3", "01.2.3", "1.2.3-", "1.0.0-/../../x"}) EXPECT_TRUE(parse_semver(good).valid) << good;
  // The twenty-digit major number exceeds 64 bits and has to be refused, not wrapped. Build
  // metadata such as +x is refused too.
  for (const char *bad : {"1.2", "1.2.3.4", "1.2.3.", "1..3", "v1.2.3", "1.2.3+x", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(bad).valid) << bad;
  const ModSemver v = parse_semver("1.20.300-rc.1");
  EXPECT_EQ(v.major, 1);
  EXPECT_EQ(v.minor, 20);
  EXPECT_EQ(v.patch, 300);
  EXPECT_EQ(v.prerelease, "rc.1");
}

TEST(ModValues, PackageVersionsNameOnePathComponent) {
  EXPECT_TRUE(valid_package_version("1.0.0"));
  EXPECT_TRUE(valid_package_version("1.0.0-rc.1"));
  // The first text passes parse_semver above but is refused here, because its slashes would split
  // it into several path components.
  for (const char *bad : {"1.0.0-/../../x", "1.0.0-a b", "1.0.0-a\\b", "1.0.0-\xc3\xa9", "1.0"})
    EXPECT_FALSE(valid_package_version(bad)) << bad;
  EXPECT_FALSE(single_path_component(".."));
  EXPECT_FALSE(single_path_component("a/b"));
  EXPECT_TRUE(single_path_component("1.0.0"));
}

// Semantic-version precedence from lowest to highest, except that
// pre-release texts compare byte-wise here (so beta.11 sorts before beta.2).
TEST(ModValues, SemverOrdering) {
  // The list must stay strictly ascending. The loops compare every pair both ways round and each
  // text with itself, so the sign must follow the indexes and zero may appear only on the
  // diagonal.
  const std::vector<std::string> chain = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                          "1.0.0-beta.11", "1.0.0-beta.2", "1.0.0-rc.1", "1.0.0",
                                          "2.0.0", "2.1.0", "2.1.1"};
  for (size_t i = 0; i < chain.size(); ++i)
    for (size_t j = 0; j < chain.size(); ++j) {
      const int c = compare_semver(chain[i], chain[j]);
      EXPECT_EQ(c < 0, i < j) << chain[i] << " vs " << chain[j];
      EXPECT_EQ(c == 0, i == j) << chain[i] << " vs " << chain[j];
    }
  // The three numbers compare as numbers, 10 above 9, while the pre-release compares as bytes, so
  // rc.10 sorts before rc.2 because '1' is below '2'.
  EXPECT_GT(compare_semver("1.10.0", "1.9.0"), 0);
  EXPECT_LT(compare_semver("1.0.0-rc.10", "1.0.0-rc.2"), 0);
  EXPECT_EQ(compare_semver("01.2.3", "1.2.3"), 0);
  EXPECT_LT(compare_semver("2.0.0", "abc"), 0);  // invalid: plain byte order
}

TEST(ModValues, VersionRequirements) {
  // A caret needs the same major number and at least the given version, even for major 0: 0.9.0
  // meets ^0.3.0. An empty requirement accepts 9.9.9 just as * does. A pre-release ranks below its
  // release, so 1.0.0-rc.1 misses >=1.0.0.
  struct Case {
    const char *version, *requirement;
    bool met;
  } cases[] = {
      {"1.9.0", "^1.2.0", true},  {"2.0.0", "^1.2.0", false}, {"1.1.9", "^1.2.0", false},
      {"0.9.0", "^0.3.0", true},  {"1.2.0", "1.2.0", true},   {"1.2.1", "1.2.0", false},
      {"9.9.9", "*", true},       {"9.9.9", "", true},        {"1.0.0", ">=1.0.0", true},
      {"1.0.0-rc.1", ">=1.0.0", false}, {"1.0.0", ">1.0.0", false}, {"1.0.1", ">1.0.0", true},
      {"1.0.0", "<=1.0.0", true}, {"1.0.0", "<1.0.0", false}, {"0.9.9", "<1.0.0", true},
      {"abc", "^1.0.0", false},
  };
  for (const Case &c : cases) EXPECT_EQ(version_satisfies(c.version, c.requirement), c.met) << c.version << " " << c.requirement;
}

TEST(ModValues, CanonicalIntegers) {
  int64_t v = 7;
  ASSERT_TRUE(parse_canonical_int64("0", v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(parse_canonical_int64("-1", v));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(parse_canonical_int64("9223372036854775807", v));
  EXPECT_EQ(v, INT64_MAX);
  ASSERT_TRUE(parse_canonical_int64("-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  // Canonical means one spelling per number, so leading zeros, a plus sign, -0 and surrounding
  // text are refused. The first value is INT64_MAX + 1.
  for (const char *bad : {"9223372036854775808", "05", "+5", "-0", " 5", "5x", "", "-"})
    EXPECT_FALSE(parse_canonical_int64(bad, v)) << bad;
}

TEST(ModValues, Encodings) {
  ModBytes out;
  EXPECT_FALSE(encode_unsigned_value(ModValueEncoding::u8, 256, out));
  EXPECT_FALSE(encode_unsigned_value(ModValueEncoding::u8, -1, out));
  ASSERT_TRUE(encode_unsigned_value(ModValueEncoding::u16le, 65535, out));
  EXPECT_EQ(out, (ModBytes{0xFF, 0xFF}));
  // Little-endian puts the lowest byte first: 0x01020304 becomes 04 03 02 01.
  ASSERT_TRUE(encode_unsigned_value(ModValueEncoding::u32le, 0x01020304, out));
  EXPECT_EQ(out, (ModBytes{4, 3, 2, 1}));
  // This encoding is refused here even for a small value, although its name parses below.
  EXPECT_FALSE(encode_unsigned_value(ModValueEncoding::mips_lui_ori_u32, 1, out));
  ModValueEncoding e;
  EXPECT_TRUE(parse_value_encoding("mips_lui_ori_u32", e));
  EXPECT_EQ(e, ModValueEncoding::mips_lui_ori_u32);
  EXPECT_FALSE(parse_value_encoding("U8", e));
  ModIntegerPredicateOp op;
  EXPECT_TRUE(parse_integer_predicate_op("ge", op));
  EXPECT_EQ(op, ModIntegerPredicateOp::ge);
  EXPECT_FALSE(parse_integer_predicate_op("gte", op));
}

TEST(ModValues, RangeFit) {
  ModOption o;
  o.type = ModOptionType::integer;
  o.min = 45;
  o.max = 300;
  // The last argument is added to both ends of the range: 45 - 45 = 0 and 300 - 45 = 255 just fit
  // a byte. With -46 the low end becomes -1, and with 0 the high end stays 300.
  EXPECT_TRUE(option_range_fits_encoding(o, ModValueEncoding::u8, -45));
  EXPECT_FALSE(option_range_fits_encoding(o, ModValueEncoding::u8, -46));
  EXPECT_FALSE(option_range_fits_encoding(o, ModValueEncoding::u8, 0));
  // INT64_MAX + 1 would overflow, so the check must refuse it under each of the encodings numbered
  // 0 to 3.
  o.max = INT64_MAX;
  for (int e = 0; e < 4; ++e) EXPECT_FALSE(option_range_fits_encoding(o, ModValueEncoding(e), 1));
}

TEST(ModValues, OptionValues) {
  ModOption b;
  b.type = ModOptionType::boolean;
  EXPECT_TRUE(valid_option_value(b, "true"));
  EXPECT_FALSE(valid_option_value(b, "True"));
  ModOption c;
  c.type = ModOptionType::choice;
  c.choices = {{"red", "Red"}, {"blue", "Blue"}};
  EXPECT_TRUE(valid_option_value(c, "blue"));
  EXPECT_FALSE(valid_option_value(c, "Blue"));
  ModOption i;
  i.type = ModOptionType::integer;
  i.min = 0;
  i.max = 10;
  // Steps count from the minimum, giving 0, 3, 6 and 9. The maximum 10 is in range but off the
  // grid, so it is refused.
  i.step = 3;
  EXPECT_TRUE(valid_option_value(i, "9"));
  EXPECT_FALSE(valid_option_value(i, "10"));
  EXPECT_FALSE(valid_option_value(i, "4"));
  EXPECT_FALSE(valid_option_value(i, "09"));
  // A zero step refuses even the minimum.
  i.step = 0;
  EXPECT_FALSE(valid_option_value(i, "0"));
}

TEST(ModValues, Channels) {
  ModChannel c = ModChannel::developer;
  // Names are case-sensitive, and a failed lookup leaves the caller's channel alone.
  EXPECT_FALSE(mod_channel_from_name("Stable", c));
  EXPECT_EQ(c, ModChannel::developer);
  EXPECT_TRUE(mod_channel_from_name("experimental", c));
  EXPECT_EQ(c, ModChannel::experimental);
  // A number outside the enum falls back to "stable".
  EXPECT_STREQ(mod_channel_name(ModChannel(7)), "stable");
  EXPECT_STREQ(mod_channel_name(ModChannel::developer), "developer");
}

TEST(ModValues, DigestText) {
  // FIPS 180-4 test vectors.
  EXPECT_EQ(fingerprint_text(ModBytes{}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(fingerprint_text(std::string("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ModValues, ReadFileLimit) {
  TempDir dir;
  ModBytes out;
  EXPECT_EQ(thrown_message([&] { read_file(dir / "missing", out); }), "cannot open " + (dir / "missing").string());
  const auto path = dir.write("big", "");
  std::filesystem::resize_file(path, kModMaxFileBytes + 1);  // sparse: no disk is used
  EXPECT_EQ(thrown_message([&] { read_file(path, out); }), "archive is too large");
  std::filesystem::resize_file(dir.write("small", "xyz"), 3);
  ASSERT_NO_THROW(read_file(dir / "small", out));
  EXPECT_EQ(out, (ModBytes{'x', 'y', 'z'}));
}

TEST(ModValues, ReadFileAtTheLimit) {
  TempDir dir;
  const auto path = dir.write("limit", "");
  // The limit is inclusive: exactly this many bytes load, one more fails in the test above.
  std::filesystem::resize_file(path, kModMaxFileBytes);
  ModBytes out;
  ASSERT_NO_THROW(read_file(path, out));
  EXPECT_EQ(out.size(), kModMaxFileBytes);
}

TEST(ModValues, SafeArchiveNames) {
  for (const char *good : {"a", "a/b", "a/../b", "a//b", "payload.bin"}) EXPECT_TRUE(safe_archive_name(good)) << good;
  for (const char *bad : {"", "..", "a/..", "../b", "a/.", "/a", "\\a", "C:", "c:x", "a/", "."})
    EXPECT_FALSE(safe_archive_name(bad)) << bad;
  // 512 characters is the longest accepted name.
  EXPECT_FALSE(safe_archive_name(std::string(513, 'a')));
  EXPECT_TRUE(safe_archive_name(std::string(512, 'a')));
}
