// Small manifests written into a scratch package directory and read back.
#ifndef MORV_TESTS_MODS_MOD_MANIFEST_TEST_H
#define MORV_TESTS_MODS_MOD_MANIFEST_TEST_H

#include <string>

#include "mods/mod_packages.h"
#include "tests/config/temp_files.h"
#include "util/error.h"

// The header of a package "p" 1.0.0 for any game, without features.
// `top` holds more top-level keys.
inline std::string manifest_header(int format_version, const std::string &top = "") {
  return "format_version = " + std::to_string(format_version) + "\nid = \"p\"\nversion = \"1.0.0\"\nname = \"P\"\n" +
         top + "[[target]]\ngame_id = \"*\"\n";
}

// A feature "f" with an integer option "n" (0..10 step 2, default 4) and a
// boolean option "b".
inline std::string with_feature(int format_version) {
  return manifest_header(format_version) +
         "[[feature]]\nid = \"f\"\nname = \"F\"\n"
         "[[option]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 10\nstep = 2\n"
         "default = 4\n"
         "[[option]]\nfeature = \"f\"\nid = \"b\"\nlabel = \"B\"\ntype = \"boolean\"\ndefault = \"false\"\n";
}

struct ManifestResult {
  bool ok;
  std::string reason;  // the message after the manifest path and ": "
  MorvathenV4::ModPackage package;
};

inline ManifestResult read_manifest_text(const TempDir &dir, const std::string &text) {
  const auto path = dir.write("p/1.0.0/manifest.toml", text);
  ManifestResult r{true, {}, {}};
  std::string error;
  try {
    r.package = MorvathenV4::ModPackageManager::read_manifest(path);
  } catch (const MorvathenV4::Error &e) {
    r.ok = false;
    error = e.what();
  }
  const std::string prefix = path.string() + ": ";
  r.reason = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
  return r;
}

#endif
