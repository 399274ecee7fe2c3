// The catalog and the selections resolved into one mod plan for the game,
// executable and disc at hand.
#include <algorithm>

#include "mods/mod_packages.h"
#include "mods/mod_plan.h"
#include "mods/mod_registry.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"
#include "util/error.h"

namespace MorvathenV4 {
namespace {

using ActiveSet = std::map<std::string, const ModPackage *>;

// An id without a selection gets a reference to one shared empty selection. Callers need no null
// check and may keep the reference, because the static outlives the call.
const ModSelection &selection_or_empty(const ModSelections &selections, const std::string &id) {
  static const ModSelection kEmpty;
  const auto it = selections.find(id);
  return it == selections.end() ? kEmpty : it->second;
}

// The game id must be equal or "*", while an empty executable or disc digest sets no limit. A
// target with game "*" and just a disc digest therefore fits any game id and executable, but a
// single disc image.
bool target_matches(const ModTarget &t, const std::string &game_id, const std::string &exe,
                    const std::string &disc) {
  return (t.game_id == "*" || t.game_id == game_id) && (t.exe_sha256.empty() || t.exe_sha256 == exe) &&
         (t.disc_sha256.empty() || t.disc_sha256 == disc);
}

// Collects errors instead of stopping at the first, so one resolve reports the broken dependencies
// and conflicts of all the active packages together.
void check_active(const ModPackage &p, const ModSelections &effective, const ActiveSet &active,
                  std::vector<std::string> &errors) {
  for (const ModRequirement &d : p.dependencies) {
    const auto it = active.find(d.id);
    // A dependency that is installed but switched off, or that does not target this game, is not
    // in the active set and is reported here like one that is not installed.
    if (it == active.end()) errors.push_back(p.id + " requires enabled package " + d.id);
    else if (!version_satisfies(it->second->version, d.version)) errors.push_back(p.id + " requires " + d.id + " " + d.version);
  }
  // It is enough for one side to declare the conflict; when both packages name each other, two
  // errors appear.
  for (const std::string &c : p.conflicts)
    if (active.count(c)) errors.push_back(p.id + " conflicts with " + c);
  const ModSelection &sel = selection_or_empty(effective, p.id);
  for (const ModConstraint &c : p.constraints) {
    std::string message;
    if (!runtime_constraint_satisfied(p, sel, c, message)) {
      errors.push_back(p.id + "/" + c.feature + ": " + message);
      // Stops at the package's first unmet constraint, so later ones show up once that one is
      // settled.
      break;
    }
  }
  if (effective.count(p.id)) {
    for (const ModOption &o : p.options) {
      const ModFeature *f = find_feature(p, o.feature);
      if (!f) continue;
      const ModValueMap *values = nullptr;
      // A legacy feature keeps its values on the selection itself and follows its enabled flag.
      // Other features keep their own values, which are checked only while the feature is on, so a
      // bad value left in a disabled feature does not block the plan.
      if (f->legacy) {
        if (sel.enabled) values = &sel.values;
      } else if (const auto fs = sel.features.find(o.feature);
                 fs != sel.features.end() && is_feature_enabled(p, sel, o.feature)) {
        values = &fs->second.values;
      }
      if (!values) continue;
      const auto v = values->find(o.id);
      if (v != values->end() && !valid_option_value(o, v->second))
        errors.push_back(p.id + "/" + o.feature + ": invalid value for " + o.id);
    }
  }
  // rfind from position 0 can match only at the start, which makes this a prefix test; the prefix
  // is 8 characters long, hence substr(8).
  if (p.resolver.rfind("builtin:", 0) == 0) {
    const std::string name = p.resolver.substr(8);
    if (!builtin_resolvers().count(name)) errors.push_back(p.id + ": built-in resolver is unavailable: " + name);
  }
}

enum class Mark { none, visiting, done };

// Depth-first walk that appends a package after its active dependencies, which gives the order
// assemble later follows. If A needs B and B needs C, visiting A appends C, B, A. Inactive
// dependencies are skipped, as check_active has already reported them.
void visit(const std::string &id, const ActiveSet &active, std::map<std::string, Mark> &marks,
           ModResolution &plan) {
  Mark &mark = marks[id];
  if (mark == Mark::done) return;
  // Reaching a package whose own visit has not finished means the path led back to it. When A
  // needs B and B needs A, the walk A, B, A ends here with an error instead of recursing forever.
  if (mark == Mark::visiting) {
    plan.errors.push_back("dependency cycle includes " + id);
    return;
  }
  mark = Mark::visiting;
  const ModPackage *p = active.at(id);
  std::vector<std::string> deps;
  for (const ModRequirement &d : p->dependencies)
    if (active.count(d.id)) deps.push_back(d.id);
  // Sorting by id makes the package order independent of the order in which a manifest lists its
  // dependencies.
  std::sort(deps.begin(), deps.end());
  for (const std::string &d : deps) visit(d, active, marks, plan);
  marks[id] = Mark::done;
  plan.packages.push_back(p);
}

template <class Entry>
std::vector<const Entry *> by_order(std::vector<const Entry *> entries) {
  // The sort must be stable so that entries of equal order keep the sequence they were collected
  // in: a, b, c with orders 2, 1, 1 come out as b, c, a.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });
  return entries;
}

void assemble_overlays(const ModPackage &p, const ModSelection &sel, const ActiveSet &active,
                       const ModSelections &effective, ModResolution &plan) {
  std::vector<const ModOverlay *> chosen;
  for (const ModOverlay &o : p.overlays) {
    if (!feature_state(p, sel, o.feature) || !conditions_match(p, sel, o.feature, o.conditions)) continue;
    // The overlay depends on a feature of a package that may be another one. An inactive package
    // or an unknown feature counts as off, so an overlay that asks for the feature to be disabled
    // is still chosen then.
    if (o.has_when_feature) {
      const auto other = active.find(o.when_feature_package);
      const bool state = other != active.end() && find_feature(*other->second, o.when_feature_id) &&
                         feature_state(*other->second, selection_or_empty(effective, other->first),
                                       o.when_feature_id);
      if (state != o.when_feature_enabled) continue;
    }
    chosen.push_back(&o);
  }
  for (const ModOverlay *o : by_order(chosen)) {
    const std::string who = p.id + "/" + o->feature + ": ";
    ModBytes payload;
    try {
      read_file(o->file, payload);
    } catch (const Error &e) {
      plan.errors.push_back(who + e.what());
      continue;
    }
    // The file is read again at each resolve, so its size and digest are compared with the
    // package's record before the bytes may enter the plan.
    if (payload.size() != o->size || fingerprint_text(payload) != o->sha256) {
      plan.errors.push_back(who + "overlay payload changed after installation");
      continue;
    }
    plan.overlays.push_back({o->target, o->offset, std::move(payload), o->sha256, o->expected_sha256, p.id,
                             o->feature});
  }
}

// Called in package order, so a package's entries follow those of its dependencies. Errors leave
// the plan partly filled on purpose; resolve empties it afterwards, so nothing is undone here.
void assemble(const ModPackage &p, const ModSelection &sel, const ActiveSet &active, const ModSelections &effective,
              ModResolution &plan) {
  if (p.resolver == "declarative") {
    // Derived discs are taken only from a package whose first feature is the legacy one, and only
    // while its selection is enabled.
    if (!p.features.empty() && p.features[0].legacy && sel.enabled)
      for (const ModDerivedDisc &d : p.derived_discs)
        if (conditions_match(p, sel, "legacy", d.conditions))
          plan.derived_discs.push_back(
              {d.kind, d.patch, d.patch_sha256, uint64_t(d.output_size), d.output_sha256, p.id});
    encode_patches(p, sel, plan.writes, plan.errors);
  } else {
    const auto it = builtin_resolvers().find(p.resolver.substr(8));
    if (it != builtin_resolvers().end()) {
      const ModBuiltinResolverContext context{active, effective};
      // plan.errors is shared by the whole plan. The generic message is needed only while that
      // list is empty, since a single entry already makes the resolve fail.
      if (!it->second(p, sel, context, plan.writes, plan.errors) && plan.errors.empty())
        plan.errors.push_back(p.id + ": built-in resolver failed");
    }
  }
  assemble_overlays(p, sel, active, effective, plan);
  std::vector<const ModPlugin *> plugins;
  for (const ModPlugin &pl : p.plugins)
    if (feature_state(p, sel, pl.feature) && conditions_match(p, sel, pl.feature, pl.conditions))
      plugins.push_back(&pl);
  // The sequence built here is also the one in which mod_runtime_activate_plugins and
  // mod_runtime_on_vblank call the plug-ins of this package.
  for (const ModPlugin *pl : by_order(plugins)) {
    if (!mod_plugin_registered(pl->id))
      plan.errors.push_back(p.id + "/" + pl->feature + ": trusted plugin is unavailable: " + pl->id);
    else
      plan.plugins.push_back({pl->id, p.id, pl->feature});
  }
  for (const ModResource &r : p.resources) {
    if (!feature_state(p, sel, r.feature)) continue;
    const std::string path = effective_resource_path(p, sel, r.feature, r.id);
    // An optional resource without a path is left out silently; only a required one turns into an
    // error.
    if (!path.empty()) plan.resources.push_back({p.id, r.feature, r.id, path});
    else if (r.required)
      plan.errors.push_back(p.id + "/" + r.feature + ": required resource not selected: " + r.id);
  }
}

// Leaves errors, diagnostics and implicit_features alone, so the caller can still report why the
// plan was emptied.
void clear_contents(ModResolution &plan) {
  plan.packages.clear();
  plan.writes.clear();
  plan.overlays.clear();
  plan.derived_discs.clear();
  plan.plugins.clear();
  plan.resources.clear();
}

}  // namespace

// Picks the active packages, checks and orders them, assembles their contents and then checks the
// plan as a whole. Errors gate it twice: before assembly, so that contents are built only from a
// consistent set, and before the fingerprint. ok is set last, so a plan that carries it has passed
// both gates.
ModResolution ModPackageManager::resolve(const std::string &game_id, const std::string &exe_sha256,
                                         const std::string &disc_sha256) const {
  ModResolution plan;
  const ModSelections effective = effective_selections(&plan.implicit_features, &plan.diagnostics, &plan.errors);

  ActiveSet active;
  for (const auto &[id, versions] : catalog) {
    const bool has_selection = effective.count(id) != 0;
    const ModSelection &sel = selection_or_empty(effective, id);
    const ModPackage *p = find_selected(catalog, id, sel);
    if (!p) {
      // A catalog package that nothing selects is passed over quietly; it is an error only when a
      // selection exists that no installed version fits.
      if (has_selection) plan.errors.push_back("selected package/version is not installed: " + id);
      continue;
    }
    if (!has_enabled_feature(*p, sel)) continue;
    const bool matches = std::any_of(p->targets.begin(), p->targets.end(), [&](const ModTarget &t) {
      return target_matches(t, game_id, exe_sha256, disc_sha256);
    });
    if (matches) active[id] = p;
    else plan.errors.push_back("package does not target this game/image: " + id);
  }
  for (const auto &[id, p] : active) check_active(*p, effective, active, plan.errors);

  std::map<std::string, Mark> marks;
  for (const auto &[id, p] : active) visit(id, active, marks, plan);
  // Errors from effective_selections count here too, since it was handed the same list.
  if (!plan.errors.empty()) {
    plan.packages.clear();
    return plan;
  }

  for (const ModPackage *p : plan.packages) assemble(*p, selection_or_empty(effective, p->id), active, effective, plan);
  // materialize_derived_disc returns a single path, so a plan can carry one derived disc at most.
  // The message names the providers in plan order.
  if (plan.derived_discs.size() > 1) {
    std::string providers;
    for (const auto &d : plan.derived_discs) providers += (providers.empty() ? "" : ", ") + d.provider;
    plan.errors.push_back("more than one derived-disc provider is active: " + providers);
  }
  check_plan_plugins(plan);
  check_plan_writes(plan);
  check_plan_overlays(plan);

  if (!plan.errors.empty()) {
    clear_contents(plan);
    return plan;
  }
  // Computed once the contents are final, from the packages, their contents, the selections and
  // the disc digest. The game id and the executable digest are not passed in.
  plan.fingerprint = fingerprint_text(canonical_resolution(plan.packages, effective, plan.writes, plan.overlays,
                                                           plan.derived_discs, plan.plugins, plan.resources,
                                                           disc_sha256));
  plan.selections = effective;
  plan.ok = true;
  return plan;
}

}  // namespace MorvathenV4
