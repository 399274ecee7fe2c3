/*
 * Builds one-feature packages in memory, has encode_patches turn their patches into writes for a
 * chosen option value, and compares the bytes that come out. The helpers split the input in two:
 * the package holds the patch and the option's default, the selection holds the value in use. Each
 * encode call starts with an empty list of writes, while the error list belongs to the test and
 * carries over from call to call.
 */
#include <gtest/gtest.h>

#include "mods/mod_plan.h"

using namespace MorvathenV4;

namespace {

// Package "p" with feature "f" (on by default) and an integer option "n".
ModPackage package_with_option(int64_t min, int64_t max, int64_t def) {
  ModPackage p;
  p.id = "p";
  ModFeature f;
  f.id = "f";
  f.name = "F";
  // with_value stores a value but no on/off choice, so it is this default that turns the feature
  // on and lets its patches through.
  f.default_enabled = true;
  p.features.push_back(f);
  ModOption o;
  o.feature = "f";
  o.id = "n";
  o.type = ModOptionType::integer;
  o.min = min;
  o.max = max;
  o.step = 1;
  o.default_value = std::to_string(def);
  p.options.push_back(o);
  return p;
}

ModSelection with_value(const std::string &v) {
  ModSelection s;
  s.features["f"].values["n"] = v;
  return s;
}

ModPatch replace_from(ModBytes expected, ModValueEncoding encoding, int64_t offset) {
  ModPatch patch;
  patch.feature = "f";
  patch.expected = std::move(expected);
  patch.replace_from_option = "n";
  patch.encoding = encoding;
  patch.replace_from_offset = offset;
  return patch;
}

std::vector<ModResolution::Write> encode(const ModPackage &p, const ModSelection &s, std::vector<std::string> &errors) {
  std::vector<ModResolution::Write> writes;
  // Errors are not cleared here, so one check at the end of a test covers all its calls, and a
  // test that expects different errors per call has to clear the list in between.
  encode_patches(p, s, writes, errors);
  return writes;
}

}  // namespace

TEST(ModPatchEncoding, ReplaceFromU16) {
  ModPackage p = package_with_option(0, 1000, 5);
  p.patches.push_back(replace_from({0, 0, 0, 0}, ModValueEncoding::u16le, 2));
  std::vector<std::string> errors;
  auto w = encode(p, with_value("258"), errors);
  ASSERT_EQ(w.size(), 1u);
  // 258 is 0x0102, stored low byte first as 2, 1 at offset 2; the two bytes before it are taken
  // over from the expected bytes.
  EXPECT_EQ(w[0].replacement, (ModBytes{0, 0, 2, 1}));
  EXPECT_EQ(w[0].guard, (ModBytes{0, 0, 0, 0}));
  EXPECT_TRUE(encode(p, with_value("0"), errors).empty());  // equals the guard
  p.patches[0].omit_when_default = true;
  w = encode(p, with_value("0"), errors);
  ASSERT_EQ(w.size(), 1u);  // unchanged but kept: the default is 5
  EXPECT_EQ(w[0].replacement, w[0].guard);
  EXPECT_TRUE(encode(p, with_value("5"), errors).empty());  // the default: omitted
  EXPECT_TRUE(errors.empty());
}

// 65537 is 0x00010001, so each half is 1: the upper half lands in bytes 0-1 and the lower in bytes
// 4-5. The other two bytes of each instruction must come through unchanged.
TEST(ModPatchEncoding, MipsPair) {
  ModPackage p = package_with_option(0, 0xFFFFFFFF, 0);
  p.patches.push_back(replace_from({0x00, 0x00, 0x08, 0x3C, 0x00, 0x00, 0x08, 0x35}, ModValueEncoding::mips_lui_ori_u32, 0));
  std::vector<std::string> errors;
  const auto w = encode(p, with_value("65537"), errors);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].replacement, (ModBytes{0x01, 0x00, 0x08, 0x3C, 0x01, 0x00, 0x08, 0x35}));
}

TEST(ModPatchEncoding, SparseMipsKeepsOnlyTheChangedHalf) {
  ModPackage p = package_with_option(0, 0xFFFFFFFF, 0);
  ModPatch patch;
  patch.feature = "f";
  patch.address = 0x80010000;
  patch.expected = {0x30, 0x00, 0x05, 0x3C, 0xF0, 0xC0, 0xA5, 0x34};
  patch.fields.push_back({0, {}, "n", ModValueEncoding::mips_lui_ori_u32, 0});
  p.patches.push_back(patch);
  std::vector<std::string> errors;
  auto w = encode(p, with_value(std::to_string(0x0030ABCD)), errors);
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(w[0].fields.size(), 1u);
  // The value's upper half 0x0030 already stands in the guard as 30 00, so that chunk is dropped;
  // the lower half 0xABCD differs from 0xC0F0 and stays, at offset 4.
  EXPECT_EQ(w[0].fields[0].offset, 4u);
  EXPECT_EQ(w[0].fields[0].bytes, (ModBytes{0xCD, 0xAB}));
  EXPECT_TRUE(w[0].replacement.empty());
  EXPECT_TRUE(encode(p, with_value(std::to_string(0x0030C0F0)), errors).empty());  // every chunk equals the guard
}

// The list starts with the patch of order 5, yet both patches of order -1 must come out before it,
// address 1 ahead of address 2. The value 12 also sits right on the bound, which ge includes.
TEST(ModPatchEncoding, WhenIntegerAndOrder) {
  ModPackage p = package_with_option(0, 100, 12);
  ModPatch late;
  late.feature = "f";
  late.expected = {1};
  late.replace = {2};
  late.order = 5;
  late.has_when_integer = true;
  late.when_integer_option = "n";
  late.when_integer_op = ModIntegerPredicateOp::ge;
  late.when_integer_value = 12;
  ModPatch early = late;
  early.has_when_integer = false;
  early.order = -1;
  early.address = 1;
  ModPatch tie = early;
  tie.address = 2;
  p.patches = {late, early, tie};
  std::vector<std::string> errors;
  auto w = encode(p, with_value("12"), errors);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].address, 1u);
  EXPECT_EQ(w[1].address, 2u);
  EXPECT_EQ(w[2].address, 0u);
  EXPECT_EQ(encode(p, with_value("012"), errors).size(), 2u);  // not canonical: not selected
  EXPECT_EQ(encode(p, with_value("11"), errors).size(), 2u);
}

// 256 is one more than a u8 holds. Both kinds of patch then give no write and report their own
// message, in patch order.
TEST(ModPatchEncoding, UnencodableValuesAreErrors) {
  ModPackage p = package_with_option(0, 1000, 0);
  p.patches.push_back(replace_from({0}, ModValueEncoding::u8, 0));
  ModPatch sparse;
  sparse.feature = "f";
  sparse.expected = {0};
  sparse.fields.push_back({0, {}, "n", ModValueEncoding::u8, 0});
  p.patches.push_back(sparse);
  std::vector<std::string> errors;
  EXPECT_TRUE(encode(p, with_value("256"), errors).empty());
  EXPECT_EQ(errors, (std::vector<std::string>{"p/f: could not encode replace_from option n",
                                              "p/f: could not encode sparse field option n"}));
  errors.clear();
  // Adding the value 1 to this addend would pass the int64_t range, which has to end as an error
  // and not as a wrapped number.
  p.patches[0].addend = INT64_MAX;
  EXPECT_EQ(encode(p, with_value("1"), errors).size(), 1u);  // the sparse patch still encodes
  EXPECT_EQ(errors, std::vector<std::string>{"p/f: could not encode replace_from option n"});
}
