// The catalog on disk: the "bundled" and "installed" catalog directories,
// the migration of the old "packages" catalog, and removal of a version.
#include <system_error>

#include "mods/mod_packages.h"
#include "mods/mod_selection_rules.h"
#include "mods/mod_values.h"
#include "util/error.h"

namespace MorvathenV4 {
namespace fs = std::filesystem;
namespace {

// A directory entry, also through a symbolic link or an unknown type.
bool entry_is_directory(const fs::directory_entry &entry) {
  std::error_code ec;
  // symlink_status does not follow links, so a real directory is settled here and a plain file is
  // turned down below. Links, unknown types and failed lookups go on to the check that follows
  // links, where a dangling link gives false.
  const fs::file_status st = entry.symlink_status(ec);
  if (!ec && fs::is_directory(st)) return true;
  if (!ec && !fs::is_symlink(st) && st.type() != fs::file_type::unknown && st.type() != fs::file_type::none)
    return false;
  return fs::is_directory(entry.path(), ec);
}

// The subdirectories of `dir` in the order the file system returns them.
std::vector<fs::path> subdirectories(const fs::path &dir, std::error_code &ec) {
  // When the listing fails part way, the entries found so far are returned with `ec` set, so
  // callers must test `ec` before they rely on the list.
  std::vector<fs::path> out;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    if (entry_is_directory(*it)) out.push_back(it->path());
  return out;
}

}  // namespace

// Selections go with the catalog because they refer to packages of the old root. The catalog stays
// empty until scan() runs.
void ModPackageManager::set_root(const fs::path &new_root) {
  root = new_root;
  catalog.clear();
  selections.clear();
}

// The order matters. The ignored list is cleared before the migration, which may add to it; the
// migration runs before the scans so that moved versions are found at once; and bundled comes
// before installed because the installed pass looks up bundled entries and replaces one with the
// same id and version.
void ModPackageManager::scan() {
  catalog.clear();
  ignored_manifests.clear();
  migrate_legacy_root();
  scan_root(root / "bundled", ModPackageOrigin::bundled);
  scan_root(root / "installed", ModPackageOrigin::installed);
}

void ModPackageManager::scan_root(const fs::path &directory, ModPackageOrigin origin) {
  std::error_code ec;
  // A catalog directory that does not exist counts as empty, not as an error.
  if (!fs::exists(directory, ec) || ec) return;
  const std::vector<fs::path> package_dirs = subdirectories(directory, ec);
  if (ec) throw Error("cannot scan packages: " + ec.message());
  for (const fs::path &package_dir : package_dirs) {
    std::error_code pec;
    const std::vector<fs::path> version_dirs = subdirectories(package_dir, pec);
    if (pec) {
      // One unreadable package leaves the others in the catalog.
      ignored_manifests.push_back(package_dir.string() + ": cannot scan package directory: " + pec.message());
      continue;
    }
    for (const fs::path &version_dir : version_dirs) {
      const fs::path manifest = version_dir / "manifest.toml";
      std::error_code mec;
      // A version directory without a manifest is passed over and leaves no message.
      if (!fs::exists(manifest, mec)) continue;
      ModPackage package;
      try {
        package = read_manifest(manifest);
      } catch (const Error &e) {
        ignored_manifests.push_back(e.what());
        continue;
      }
      // The directory names must equal the manifest's id and version, so a catalog key also tells
      // where the version lies: id "a" at version "1.0" must be in a/1.0.
      if (package_dir.filename().string() != package.id || version_dir.filename().string() != package.version) {
        ignored_manifests.push_back(manifest.string() + ": package path does not match manifest id/version");
        continue;
      }
      // A package with no features left after stripping stays out of the catalog, also without a
      // message.
      if (!strip_developer_features(package)) continue;
      package.origin = origin;
      if (origin == ModPackageOrigin::installed) {
        package.has_bundled_version = false;
        // Bundled versions are already in the catalog at this point. With 1.0 bundled and 1.1
        // installed, the entry for 1.1 gets the flag because 1.0 is found here with a bundled
        // origin.
        if (const auto it = catalog.find(package.id); it != catalog.end())
          for (const auto &[v, other] : it->second)
            package.has_bundled_version = package.has_bundled_version || other.origin == ModPackageOrigin::bundled;
      }
      const std::string id = package.id, version = package.version;
      catalog[id][version] = std::move(package);
    }
  }
}

// Moves each packages/<id>/<version> to the same place below "installed". Trouble with one version
// is counted and the rest go on, while a listing error ends the loop; in both cases the old
// directory is kept and a message is added to ignored_manifests.
void ModPackageManager::migrate_legacy_root() {
  const fs::path legacy = root / "packages", installed = root / "installed", bundled = root / "bundled";
  std::error_code ec;
  if (!fs::exists(legacy, ec) || ec) return;
  int failures = 0;
  const std::vector<fs::path> package_dirs = subdirectories(legacy, ec);
  for (const fs::path &package_dir : package_dirs) {
    if (ec) break;
    const std::vector<fs::path> version_dirs = subdirectories(package_dir, ec);
    if (ec) break;
    for (const fs::path &v : version_dirs) {
      const fs::path rel = package_dir.filename() / v.filename();
      std::error_code op;
      // A version that the new layout already has takes precedence, and the old copy is deleted.
      if (fs::exists(bundled / rel, op) || fs::exists(installed / rel, op)) {
        fs::remove_all(v, op);
        continue;
      }
      fs::create_directories((installed / rel).parent_path(), op);
      if (op) {
        ++failures;
        continue;
      }
      // A rename is the cheap way but cannot cross file systems. When it fails, the version is
      // copied, and the source is removed only after the copy reports success.
      fs::rename(v, installed / rel, op);
      if (!op) continue;
      op.clear();
      fs::copy(v, installed / rel, fs::copy_options::recursive, op);
      if (op) ++failures;
      else fs::remove_all(v, op);
    }
  }
  // The old root goes as a whole, including anything in it that was not a version directory, so a
  // single failure or listing error must prevent this.
  if (failures == 0 && !ec) {
    std::error_code op;
    fs::remove_all(legacy, op);
    return;
  }
  ignored_manifests.push_back(legacy.string() + ": could not migrate " + std::to_string(failures) +
                              " package version(s) to " + installed.string() + "; the old catalog was left in place");
}

// Returns whether the package still has a feature. False covers both a package that had none and
// one whose features were all on the developer channel, and callers then leave the package out.
bool ModPackageManager::strip_developer_features(ModPackage &package) {
  if (package.features.empty()) return false;
  std::vector<std::string> developer;
  for (const ModFeature &f : package.features)
    if (f.channel == ModChannel::developer) developer.push_back(f.id);
  if (developer.empty()) return true;
  // Generic, because the lists hold different record types that share only a `feature` member.
  // Each record has to go with its feature, or it would name one the package no longer has.
  const auto dropped = [&](const auto &record) {
    for (const std::string &id : developer)
      if (record.feature == id) return true;
    return false;
  };
  const auto strip = [&](auto &list) { std::erase_if(list, dropped); };
  std::erase_if(package.features, [&](const ModFeature &f) { return f.channel == ModChannel::developer; });
  strip(package.options);
  strip(package.constraints);
  strip(package.requirements);
  strip(package.patches);
  strip(package.overlays);
  strip(package.plugins);
  strip(package.resources);
  return !package.features.empty();
}

// Refuses in turn an active version, a version that another active package depends on, an unknown
// version and a bundled one. Nothing on disk or in the catalog changes before all these checks
// have passed.
void ModPackageManager::remove_version(const std::string &id, const std::string &version) {
  std::vector<ModResolution::ImplicitFeature> implicit;
  // Effective selections also contain features switched on by other packages' requirements, and
  // `implicit` tells which feature asked for them.
  const ModSelections effective = effective_selections(&implicit, nullptr, nullptr);
  static const ModSelection kEmpty;
  const auto selection_of = [&](const std::string &pid) -> const ModSelection & {
    const auto it = effective.find(pid);
    return it == effective.end() ? kEmpty : it->second;
  };
  const ModPackage *selected = find_selected(catalog, id, selection_of(id));
  // Only the selected version with an enabled feature is active, so other versions of the same
  // package can still be removed. If the package was switched on implicitly, the error names the
  // feature that requires it.
  if (selected && selected->version == version && has_enabled_feature(*selected, selection_of(id))) {
    for (const auto &i : implicit)
      if (i.package == id)
        throw Error("cannot remove a version required by {}/{}", i.required_by_package, i.required_by_feature);
    throw Error("cannot remove an active package version");
  }
  // Only packages with an enabled feature count. A match on this version is enough to refuse, even
  // when another version in the catalog would also satisfy the dependency.
  for (const auto &[pid, versions] : catalog) {
    if (pid == id) continue;
    const ModPackage *p = find_selected(catalog, pid, selection_of(pid));
    if (!p || !has_enabled_feature(*p, selection_of(pid))) continue;
    for (const ModRequirement &d : p->dependencies)
      if (d.id == id && version_satisfies(version, d.version))
        throw Error("cannot remove a version required by " + pid);
  }
  const auto entry = catalog.find(id);
  // Both names must stay one path component below the catalog.
  if (!valid_id(id) || !single_path_component(version) || entry == catalog.end() || !entry->second.count(version))
    throw Error("package version is not installed");
  const ModPackage &package = entry->second.at(version);
  if (package.origin == ModPackageOrigin::bundled)
    throw Error("cannot remove a bundled package; it ships with the game");
  std::error_code ec;
  // Files go before the catalog entry, so a failed removal leaves the version listed.
  fs::remove_all(package.directory, ec);
  if (ec) throw Error("cannot remove package version: " + ec.message());
  // `package` refers into this map and must not be used after the erase. Dropping an empty entry
  // keeps the rule that each id in the catalog has at least one version.
  entry->second.erase(version);
  if (entry->second.empty()) catalog.erase(entry);
}

}  // namespace MorvathenV4
