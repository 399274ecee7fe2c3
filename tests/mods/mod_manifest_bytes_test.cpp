/*
 * Checks how the [[patch]], [[overlay]] and [[derived_disc]] tables of a manifest are accepted,
 * refused and stored. Small helpers assemble TOML text from strings, and tables of cases pair each
 * text with the refusal message expected, or with an empty one where the manifest must be
 * accepted. The rule tests give every case its own temporary directory, write any payload files
 * first, then hand the text to read_manifest_text and compare the result. The record tests read
 * one valid manifest and look at the fields it leaves in the package.
 */
#include <gtest/gtest.h>

#include "mods/mod_values.h"
#include "tests/mods/mod_manifest_test.h"

using namespace MorvathenV4;

namespace {

// The unnamed namespace keeps this type and the helpers below private to the file.
// tests/mods/mod_manifest_test.cpp defines its own Case and F, and with external linkage the two
// would clash in one program.
struct Case {
  const char *name;
  std::string text;
  std::string reason;  // empty: accepted
};

// The cases lean on what this text declares: a feature "f" with an integer option "n" (default 4,
// step 2) and a boolean option "b". The argument is the format_version, which is how a case places
// a rule just below or at the version it asks for.
std::string F(int fv) { return with_feature(fv); }

std::string patch(const std::string &body) { return "[[patch]]\nfeature = \"f\"\n" + body; }
// Stops after the guard bytes, so each caller appends its own replacement form (replace,
// replace_from or fields), or none to test that refusal. The address goes in without quotes and is
// read as a TOML integer, which lets callers pass "-4" or "0x80010000".
std::string exe(const std::string &address, const std::string &expected) {
  return "target = \"main_exe\"\naddress = " + address + "\nexpected = \"" + expected + "\"\n";
}
std::string disc(const std::string &target, const std::string &offset, const std::string &expected) {
  return "target = \"" + target + "\"\noffset = " + offset + "\nexpected = \"" + expected + "\"\n";
}
// LUI a1, 0x0030 / ORI a1, a1, 0xC0F0 as stored in memory.
const std::string kLuiOri = "3000053CF0C0A534";
// An option reaching 300, more than the 255 a u8 can hold, so encoding it as u8 without an addend
// is refused even though its default of 0 would fit.
const std::string kWide = "[[option]]\nfeature = \"f\"\nid = \"w\"\nlabel = \"W\"\ntype = \"integer\"\nmin = 0\nmax = 300\n"
                          "default = 0\n";
// Values 45 to 300 also exceed a u8, but an addend of -45 moves them to 0 to 255, which just fits.
// The addend therefore has to be applied to the bounds before the size check.
const std::string kShifted = "[[option]]\nfeature = \"f\"\nid = \"s\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 45\n"
                             "max = 300\ndefault = 45\n";

// A typed MIPS field rewrites only the two immediates of a LUI/ORI pair, bytes 0-1 and 4-5, so a
// literal at offset 2 may share the guard without overlap. The pair is linked when the ORI works
// on the register the LUI loaded: kLuiOri uses a1 throughout, while the variant ending in A634
// reads a1 but writes a2 and is refused. The pair must also be aligned, which is why address 2
// fails.
std::vector<Case> patch_cases() {
  // The limits worked through: a disc_user sector holds 2048 bytes, so 2 bytes at offset 2046 end
  // on its edge while 3 cross it; a disc_raw sector has 2352, so the same 3 bytes fit. Offset
  // 8796093022208 divided by 2048 is 4294967296, one more than a 32-bit index can hold. At
  // 0xFFFFFFFC four bytes end exactly at the top of the 32-bit address space and eight run past
  // it.
  return {
      {"unknown feature", F(1) + "[[patch]]\nfeature = \"x\"\n" + exe("0", "00") + "replace = \"01\"\n",
       "patch references unknown feature"},
      {"negative address", F(1) + patch(exe("-4", "00") + "replace = \"01\"\n"), "patch address is negative"},
      {"negative offset", F(1) + patch(disc("disc_user", "-1", "00") + "replace = \"01\"\n"), "patch offset is negative"},
      {"bad target", F(1) + patch("target = \"ram\"\n"), "patch target must be main_exe, disc_raw, or disc_user"},
      {"disc means disc_raw", F(1) + patch(disc("disc", "0", "00") + "replace = \"01\"\n"), ""},
      {"expected empty", F(1) + patch(exe("0", "") + "replace = \"\"\n"), "patch expected must be non-empty hex"},
      {"expected not hex", F(1) + patch(exe("0", "0x12") + "replace = \"0102\"\n"), "patch expected must be non-empty hex"},
      {"two forms", F(4) + patch(exe("0", "00") + "replace = \"01\"\nfields = [{ replace = \"01\" }]\n"),
       "patch requires exactly one of replace, replace_from, or fields"},
      {"no form", F(1) + patch(exe("0", "00")), "patch requires exactly one of replace, replace_from, or fields"},
      {"replace length", F(1) + patch(exe("0", "0000") + "replace = \"01\"\n"),
       "patch expected/replace must be equal-length non-empty hex"},
      {"fields below 4", F(3) + patch(exe("0", "00") + "fields = [{ replace = \"01\" }]\n"),
       "sparse patch fields require format_version 4"},
      {"fields empty", F(4) + patch(exe("0", "00") + "fields = []\n"), "sparse patch fields must not be empty"},
      {"field unknown key", F(4) + patch(exe("0", "00") + "fields = [{ replace = \"01\", mask = \"ff\" }]\n"),
       "sparse patch field has unknown field: mask"},
      {"field negative offset", F(4) + patch(exe("0", "00") + "fields = [{ offset = -1, replace = \"01\" }]\n"),
       "sparse patch field offset must not be negative"},
      {"field replace and option", F(4) + patch(exe("0", "00") + "fields = [{ replace = \"01\", option = \"n\" }]\n"),
       "sparse patch field requires exactly one of literal replace or option encoding"},
      {"field addend only", F(4) + patch(exe("0", "00") + "fields = [{ addend = 1 }]\n"),
       "sparse dynamic field requires option and encoding"},
      {"field offset only", F(4) + patch(exe("0", "00") + "fields = [{ offset = 0 }]\n"),
       "sparse patch field requires exactly one of literal replace or option encoding"},
      {"field replace and encoding", F(4) + patch(exe("0", "00") + "fields = [{ replace = \"01\", encoding = \"u8\" }]\n"),
       "sparse patch field requires exactly one of literal replace or option encoding"},
      {"field encoding", F(4) + patch(exe("0", "00") + "fields = [{ option = \"n\", encoding = \"u12\" }]\n"),
       "sparse dynamic field encoding is unsupported"},
      {"field boolean option", F(4) + patch(exe("0", "00") + "fields = [{ option = \"b\", encoding = \"u8\" }]\n"),
       "sparse dynamic field must reference a same-feature integer option"},
      {"field range", F(4) + kWide + patch(exe("0", "00") + "fields = [{ option = \"w\", encoding = \"u8\" }]\n"),
       "sparse dynamic field option range/addend does not fit encoding"},
      {"field mips not exe", F(4) + patch(disc("disc_raw", "0", kLuiOri) +
                                          "fields = [{ option = \"n\", encoding = \"mips_lui_ori_u32\" }]\n"),
       "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
      {"field mips unaligned", F(4) + patch(exe("2", kLuiOri) +
                                            "fields = [{ option = \"n\", encoding = \"mips_lui_ori_u32\" }]\n"),
       "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
      {"field literal empty", F(4) + patch(exe("0", "00") + "fields = [{ replace = \"\" }]\n"),
       "sparse patch literal field must be non-empty hex"},
      {"field exceeds guard", F(4) + patch(exe("0", "0000") + "fields = [{ offset = 1, replace = \"0102\" }]\n"),
       "sparse patch field exceeds expected guard"},
      {"fields overlap", F(4) + patch(exe("0", "0000") +
                                      "fields = [{ offset = 0, replace = \"0102\" }, { offset = 1, replace = \"03\" }]\n"),
       "sparse patch fields overlap"},
      {"mips field leaves bytes 2-3 free",
       F(4) + patch(exe("0x80010000", kLuiOri) +
                    "fields = [{ option = \"n\", encoding = \"mips_lui_ori_u32\" }, { offset = 2, replace = \"0600\" }]\n"),
       ""},
      {"replace_from below 2", F(1) + patch(exe("0", "00") + "replace_from = { option = \"n\", encoding = \"u8\" }\n"),
       "replace_from requires format_version 2"},
      {"replace_from unknown key",
       F(2) + patch(exe("0", "00") + "replace_from = { option = \"n\", encoding = \"u8\", scale = 2 }\n"),
       "replace_from has unknown field: scale"},
      {"replace_from negative offset",
       F(2) + patch(exe("0", "00") + "replace_from = { option = \"n\", encoding = \"u8\", offset = -1 }\n"),
       "replace_from offset must not be negative"},
      {"replace_from encoding", F(2) + patch(exe("0", "00") + "replace_from = { option = \"n\", encoding = \"s8\" }\n"),
       "replace_from encoding is unsupported"},
      {"omit below 3",
       F(2) + patch(exe("0", "00") + "replace_from = { option = \"n\", encoding = \"u8\", omit_when_default = true }\n"),
       "typed MIPS encodings and omit_when_default require format_version 3"},
      {"mips below 3", F(2) + patch(exe("0", kLuiOri) + "replace_from = { option = \"n\", encoding = \"mips_lui_ori_u32\" }\n"),
       "typed MIPS encodings and omit_when_default require format_version 3"},
      {"replace_from boolean", F(2) + patch(exe("0", "00") + "replace_from = { option = \"b\", encoding = \"u8\" }\n"),
       "replace_from must reference a same-feature integer option"},
      {"replace_from beyond guard",
       F(2) + patch(exe("0", "00000000") + "replace_from = { option = \"n\", encoding = \"u16le\", offset = 3 }\n"),
       "replace_from value exceeds expected byte range"},
      {"replace_from range", F(2) + kWide + patch(exe("0", "00") + "replace_from = { option = \"w\", encoding = \"u8\" }\n"),
       "replace_from option range/addend does not fit encoding"},
      {"replace_from shifted range fits",
       F(2) + kShifted + patch(exe("0", "00") + "replace_from = { option = \"s\", encoding = \"u8\", addend = -45 }\n"), ""},
      {"mips pair misplaced",
       F(3) + patch(exe("0x80010000", kLuiOri + "00000000") +
                    "replace_from = { option = \"n\", encoding = \"mips_lui_ori_u32\" }\n"),
       "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an "
       "addend"},
      {"mips pair unlinked",
       F(3) + patch(exe("0x80010000", "30F41B73209A3ACC") +
                    "replace_from = { option = \"n\", encoding = \"mips_lui_ori_u32\" }\n"),
       "typed MIPS encoding guard is not a linked LUI/ORI register pair"},
      {"mips pair", F(3) + patch(exe("0x80010000", kLuiOri) +
                                 "replace_from = { option = \"n\", encoding = \"mips_lui_ori_u32\" }\n"),
       ""},
      {"top of address space", F(1) + patch(exe("0xFFFFFFFC", "00000000") + "replace = \"01020304\"\n"), ""},
      {"beyond address space", F(1) + patch(exe("0xFFFFFFFC", "0000000000000000") + "replace = \"0102030405060708\"\n"),
       "main_exe patch exceeds 32-bit guest address space"},
      {"user sector end", F(1) + patch(disc("disc_user", "2046", "0000") + "replace = \"0102\"\n"), ""},
      {"user sector crossed", F(1) + patch(disc("disc_user", "2046", "000000") + "replace = \"010203\"\n"),
       "disc patch may not cross a sector boundary"},
      {"raw sector larger", F(1) + patch(disc("disc_raw", "2046", "000000") + "replace = \"010203\"\n"), ""},
      {"lba range", F(1) + patch(disc("disc_user", "8796093022208", "00") + "replace = \"01\"\n"),
       "disc patch LBA exceeds runtime index range"},
      {"conflicting conditions",
       F(1) + patch(exe("0", "00") + "replace = \"01\"\nwhen_option = \"n\"\nwhen_value = \"2\"\nwhen = { n = \"4\" }\n"),
       "patch has conflicting conditions for n"},
      {"when_integer below 4",
       F(3) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"lt\", value = 5 }\n"),
       "when_integer requires format_version 4"},
      {"when_integer unknown key",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"lt\", value = 5, x = 1 }\n"),
       "when_integer has unknown field: x"},
      {"when_integer op",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"lte\", value = 5 }\n"),
       "when_integer op must be eq, ne, lt, le, gt, or ge"},
      {"when_integer boolean",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"b\", op = \"lt\", value = 5 }\n"),
       "when_integer must reference a same-feature integer option"},
      {"when_integer lt off step",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"lt\", value = 5 }\n"), ""},
      {"when_integer eq off step",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"eq\", value = 5 }\n"),
       "when_integer equality value is not selectable"},
      {"when_integer out of bounds",
       F(4) + patch(exe("0", "00") + "replace = \"01\"\nwhen_integer = { option = \"n\", op = \"lt\", value = 11 }\n"),
       "when_integer value is outside option bounds"},
  };
}

