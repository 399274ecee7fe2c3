// The launcher's mod operation table over the one mod-runtime state: queries
// read the live manager; each mutation runs one manager operation and then
// refreshes the resolution whose diagnostics the launcher shows.
#include "mods/mod_launcher_provider.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "util/small_file.h"
#include "mods/mod_runtime.h"
#include "util/error.h"

namespace fs = std::filesystem;
using namespace MorvathenV4;

namespace {

// N is deduced from the destination array, so the limit follows the record's own field size. At
// most N - 1 bytes are copied and the terminator is written separately: with a char[32] field, a
// 40-byte text keeps its first 31 bytes and out[31] is 0. The cut is silent, and an empty text
// leaves just the terminator.
template <size_t N>
void copy_text(char (&out)[N], const std::string &text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The memset is allowed because the records are plain C structs of arrays and integers; a member
// with a constructor would break it. Fields that a fill does not set read as 0 or as an empty
// text.
template <class Record>
Record *zeroed(Record *out) {
  std::memset(out, 0, sizeof *out);
  return out;
}

// Returns a reference into the shared runtime state, not a copy, so a query sees the effect of the
// last mutation at once.
ModPackageManager &manager() { return state().manager; }

// The position in this list is the index that package_get takes, and all_features walks packages
// in the same order. An index therefore holds only until the catalog changes.
std::vector<std::string> package_ids() {
  std::vector<std::string> ids;
  for (const auto &[id, versions] : manager().catalog) ids.push_back(id);
  return ids;
}

// A feature counts when it is enabled itself or implicitly. The manager is asked by package id and
// feature id, not by version, which is why version_get applies this to the selected version alone.
// A package without features is not in use.
bool in_use(const ModPackage &p) {
  for (const ModFeature &f : p.features)
    if (manager().feature_enabled(p.id, f.id) || manager().feature_implicitly_enabled(p.id, f.id)) return true;
  return false;
}

// Returns the number of links copied, not the number declared: ten links into an array of eight
// give 8, so a loop over the returned count stays inside the array.
template <size_t N>
int copy_links(PelmoraLauncherCModAuthorLink (&out)[N], const std::vector<ModAuthorLink> &links) {
  const size_t n = std::min(links.size(), N);
  for (size_t i = 0; i < n; ++i) {
    copy_text(out[i].name, links[i].name);
    copy_text(out[i].url, links[i].url);
  }
  return int(n);
}

// The package-level stored value of an option, else its default.
std::string package_value(const std::string &package, const ModOption &o) {
  // Both lookups can miss: the package may have no selection yet, or its selection may lack this
  // option. Using find rather than operator[] keeps a query from adding empty entries to the live
  // selections.
  const auto s = manager().selections.find(package);
  if (s != manager().selections.end()) {
    const auto v = s->second.values.find(o.id);
    if (v != s->second.values.end()) return v->second;
  }
  return o.default_value;
}

// value_of decides which level the current value comes from: option_get passes the package-level
// lookup, feature_option_get the feature-level one. It is also asked for the option that disables
// this one, so both values come from the same level.
void fill_option(PelmoraLauncherCModOption *out, const ModPackage &p, const ModOption &o,
                 const std::function<std::string(const ModOption &)> &value_of) {
  zeroed(out);
  copy_text(out->id, o.id);
  copy_text(out->label, o.label);
  copy_text(out->description, o.description);
  copy_text(out->group, o.group);
  copy_text(out->value, value_of(o));
  copy_text(out->default_value, o.default_value);
  // The numbers are spelled out instead of casting the enum, so the launcher's codes do not depend
  // on the enum's order.
  out->type = o.type == ModOptionType::boolean ? 0 : o.type == ModOptionType::choice ? 1 : 2;
  out->min = o.min;
  out->max = o.max;
  out->step = o.step;
  out->choice_count = int(o.choices.size());
  if (o.disabled_by.empty()) return;
  // Option ids are unique only within a feature, so the feature must match as well as the id.
  // Boolean values are stored as text: an option whose disabled_by is "auto" is disabled while
  // "auto" reads "true". With no match, disabled keeps the 0 from zeroed.
  for (const ModOption &other : p.options)
    if (other.feature == o.feature && other.id == o.disabled_by) {
      out->disabled = value_of(other) == "true";
      return;
    }
}

int fill_choice(PelmoraLauncherCModChoice *out, const ModOption *o, int index) {
  // The null option is an expected input: choice_get passes it when no option has the requested
  // id. The record is zeroed only after all checks, so a refused call leaves it as it was.
  if (!o || !out || index < 0 || size_t(index) >= o->choices.size()) return 0;
  zeroed(out);
  copy_text(out->value, o->choices[size_t(index)].value);
  copy_text(out->label, o->choices[size_t(index)].label);
  return 1;
}

// The features of every selected version, package by package.
std::vector<std::pair<const ModPackage *, const ModFeature *>> all_features() {
  // feature_count and feature_get both build this list, which is what makes their indexes agree.
  // It holds pointers rather than copies, so use it within one query and do not keep it across a
  // mutation. A package with no selected version adds nothing.
  std::vector<std::pair<const ModPackage *, const ModFeature *>> out;
  for (const std::string &id : package_ids())
    if (const ModPackage *p = manager().selected_package(id))
      for (const ModFeature &f : p->features) out.emplace_back(p, &f);
  return out;
}

// Keeps the package's declaration order. feature_get takes its option_count from this same filter,
// so the indexes 0 to option_count - 1 are the ones feature_option_get accepts. The pointers refer
// into p.options.
std::vector<const ModOption *> feature_options(const ModPackage &p, const std::string &feature) {
  std::vector<const ModOption *> out;
  for (const ModOption &o : p.options)
    if (o.feature == feature) out.push_back(&o);
  return out;
}

// The same filter serves feature_resource_count and feature_resource_get, so a change here moves
// the count and the indexes together.
std::vector<const ModResource *> feature_resources(const ModPackage &p, const std::string &feature) {
  std::vector<const ModResource *> out;
  for (const ModResource &r : p.resources)
    if (r.feature == feature) out.push_back(&r);
  return out;
}

// A diagnostic has two sides and belongs to both: one between feature A and feature B is shown
// under either. Package and feature must match on the same side.
bool matches(const ModResolution::Diagnostic &d, const std::string &p, const std::string &f) {
  return (d.package == p && d.feature == f) || (d.other_package == p && d.other_feature == f);
}

// An unknown package or feature yields false, so the callers then take the feature-level manager
// call.
bool is_legacy(const std::string &package, const std::string &feature) {
  const ModFeature *f = manager().selected_feature(package, feature);
  return f && f->legacy;
}

// Runs one manager operation; on success refreshes the shown resolution,
// on a refusal keeps its message for the launcher.
int mutate(const std::function<void()> &operation) {
  RuntimeMods &mods = state();
  // Done before the operation, so the committed selection is dropped even when the operation
  // throws partway.
  mods.committed_selection.reset();  // the catalog may have changed under the same selections
  try {
    operation();
  } catch (const Error &e) {
    // A refusal returns before the resolve below, so last_resolution keeps the diagnostics from
    // before the call.
    mods.status = e.what();
    return 0;
  }
  // Without a disc there is nothing to resolve against; the empty resolution also clears
  // diagnostics left from an earlier one.
  mods.last_resolution = mods.disc_path.empty()
                             ? ModResolution()
                             : mods.manager.resolve(mods.game_id, mods.exe_sha256, mods.disc_sha256);
  mods.status.clear();
  return 1;
}

int package_count(void *) { return int(manager().catalog.size()); }

int package_get(void *, int index, PelmoraLauncherCModPackage *out) {
  const std::vector<std::string> ids = package_ids();
  if (!out || index < 0 || size_t(index) >= ids.size()) return 0;
  const ModPackage *p = manager().selected_package(ids[size_t(index)]);
  // package_count counts catalog entries, selected or not, so an index below the count can still
  // yield 0 here.
  if (!p) return 0;
  zeroed(out);
  copy_text(out->id, p->id);
  copy_text(out->version, p->version);
  copy_text(out->name, p->name);
  copy_text(out->author, p->author);
  out->author_link_count = copy_links(out->author_links, p->author_links);
  copy_text(out->description, p->description);
  copy_text(out->license, p->license);
  copy_text(out->source_name, p->source_name);
  copy_text(out->source_url, p->source_url);
  // zeroed set enabled to 0, so the |= leaves 1 if at least one feature is on. Implicitly enabled
  // features are not counted here but are in in_use, so a package can show enabled 0 and removable
  // 0 together.
  for (const ModFeature &f : p->features) out->enabled |= manager().feature_enabled(p->id, f.id);
  out->option_count = int(p->options.size());
  out->removable = !in_use(*p) && p->origin == ModPackageOrigin::installed;
  return 1;
}

// The index runs over all options of the package regardless of feature, matching option_count from
// package_get. feature_option_get uses a different numbering.
int option_get(void *, const char *package, int index, PelmoraLauncherCModOption *out) {
  if (!package || !out || index < 0) return 0;
  const ModPackage *p = manager().selected_package(package);
  if (!p || size_t(index) >= p->options.size()) return 0;
  const std::string id = package;
  fill_option(out, *p, p->options[size_t(index)], [&](const ModOption &o) { return package_value(id, o); });
  return 1;
}

int choice_get(void *, const char *package, const char *option, int index, PelmoraLauncherCModChoice *out) {
  if (!package || !option) return 0;
  const ModPackage *p = manager().selected_package(package);
  if (!p) return 0;
  const auto o = std::find_if(p->options.begin(), p->options.end(), [&](const ModOption &x) { return x.id == option; });
  return fill_choice(out, o == p->options.end() ? nullptr : &*o, index);
}

int version_count(void *, const char *package) {
  if (!package) return 0;
  // find rather than operator[], so asking about an unknown id does not add it to the catalog.
  const auto it = manager().catalog.find(package);
  return it == manager().catalog.end() ? 0 : int(it->second.size());
}

int version_get(void *, const char *package, int index, PelmoraLauncherCModVersion *out) {
  if (!package || !out || index < 0) return 0;
  const auto it = manager().catalog.find(package);
  if (it == manager().catalog.end() || size_t(index) >= it->second.size()) return 0;
  // std::next does no bounds check; the size test above is what keeps it inside the map.
  const ModPackage &v = std::next(it->second.begin(), index)->second;
  const ModPackage *selected = manager().selected_package(package);
  zeroed(out);
  copy_text(out->version, v.version);
  out->selected = selected && selected->version == v.version;
  const bool installed = v.origin == ModPackageOrigin::installed;
  // The selected version must be both installed and not in use, other versions just installed.
  // Dereferencing selected is covered, because out->selected is set only when the pointer is not
  // null.
  out->removable = out->selected ? !in_use(*selected) && installed : installed;
  return 1;
}

/* An install failure as the user reads it: the file first, and for a file
   that holds no package (no ZIP at all, or none with a manifest at its
   root), that it is none. */
std::string install_failure(const fs::path &archive, const std::string &why) {
  // Four bytes decide: "PK" followed by 3, 4 or by 5, 6 counts as a ZIP, while "PK" followed by 3,
  // 6 does not. A file shorter than four bytes gives a short read and so counts as no ZIP.
  unsigned char head[4] = {};
  std::string ignored;
  const int fd = open_regular_file(archive, ignored);
  const bool read = fd >= 0 && ::read(fd, head, sizeof head) == ssize_t(sizeof head);
  if (fd >= 0) ::close(fd);
  // A local file header or the end record of an empty archive.
  const bool zip = read && head[0] == 'P' && head[1] == 'K' && (head[2] == 3 || head[2] == 5) && head[3] == head[2] + 1;
  // This compares message text, so the wording has to stay equal to what the archive reader
  // throws. If the two drift apart, a ZIP without a manifest is reported as a package with an
  // error.
  const bool package = zip && why != "archive root does not contain manifest.toml";
  return archive.filename().string() +
         (package ? ": " + why : " is not a mod package (a ZIP archive with manifest.toml at its root): " + why);
}

int install(void *, const char *archive) {
  if (!archive) return 0;
  const fs::path path = archive;
  return mutate([&] {
    ModPackageVersion installed;
    try {
      installed = manager().install_archive(path);
    } catch (const Error &e) {
      // Rethrown as Error so that mutate stores the reworded text. Failures of scan and
      // select_version below keep their own messages.
      throw Error(install_failure(path, e.what()));
    }
    // The scan has to come before the selection, so that the catalog holds the new version when it
    // is selected.
    manager().scan();
    manager().select_version(installed.id, installed.version);
  });
}

// Reads the archive's manifest and changes no state, so it bypasses mutate and leaves the status
// text alone. Only id, version and name are filled; the other fields stay zero.
int install_replaces_shipped(void *, const char *archive, PelmoraLauncherCModPackage *out) {
  if (!archive || !out) return 0;
  ModPackage package;
  try {
    package = ModPackageManager::read_archive_manifest(archive);
  } catch (const Error &) {
    return 0;
  }
  if (!manager().ships(package.id)) return 0;
  zeroed(out);
  copy_text(out->id, package.id);
  copy_text(out->version, package.version);
  copy_text(out->name, package.name);
  return 1;
}

int remove_version(void *, const char *package, const char *version) {
  if (!package || !version) return 0;
  const std::string id = package, v = version;
  return mutate([&] { manager().remove_version(id, v); });
}

int enable(void *, const char *package, int enabled) {
  if (!package) return 0;
  const std::string id = package;
  return mutate([&] { manager().set_enabled(id, enabled != 0); });
}

int select_version(void *, const char *package, const char *version) {
  if (!package || !version) return 0;
  const std::string id = package, v = version;
  return mutate([&] { manager().select_version(id, v); });
}

int set_option(void *, const char *package, const char *option, const char *value) {
  if (!package || !option || !value) return 0;
  const std::string id = package, o = option, v = value;
  return mutate([&] { manager().set_option(id, o, v); });
}

int finish(bool ok, const std::string &error) {
  // Assigned in both cases, so a success also clears the message of an earlier failure.
  state().status = ok ? std::string() : error;
  return ok;
}

int commit(void *, const char *disc) {
  try {
    // A null disc becomes an empty path. The commit does not go through mutate, so no resolve is
    // run from here.
    mod_runtime_commit(disc ? fs::path(disc) : fs::path());
  } catch (const Error &e) {
    return finish(false, e.what());
  }
  return finish(true, {});
}

int commit_netplay(void *, const char *) {
  mod_runtime_clear_for_netplay();
  return finish(true, {});
}

// The pointer refers to the status string's own buffer. The next operation that assigns status may
// invalidate it, so copy the text to keep it.
const char *error_text(void *) { return state().status.c_str(); }

int feature_count(void *) { return int(all_features().size()); }

int feature_get(void *, int index, PelmoraLauncherCModFeature *out) {
  const auto features = all_features();
  if (!out || index < 0 || size_t(index) >= features.size()) return 0;
  const ModPackage &p = *features[size_t(index)].first;
  const ModFeature &f = *features[size_t(index)].second;
  zeroed(out);
  copy_text(out->id, f.id);
  copy_text(out->package_id, p.id);
  copy_text(out->package_version, p.version);
  copy_text(out->package_name, p.name);
  copy_text(out->name, f.name);
  // A feature without its own author shows the package's. The links below are the package's in
  // either case.
  copy_text(out->author, f.author.empty() ? p.author : f.author);
  out->author_link_count = copy_links(out->author_links, p.author_links);
  copy_text(out->description, f.description);
  copy_text(out->source_name, p.source_name);
  copy_text(out->source_url, p.source_url);
  copy_text(out->group, f.group);
  // Only the first match fits in the record; diagnostic_count and diagnostic_get walk all of them.
  for (const ModResolution::Diagnostic &d : state().last_resolution.diagnostics)
    if (matches(d, p.id, f.id)) {
      copy_text(out->diagnostic, d.message);
      out->has_diagnostic = 1;
      break;
    }
  out->enabled = manager().feature_enabled(p.id, f.id);
  out->option_count = int(feature_options(p, f.id).size());
  out->hidden = f.hidden;
  const int channel = int(f.channel);
  // A channel outside 0 to 2 is reported as 0, so the launcher sees only codes its header defines.
  out->channel = channel >= 0 && channel <= 2 ? channel : 0;
  return 1;
}

int feature_option_get(void *, const char *package, const char *feature, int index, PelmoraLauncherCModOption *out) {
  if (!package || !feature || !out || index < 0) return 0;
  const ModPackage *p = manager().selected_package(package);
  if (!p) return 0;
  const auto options = feature_options(*p, feature);
  if (size_t(index) >= options.size()) return 0;
  const std::string id = package, f = feature;
  fill_option(out, *p, *options[size_t(index)],
              [&](const ModOption &o) { return manager().feature_option_value(id, f, o.id); });
  return 1;
}

int feature_choice_get(void *, const char *package, const char *feature, const char *option, int index,
                       PelmoraLauncherCModChoice *out) {
  if (!package || !feature || !option) return 0;
  const ModPackage *p = manager().selected_package(package);
  if (!p) return 0;
  for (const ModOption *o : feature_options(*p, feature))
    if (o->id == option) return fill_choice(out, o, index);
  return 0;
}

int feature_enable(void *, const char *package, const char *feature, int enabled) {
  if (!package || !feature) return 0;
  const std::string id = package, f = feature;
  return mutate([&] {
    // A legacy feature stands for its whole package, so its switch is the package's switch.
    is_legacy(id, f) ? manager().set_enabled(id, enabled != 0) : manager().set_feature_enabled(id, f, enabled != 0);
  });
}

int feature_set_option(void *, const char *package, const char *feature, const char *option, const char *value) {
  if (!package || !feature || !option || !value) return 0;
  const std::string id = package, f = feature, o = option, v = value;
  // Follows the same split as feature_enable: options of a legacy feature are stored at package
  // level.
  return mutate([&] { is_legacy(id, f) ? manager().set_option(id, o, v) : manager().set_feature_option(id, f, o, v); });
}

int diagnostic_count(void *, const char *package, const char *feature) {
  if (!package || !feature) return 0;
  return int(std::count_if(state().last_resolution.diagnostics.begin(), state().last_resolution.diagnostics.end(),
                           [&](const ModResolution::Diagnostic &d) { return matches(d, package, feature); }));
}

int diagnostic_get(void *, const char *package, const char *feature, int index, PelmoraLauncherCModDiagnostic *out) {
  if (!package || !feature || !out || index < 0) return 0;
  int seen = 0;
  for (const ModResolution::Diagnostic &d : state().last_resolution.diagnostics) {
    // seen++ runs only for a matching diagnostic, because || stops at the first true operand. For
    // index 1 the first match compares 0 with 1 and is skipped; the second compares 1 with 1 and
    // is filled in.
    if (!matches(d, package, feature) || seen++ != index) continue;
    // If the asked pair is the diagnostic's first side, the second side is reported, otherwise the
    // first, so the launcher gets the opposite party.
    const bool own = d.package == package && d.feature == feature;
    zeroed(out);
    out->severity = 2;
    copy_text(out->location, d.location);
    copy_text(out->message, d.message);
    copy_text(out->package, own ? d.other_package : d.package);
    copy_text(out->feature, own ? d.other_feature : d.feature);
    return 1;
  }
  return 0;
}

int feature_resource_count(void *, const char *package, const char *feature) {
  if (!package || !feature) return 0;
  const ModPackage *p = manager().selected_package(package);
  return p ? int(feature_resources(*p, feature).size()) : 0;
}

// "directory" and "folder" mean the same; any other format expects a regular file. The error_code
// overloads turn a filesystem error into "not valid" instead of an exception.
bool resource_valid(const fs::path &path, const std::string &format) {
  if (path.empty()) return false;
  std::error_code ec;
  const bool folder = format == "directory" || format == "folder";
  const bool ok = folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
  return ok && !ec;
}

int feature_resource_get(void *, const char *package, const char *feature, int index,
                         PelmoraLauncherCModResource *out) {
  if (!package || !feature || !out || index < 0) return 0;
  const ModPackage *p = manager().selected_package(package);
  if (!p) return 0;
  const auto resources = feature_resources(*p, feature);
  if (size_t(index) >= resources.size()) return 0;
  const ModResource &r = *resources[size_t(index)];
  const fs::path path = manager().feature_resource_path(package, feature, r.id);
  const bool valid = resource_valid(path, r.format);
  zeroed(out);
  copy_text(out->id, r.id);
  copy_text(out->label, r.label);
  copy_text(out->description, r.description);
  copy_text(out->path, path.string());
  // Three states: no path, a usable path, and a path that fails resource_valid. The last also
  // covers a path of the wrong kind, such as a folder where a file is expected.
  copy_text(out->status, path.empty() ? "Not selected" : valid ? "Selected" : "Selected path is missing");
  copy_text(out->file_patterns, r.file_patterns);
  copy_text(out->file_description, r.file_description);
  out->required = r.required;
  out->valid = valid;
  copy_text(out->format, r.format);
  return 1;
}

int feature_resource_set_path(void *, const char *package, const char *feature, const char *resource,
                              const char *path) {
  if (!package || !feature || !resource || !path) return 0;
  const std::string id = package, f = feature, r = resource;
  const fs::path p = path;
  // The path is not tested here; feature_resource_get tests it again on each read, so a file that
  // disappears later is noticed.
  return mutate([&] { manager().set_feature_resource_path(id, f, r, p); });
}

// The initializer is positional and must follow the header's member order. Neighbours with the
// same signature, such as option_get and feature callbacks of equal type, could be swapped without
// a compile error. The null pairs are the install texts and the optional load-failure callbacks;
// the 0 is hide_hidden_features.
PelmoraLauncherCModProvider s_provider = {
    nullptr,         package_count,      package_get,        option_get,       choice_get,
    version_count,   version_get,        install,            remove_version,   enable,
    select_version,  set_option,         commit,             error_text,       feature_count,
    feature_get,     feature_option_get, feature_choice_get, feature_enable,   feature_set_option,
    diagnostic_count, diagnostic_get,    nullptr,            nullptr,          commit_netplay,
    feature_resource_count, feature_resource_get, feature_resource_set_path, nullptr, nullptr, 0,
    install_replaces_shipped,
};

}  // namespace

// Each call returns the same static table, so a later change to its flag is visible through a
// pointer obtained earlier.
extern "C" PelmoraLauncherCModProvider *mod_runtime_launcher_provider(void) { return &s_provider; }

// Sets only the flag. feature_count and feature_get go on listing hidden features, marked by their
// hidden field, so indexes do not shift.
extern "C" void mod_runtime_set_hide_hidden_features(bool hide) { s_provider.hide_hidden_features = hide ? 1 : 0; }
