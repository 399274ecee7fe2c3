// "manifest.toml": the tables that change bytes of the game: [[patch]],
// [[overlay]] and [[derived_disc]].
#include <set>

#include "util/toml_read.h"
#include "mods/mod_manifest_read.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"

namespace MorvathenV4::manifest_read {
namespace {

// Turns the byte-changing tables of a parsed manifest into patch, overlay and derived-disc records
// appended to the package. The three public readers at the end walk their arrays in file order,
// and the helpers above them check and fill one record each. A broken rule leaves through reject,
// which throws, so a record is appended only after its checks pass, though records appended
// earlier stay in the package. The package must already hold its format version, directory,
// features, options and targets, because the checks look them up. Within a patch, the feature,
// target, address and expected bytes come first, since later checks measure against them.
constexpr uint64_t kRawSector = 2352, kUserSector = 2048;

// Joins four bytes, lowest first, so 34 12 04 3C gives 0x3C041234. There is no bounds check here;
// the caller must ensure that at + 4 bytes exist. Widening each byte before the shift keeps the
// top byte out of a signed int.
uint32_t le32(const ModBytes &b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A LUI rt=r followed by an ORI r, r at `at` (r not $zero).
bool linked_lui_ori(const ModBytes &guard, size_t at) {
  // Both words are read below, so all eight bytes must be present.
  if (guard.size() < at + 8) return false;
  const uint32_t lui = le32(guard, at), ori = le32(guard, at + 4);
  const uint32_t r = (lui >> 16) & 31;
  // Opcode 15 with a zero rs field is LUI, and opcode 13 is ORI. The ORI must read and write the
  // register the LUI loaded, or the two immediates would not form one 32-bit value. For example,
  // 0x3C041234 then 0x34845678 passes with r = 4 and builds 0x12345678.
  return (lui >> 26) == 15 && ((lui >> 21) & 31) == 0 && r != 0 && (ori >> 26) == 13 && ((ori >> 21) & 31) == r &&
         ((ori >> 16) & 31) == r;
}

// Half-open byte range relative to the start of the expected bytes; end is not part of it.
struct Span {
  uint64_t begin, end;
};

// Reads the sparse form, where each entry replaces part of the expected bytes with literal hex or
// an encoded option value. It needs patch.feature, target, address and expected to be set already.
void read_fields(const toml::value &t, const ModPackage &p, ModPatch &patch) {
  if (p.format_version < 4) reject("sparse patch fields require format_version 4");
  const toml::array &entries = tables(t, "fields");
  if (entries.empty()) reject("sparse patch fields must not be empty");
  // Ranges claimed by the entries accepted so far, used to refuse two fields that write the same
  // byte.
  std::vector<Span> owned;
  for (const toml::value &f : entries) {
    const std::string extra = unknown_key(f, {"offset", "replace", "option", "encoding", "addend"});
    if (!extra.empty()) reject("sparse patch field has unknown field: " + extra);
    const int64_t offset = lenient_int(f, "offset", 0);
    // The sign is tested before the cast to unsigned below, which would turn -1 into a huge
    // offset.
    if (offset < 0) reject("sparse patch field offset must not be negative");
    const bool has_replace = f.contains("replace"), has_option = f.contains("option"),
               has_encoding = f.contains("encoding"), has_addend = f.contains("addend");
    if (has_replace && has_option)
      reject("sparse patch field requires exactly one of literal replace or option encoding");
    // Without a literal, naming any of option, encoding or addend commits the entry to the dynamic
    // form, which needs both option and encoding. An addend alone is refused here, while an entry
    // with only an offset falls to the next check.
    if (!has_replace && (has_option || has_encoding || has_addend) && !(has_option && has_encoding))
      reject("sparse dynamic field requires option and encoding");
    if (!has_replace && !has_option)
      reject("sparse patch field requires exactly one of literal replace or option encoding");
    if (has_replace && (has_encoding || has_addend))
      reject("sparse patch field requires exactly one of literal replace or option encoding");
    ModPatchField field;
    field.offset = uint64_t(offset);
    uint64_t width = 0;
    if (has_option) {
      field.option = req_str(f, "option");
      field.addend = lenient_int(f, "addend", 0);
      if (!parse_value_encoding(req_str(f, "encoding"), field.encoding))
        reject("sparse dynamic field encoding is unsupported");
      const ModOption *o = integer_option(p, patch.feature, field.option);
      if (!o) reject("sparse dynamic field must reference a same-feature integer option");
      // The option's range is checked together with the addend, so a poor fit refuses the manifest
      // at load instead of surfacing when a value is chosen.
      if (!option_range_fits_encoding(*o, field.encoding, field.addend))
        reject("sparse dynamic field option range/addend does not fit encoding");
      // The instruction pair may sit anywhere inside a longer guard, so alignment is tested on
      // address plus offset: address 0x80010002 with offset 2 is accepted, with offset 0 it is
      // not. The size test comes before linked_lui_ori in the chain.
      if (field.encoding == ModValueEncoding::mips_lui_ori_u32 &&
          (patch.target != ModPatchTarget::main_exe || field.addend != 0 || (patch.address + field.offset) % 4 ||
           patch.expected.size() < field.offset + 8 || !linked_lui_ori(patch.expected, size_t(field.offset))))
        reject("sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend");
      width = encoding_width(field.encoding);
    } else {
      if (!parse_hex_bytes(req_str(f, "replace"), field.replace) || field.replace.empty())
        reject("sparse patch literal field must be non-empty hex");
      width = field.replace.size();
    }
    // Comparing against the space left avoids an overflowing offset + width. With 8 expected
    // bytes, offset 6 and width 4, only 2 bytes are left, so the field is refused.
    if (field.offset > patch.expected.size() || width > patch.expected.size() - field.offset)
      reject("sparse patch field exceeds expected guard");
    std::vector<Span> spans;
    // Only the 16-bit immediates are claimed. In little-endian words these are bytes 0-1 and 4-5
    // of the pair; the other bytes hold the opcode and register numbers.
    if (has_option && field.encoding == ModValueEncoding::mips_lui_ori_u32)
      spans = {{field.offset, field.offset + 2}, {field.offset + 4, field.offset + 6}};
    else
      spans = {{field.offset, field.offset + width}};
    // Ranges that only touch are allowed: [0,2) and [2,4) pass, [0,3) and [2,4) do not. The new
    // spans join owned after this loop, so a field is not compared with itself.
    for (const Span &s : spans)
      for (const Span &o : owned)
        if (s.begin < o.end && o.begin < s.end) reject("sparse patch fields overlap");
    owned.insert(owned.end(), spans.begin(), spans.end());
    patch.fields.push_back(std::move(field));
  }
}

// Reads the form that writes one encoded option value into the expected bytes. Like read_fields,
// it relies on the feature, target, address and expected bytes already read.
void read_replace_from(const toml::value &t, const ModPackage &p, ModPatch &patch) {
  if (p.format_version < 2) reject("replace_from requires format_version 2");
  const toml::value &r = toml_read::at(t, "replace_from");
  (void)toml_read::table_at(t, "replace_from");
  const std::string extra = unknown_key(r, {"option", "encoding", "offset", "addend", "omit_when_default"});
  if (!extra.empty()) reject("replace_from has unknown field: " + extra);
  patch.replace_from_option = req_str(r, "option");
  const std::string encoding = req_str(r, "encoding");
  patch.replace_from_offset = lenient_int(r, "offset", 0);
  patch.addend = lenient_int(r, "addend", 0);
  patch.omit_when_default = lenient_bool(r, "omit_when_default", false);
  if (patch.replace_from_offset < 0) reject("replace_from offset must not be negative");
  if (!parse_value_encoding(encoding, patch.encoding)) reject("replace_from encoding is unsupported");
  const bool mips = patch.encoding == ModValueEncoding::mips_lui_ori_u32;
  // The table itself needs version 2, but these two features raise the requirement to 3.
  if ((mips || patch.omit_when_default) && p.format_version < 3)
    reject("typed MIPS encodings and omit_when_default require format_version 3");
  const ModOption *o = integer_option(p, patch.feature, patch.replace_from_option);
  if (!o) reject("replace_from must reference a same-feature integer option");
  const uint64_t offset = uint64_t(patch.replace_from_offset), width = encoding_width(patch.encoding);
  if (offset > patch.expected.size() || width > patch.expected.size() - offset)
    reject("replace_from value exceeds expected byte range");
  if (!option_range_fits_encoding(*o, patch.encoding, patch.addend))
    reject("replace_from option range/addend does not fit encoding");
  // The remaining rules concern only the instruction-pair encoding.
  if (!mips) return;
  // Stricter than the sparse form: the expected bytes must be exactly the 8 bytes of the pair, so
  // the value can start only at offset zero.
  if (patch.target != ModPatchTarget::main_exe || patch.expected.size() != 8 || patch.address % 4 || offset != 0 ||
      patch.addend != 0)
    reject(
        "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without "
        "an addend");
  if (!linked_lui_ori(patch.expected, 0)) reject("typed MIPS encoding guard is not a linked LUI/ORI register pair");
}

// Checks that the patched range fits its target. The length comes from the expected bytes, so it
// covers all three replacement forms.
void check_target_limits(const ModPatch &patch) {
  const uint64_t length = patch.expected.size();
  if (patch.target == ModPatchTarget::main_exe) {
    // The first test bounds the address, so the sum in the second cannot wrap. A range may end
    // exactly at the top: 0xFFFFFFFC with 4 bytes passes, with 5 it does not.
    if (patch.address > 0xFFFFFFFFull || patch.address + length > 0x100000000ull)
      reject("main_exe patch exceeds 32-bit guest address space");
    return;
  }
  // The target decides whether the offset counts 2352-byte or 2048-byte sectors, so the same
  // offset can fall in different sectors.
  const uint64_t sector = patch.target == ModPatchTarget::disc_raw ? kRawSector : kUserSector;
  // A patch may end on the boundary but not pass it. At raw offset 2350, 2 bytes reach 2352 and
  // pass, while 3 bytes are refused.
  if (patch.address % sector + length > sector) reject("disc patch may not cross a sector boundary");
  if (patch.address / sector > 0xFFFFFFFFull) reject("disc patch LBA exceeds runtime index range");
}

// Reads a condition that compares an integer option of the patch's own feature with a constant.
void read_when_integer(const toml::value &t, const ModPackage &p, ModPatch &patch) {
  if (p.format_version < 4) reject("when_integer requires format_version 4");
  const toml::value &w = toml_read::at(t, "when_integer");
  (void)toml_read::table_at(t, "when_integer");
  const std::string extra = unknown_key(w, {"option", "op", "value"});
  if (!extra.empty()) reject("when_integer has unknown field: " + extra);
  patch.has_when_integer = true;
  patch.when_integer_option = req_str(w, "option");
  const std::string op = req_str(w, "op");
  patch.when_integer_value = req_int(w, "value");
  if (!parse_integer_predicate_op(op, patch.when_integer_op))
    reject("when_integer op must be eq, ne, lt, le, gt, or ge");
  const ModOption *o = integer_option(p, patch.feature, patch.when_integer_option);
  if (!o) reject("when_integer must reference a same-feature integer option");
  const int64_t v = patch.when_integer_value;
  // Besides refusing constants outside the option's range, this guarantees v >= min for the
  // subtraction below.
  if (v < o->min || v > o->max) reject("when_integer value is outside option bounds");
  // Operators numbered below 2 need a value the option can actually take, so this line depends on
  // the enumerator order. With min -10 and step 5, value 0 passes (10 % 5 = 0) and 3 is refused
  // (13 % 5 = 3). The step test comes first to prevent a modulo by zero, and unsigned subtraction
  // stays exact where a signed one could overflow.
  if (int32_t(patch.when_integer_op) < 2 && (o->step < 1 || (uint64_t(v) - uint64_t(o->min)) % uint64_t(o->step)))
    reject("when_integer equality value is not selectable");
}

// Builds one patch in dependency order: feature, target and address, expected bytes, replacement,
// limits, then conditions. A legacy manifest has no feature key per patch, so its patches belong
// to the feature named "legacy", which must exist in the package.
ModPatch read_patch(const toml::value &t, const ModPackage &p, bool legacy, int64_t position) {
  ModPatch patch;
  patch.feature = legacy ? "legacy" : req_str(t, "feature");
  if (!find_feature(p, patch.feature)) reject("patch references unknown feature");
  const std::string target = req_str(t, "target");
  if (target == "main_exe") {
    patch.target = ModPatchTarget::main_exe;
    const int64_t address = req_int(t, "address");
    if (address < 0) reject("patch address is negative");
    patch.address = uint64_t(address);
  } else if (target == "disc_raw" || target == "disc" || target == "disc_user") {
    // "disc" is accepted as another spelling of "disc_raw".
    patch.target = target == "disc_user" ? ModPatchTarget::disc_user : ModPatchTarget::disc_raw;
    const int64_t offset = req_int(t, "offset");
    if (offset < 0) reject("patch offset is negative");
    patch.address = uint64_t(offset);
  } else {
    reject("patch target must be main_exe, disc_raw, or disc_user");
  }
  // Must come before the replacement is read, because all three forms are checked against the
  // length of these bytes.
  if (!parse_hex_bytes(req_str(t, "expected"), patch.expected) || patch.expected.empty())
    reject("patch expected must be non-empty hex");
  // Counting the keys refuses both a patch with no replacement and one with several.
  const int forms = int(t.contains("replace")) + int(t.contains("replace_from")) + int(t.contains("fields"));
  if (forms != 1) reject("patch requires exactly one of replace, replace_from, or fields");
  if (t.contains("replace")) {
    if (!parse_hex_bytes(req_str(t, "replace"), patch.replace) || patch.replace.size() != patch.expected.size())
      reject("patch expected/replace must be equal-length non-empty hex");
  } else if (t.contains("fields")) {
    read_fields(t, p, patch);
  } else {
    read_replace_from(t, p, patch);
  }
  check_target_limits(patch);
  // Without an explicit order, the patch takes its zero-based place in the array.
  patch.order = lenient_int(t, "order", position);
  patch.conditions = read_conditions(p, t, patch.feature, "patch");
  // The first entry of the map is also copied into the single-condition fields; conditions keeps
  // the full set.
  if (!patch.conditions.empty()) {
    patch.when_option = patch.conditions.begin()->first;
    patch.when_value = patch.conditions.begin()->second;
  }
  if (t.contains("when_integer")) read_when_integer(t, p, patch);
  return patch;
}

// Reads a condition on a feature that may belong to another package. The two ids are only checked
// for validity, not looked up in this package.
void read_when_feature(const toml::value &t, const ModPackage &p, ModOverlay &overlay) {
  if (p.format_version < 4) reject("overlay when_feature requires format_version 4");
  const toml::value &w = toml_read::at(t, "when_feature");
  (void)toml_read::table_at(t, "when_feature");
  const std::string extra = unknown_key(w, {"package", "feature", "enabled"});
  if (!extra.empty()) reject("overlay when_feature has unknown field: " + extra);
  overlay.has_when_feature = true;
  overlay.when_feature_package = req_str(w, "package");
  overlay.when_feature_id = req_str(w, "feature");
  overlay.when_feature_enabled = toml_read::get<bool>(w, "enabled");
  if (!valid_id(overlay.when_feature_package) || !valid_id(overlay.when_feature_id))
    reject("overlay when_feature references an invalid id");
}

// Builds one overlay and reads its payload file to check the hash and take the size. Only the
// path, hash and size are recorded; the bytes are dropped on return.
ModOverlay read_overlay(const toml::value &t, const ModPackage &p, int64_t position) {
  ModOverlay overlay;
  overlay.target = ModPatchTarget::disc_raw;
  overlay.when_feature_enabled = true;
  overlay.feature = req_str(t, "feature");
  const std::string target = req_str(t, "target");
  const int64_t offset = req_int(t, "offset");
  const std::string file = req_str(t, "file");
  overlay.sha256 = req_str(t, "sha256");
  overlay.expected_sha256 = opt_str(t, "expected_sha256");
  if (!find_feature(p, overlay.feature)) reject("overlay references unknown feature");
  if (target == "disc_raw") overlay.target = ModPatchTarget::disc_raw;
  else if (target == "disc_user") overlay.target = ModPatchTarget::disc_user;
  else reject("overlay target must be disc_raw or disc_user");
  if (offset < 0) reject("overlay offset is negative");
  overlay.offset = uint64_t(offset);
  // The name must pass before it is joined to the package directory and opened.
  if (!safe_archive_name(file)) reject("overlay file path is unsafe");
  // expected_sha256 is optional, so an empty one skips the format test.
  if (!valid_sha256(overlay.sha256) || (!overlay.expected_sha256.empty() && !valid_sha256(overlay.expected_sha256)))
    reject("overlay hashes must be lowercase SHA-256");
  overlay.file = p.directory / file;
  ModBytes payload;
  read_file(overlay.file, payload);
  if (payload.empty()) reject("overlay payload is empty");
  if (fingerprint_text(payload) != overlay.sha256) reject("overlay payload checksum failed");
  overlay.size = payload.size();
  // Tests offset + size for overflow without computing the sum, so later code can add the two.
  if (overlay.offset > ~uint64_t(0) - overlay.size) reject("overlay range overflows");
  overlay.order = lenient_int(t, "order", position);
  overlay.conditions = read_conditions(p, t, overlay.feature, "overlay");
  if (t.contains("when_feature")) read_when_feature(t, p, overlay);
  return overlay;
}

}  // namespace

// The position counts from zero within the array and serves as the default order, so moving a
// table changes the order of patches that give none.
void read_patches(const toml::value &doc, ModPackage &package, bool legacy) {
  int64_t position = 0;
  for (const toml::value &t : tables(doc, "patch")) package.patches.push_back(read_patch(t, package, legacy, position++));
}

void read_overlays(const toml::value &doc, ModPackage &package, bool legacy) {
  if (!doc.contains("overlay")) return;
  if (legacy) reject("disc overlays require explicit [[feature]] ownership");
  int64_t position = 0;
  for (const toml::value &t : tables(doc, "overlay")) package.overlays.push_back(read_overlay(t, package, position++));
  // An empty array adds no overlays and so places no demand on the targets.
  if (package.overlays.empty()) return;
  // Needs the targets to be read before this call. One target without a valid disc hash refuses
  // the whole package, even if the others have one.
  for (const ModTarget &target : package.targets)
    if (!valid_sha256(target.disc_sha256))
      reject("feature disc overlays require an exact disc_sha256 on every [[target]]");
}

// The reverse of overlays: only legacy manifests may use this table, and its conditions are read
// against the "legacy" feature.
void read_derived_discs(const toml::value &doc, ModPackage &package, bool legacy) {
  if (!doc.contains("derived_disc")) return;
  if (!legacy) reject("derived_disc is a legacy conversion artifact and may not be used by feature-style packages");
  for (const toml::value &t : tables(doc, "derived_disc")) {
    ModDerivedDisc d;
    // The key may be left out, but "vcdiff" is the only kind accepted.
    d.kind = lenient_str(t, "kind", "vcdiff");
    const std::string patch = req_str(t, "patch");
    d.patch_sha256 = req_str(t, "patch_sha256");
    d.output_size = req_int(t, "output_size");
    d.output_sha256 = req_str(t, "output_sha256");
    if (d.kind != "vcdiff") reject("derived_disc kind must be vcdiff");
    if (!safe_archive_name(patch)) reject("derived_disc patch path is unsafe");
    if (!valid_sha256(d.patch_sha256) || !valid_sha256(d.output_sha256))
      reject("derived_disc hashes must be lowercase SHA-256");
    if (d.output_size < 1) reject("derived_disc output_size must be positive");
    d.conditions = read_conditions(package, t, "legacy", "derived_disc");
    if (!d.conditions.empty()) {
      d.when_option = d.conditions.begin()->first;
      d.when_value = d.conditions.begin()->second;
    }
    d.patch = package.directory / patch;
    // With an error code the file test returns false instead of throwing, so a path that cannot be
    // examined gives the same rejection as a missing one.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(d.patch, ec)) reject("derived_disc patch asset is missing: " + patch);
    package.derived_discs.push_back(std::move(d));
  }
}

}  // namespace MorvathenV4::manifest_read
