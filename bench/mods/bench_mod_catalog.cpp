// Opening the launcher's mod page: scanning a catalog of 500 package versions,
// loading the selections and resolving the plan, against a 0.2 s budget.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_common.h"
#include "mods/mod_packages.h"
#include "util/error.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPackages = 500;
constexpr double kBudgetSeconds = 0.2;

// A feature-style package with two features, options, a constraint and
// three patches, about the size of a real one.
std::string manifest(int i) {
  const std::string id = "pkg-" + std::to_string(i);
  // Packages sit 64 bytes apart so that no two patch the same word: package 3 gets 0x800100C0 here
  // and 0x800100D0 for its second patch. The disc patches are likewise 2048 bytes apart.
  const std::string address = std::to_string(0x80010000u + unsigned(i) * 64u);
  return "format_version = 7\nid = \"" + id + "\"\nversion = \"1." + std::to_string(i % 7) + ".0\"\nname = \"Package " +
         std::to_string(i) + "\"\nauthor = \"bench\"\n[[target]]\ngame_id = \"SLUS_007.43\"\n"
         "[[feature]]\nid = \"main\"\nname = \"Main\"\ndefault_enabled = true\n"
         "[[feature]]\nid = \"extra\"\nname = \"Extra\"\n"
         "[[option]]\nfeature = \"main\"\nid = \"level\"\nlabel = \"Level\"\ntype = \"integer\"\nmin = 0\nmax = 200\n"
         "default = 10\n"
         "[[option]]\nfeature = \"main\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\ndefault = \"a\"\n"
         "choice = [{ value = \"a\", label = \"A\" }, { value = \"b\", label = \"B\" }]\n"
         "[[option]]\nfeature = \"extra\"\nid = \"on\"\nlabel = \"On\"\ntype = \"boolean\"\n"
         "[[constraint]]\nfeature = \"extra\"\nkind = \"requires_feature\"\nrequires_feature = \"main\"\n"
         "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = " + address +
         "\nexpected = \"00000000\"\nreplace_from = { option = \"level\", encoding = \"u8\" }\n"
         "[[patch]]\nfeature = \"main\"\ntarget = \"main_exe\"\naddress = " + std::to_string(0x80010010u + unsigned(i) * 64u) +
         "\nexpected = \"11223344\"\nreplace = \"44332211\"\nwhen_option = \"mode\"\nwhen_value = \"b\"\n"
         "[[patch]]\nfeature = \"extra\"\ntarget = \"disc_user\"\noffset = " + std::to_string(i * 2048) +
         "\nexpected = \"aabb\"\nreplace = \"ccdd\"\n";
}

}  // namespace

int main() {
  // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
  // literal.
  std::string pattern = (fs::temp_directory_path() / "morv_bench_mods_XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  for (int i = 0; i < kPackages; ++i) {
    // The path repeats the id and version from the manifest, so both formulas have to change
    // together: package 9 goes to installed/pkg-9/1.2.0.
    const fs::path dir = root / "installed" / ("pkg-" + std::to_string(i)) / ("1." + std::to_string(i % 7) + ".0");
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so a manifest is flushed before the
    // scan reads it.
    std::ofstream(dir / "manifest.toml") << manifest(i);
  }
  // Separate from the manager that prepares the selections below, so the timed run has to get them
  // through load_state.
  MorvathenV4::ModPackageManager m(root);
  double elapsed = 0;
  std::string failure;
  try {
    {
      // Half the packages selected with changed options.
      MorvathenV4::ModPackageManager setup(root);
      setup.scan();
      for (int i = 0; i < kPackages; i += 2) {
        const std::string id = "pkg-" + std::to_string(i);
        // Even i gives levels 20 to 118: inside the manifest's range of 0 to 200 and different
        // from its default of 10.
        setup.set_feature_option(id, "main", "level", std::to_string(20 + i % 100));
        setup.set_feature_enabled(id, "extra", true);
      }
      setup.save_state();
    }
    const double start = bench::now_seconds();
    m.scan();
    m.load_state();
    const MorvathenV4::ModResolution plan = m.resolve("SLUS_007.43", "", "");
    elapsed = bench::now_seconds() - start;
    // A failed plan or a short catalog would make the time meaningless, so either one becomes a
    // failure and no ratio is reported.
    if (!plan.ok || m.catalog.size() != size_t(kPackages)) failure = "plan";
  } catch (const MorvathenV4::Error &e) {
    failure = e.what();
  }
  // Success and failure both pass here, so the temporary tree is removed before the early return.
  fs::remove_all(root);
  if (!failure.empty()) {
    std::fprintf(stderr, "bench_mod_catalog: setup failed: %s\n", failure.c_str());
    return 1;
  }
  return bench::report("mod_catalog", elapsed / kBudgetSeconds, "scan+load+resolve of 500 packages over 0.2 s", "max",
                       1.0);
}
