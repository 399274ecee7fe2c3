// The byte-exact text that a mod plan's fingerprint is the digest of.
#include <cstdio>

#include "mods/mod_plan.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"

namespace MorvathenV4 {
namespace {

// Lower-case hexadecimal without prefix or padding: 255 gives "ff" and 0 gives "0". Sixteen digits
// and the terminator fit the 24-byte buffer.
std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// Lists are written in the order given, with no sorting here, so callers must pass the same order
// for the same plan. Changing a label, a separator or the order of the sections changes the
// fingerprint, and with it the name of a derived disc's cache file.
std::string canonical_resolution(const std::vector<const ModPackage *> &packages, const ModSelections &selections,
                                 const std::vector<ModResolution::Write> &writes,
                                 const std::vector<ModResolution::Overlay> &overlays,
                                 const std::vector<ModResolution::DerivedDisc> &derived_discs,
                                 const std::vector<ModResolution::Plugin> &plugins,
                                 const std::vector<ModResolution::Resource> &resources,
                                 const std::string &disc_sha256) {
  // Stands in for a package that has no stored selection. It is static so that the reference taken
  // in the loop needs no copy.
  static const ModSelection kEmpty;
  // The source disc comes first, so the same mods on another disc give another text.
  std::string text = "source_disc=" + disc_sha256 + "\n";
  for (const ModPackage *p : packages) {
    const auto it = selections.find(p->id);
    const ModSelection &sel = it == selections.end() ? kEmpty : it->second;
    text += p->id + "@" + p->version + "\n";
    for (const ModFeature &f : p->features) {
      // Disabled features are written too, with their options, so the text records the full state
      // of each package and not just what is switched on.
      text += "feature:" + f.id + "=" + (feature_state(*p, sel, f.id) ? "enabled" : "disabled") + "\n";
      for (const ModOption &o : p->options)
        if (o.feature == f.id)
          text += "feature:" + f.id + ":" + o.id + "=" + effective_option_value(*p, sel, f.id, o.id) + "\n";
    }
  }
  for (const ModResolution::Write &w : writes) {
    const std::string tail = ":" + w.package + ":" + w.feature + "\n";
    // A write without fields replaces one run of bytes and is written as guard>replacement. A
    // write with fields gets the "sparse_" form, which lists only the bytes it owns.
    if (w.fields.empty()) {
      text += std::string(mod_target_name(w.target)) + "@" + hex(w.address) + ":" + hex_bytes(w.guard) + ">" +
              hex_bytes(w.replacement) + tail;
      continue;
    }
    text += "sparse_" + std::string(mod_target_name(w.target)) + "@" + hex(w.address) +
            ":guard=" + hex_bytes(w.guard) + ":owned=";
    // Offsets are hexadecimal, so a field at offset 16 is written as "10=". Each field ends in a
    // comma, the last one included.
    for (const ModResolution::Write::Field &f : w.fields) text += hex(f.offset) + "=" + hex_bytes(f.bytes) + ",";
    text += tail;
  }
  // Overlay contents enter through their digests, which keeps the text short however large the
  // payload is.
  for (const ModResolution::Overlay &o : overlays)
    text += std::string(o.target == ModPatchTarget::disc_raw ? "disc_raw_overlay" : "disc_user_overlay") + "@" +
            hex(o.offset) + ":" + o.payload_sha256 + ":" + o.expected_sha256 + ":" + o.package + ":" + o.feature +
            "\n";
  // The output size is decimal here, unlike the hexadecimal addresses and offsets above.
  for (const ModResolution::DerivedDisc &d : derived_discs)
    text += "derived_disc:" + d.kind + ":" + d.patch_sha256 + ":" + std::to_string(d.output_size) + ":" +
            d.output_sha256 + ":" + d.provider + "\n";
  for (const ModResolution::Plugin &p : plugins) text += "plugin:" + p.id + ":" + p.package + ":" + p.feature + "\n";
  for (const ModResolution::Resource &r : resources)
    text += "resource:" + r.package + ":" + r.feature + ":" + r.id + "=" + r.path.string() + "\n";
  return text;
}

}  // namespace MorvathenV4
