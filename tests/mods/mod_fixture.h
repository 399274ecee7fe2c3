// A scratch mods root whose "bundled" catalog holds packages written from
// manifest texts, and a manager that has scanned it.
#ifndef MORV_TESTS_MODS_MOD_FIXTURE_H
#define MORV_TESTS_MODS_MOD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "mods/mod_packages.h"
#include "tests/config/temp_files.h"

// A manifest of package `id` at `version` for any game; `body` follows the
// header and the target.
inline std::string package_manifest(const std::string &id, const std::string &version, int format_version,
                                    const std::string &body, const std::string &top = "") {
  return "format_version = " + std::to_string(format_version) + "\nid = \"" + id + "\"\nversion = \"" + version +
         "\"\nname = \"" + id + "\"\n" + top + "[[target]]\ngame_id = \"*\"\n" + body;
}

class ModRoot {
 public:
  ModRoot() : manager(dir.path()) {}

  void add(const std::string &catalog, const std::string &id, const std::string &version, int format_version,
           const std::string &body, const std::string &top = "") {
    dir.write(catalog + "/" + id + "/" + version + "/manifest.toml",
              package_manifest(id, version, format_version, body, top));
  }
  void bundle(const std::string &id, const std::string &version, int format_version, const std::string &body,
              const std::string &top = "") {
    add("bundled", id, version, format_version, body, top);
  }
  void scan() {
    ASSERT_NO_THROW(manager.scan());
    for (const std::string &line : manager.ignored_manifests) ADD_FAILURE() << line;
  }

  TempDir dir;
  MorvathenV4::ModPackageManager manager;
};

#endif
