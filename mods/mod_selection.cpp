// What the user chose: setters with their checks, queries, and the effective
// selections that cross-package requirements switch on.
#include <set>
#include <tuple>

#include "mods/mod_packages.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"
#include "util/error.h"

namespace MorvathenV4 {
namespace {

// Lets a query read a package the user never touched without adding an entry for it;
// selections[id] would create one, and state_text would then write it out. The reference points
// into the map or at the shared empty object, so callers that mean to edit copy it first.
const ModSelection &selection_or_empty(const ModSelections &selections, const std::string &id) {
  static const ModSelection kEmpty;
  const auto it = selections.find(id);
  return it == selections.end() ? kEmpty : it->second;
}

// The selected version when it has a non-legacy feature with that id.
const ModPackage *feature_package(const ModPackageManager &m, const std::string &id, const std::string &feature) {
  const ModPackage *p = m.selected_package(id);
  if (!p) return nullptr;
  const ModFeature *f = find_feature(*p, feature);
  return f && !f->legacy ? p : nullptr;
}

// Judges the whole package, so the error can name a feature other than the edited one: if editing
// b breaks a constraint owned by a, the text starts with id/a. The edited feature is used only
// when the failed constraint gives no feature id.
void check_constraints(const ModPackage &package, const ModSelection &candidate, const std::string &id,
                       const std::string &feature) {
  std::string failing, message;
  if (!package_constraints_satisfied(package, candidate, failing, message))
    throw Error("{}/{}: {}", id, failing.empty() ? feature : failing, message);
}

}  // namespace

const ModPackage *ModPackageManager::selected_package(const std::string &id) const {
  return find_selected(catalog, id, selection_or_empty(selections, id));
}

const ModFeature *ModPackageManager::selected_feature(const std::string &id, const std::string &feature) const {
  const ModPackage *p = selected_package(id);
  return p ? find_feature(*p, feature) : nullptr;
}

// Works only for a legacy package, whose single feature follows this package-wide switch. The
// checks come before selections[id], so a rejected call adds no entry.
void ModPackageManager::set_enabled(const std::string &id, bool enabled) {
  if (!catalog.count(id)) throw Error("package is not installed");
  const ModPackage *p = selected_package(id);
  if (!p) throw Error("package/version is not installed");
  if (!is_legacy_package(*p)) throw Error("feature-style packages must be enabled per feature");
  selections[id].enabled = enabled;
}

// Replaces just the version. Switches, values and resources already stored under this id stay and
// are from then on read against the features and options of the new version.
void ModPackageManager::select_version(const std::string &id, const std::string &version) {
  const auto it = catalog.find(id);
  if (it == catalog.end() || !it->second.count(version)) throw Error("package version is not installed");
  selections[id].version = version;
}

void ModPackageManager::set_option(const std::string &id, const std::string &option, const std::string &value) {
  const ModPackage *p = selected_package(id);
  if (!p) throw Error("package/version is not installed");
  if (!is_legacy_package(*p)) throw Error("feature-style package options must name a feature");
  // Options of a legacy package are looked up under the fixed feature id "legacy", while their
  // values are stored at package level, where effective_option_value reads them.
  const ModOption *o = find_option(*p, "legacy", option);
  if (!o) throw Error("unknown package option");
  if (!valid_option_value(*o, value)) throw Error("invalid option value");
  selections[id].values[option] = value;
}

void ModPackageManager::set_feature_enabled(const std::string &id, const std::string &feature, bool enabled) {
  const ModPackage *p = feature_package(*this, id, feature);
  if (!p) throw Error("unknown package feature");
  // All edits go to a copy that replaces the stored selection only after the constraint check, so
  // a throw on the way leaves the user's choices as they were.
  ModSelection candidate = selection_or_empty(selections, id);
  if (enabled) {
    std::set<std::string> visited;
    apply_feature_requirements(*p, candidate, feature, visited);
    ModFeatureSelection &fs = candidate.features[feature];
    fs.enabled = true;
    fs.enabled_set = true;
  } else {
    ModFeatureSelection &fs = candidate.features[feature];
    fs.enabled = false;
    // Marks the off state as an explicit choice. Without the flag is_feature_enabled would fall
    // back to the default, and a feature that is on by default could not be switched off.
    fs.enabled_set = true;
    // Features that need this one go off with it: if a requires b, switching b off also switches a
    // off instead of failing the check below.
    cascade_unsatisfied_feature_requirements(*p, candidate);
  }
  // Still needed after the requirements were applied: they may have set an option value that
  // breaks an ordering rule or another enabled feature's requirement, and then the whole change is
  // refused.
  check_constraints(*p, candidate, id, feature);
  selections[id] = std::move(candidate);
}

void ModPackageManager::set_feature_option(const std::string &id, const std::string &feature, const std::string &option,
                                           const std::string &value) {
  const ModPackage *p = feature_package(*this, id, feature);
  const ModOption *o = p ? find_option(*p, feature, option) : nullptr;
  if (!o) throw Error("unknown feature option");
  if (!valid_option_value(*o, value)) throw Error("invalid feature option value");
  ModSelection candidate = selection_or_empty(selections, id);
  candidate.features[feature].values[option] = value;
  // A new value can break another feature's demand for a certain value. If a requires b with mode
  // = fast, setting b's mode to slow switches a off; a broken integer order is not repaired here
  // and makes the next check throw.
  cascade_unsatisfied_feature_requirements(*p, candidate);
  check_constraints(*p, candidate, id, feature);
  selections[id] = std::move(candidate);
}

void ModPackageManager::set_feature_resource_path(const std::string &id, const std::string &feature,
                                                  const std::string &resource, const std::filesystem::path &path) {
  const ModPackage *p = feature_package(*this, id, feature);
  const ModResource *r = nullptr;
  if (p)
    for (const ModResource &candidate : p->resources)
      if (candidate.feature == feature && candidate.id == resource) {
        r = &candidate;
        break;
      }
  if (!r) throw Error("unknown feature resource");
  if (path.empty()) throw Error("resource path is empty");
  std::error_code ec;
  if (r->format == "directory" || r->format == "folder") {
    // The error_code overload reports a missing or unreadable path as a failed test, so the user
    // gets this message and not a filesystem exception.
    if (!std::filesystem::is_directory(path, ec) || ec) throw Error("selected resource path is not a directory");
  } else if (!std::filesystem::is_regular_file(path, ec) || ec) {
    throw Error("selected resource path is not a file");
  }
  selections[id].features[feature].resources[resource] = path.string();
}

bool ModPackageManager::feature_enabled(const std::string &id, const std::string &feature) const {
  const ModPackage *p = selected_package(id);
  return p && feature_state(*p, selection_or_empty(selections, id), feature);
}

// True only for a feature that the user's own selection leaves off and a requirement of another
// feature switches on. The whole resolution is run again on each call, so the answer follows the
// current selections.
bool ModPackageManager::feature_implicitly_enabled(const std::string &id, const std::string &feature) const {
  if (feature_enabled(id, feature)) return false;
  std::vector<ModResolution::ImplicitFeature> implicit;
  effective_selections(&implicit, nullptr, nullptr);
  for (const auto &i : implicit)
    if (i.package == id && i.feature == feature) return true;
  return false;
}

std::string ModPackageManager::feature_option_value(const std::string &id, const std::string &feature,
                                                    const std::string &option) const {
  const ModPackage *p = selected_package(id);
  return p ? effective_option_value(*p, selection_or_empty(selections, id), feature, option) : std::string();
}

// Takes option values from the plan's selections, but the package version from this manager's own
// selections.
std::string ModPackageManager::feature_option_value(const ModResolution &plan, const std::string &id,
                                                    const std::string &feature, const std::string &option) const {
  const ModPackage *p = selected_package(id);
  return p ? effective_option_value(*p, selection_or_empty(plan.selections, id), feature, option) : std::string();
}

std::filesystem::path ModPackageManager::feature_resource_path(const std::string &id, const std::string &feature,
                                                               const std::string &resource) const {
  const ModPackage *p = selected_package(id);
  return p ? std::filesystem::path(effective_resource_path(*p, selection_or_empty(selections, id), feature, resource))
           : std::filesystem::path();
}

// Lists ids with no installed version at all. A package that has other versions but lacks the
// selected one is not listed.
std::vector<std::string> ModPackageManager::dormant_selections() const {
  std::vector<std::string> out;
  for (const auto &[id, selection] : selections) {
    const auto it = catalog.find(id);
    if (it == catalog.end() || it->second.empty()) out.push_back(id);
  }
  return out;
}

// Works on a copy, so the stored choices stay untouched, and repeats until a pass switches nothing
// on. Repeating matters because of catalog order: if b switches on a feature of a, and a was
// already visited, that feature's own requirements are met in the next pass. Each of the three
// output pointers may be null.
ModSelections ModPackageManager::effective_selections(std::vector<ModResolution::ImplicitFeature> *implicit,
                                                      std::vector<ModResolution::Diagnostic> *diagnostics,
                                                      std::vector<std::string> *errors) const {
  ModSelections result = selections;
  std::set<std::tuple<std::string, std::string, std::string, std::string>> processed;
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto &[pid, versions] : catalog) {
      const ModPackage *s = find_selected(catalog, pid, selection_or_empty(result, pid));
      if (!s) continue;
      for (const ModFeatureRequirement &r : s->requirements) {
        // Looked up afresh: an earlier requirement may have changed the map.
        const ModSelection &psel = selection_or_empty(result, pid);
        if (!find_feature(*s, r.feature) || !feature_state(*s, psel, r.feature) ||
            !conditions_match(*s, psel, r.feature, r.conditions))
          continue;
        // Handles each requirement once, which ends the loop and keeps a failure from being
        // reported again in the next pass. It stands after the activity test so that a requirement
        // that is inactive now can still be handled once a later change activates it.
        if (!processed.emplace(pid, r.feature, r.package, r.requires_feature).second) continue;
        const std::string &q = r.package, &g = r.requires_feature;
        std::string reason;
        const auto qe = catalog.find(q);
        const ModPackage *qs = nullptr;
        if (qe == catalog.end() || qe->second.empty()) {
          // The order of these tests matters: the next branch assigns qs, and the ones after it
          // dereference qs. If the target is already on, no branch is taken and reason stays
          // empty.
          reason = "package " + q + " is not in this build's mod catalog";
        } else if (!(qs = find_selected(catalog, q, selection_or_empty(result, q)))) {
          reason = "the selected version of " + q + " is not installed";
        } else if (!version_satisfies(qs->version, r.version)) {
          reason = q + " " + qs->version + " does not satisfy " + r.version;
        } else if (const ModFeature *gf = find_feature(*qs, g); !gf || gf->legacy) {
          reason = q + " " + qs->version + " has no feature " + g;
        } else if (!is_feature_enabled(*qs, selection_or_empty(result, q), g)) {
          // A refusal can leave the selection half changed, so the work is done on a copy that is
          // stored only on success. Switching on here overrides even an explicit off by the user,
          // in the returned result only.
          ModSelection copy = selection_or_empty(result, q);
          ModFeatureSelection &fs = copy.features[g];
          fs.enabled = true;
          fs.enabled_set = true;
          std::set<std::string> visited;
          // No throw: the launcher asks this each frame it draws the mod pages.
          reason = apply_feature_requirements_or_refusal(*qs, copy, g, visited);
          if (reason.empty()) {
            result[q] = std::move(copy);
            if (implicit) implicit->push_back({q, g, pid, r.feature});
            // Another pass is needed, since the features just switched on may have requirements of
            // their own.
            changed = true;
          }
        }
        if (reason.empty()) continue;
        const std::string message = pid + "/" + r.feature + " requires " + q + "/" + g + ", but " + reason;
        if (errors) errors->push_back(message);
        if (diagnostics) diagnostics->push_back({message, "requirement:" + q + "/" + g, pid, r.feature, q, g});
      }
    }
  }
  return result;
}

}  // namespace MorvathenV4