// The bytes written as the overlay file and the digest a valid manifest states for them. The text
// is spelled out twice, so change both together; otherwise the cases meant to pass would stop at
// the checksum.
struct Payload {
  std::string bytes = "overlay bytes";
  std::string digest = fingerprint_text(std::string("overlay bytes"));
};

// The feature manifest whose one target names an exact disc.
std::string with_disc_target(int fv) {
  std::string text = F(fv);
  // This line must occur word for word in the with_feature text: find would otherwise return npos
  // and replace would throw std::out_of_range.
  const std::string any = "game_id = \"*\"\n";
  // Inserted directly below game_id, the new key lands in the same [[target]] table; appended at
  // the end of the text it would belong to whatever table came last.
  return text.replace(text.find(any), any.size(), any + "disc_sha256 = \"" + std::string(64, 'a') + "\"\n");
}

std::string overlay(const std::string &body) { return "[[overlay]]\nfeature = \"f\"\n" + body; }
std::string overlay_keys(const std::string &target, const std::string &offset, const std::string &file,
                         const std::string &sha) {
  return "target = \"" + target + "\"\noffset = " + offset + "\nfile = \"" + file + "\"\nsha256 = \"" + sha + "\"\n";
}

}  // namespace

// Sparse fields are measured against the guard and one another: a 2-byte literal at offset 1 ends
// at 3, past a 2-byte guard, and a literal covering bytes 0-1 collides with one at byte 1. A
// replace_from value has the same bound, so a u16le at offset 3 needs 5 bytes and a 4-byte guard
// refuses it. when_integer accepts lt with 5 although n moves in steps of 2, but eq with 5 could
// match no selectable value; 11 lies outside the bounds of n even for lt.
TEST(ModManifestBytes, PatchRules) {
  // The reader reports one reason, so an incomplete text such as "bad target", which stops after
  // the target key, also fixes the order of the checks: the target is judged before the position
  // and the guard are asked for.
  for (const Case &c : patch_cases()) {
    TempDir dir;
    const ManifestResult r = read_manifest_text(dir, c.text);
    if (c.reason.empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    else EXPECT_EQ(r.reason, c.reason) << c.name;
  }
}

TEST(ModManifestBytes, PatchRecord) {
  TempDir dir;
  // "00 11" has a space between the bytes and "disc" is another accepted spelling of disc_raw;
  // both must come out normalized in the records below.
  const ManifestResult r = read_manifest_text(
      dir, F(4) + patch(exe("0x80010000", "00 11") + "replace = \"2233\"\norder = 9\nwhen = { b = \"true\", n = \"2\" }\n") +
               patch(disc("disc", "2352", "44") + "fields = [{ offset = 0, option = \"n\", encoding = \"u8\", addend = 1 }]\n"));
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.package.patches.size(), 2u);
  const ModPatch &a = r.package.patches[0], &b = r.package.patches[1];
  EXPECT_EQ(a.address, 0x80010000u);
  EXPECT_EQ(a.expected, (ModBytes{0x00, 0x11}));
  EXPECT_EQ(a.order, 9);
  EXPECT_EQ(a.when_option, "b");  // the first condition in key order
  EXPECT_EQ(a.when_value, "true");
  // Both entries are kept in conditions; when_option and when_value mirror just the first, so code
  // that must honour all of them has to use conditions.
  EXPECT_EQ(a.conditions.size(), 2u);
  EXPECT_EQ(b.target, ModPatchTarget::disc_raw);
  EXPECT_EQ(b.address, 2352u);
  EXPECT_EQ(b.order, 1);  // its position, whatever the first patch's order
  ASSERT_EQ(b.fields.size(), 1u);
  EXPECT_EQ(b.fields[0].option, "n");
  EXPECT_EQ(b.fields[0].addend, 1);
}

