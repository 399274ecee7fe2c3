// Selection rules shared inside the mod package manager: which version is
// selected, feature states, effective option values, conditions and
// constraints.
#ifndef MORV_MODS_MOD_SELECTION_RULES_H
#define MORV_MODS_MOD_SELECTION_RULES_H

#include <functional>
#include <set>
#include <string>

#include "mods/mod_records.h"

namespace MorvathenV4 {

const ModPackage *find_selected(const ModCatalog &catalog, const std::string &id, const ModSelection &selection);
const ModFeature *find_feature(const ModPackage &package, const std::string &feature);
const ModOption *find_option(const ModPackage &package, const std::string &feature, const std::string &option);
bool is_legacy_package(const ModPackage &package);
// The feature-enabled rule: the package switch for the legacy feature, else
// the explicit choice or the feature's default.
bool feature_state(const ModPackage &package, const ModSelection &selection, const std::string &feature);
bool is_feature_enabled(const ModPackage &package, const ModSelection &selection, const std::string &feature);
bool has_enabled_feature(const ModPackage &package, const ModSelection &selection);
std::string effective_option_value(const ModPackage &package, const ModSelection &selection,
                                   const std::string &feature, const std::string &option);
bool conditions_match(const ModPackage &package, const ModSelection &selection, const std::string &feature,
                      const ModValueMap &conditions);
std::string effective_resource_path(const ModPackage &package, const ModSelection &selection,
                                    const std::string &feature, const std::string &resource);

using ModValueLookup = std::function<std::string(const std::string &option)>;
// The ordered_integer rule over values from `lookup`; true when it holds.
bool constraint_satisfied(const ModPackage &package, const ModConstraint &constraint, const ModValueLookup &lookup,
                          std::string &message);
bool runtime_constraint_satisfied(const ModPackage &package, const ModSelection &selection,
                                  const ModConstraint &constraint, std::string &message);
bool package_constraints_satisfied(const ModPackage &package, const ModSelection &selection, std::string &feature,
                                   std::string &message);
// Switches on, in `selection`, the features `feature` requires, and theirs.
// A requirement on no feature of the package (one only developers get) stops
// it: the first form returns the refusal (empty when all were switched on),
// the second throws it as Error. `selection` is then partly changed.
std::string apply_feature_requirements_or_refusal(const ModPackage &package, ModSelection &selection,
                                                  const std::string &feature, std::set<std::string> &visited);
void apply_feature_requirements(const ModPackage &package, ModSelection &selection, const std::string &feature,
                                std::set<std::string> &visited);
void cascade_unsatisfied_feature_requirements(const ModPackage &package, ModSelection &selection);

}  // namespace MorvathenV4

#endif
