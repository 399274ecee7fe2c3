// The mod data model: one package version as its manifest was read, what the
// user chose for a package, and the resolved mod plan. Plain value types.
#ifndef MORV_MODS_MOD_RECORDS_H
#define MORV_MODS_MOD_RECORDS_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace MorvathenV4 {

using ModBytes = std::vector<uint8_t>;
// Ordered by byte-wise key comparison (std::string compares as unsigned char).
using ModValueMap = std::map<std::string, std::string>;

enum class ModChannel : int32_t { stable = 0, experimental = 1, developer = 2 };
enum class ModPackageOrigin : int32_t { bundled = 0, installed = 1 };
// Addresses are meaningful only within one target: the plan checks skip any pair of contributions
// whose targets differ.
enum class ModPatchTarget : int32_t { main_exe = 0, disc_raw = 1, disc_user = 2 };
// mips_lui_ori_u32 spreads its value over two instruction words, so it needs 8 guarded bytes and a
// value from 0 to 0xFFFFFFFF. The patch encoder places it itself and hands the other encodings to
// encode_unsigned_value.
enum class ModValueEncoding : int32_t { u8 = 0, u16le = 1, u32le = 2, mips_lui_ori_u32 = 3 };
// The option value is the left operand and the patch's when_integer_value the right one: lt with 4
// holds for 3 but not for 4.
enum class ModIntegerPredicateOp : int32_t { eq = 0, ne = 1, lt = 2, le = 3, gt = 4, ge = 5 };
enum class ModOptionType : int32_t { boolean = 0, choice = 1, integer = 2 };
enum class ModConstraintKind : int32_t { ordered_integer = 0, requires_feature = 1 };
enum class ModOrderDirection : int32_t { nondecreasing = 0, nonincreasing = 1 };

struct ModAuthorLink {
  std::string name;
  std::string url;
};

struct ModTarget {
  std::string game_id;
  std::string exe_sha256;
  std::string disc_sha256;
};

struct ModRequirement {
  std::string id;
  std::string version;
};

struct ModFeature {
  std::string id;
  std::string name;
  std::string author;
  std::string description;
  std::string group = "General";
  ModChannel channel = ModChannel::stable;
  bool default_enabled = false;
  bool hidden = false;
  bool legacy = false;
};

struct ModChoice {
  std::string value;
  std::string label;
};

struct ModOption {
  std::string feature;
  std::string id;
  std::string label;
  std::string description;
  std::string group;
  ModOptionType type = ModOptionType::boolean;
  // Text, as the chosen values are. omit_when_default compares the strings and not the numbers, so
  // "07" would not count as the default "7".
  std::string default_value;
  int64_t min = 0;
  int64_t max = 0;
  int64_t step = 0;
  std::vector<ModChoice> choices;
  std::string disabled_by;
};

struct ModResource {
  std::string feature;
  std::string id;
  std::string label;
  std::string description;
  std::string file_patterns;
  std::string file_description;
  std::string format;
  bool required = false;
};

struct ModConstraint {
  std::string feature;
  ModConstraintKind kind = ModConstraintKind::ordered_integer;
  ModOrderDirection direction = ModOrderDirection::nondecreasing;
  std::vector<std::string> options;
  std::string requires_feature;
  std::string requires_option;
  std::string requires_value;
};

struct ModFeatureRequirement {
  std::string feature;
  std::string package;
  std::string version;
  std::string requires_feature;
  ModValueMap conditions;
};

// A non-empty replace is written literally, and option, encoding and addend are then ignored.
// Otherwise the option value plus the addend is encoded.
struct ModPatchField {
  // Relative to the address of the enclosing patch, not to the target.
  uint64_t offset = 0;
  ModBytes replace;
  std::string option;
  ModValueEncoding encoding = ModValueEncoding::u8;
  int64_t addend = 0;
};

// The content comes from the first that is set of replace, replace_from_option and fields. A patch
// with none of them yields no write.
struct ModPatch {
  std::string feature;
  ModPatchTarget target = ModPatchTarget::main_exe;
  uint64_t address = 0;
  // Becomes the guard of the write, and its length fixes the range. It must not be empty, since
  // valid_write turns down an empty guard.
  ModBytes expected;
  ModBytes replace;
  std::string replace_from_option;
  ModValueEncoding encoding = ModValueEncoding::u8;
  // Position of the encoded value within the guarded bytes. A LUI/ORI pair ignores it and starts
  // at byte 0.
  int64_t replace_from_offset = 0;
  // Added to the option value before encoding, with an overflow check: option "10" and addend -1
  // encode 9.
  int64_t addend = 0;
  // Suppresses the write when the option text equals its default. It also lets a non-default value
  // through when the bytes come out unchanged.
  bool omit_when_default = false;
  std::string when_option;
  std::string when_value;
  ModValueMap conditions;
  // Switches the integer predicate on; while false, the three when_integer members are not read by
  // the patch selection.
  bool has_when_integer = false;
  std::string when_integer_option;
  ModIntegerPredicateOp when_integer_op = ModIntegerPredicateOp::eq;
  int64_t when_integer_value = 0;
  std::vector<ModPatchField> fields;
  // Lower values are encoded first and negative ones are allowed. Ties keep their position in the
  // package's patches.
  int64_t order = 0;
};