// The table also fixes the order of checks: the legacy row has no target or file keys and still
// gets the ownership message, and the empty file is reported as empty although the stated digest
// does not match it either. A digest has to be lowercase hex before it is compared, so 64 times
// 'A' fails on form and 64 times 'b' on the checksum. The offset 9223372036854775807, the largest
// signed 64-bit value, is accepted at this stage.
TEST(ModManifestBytes, OverlayRules) {
  const Payload p;
  const std::string sha = p.digest;
  // "@" as reason stands for a message holding the temporary path, which is unknown while this
  // table is built; the loop below composes it. "C:o.bin" is refused like the other paths, since
  // on Windows a drive prefix leaves the package directory even without a slash.
  const std::vector<Case> cases = {
      {"legacy", manifest_header(4) + "[[overlay]]\nfeature = \"legacy\"\n",
       "disc overlays require explicit [[feature]] ownership"},
      {"feature", with_disc_target(4) + "[[overlay]]\nfeature = \"x\"\n" + overlay_keys("disc_raw", "0", "data/o.bin", sha),
       "overlay references unknown feature"},
      {"disc target", with_disc_target(4) + overlay(overlay_keys("disc", "0", "data/o.bin", sha)),
       "overlay target must be disc_raw or disc_user"},
      {"offset", with_disc_target(4) + overlay(overlay_keys("disc_raw", "-1", "data/o.bin", sha)),
       "overlay offset is negative"},
      {"climbing path", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "../o.bin", sha)),
       "overlay file path is unsafe"},
      {"absolute path", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "/etc/passwd", sha)),
       "overlay file path is unsafe"},
      {"drive path", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "C:o.bin", sha)),
       "overlay file path is unsafe"},
      {"hash case", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", std::string(64, 'A'))),
       "overlay hashes must be lowercase SHA-256"},
      {"missing payload", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/none.bin", sha)), "@"},
      {"empty payload", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/empty.bin", sha)),
       "overlay payload is empty"},
      {"checksum", with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", std::string(64, 'b'))),
       "overlay payload checksum failed"},
      {"large offset", with_disc_target(4) + overlay(overlay_keys("disc_raw", "9223372036854775807", "data/o.bin", sha)), ""},
      {"when_feature below 4",
       with_disc_target(3) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", sha) +
                                     "when_feature = { package = \"q\", feature = \"g\", enabled = true }\n"),
       "overlay when_feature requires format_version 4"},
      {"when_feature key",
       with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", sha) +
                                     "when_feature = { package = \"q\", feature = \"g\", enabled = true, v = 1 }\n"),
       "overlay when_feature has unknown field: v"},
      {"when_feature id",
       with_disc_target(4) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", sha) +
                                     "when_feature = { package = \"Q\", feature = \"g\", enabled = true }\n"),
       "overlay when_feature references an invalid id"},
      {"target without disc digest", F(4) + overlay(overlay_keys("disc_raw", "0", "data/o.bin", sha)),
       "feature disc overlays require an exact disc_sha256 on every [[target]]"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    // The file key is resolved against p/1.0.0, the package directory, so the payloads go there.
    // They must exist before the read, which opens and hashes them.
    dir.write("p/1.0.0/data/o.bin", p.bytes);
    dir.write("p/1.0.0/data/empty.bin", "");
    const ManifestResult r = read_manifest_text(dir, c.text);
    if (c.reason.empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    else if (c.reason == "@") EXPECT_EQ(r.reason, "cannot open " + (dir / "p/1.0.0/data/none.bin").string()) << c.name;
    else EXPECT_EQ(r.reason, c.reason) << c.name;
  }
}

