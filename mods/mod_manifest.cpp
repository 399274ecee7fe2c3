// "manifest.toml": the package header, targets, dependencies, features,
// options, resources, constraints, requirements and plug-ins.
#include <map>
#include <set>

#include "mods/mod_manifest_read.h"
#include "mods/mod_packages.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"
#include "util/error.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace manifest_read {

std::string req_str(const toml::value &t, const std::string &key) { return toml_read::get<std::string>(t, key); }

// The fallback covers only an absent key. A key that is present goes through the same typed read
// as req_str.
std::string opt_str(const toml::value &t, const std::string &key, const std::string &fallback) {
  return t.contains(key) ? toml_read::get<std::string>(t, key) : fallback;
}

std::string lenient_str(const toml::value &t, const std::string &key, const std::string &fallback) {
  return toml_read::get_or_lenient<std::string>(t, key, fallback);
}

int64_t req_int(const toml::value &t, const std::string &key) { return toml_read::get<int64_t>(t, key); }

int64_t lenient_int(const toml::value &t, const std::string &key, int64_t fallback) {
  return toml_read::get_or_lenient<int64_t>(t, key, fallback);
}

bool lenient_bool(const toml::value &t, const std::string &key, bool fallback) {
  return toml_read::get_or_lenient<bool>(t, key, fallback);
}

// An absent key gives an empty array, so optional sections need no test of their own; a caller
// that requires the key has to check for it, as read_option_value does for "choice". The result
// refers either to the static empty array or into t, so it must not outlive t.
const toml::array &tables(const toml::value &t, const std::string &key) {
  static const toml::array kEmpty;
  if (!t.contains(key)) return kEmpty;
  const toml::array &a = toml_read::array_at(t, key);
  // Checked for the whole array up front, so callers can read keys from each element without
  // testing its type.
  for (const toml::value &v : a)
    if (!v.is_table()) toml_read::wrong_element_type(key, "a table", v);
  return a;
}

// Returns the first unknown key in sorted order, or an empty string when all are allowed. With the
// unknown keys "zeta" and "alpha", the report names "alpha".
std::string unknown_key(const toml::value &t, std::initializer_list<const char *> allowed) {
  std::set<std::string> keys;
  for (const auto &[k, v] : t.as_table()) keys.insert(k);  // sorted: the report does not depend on hashing
  for (const std::string &k : keys) {
    bool known = false;
    for (const char *a : allowed) known = known || k == a;
    if (!known) return k;
  }
  return {};
}

// Null covers both a missing option and one of another type, so the caller needs a single test.
const ModOption *integer_option(const ModPackage &package, const std::string &feature, const std::string &option) {
  const ModOption *o = find_option(package, feature, option);
  return o && o->type == ModOptionType::integer ? o : nullptr;
}

// Accepts two spellings, the when_option/when_value pair and the "when" table, and merges them
// into one map. The named options are looked up in the given feature, so the package's options
// must already have been read. With neither spelling present the map is empty.
ModValueMap read_conditions(const ModPackage &package, const toml::value &t, const std::string &feature,
                            const std::string &context) {
  const std::string when_option = opt_str(t, "when_option"), when_value = opt_str(t, "when_value");
  // True when exactly one of the two is given. Both absent is fine and means no condition from
  // this spelling.
  if (when_option.empty() != when_value.empty())
    reject(context + " condition requires both when_option and when_value");
  ModValueMap conditions;
  if (!when_option.empty()) conditions[when_option] = when_value;
  if (t.contains("when")) {
    // Copied into a sorted map first, so that with several conflicts the one reported is the same
    // on each run. Values must be TOML strings: a condition on a boolean option is written "true"
    // in quotes.
    std::map<std::string, std::string> when;
    for (const auto &[k, v] : toml_read::table_at(t, "when")) when[k] = toml::get<std::string>(v);
    for (const auto &[k, v] : when) {
      const auto it = conditions.find(k);
      // Naming an option in both spellings is allowed if the values agree. when_option "mode" with
      // when_value "fast" passes beside a table saying mode = "fast", and is rejected beside mode
      // = "slow".
      if (it != conditions.end() && it->second != v) reject(context + " has conflicting conditions for " + k);
      conditions[k] = v;
    }
  }
  // Runs after the merge, so both spellings get the same checks. The dereference below relies on
  // reject not returning.
  for (const auto &[k, v] : conditions) {
    const ModOption *o = find_option(package, feature, k);
    if (!o) reject(context + " references unknown option");
    if (!valid_option_value(*o, v)) reject(context + " condition has invalid option value");
  }
  return conditions;
}

}  // namespace manifest_read

