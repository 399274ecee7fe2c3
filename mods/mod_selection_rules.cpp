/*
 * Answers what a selection means for a given package by combining the user's explicit choices with
 * the package's defaults, and keeps a selection consistent with the package's constraints. The
 * lookups return pointers into the catalog or package passed in, so they are valid only as long as
 * that object is unchanged. Feature states and option values are built on these lookups, and the
 * constraint checks on those in turn. Two functions edit a selection: one switches on what a
 * feature needs, the other switches off features whose needs are no longer met. The rules keep no
 * state of their own, so callers pass package and selection each time.
 */
#include "mods/mod_selection_rules.h"

#include "mods/mod_values.h"
#include "util/error.h"

namespace MorvathenV4 {

// An empty version means the highest installed one, compared as semantic versions, so 1.10.0 wins
// over 1.9.0. A version that is named but not installed gives null; there is no fallback to
// another one.
const ModPackage *find_selected(const ModCatalog &catalog, const std::string &id, const ModSelection &selection) {
  const auto entry = catalog.find(id);
  if (entry == catalog.end() || entry->second.empty()) return nullptr;
  if (selection.version.empty()) {
    const ModPackage *best = nullptr;
    for (const auto &[version, package] : entry->second)
      if (!best || compare_semver(version, best->version) > 0) best = &package;
    return best;
  }
  const auto it = entry->second.find(selection.version);
  return it == entry->second.end() ? nullptr : &it->second;
}

const ModFeature *find_feature(const ModPackage &package, const std::string &feature) {
  for (const ModFeature &f : package.features)
    if (f.id == feature) return &f;
  return nullptr;
}

const ModOption *find_option(const ModPackage &package, const std::string &feature, const std::string &option) {
  for (const ModOption &o : package.options)
    if (o.feature == feature && o.id == option) return &o;
  return nullptr;
}

// Exactly one feature, and that one flagged legacy; a package that has further features beside it
// does not count.
bool is_legacy_package(const ModPackage &package) {
  return package.features.size() == 1 && package.features[0].legacy;
}

// For a legacy feature this gives the default and ignores the package switch, so code that may
// meet one should ask feature_state.
bool is_feature_enabled(const ModPackage &package, const ModSelection &selection, const std::string &feature) {
  const ModFeature *f = find_feature(package, feature);
  if (!f) return false;
  if (!f->legacy) {
    const auto it = selection.features.find(feature);
    // An entry may exist just because an option or resource was set. Only enabled_set makes its
    // enabled field count; otherwise the default below applies.
    if (it != selection.features.end() && it->second.enabled_set) return it->second.enabled;
  }
  return f->default_enabled;
}

bool feature_state(const ModPackage &package, const ModSelection &selection, const std::string &feature) {
  const ModFeature *f = find_feature(package, feature);
  if (!f) return false;
  return f->legacy ? selection.enabled : is_feature_enabled(package, selection, feature);
}

bool has_enabled_feature(const ModPackage &package, const ModSelection &selection) {
  for (const ModFeature &f : package.features)
    if (feature_state(package, selection, f.id)) return true;
  return false;
}

// The stored choice wins, then the option's default, then an empty string for an unknown option. A
// stored value is returned as it is, without checking it against the option.
std::string effective_option_value(const ModPackage &package, const ModSelection &selection,
                                   const std::string &feature, const std::string &option) {
  if (const ModFeature *f = find_feature(package, feature)) {
    if (f->legacy) {
      const auto it = selection.values.find(option);
      if (it != selection.values.end()) return it->second;
    } else if (const auto fs = selection.features.find(feature); fs != selection.features.end()) {
      const auto it = fs->second.values.find(option);
      if (it != fs->second.values.end()) return it->second;
    }
  }
  const ModOption *o = find_option(package, feature, option);
  return o ? o->default_value : std::string();
}

// Values are compared as exact text, so "1" and "01" differ. An empty condition map matches.
bool conditions_match(const ModPackage &package, const ModSelection &selection, const std::string &feature,
                      const ModValueMap &conditions) {
  for (const auto &[option, expected] : conditions)
    if (effective_option_value(package, selection, feature, option) != expected) return false;
  return true;
}

std::string effective_resource_path(const ModPackage &package, const ModSelection &selection,
                                    const std::string &feature, const std::string &resource) {
  const ModFeature *f = find_feature(package, feature);
  if (!f || f->legacy) return {};
  const auto fs = selection.features.find(feature);
  if (fs == selection.features.end()) return {};
  const auto it = fs->second.resources.find(resource);
  return it == fs->second.resources.end() ? std::string() : it->second;
}

// Comparing neighbours is enough, as the order carries over along the list. With nondecreasing
// values 2, 5, 5 the rule holds, since equal values pass; with 2, 7, 5 it fails at the second pair
// and the message names those two options.
bool constraint_satisfied(const ModPackage &package, const ModConstraint &constraint, const ModValueLookup &lookup,
                          std::string &message) {
  if (constraint.options.size() < 2) return true;
  auto label = [&](const std::string &id) {
    const ModOption *o = find_option(package, constraint.feature, id);
    return o ? o->label : id;
  };
  for (size_t i = 0; i + 1 < constraint.options.size(); ++i) {
    const std::string &a = constraint.options[i], &b = constraint.options[i + 1];
    int64_t va = 0, vb = 0;
    if (!parse_canonical_int64(lookup(a), va) || !parse_canonical_int64(lookup(b), vb)) {
      message = "constraint references a non-integer value";
      return false;
    }
    if (constraint.direction == ModOrderDirection::nondecreasing && vb < va) {
      message = label(a) + " must be less than or equal to " + label(b);
      return false;
    }
    if (constraint.direction == ModOrderDirection::nonincreasing && va < vb) {
      message = label(a) + " must be greater than or equal to " + label(b);
      return false;
    }
  }
  return true;
}

bool runtime_constraint_satisfied(const ModPackage &package, const ModSelection &selection,
                                  const ModConstraint &constraint, std::string &message) {
  // A constraint binds only while its own feature is on, so a switched-off feature never blocks a
  // change.
  if (!find_feature(package, constraint.feature) || !feature_state(package, selection, constraint.feature))
    return true;
  switch (constraint.kind) {
    case ModConstraintKind::requires_feature: {
      const ModFeature *r = find_feature(package, constraint.requires_feature);
      const std::string name = r && !r->name.empty() ? r->name : constraint.requires_feature;
      if (!r || !feature_state(package, selection, r->id)) {
        message = "requires " + name + " to be enabled";
        return false;
      }
      // The effective value is compared, so a default that equals the required value is enough
      // without an explicit choice.
      if (!constraint.requires_option.empty() &&
          effective_option_value(package, selection, r->id, constraint.requires_option) !=
              constraint.requires_value) {
        const ModOption *o = find_option(package, r->id, constraint.requires_option);
        const std::string label = o && !o->label.empty() ? o->label : constraint.requires_option;
        message = "requires " + name + " " + label + " = " + constraint.requires_value;
        return false;
      }
      return true;
    }
    case ModConstraintKind::ordered_integer:
      return constraint_satisfied(package, constraint,
                                  [&](const std::string &option) {
                                    return effective_option_value(package, selection, constraint.feature, option);
                                  },
                                  message);
  }
  // A kind that no case handles counts as broken, not as satisfied.
  message = "unsupported constraint kind";
  return false;
}

// Stops at the first broken constraint in declaration order; feature and message are written only
// when the result is false.
bool package_constraints_satisfied(const ModPackage &package, const ModSelection &selection, std::string &feature,
                                   std::string &message) {
  for (const ModConstraint &c : package.constraints)
    if (!runtime_constraint_satisfied(package, selection, c, message)) {
      feature = c.feature;
      return false;
    }
  return true;
}

// Walks the requirements depth first. The starting feature itself is not switched on here; callers
// do that.
std::string apply_feature_requirements_or_refusal(const ModPackage &package, ModSelection &selection,
                                                  const std::string &feature, std::set<std::string> &visited) {
  // visited holds the features on the current path. If a requires b and b requires a, the second
  // arrival at a returns at once and the recursion ends.
  if (!visited.insert(feature).second) return {};
  for (const ModConstraint &c : package.constraints) {
    if (c.kind != ModConstraintKind::requires_feature || c.feature != feature) continue;
    const ModFeature *r = find_feature(package, c.requires_feature);
    if (!r || r->legacy) return feature + ": has an invalid feature requirement";
    ModFeatureSelection &fs = selection.features[r->id];
    fs.enabled = true;
    fs.enabled_set = true;
    // The required value replaces one the user chose. If two requirements want different values
    // for one option, the last one applied stands.
    if (!c.requires_option.empty()) fs.values[c.requires_option] = c.requires_value;
    if (std::string refusal = apply_feature_requirements_or_refusal(package, selection, r->id, visited);
        !refusal.empty())
      return refusal;
  }
  // Taken off the path again, so a feature reached through a second branch is processed once more,
  // including its required values.
  visited.erase(feature);
  return {};
}

void apply_feature_requirements(const ModPackage &package, ModSelection &selection, const std::string &feature,
                                std::set<std::string> &visited) {
  if (std::string refusal = apply_feature_requirements_or_refusal(package, selection, feature, visited);
      !refusal.empty())
    throw Error(refusal);
}

// Repeats because switching one feature off can break another. If c requires b, b requires a, a is
// off and c's constraint is listed first, the first pass switches off b and the second c. It ends
// because features are only ever switched off. Broken integer orders are left alone.
void cascade_unsatisfied_feature_requirements(const ModPackage &package, ModSelection &selection) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const ModConstraint &c : package.constraints) {
      if (c.kind != ModConstraintKind::requires_feature) continue;
      const ModFeature *f = find_feature(package, c.feature);
      if (!f || f->legacy || !is_feature_enabled(package, selection, c.feature)) continue;
      std::string message;
      if (runtime_constraint_satisfied(package, selection, c, message)) continue;
      ModFeatureSelection &fs = selection.features[c.feature];
      fs.enabled = false;
      fs.enabled_set = true;
      changed = true;
    }
  }
}

}  // namespace MorvathenV4