TEST(ModManifestBytes, OverlayRecord) {
  const Payload p;
  TempDir dir;
  dir.write("p/1.0.0/data/o.bin", p.bytes);
  const ManifestResult r = read_manifest_text(
      dir, with_disc_target(4) + overlay(overlay_keys("disc_user", "4096", "data/o.bin", p.digest) +
                                         "when_feature = { package = \"q\", feature = \"g\", enabled = false }\n"));
  ASSERT_TRUE(r.ok) << r.reason;
  const ModOverlay &o = r.package.overlays.at(0);
  EXPECT_EQ(o.target, ModPatchTarget::disc_user);
  EXPECT_EQ(o.offset, 4096u);
  EXPECT_EQ(o.size, p.bytes.size());
  EXPECT_EQ(o.file, dir / "p/1.0.0/data/o.bin");
  // An enabled value of false is still a condition: it asks for the other feature to be off.
  // Whether a condition exists and which state it wants are therefore kept in separate fields.
  EXPECT_TRUE(o.has_when_feature);
  EXPECT_FALSE(o.when_feature_enabled);
}

TEST(ModManifestBytes, DerivedDiscRules) {
  const std::string h = std::string(64, 'c');
  const auto derived = [&](const std::string &kind, const std::string &patch_name, const std::string &hash,
                           const std::string &size) {
    return "[[derived_disc]]\nkind = \"" + kind + "\"\npatch = \"" + patch_name + "\"\npatch_sha256 = \"" + hash +
           "\"\noutput_size = " + size + "\noutput_sha256 = \"" + h + "\"\n";
  };
  const std::vector<Case> cases = {
      {"feature style", F(1) + derived("vcdiff", "d.vcdiff", h, "1"),
       "derived_disc is a legacy conversion artifact and may not be used by feature-style packages"},
      {"kind", manifest_header(1) + derived("bsdiff", "d.vcdiff", h, "1"), "derived_disc kind must be vcdiff"},
      {"unsafe", manifest_header(1) + derived("vcdiff", "../d.vcdiff", h, "1"), "derived_disc patch path is unsafe"},
      {"hash", manifest_header(1) + derived("vcdiff", "d.vcdiff", "C" + h.substr(1), "1"),
       "derived_disc hashes must be lowercase SHA-256"},
      {"size", manifest_header(1) + derived("vcdiff", "d.vcdiff", h, "0"), "derived_disc output_size must be positive"},
      {"directory", manifest_header(1) + derived("vcdiff", "sub", h, "1"), "derived_disc patch asset is missing: sub"},
      {"accepted", manifest_header(1) + derived("vcdiff", "d.vcdiff", h, "2352"), ""},
  };
  for (const Case &c : cases) {
    TempDir dir;
    // The accepted row passes with this content and a stated digest of 64 times c, so while the
    // manifest is read the hashes are checked for form alone.
    dir.write("p/1.0.0/d.vcdiff", "delta");
    // This path exists, yet the row "directory" expects the asset to be reported as missing:
    // existence is not enough, it has to be a file.
    std::filesystem::create_directories(dir / "p/1.0.0/sub");
    const ManifestResult r = read_manifest_text(dir, c.text);
    if (c.reason.empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    else EXPECT_EQ(r.reason, c.reason) << c.name;
  }
}
