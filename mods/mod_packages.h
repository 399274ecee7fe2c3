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

class ModPackageManager {
 public:
  ModPackageManager() = default;
  explicit ModPackageManager(std::filesystem::path root) : root(std::move(root)) {}

  // Catalog and selections file.
  void set_root(const std::filesystem::path &new_root);
  std::filesystem::path installed_root() const { return root / "installed"; }
  bool scan(std::string *error = nullptr);
  bool scan_root(const std::filesystem::path &directory, ModPackageOrigin origin, std::string *error = nullptr);
  void migrate_legacy_root();
  bool load_state(std::string *error = nullptr);
  bool save_state(std::string *error = nullptr) const;
  // The text save_state writes for the current selections.
  std::string state_text() const;
  bool remove_version(const std::string &id, const std::string &version, std::string *error = nullptr);
  static bool strip_developer_features(ModPackage &package);
  static std::string quote_toml(const std::string &text);
  static bool read_manifest(const std::filesystem::path &manifest, ModPackage &package, std::string *error);
  // Installs the package version a ZIP archive holds under "installed".
  bool install_archive(const std::filesystem::path &archive, std::string *installed_id,
                       std::string *installed_version, std::string *error = nullptr);

  // Selection setters.
  bool set_enabled(const std::string &id, bool enabled, std::string *error = nullptr);
  bool select_version(const std::string &id, const std::string &version, std::string *error = nullptr);
  bool set_option(const std::string &id, const std::string &option, const std::string &value,
                  std::string *error = nullptr);
  bool set_feature_enabled(const std::string &id, const std::string &feature, bool enabled,
                           std::string *error = nullptr);
  bool set_feature_option(const std::string &id, const std::string &feature, const std::string &option,
                          const std::string &value, std::string *error = nullptr);
  bool set_feature_resource_path(const std::string &id, const std::string &feature, const std::string &resource,
                                 const std::filesystem::path &path, std::string *error = nullptr);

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