namespace {

using namespace manifest_read;

bool http_url(const std::string &url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

void read_header(const toml::value &doc, ModPackage &p) {
  const int64_t fv = req_int(doc, "format_version");
  // The range is tested on the 64-bit value before narrowing; otherwise 4294967297 would shrink to
  // 1 and pass as supported. Anything outside 1 to 7 becomes 0, which check_header rejects.
  p.format_version = fv >= 1 && fv <= 7 ? int32_t(fv) : 0;
  p.id = req_str(doc, "id");
  p.version = req_str(doc, "version");
  p.name = display_text(req_str(doc, "name"), kModNameBytes);
  p.author = display_text(opt_str(doc, "author"), kModNameBytes);
  // Names are compared after display_text has processed them, so two names that end up equal count
  // as duplicates.
  std::set<std::string> link_names;
  for (const toml::value &link : tables(doc, "author_link")) {
    ModAuthorLink l{display_text(req_str(link, "name"), kModNameBytes), req_str(link, "url")};
    if (l.name.empty() || !link_names.insert(l.name).second) reject("empty or duplicate author link name");
    if (!http_url(l.url)) reject("author link URL must use http or https");
    p.author_links.push_back(std::move(l));
  }
  p.description = display_text(opt_str(doc, "description"), kModDescriptionBytes, true);
  p.license = display_text(opt_str(doc, "license"), kModNameBytes);
  p.source_name = display_text(opt_str(doc, "source_name"), kModNameBytes);
  p.source_url = opt_str(doc, "source_url");
  if (!p.source_url.empty() && !http_url(p.source_url)) reject("source URL must use http or https");
  // A project link without a name gets a general one, so there is text to show for it.
  if (!p.source_url.empty() && p.source_name.empty()) p.source_name = "Project page";
  p.resolver = opt_str(doc, "resolver", "declarative");
  p.save_compatibility = opt_str(doc, "save_compatibility", "shared");
  if (!mod_channel_from_name(opt_str(doc, "channel", "stable"), p.channel))
    reject("channel must be stable, experimental or developer");
}

// Runs after read_header and before the other readers. They compare format_version with the
// minimum for their section, so the 0 that marks an unsupported version has to be stopped here.
void check_header(const ModPackage &p) {
  if (p.format_version == 0) reject("unsupported format_version");
  if (!valid_id(p.id)) reject("invalid package id");
  if (!valid_package_version(p.version)) reject("invalid semantic version");
  if (p.name.empty()) reject("package name is empty");
  // Only the "builtin:" prefix is tested; what follows it is not checked here.
  if (p.resolver != "declarative" && p.resolver.rfind("builtin:", 0) != 0)
    reject("resolver must be declarative or builtin:<id>");
  if (p.save_compatibility != "shared" && p.save_compatibility != "isolated")
    reject("save_compatibility must be shared or isolated");
}

void read_targets_and_links(const toml::value &doc, ModPackage &p) {
  for (const toml::value &t : tables(doc, "target")) {
    // game_id is required. The two hashes are optional and are stored as empty strings when
    // absent.
    ModTarget target{req_str(t, "game_id"), opt_str(t, "exe_sha256"), opt_str(t, "disc_sha256")};
    if (target.game_id.empty()) reject("target game_id is empty");
    p.targets.push_back(std::move(target));
  }
  // Catches both a missing "target" key and an empty array, since tables returns an empty array
  // for either.
  if (p.targets.empty()) reject("package has no [[target]] entries");
  for (const toml::value &d : tables(doc, "dependency")) {
    // A dependency without a version gets "*".
    ModRequirement r{req_str(d, "id"), opt_str(d, "version", "*")};
    if (!valid_id(r.id)) reject("invalid dependency id");
    p.dependencies.push_back(std::move(r));
  }
  // Unlike the sections around it, this is a plain array of package ids, not an array of tables.
  if (doc.contains("conflicts")) p.conflicts = toml_read::get<std::vector<std::string>>(doc, "conflicts");
  for (const std::string &c : p.conflicts)
    if (!valid_id(c)) reject("invalid conflict id");
}

void read_features(const toml::value &doc, ModPackage &p) {
  // A manifest without a "feature" key gets one feature called "legacy", carrying the package's
  // own name, author, description and channel. Options and resources then have an owner to refer
  // to, and the legacy flag lets other code tell it from a declared feature.
  if (!doc.contains("feature")) {
    ModFeature f;
    f.id = "legacy";
    f.name = p.name;
    f.author = p.author;
    f.description = p.description;
    f.channel = p.channel;
    f.legacy = true;
    p.features.push_back(std::move(f));
    return;
  }
  const toml::array &entries = tables(doc, "feature");
  // The key is present but empty here, which is an error and not the legacy case.
  if (entries.empty()) reject("package has no [[feature]] entries");
  for (const toml::value &t : entries) {
    ModFeature f;
    f.id = req_str(t, "id");
    f.name = display_text(req_str(t, "name"), kModNameBytes);
    f.author = display_text(opt_str(t, "author"), kModNameBytes);
    f.description = display_text(opt_str(t, "description"), kModDescriptionBytes, true);
    f.group = opt_str(t, "group", "General");
    f.default_enabled = lenient_bool(t, "default_enabled", false);
    f.hidden = lenient_bool(t, "hidden", false);
    // The package's channel is the default, so read_header must have run. The feature's own key
    // can then replace it.
    f.channel = p.channel;
    if (t.contains("channel")) {
      // Tested on the key's presence: a format 5 manifest is rejected even if the feature repeats
      // the package's channel.
      if (p.format_version < 6) reject("per-feature channel requires format_version 6");
      if (!mod_channel_from_name(req_str(t, "channel"), f.channel))
        reject("channel must be stable, experimental or developer");
    }
    // find_feature sees the features added so far, and f is added only below. Of two features with
    // the same id, the first is accepted and the second rejected.
    if (!valid_id(f.id) || find_feature(p, f.id)) reject("invalid or duplicate feature id");
    if (f.name.empty()) reject("feature name is empty");
    p.features.push_back(std::move(f));
  }
}

// o.type has to be set before the call, since it selects the branch. The default is stored as text
// for each type: an integer default of 5 becomes "5", the form valid_option_value takes.
void read_option_value(const toml::value &t, ModOption &o) {
  o.step = 1;
  if (o.type == ModOptionType::boolean) {
    o.default_value = lenient_str(t, "default", "false");
    if (o.default_value != "true" && o.default_value != "false") reject("boolean default must be true or false");
  } else if (o.type == ModOptionType::choice) {
    (void)toml_read::at(t, "choice");  // required
    // The choices go in before the default is checked, because the default must be one of them.
    for (const toml::value &c : tables(t, "choice")) o.choices.push_back({req_str(c, "value"), req_str(c, "label")});
    o.default_value = req_str(t, "default");
    if (!valid_option_value(o, o.default_value)) reject("choice default is not declared");
  } else {
    o.min = req_int(t, "min");
    o.max = req_int(t, "max");
    o.step = lenient_int(t, "step", 1);
    const int64_t def = req_int(t, "default");
    o.default_value = std::to_string(def);
    // The bounds are compared first, so min 10 with max 0 is rejected without looking at the
    // default.
    if (o.min > o.max || !valid_option_value(o, o.default_value)) reject("invalid integer bounds/default");
  }
}

// In a legacy package each option is assigned to "legacy" and a "feature" key is not read;
// otherwise that key is required. The features must already be in p for the lookup to work.
void read_options(const toml::value &doc, ModPackage &p, bool legacy) {
  for (const toml::value &t : tables(doc, "option")) {
    ModOption o;
    o.feature = legacy ? "legacy" : req_str(t, "feature");
    o.id = req_str(t, "id");
    o.label = req_str(t, "label");
    o.description = opt_str(t, "description");
    o.group = opt_str(t, "group", "General");
    o.disabled_by = opt_str(t, "disabled_by");
    const std::string type = req_str(t, "type");
    if (!find_feature(p, o.feature)) reject("option references unknown feature");
    // Uniqueness is per feature: two features may each have an option "strength", but one feature
    // may not have two.
    if (!valid_id(o.id) || find_option(p, o.feature, o.id)) reject("invalid or duplicate option id");
    if (type == "boolean") o.type = ModOptionType::boolean;
    else if (type == "choice") o.type = ModOptionType::choice;
    else if (type == "integer") o.type = ModOptionType::integer;
    else reject("unknown option type");
    read_option_value(t, o);
    p.options.push_back(std::move(o));
  }
  // A second pass over the finished list, so disabled_by may name an option declared further down.
  for (const ModOption &o : p.options) {
    if (o.disabled_by.empty()) continue;
    // Needs its own test: a boolean option that names itself would be found by the lookup below
    // and accepted.
    if (o.disabled_by == o.id) reject("option disabled_by references itself");
    const ModOption *by = find_option(p, o.feature, o.disabled_by);
    if (!by || by->type != ModOptionType::boolean)
      reject("option disabled_by must name a boolean option in the same feature");
  }
}

void read_resources(const toml::value &doc, ModPackage &p, bool legacy) {
  // An absent section returns before the format check, so manifests of older formats that do not
  // use resources still load.
  if (!doc.contains("resource")) return;
  if (p.format_version < 5) reject("resources require format_version 5");
  for (const toml::value &t : tables(doc, "resource")) {
    ModResource r;
    r.feature = legacy ? "legacy" : req_str(t, "feature");
    r.id = req_str(t, "id");
    r.label = req_str(t, "label");
    r.description = lenient_str(t, "description");
    r.file_patterns = lenient_str(t, "file_patterns");
    r.file_description = lenient_str(t, "file_description");
    r.format = lenient_str(t, "format", "file");
    r.required = lenient_bool(t, "required", false);
    if (!find_feature(p, r.feature)) reject("resource references unknown feature");
    bool taken = false;
    // The same resource id may appear in different features; only a repeat within one feature is
    // taken.
    for (const ModResource &other : p.resources) taken = taken || (other.feature == r.feature && other.id == r.id);
    if (!valid_id(r.id) || taken) reject("invalid or duplicate resource id");
    if (r.label.empty()) reject("resource label is empty");
    // "folder" is accepted beside "directory", and the launcher's resource check treats the two
    // alike.
    if (r.format != "file" && r.format != "directory" && r.format != "folder")
      reject("resource format must be file or directory");
    p.resources.push_back(std::move(r));
  }
}

// c.feature must be set already, because the option ids are looked up in it.
void read_ordered_integer(const toml::value &t, const ModPackage &p, ModConstraint &c) {
  const std::string direction = req_str(t, "direction");
  c.options = toml_read::get<std::vector<std::string>>(t, "options");
  if (direction == "nondecreasing") c.direction = ModOrderDirection::nondecreasing;
  else if (direction == "nonincreasing") c.direction = ModOrderDirection::nonincreasing;
  else reject("ordered_integer direction must be nondecreasing or nonincreasing");
  if (c.options.size() < 2) reject("ordered_integer requires at least two options");
  std::set<std::string> seen;
  for (const std::string &id : c.options) {
    if (!integer_option(p, c.feature, id)) reject("ordered_integer must reference same-feature integer options");
    if (!seen.insert(id).second) reject("ordered_integer contains a duplicate option");
  }
  // The declared defaults have to satisfy the constraint themselves. With the options "low" and
  // "high" in nondecreasing order, defaults of 10 and 5 are rejected, so a package cannot start
  // out in a state that breaks its own rule.
  std::string message;
  const auto defaults = [&](const std::string &id) {
    const ModOption *o = find_option(p, c.feature, id);
    return o ? o->default_value : std::string();
  };
  if (!constraint_satisfied(p, c, defaults, message)) reject("constraint defaults are invalid: " + message);
}

// The required feature belongs to the same package; a need for another package's feature is a
// [[requirement]]. The option and value are an optional pair that narrows the rule.
void read_requires_feature(const toml::value &t, const ModPackage &p, ModConstraint &c) {
  if (p.format_version < 4) reject("requires_feature constraints require format_version 4");
  c.requires_feature = req_str(t, "requires_feature");
  c.requires_option = lenient_str(t, "requires_option");
  c.requires_value = lenient_str(t, "requires_value");
  if (!find_feature(p, c.requires_feature)) reject("requires_feature references unknown feature");
  if (c.requires_option.empty() != c.requires_value.empty())
    reject("requires_feature option constraint requires both requires_option and requires_value");
  if (c.requires_option.empty()) return;
  // Looked up in the required feature, not in the feature that owns the constraint.
  const ModOption *o = find_option(p, c.requires_feature, c.requires_option);
  if (!o) reject("requires_feature references unknown option");
  if (!valid_option_value(*o, c.requires_value)) reject("requires_feature references invalid option value");
}

void read_constraints(const toml::value &doc, ModPackage &p) {
  if (!doc.contains("constraint")) return;
  if (p.format_version < 3) reject("constraints require format_version 3");
  for (const toml::value &t : tables(doc, "constraint")) {
    ModConstraint c;
    // Required even in a legacy package, where it has to say "legacy"; options and resources are
    // assigned to that feature without the key.
    c.feature = req_str(t, "feature");
    const std::string kind = req_str(t, "kind");
    if (!find_feature(p, c.feature)) reject("constraint references unknown feature");
    if (kind == "ordered_integer") {
      c.kind = ModConstraintKind::ordered_integer;
      read_ordered_integer(t, p, c);
    } else if (kind == "requires_feature") {
      c.kind = ModConstraintKind::requires_feature;
      read_requires_feature(t, p, c);
    } else {
      reject("unknown constraint kind");
    }
    p.constraints.push_back(std::move(c));
  }
}

void read_requirements(const toml::value &doc, ModPackage &p, bool legacy) {
  if (!doc.contains("requirement")) return;
  if (legacy) reject("requirements require explicit [[feature]] ownership");
  if (p.format_version < 7) reject("requirements require format_version 7");
  for (const toml::value &t : tables(doc, "requirement")) {
    // The allowed list must be extended together with any new field read below, or manifests that
    // use the field are refused.
    const std::string extra =
        unknown_key(t, {"feature", "package", "version", "requires_feature", "when", "when_option", "when_value"});
    if (!extra.empty()) reject("requirement has unknown field: " + extra);
    ModFeatureRequirement r;
    r.feature = req_str(t, "feature");
    r.package = req_str(t, "package");
    r.requires_feature = req_str(t, "requires_feature");
    r.version = lenient_str(t, "version", "*");
    if (!find_feature(p, r.feature)) reject("requirement references unknown feature");
    // The other package is not available here, so its ids are checked for form only. The
    // requirement's own feature is looked up.
    if (!valid_id(r.package) || !valid_id(r.requires_feature)) reject("requirement references an invalid id");
    if (r.package == p.id) reject("requirement names its own package; use a requires_feature [[constraint]] instead");
    if (r.version.empty()) reject("requirement version is empty");
    // The conditions refer to options of the feature that states the requirement, not of the one
    // it needs.
    r.conditions = read_conditions(p, t, r.feature, "requirement");
    p.requirements.push_back(std::move(r));
  }
}

void read_plugins(const toml::value &doc, ModPackage &p, bool legacy) {
  if (!doc.contains("plugin")) return;
  if (legacy) reject("plugins require explicit [[feature]] ownership");
  if (p.format_version < 5) reject("plugins require format_version 5");
  int64_t position = 0;
  for (const toml::value &t : tables(doc, "plugin")) {
    ModPlugin plugin;
    plugin.feature = req_str(t, "feature");
    plugin.id = req_str(t, "id");
    // The default order is the entry's position in the file. position++ runs for each entry, even
    // one with its own order: of three plug-ins where only the second says order = 10, the orders
    // are 0, 10 and 2.
    plugin.order = lenient_int(t, "order", position++);
    if (!find_feature(p, plugin.feature)) reject("plugin references unknown feature");
    if (!valid_id(plugin.id)) reject("invalid plugin id");
    plugin.conditions = read_conditions(p, t, plugin.feature, "plugin");
    p.plugins.push_back(std::move(plugin));
  }
}

}  // namespace

// Only loads the text and prefixes a read failure with the path; the parsing and its errors belong
// to read_manifest_text.
ModPackage ModPackageManager::read_manifest(const std::filesystem::path &manifest) {
  std::string text, error;
  if (!toml_read::read_text_file(manifest, text, error)) throw Error("{}: {}", manifest.string(), error);
  return read_manifest_text(text, manifest);
}

// The path is not opened here. It serves as the name in messages, and its parent becomes the
// package directory.
ModPackage ModPackageManager::read_manifest_text(const std::string &text, const std::filesystem::path &manifest) {
  ModPackage package;
  try {
    // The callback starts from a fresh ModPackage because the readers append to lists. If it is
    // run again after a partial run, leftovers would otherwise show up as duplicates.
    toml_read::read_text_lined_on_error(text, manifest.string(), [&](const toml::value &doc) {
      package = ModPackage();
      read_header(doc, package);
      package.directory = manifest.parent_path();
      check_header(package);
      read_targets_and_links(doc, package);
      // The same test on the "feature" key as in read_features, so the flag and the legacy feature
      // created there agree.
      const bool legacy = !doc.contains("feature");
      // Must precede the readers below, which look up the feature that each entry names.
      read_features(doc, package);
      // Must precede constraints, requirements and plug-ins, whose option references are checked
      // against this list.
      read_options(doc, package, legacy);
      read_resources(doc, package, legacy);
      read_constraints(doc, package);
      read_requirements(doc, package, legacy);
      read_patches(doc, package, legacy);
      read_overlays(doc, package, legacy);
      read_plugins(doc, package, legacy);
      read_derived_discs(doc, package, legacy);
    });
  } catch (const std::exception &e) {
    // Parser and validation errors alike leave as Error with the manifest's path in front, so
    // callers have one type to catch.
    throw Error("{}: {}", manifest.string(), e.what());
  }
  return package;
}

}  // namespace MorvathenV4
