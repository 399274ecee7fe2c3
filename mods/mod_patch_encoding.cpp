// Selected patches of a declarative package become guarded plan writes, with
// option values encoded into them.
#include <algorithm>

#include "mods/mod_plan.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"

namespace MorvathenV4 {
namespace {

// On overflow the builtin still stores the wrapped sum in out, so out may be used only after a
// true result.
bool checked_add(int64_t a, int64_t b, int64_t &out) { return !__builtin_add_overflow(a, b, &out); }

bool predicate_holds(ModIntegerPredicateOp op, int64_t value, int64_t limit) {
  switch (op) {
    case ModIntegerPredicateOp::eq: return value == limit;
    case ModIntegerPredicateOp::ne: return value != limit;
    case ModIntegerPredicateOp::lt: return value < limit;
    case ModIntegerPredicateOp::le: return value <= limit;
    case ModIntegerPredicateOp::gt: return value > limit;
    case ModIntegerPredicateOp::ge: return value >= limit;
  }
  // Reached only by a value outside the enumerators; such a predicate never holds, so its patch is
  // not selected.
  return false;
}

// Every gate has to pass: the feature state, the conditions and, if present, the integer
// predicate. An option value that does not parse as an integer here just leaves the patch out,
// whereas the encoders below report the same failure as an error.
bool selected(const ModPackage &package, const ModSelection &selection, const ModPatch &patch) {
  if (!feature_state(package, selection, patch.feature)) return false;
  if (!conditions_match(package, selection, patch.feature, patch.conditions)) return false;
  if (!patch.has_when_integer) return true;
  int64_t value = 0;
  return parse_canonical_int64(
             effective_option_value(package, selection, patch.feature, patch.when_integer_option), value) &&
         predicate_holds(patch.when_integer_op, value, patch.when_integer_value);
}

// The option value plus the addend, or false when it is not a canonical
// integer or the sum overflows.
bool option_number(const ModPackage &package, const ModSelection &selection, const std::string &feature,
                   const std::string &option, int64_t addend, int64_t &out) {
  int64_t v = 0;
  return parse_canonical_int64(effective_option_value(package, selection, feature, option), v) &&
         checked_add(v, addend, out);
}

// LUI immediate (bits 16-31) into bytes 0-1, ORI immediate (bits 0-15) into bytes 4-5.
void place_lui_ori(ModBytes &bytes, size_t at, uint32_t n) {
  // For n = 0x80123456 bytes 0-1 become 12 80 and bytes 4-5 become 56 34. The upper half needs no
  // carry correction, because ORI zero-extends its immediate. Bytes 2-3 and 6-7, with the opcodes
  // and registers, are left alone.
  bytes[at + 0] = uint8_t(n >> 16);
  bytes[at + 1] = uint8_t(n >> 24);
  bytes[at + 4] = uint8_t(n);
  bytes[at + 5] = uint8_t(n >> 8);
}

// The write of a replace_from patch; false when none is emitted.
bool replace_from_write(const ModPackage &package, const ModSelection &selection, const ModPatch &patch,
                        ModResolution::Write &w, std::vector<std::string> &errors) {
  const std::string v = effective_option_value(package, selection, patch.feature, patch.replace_from_option);
  const ModOption *option = find_option(package, patch.feature, patch.replace_from_option);
  // Compared as text and before any parsing, so an option left at its default emits nothing and
  // raises no error, whatever its text and the addend are.
  if (patch.omit_when_default && option && v == option->default_value) return false;
  const std::string error =
      package.id + "/" + patch.feature + ": could not encode replace_from option " + patch.replace_from_option;
  int64_t n = 0;
  if (!option_number(package, selection, patch.feature, patch.replace_from_option, patch.addend, n)) {
    errors.push_back(error);
    return false;
  }
  // Starting from the guard keeps every byte that the encoding does not touch and gives the
  // replacement the guard's size, which valid_write demands.
  w.replacement = w.guard;
  if (patch.encoding == ModValueEncoding::mips_lui_ori_u32) {
    // The pair covers two instruction words, hence the 8 bytes. It is placed at byte 0;
    // replace_from_offset plays no part in this branch.
    if (n < 0 || n > 0xFFFFFFFFll || w.replacement.size() < 8) {
      errors.push_back(error);
      return false;
    }
    place_lui_ori(w.replacement, 0, uint32_t(n));
  } else {
    ModBytes encoded;
    const uint64_t at = uint64_t(patch.replace_from_offset);
    if (!encode_unsigned_value(patch.encoding, n, encoded) || at + encoded.size() > w.replacement.size()) {
      errors.push_back(error);
      return false;
    }
    // With a 4-byte guard, offset 2 and a two-byte encoding, bytes 2-3 are replaced and bytes 0-1
    // stay as guarded. At offset 3 the sum 5 exceeds 4 and the error above is reported instead.
    std::copy(encoded.begin(), encoded.end(), w.replacement.begin() + ptrdiff_t(at));
  }
  // A value that encodes to the bytes already expected needs no write. With omit_when_default set,
  // the default has returned earlier, so an unchanged replacement is still emitted and takes part
  // in the collision checks.
  return w.replacement != w.guard || patch.omit_when_default;
}

// Gathers all fields as chunks before touching w.fields, so a field that fails to encode leaves no
// half-filled write. A false result without a new error means that there was nothing to change.
bool sparse_write(const ModPackage &package, const ModSelection &selection, const ModPatch &patch,
                  ModResolution::Write &w, std::vector<std::string> &errors) {
  std::vector<ModResolution::Write::Field> chunks;
  for (const ModPatchField &f : patch.fields) {
    if (!f.replace.empty()) {
      chunks.push_back({f.offset, f.replace});
      continue;
    }
    const std::string error =
        package.id + "/" + patch.feature + ": could not encode sparse field option " + f.option;
    int64_t n = 0;
    if (!option_number(package, selection, patch.feature, f.option, f.addend, n)) {
      errors.push_back(error);
      return false;
    }
    if (f.encoding == ModValueEncoding::mips_lui_ori_u32) {
      if (n < 0 || n > 0xFFFFFFFFll) {
        errors.push_back(error);
        return false;
      }
      const uint32_t u = uint32_t(n);
      // Two separate chunks keep bytes 2-3 and 6-7 out of the spans this write owns, so another
      // write may change them without a collision.
      chunks.push_back({f.offset, {uint8_t(u >> 16), uint8_t(u >> 24)}});
      chunks.push_back({f.offset + 4, {uint8_t(u), uint8_t(u >> 8)}});
      continue;
    }
    ModBytes encoded;
    if (!encode_unsigned_value(f.encoding, n, encoded)) {
      errors.push_back(error);
      return false;
    }
    chunks.push_back({f.offset, std::move(encoded)});
  }
  for (ModResolution::Write::Field &chunk : chunks) {
    // The subtraction runs only once the offset is known to be within the guard, so it cannot
    // wrap. A chunk that lies outside is kept on purpose of the later check: valid_write rejects
    // the whole write with an error.
    const bool inside = chunk.offset <= w.guard.size() && chunk.bytes.size() <= w.guard.size() - chunk.offset;
    if (inside && std::equal(chunk.bytes.begin(), chunk.bytes.end(), w.guard.begin() + ptrdiff_t(chunk.offset)))
      continue;
    w.fields.push_back(std::move(chunk));
  }
  // valid_write walks the fields once and wants ascending offsets. A LUI/ORI field at 0 followed
  // by a field at 2 yields chunks at 0, 4, 2, which become 0, 2, 4 here.
  std::stable_sort(w.fields.begin(), w.fields.end(),
                   [](const auto &a, const auto &b) { return a.offset < b.offset; });
  return !w.fields.empty();
}

}  // namespace

void encode_patches(const ModPackage &package, const ModSelection &selection,
                    std::vector<ModResolution::Write> &writes, std::vector<std::string> &errors) {
  std::vector<const ModPatch *> chosen;
  for (const ModPatch &p : package.patches)
    if (selected(package, selection, p)) chosen.push_back(&p);
  // The sort is stable, so patches of equal order keep their place in the package. The sequence
  // matters, because check_plan_writes keeps the earlier of two contradicting writes.
  std::stable_sort(chosen.begin(), chosen.end(), [](const ModPatch *a, const ModPatch *b) { return a->order < b->order; });
  for (const ModPatch *p : chosen) {
    ModResolution::Write w;
    w.target = p->target;
    w.address = p->address;
    w.guard = p->expected;
    w.package = package.id;
    w.feature = p->feature;
    bool emit = true;
    // A literal replacement takes precedence over replace_from_option, and that over the fields.
    // It is emitted even when it equals the guard; its size is checked only in valid_write.
    if (!p->replace.empty()) w.replacement = p->replace;
    else if (!p->replace_from_option.empty()) emit = replace_from_write(package, selection, *p, w, errors);
    else emit = sparse_write(package, selection, *p, w, errors);
    if (emit) writes.push_back(std::move(w));
  }
}

}  // namespace MorvathenV4