struct ModOverlay {
  std::string feature;
  ModPatchTarget target = ModPatchTarget::main_exe;
  uint64_t offset = 0;
  std::filesystem::path file;
  std::string sha256;
  std::string expected_sha256;
  uint64_t size = 0;
  ModValueMap conditions;
  bool has_when_feature = false;
  std::string when_feature_package;
  std::string when_feature_id;
  bool when_feature_enabled = false;
  int64_t order = 0;
};

struct ModPlugin {
  std::string feature;
  std::string id;
  ModValueMap conditions;
  int64_t order = 0;
};

struct ModDerivedDisc {
  std::string kind;
  std::filesystem::path patch;
  std::string patch_sha256;
  // Signed here but unsigned in ModResolution::DerivedDisc, so a negative size has to be ruled out
  // before it is carried over: -1 would turn into 2^64 - 1.
  int64_t output_size = 0;
  std::string output_sha256;
  std::string when_option;
  std::string when_value;
  ModValueMap conditions;
};

// The lists are flat: options and patches are not nested in their feature but name it by its id
// string, and lookups take that id together with the option id. Changing a feature id therefore
// means changing every entry that names it.
struct ModPackage {
  int32_t format_version = 0;
  std::string id;
  std::string version;
  std::string name;
  std::string author;
  std::vector<ModAuthorLink> author_links;
  std::string description;
  std::string license;
  std::string source_name;
  std::string source_url;
  std::string resolver = "declarative";
  std::string save_compatibility = "shared";
  ModChannel channel = ModChannel::stable;
  ModPackageOrigin origin = ModPackageOrigin::installed;
  bool has_bundled_version = false;
  std::filesystem::path directory;
  std::vector<ModTarget> targets;
  std::vector<ModRequirement> dependencies;
  std::vector<std::string> conflicts;
  std::vector<ModFeature> features;
  std::vector<ModOption> options;
  std::vector<ModConstraint> constraints;
  std::vector<ModFeatureRequirement> requirements;
  std::vector<ModPatch> patches;
  std::vector<ModOverlay> overlays;
  std::vector<ModPlugin> plugins;
  std::vector<ModResource> resources;
  std::vector<ModDerivedDisc> derived_discs;
};

struct ModFeatureSelection {
  bool enabled = false;
  // enabled starts as false and cannot by itself tell an explicit off from a value nobody set;
  // this flag can carry that difference.
  bool enabled_set = false;
  ModValueMap values;
  std::map<std::string, std::string> resources;
};

struct ModSelection {
  bool enabled = false;
  std::string version;
  ModValueMap values;
  std::map<std::string, ModFeatureSelection> features;
};

using ModSelections = std::map<std::string, ModSelection>;

// Filled in steps. encode_patches appends writes and errors, then the check functions replace
// plug-ins, writes and overlays by the accepted ones and append what they found. None of these
// steps sets ok.
struct ModResolution {
  // Takes one of two shapes: a replacement as long as the guard, or an empty replacement with
  // sorted, non-overlapping fields. Code that reads the written bytes has to handle both, as
  // owned_spans does.
  struct Write {
    struct Field {
      uint64_t offset = 0;
      ModBytes bytes;
    };
    ModPatchTarget target = ModPatchTarget::main_exe;
    uint64_t address = 0;
    // The bytes expected at address over the whole range, including gaps between fields that the
    // write leaves unchanged.
    ModBytes guard;
    ModBytes replacement;
    std::vector<Field> fields;
    std::string package;
    std::string feature;
  };
  struct Overlay {
    ModPatchTarget target = ModPatchTarget::main_exe;
    uint64_t offset = 0;
    // Covers [offset, offset + payload.size()) of the target and is compared byte by byte with
    // writes and other overlays.
    ModBytes payload;
    std::string payload_sha256;
    std::string expected_sha256;
    std::string package;
    std::string feature;
  };
  struct DerivedDisc {
    std::string kind;
    std::filesystem::path patch;
    std::string patch_sha256;
    uint64_t output_size = 0;
    std::string output_sha256;
    std::string provider;
  };
  struct Plugin {
    std::string id;
    std::string package;
    std::string feature;
  };
  struct Resource {
    std::string package;
    std::string feature;
    std::string id;
    std::filesystem::path path;
  };
  // package and feature name the contribution that was dropped, other_package and other_feature
  // the one that was kept. location repeats the place given inside message.
  struct Diagnostic {
    std::string message;
    std::string location;
    std::string package;
    std::string feature;
    std::string other_package;
    std::string other_feature;
  };
  struct ImplicitFeature {
    std::string package;
    std::string feature;
    std::string required_by_package;
    std::string required_by_feature;
  };

  // Starts as false. The plug-in queries for option values and resource paths fail until it is
  // true.
  bool ok = false;
  std::string fingerprint;
  // Not owned: the packages have to outlive the resolution and stay at the same address.
  std::vector<const ModPackage *> packages;
  std::vector<Write> writes;
  std::vector<Overlay> overlays;
  std::vector<DerivedDisc> derived_discs;
  std::vector<Plugin> plugins;
  std::vector<Resource> resources;
  // Contradictions between contributions go here, while malformed writes and values that could not
  // be encoded go to errors.
  std::vector<Diagnostic> diagnostics;
  std::vector<ImplicitFeature> implicit_features;
  ModSelections selections;
  std::vector<std::string> errors;
};

// Package id -> version text -> package version.
using ModCatalog = std::map<std::string, std::map<std::string, ModPackage>>;

}  // namespace MorvathenV4

#endif
