// The mod package manager: the catalog of package versions under the mods
// root, the user's selections ("state.toml") and their resolution into one
// mod plan for the game, executable and disc at hand.
#ifndef MORV_MODS_MOD_PACKAGES_H
#define MORV_MODS_MOD_PACKAGES_H

#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_records.h"

namespace MorvathenV4 {

// The package version an install published.
struct ModPackageVersion {
  std::string id, version;
};

class ModPackageManager {
 public:
  ModPackageManager() = default;
  explicit ModPackageManager(std::filesystem::path root) : root(std::move(root)) {}

  // Catalog and selections file. A failure throws Error with the message
  // the user is shown.
  void set_root(const std::filesystem::path &new_root);
  std::filesystem::path installed_root() const { return root / "installed"; }
  void scan();
  void scan_root(const std::filesystem::path &directory, ModPackageOrigin origin);
  void migrate_legacy_root();
  // A bad "state.toml" is moved aside to "state.toml.bad" before the throw.
  void load_state();
  void save_state() const;
  // The text save_state writes for the current selections.
  std::string state_text() const;
  void remove_version(const std::string &id, const std::string &version);
  static bool strip_developer_features(ModPackage &package);
  static std::string quote_toml(const std::string &text);
  // The message of a rejected manifest starts with its path and ": ".
  static ModPackage read_manifest(const std::filesystem::path &manifest);
  // The same for a manifest's text; `manifest` names it and its folder.
  static ModPackage read_manifest_text(const std::string &text, const std::filesystem::path &manifest);
  // The manifest at the root of a ZIP archive, read without installing.
  static ModPackage read_archive_manifest(const std::filesystem::path &archive);
  // Whether the game ships a version of the package `id`.
  bool ships(const std::string &id) const;
  // Installs the package version a ZIP archive holds under "installed".
  ModPackageVersion install_archive(const std::filesystem::path &archive);

  // Selection setters: a refused choice throws and changes nothing.
  void set_enabled(const std::string &id, bool enabled);
  void select_version(const std::string &id, const std::string &version);
  void set_option(const std::string &id, const std::string &option, const std::string &value);
  void set_feature_enabled(const std::string &id, const std::string &feature, bool enabled);
  void set_feature_option(const std::string &id, const std::string &feature, const std::string &option,
                          const std::string &value);
  void set_feature_resource_path(const std::string &id, const std::string &feature, const std::string &resource,
                                 const std::filesystem::path &path);

  // Selection queries.
  const ModPackage *selected_package(const std::string &id) const;
  const ModFeature *selected_feature(const std::string &id, const std::string &feature) const;
  bool feature_enabled(const std::string &id, const std::string &feature) const;
  bool feature_implicitly_enabled(const std::string &id, const std::string &feature) const;
  std::string feature_option_value(const std::string &id, const std::string &feature,
                                   const std::string &option) const;
  std::string feature_option_value(const ModResolution &plan, const std::string &id, const std::string &feature,
                                   const std::string &option) const;
  std::filesystem::path feature_resource_path(const std::string &id, const std::string &feature,
                                              const std::string &resource) const;
  std::vector<std::string> dormant_selections() const;
  ModSelections effective_selections(std::vector<ModResolution::ImplicitFeature> *implicit,
                                     std::vector<ModResolution::Diagnostic> *diagnostics,
                                     std::vector<std::string> *errors) const;

  // The mod plan for this game, executable digest and disc digest.
  ModResolution resolve(const std::string &game_id, const std::string &exe_sha256,
                        const std::string &disc_sha256) const;

  std::filesystem::path root;
  std::vector<std::string> ignored_manifests;
  ModCatalog catalog;
  ModSelections selections;
};

}  // namespace MorvathenV4

#endif
