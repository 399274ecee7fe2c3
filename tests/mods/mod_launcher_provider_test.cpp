// The launcher's mod operation table over a scratch mods root: records cut
// and filled field by field, the mutation protocol and its error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "tests/mods/mod_fixture.h"

using namespace MorvathenV4;

namespace {

// "look" has no author of its own while "sound" has one, which shows when the package's author is
// used instead. "tint" names "off" in disabled_by, so switching the first option must disable the
// second. Tests address these by position: "off" is option 0 and "tint" option 1.
const std::string kFeatures =
    "[[feature]]\nid = \"look\"\nname = \"Look\"\nhidden = true\nchannel = \"experimental\"\n"
    "[[feature]]\nid = \"sound\"\nname = \"Sound\"\nauthor = \"Sound author\"\n"
    "[[option]]\nfeature = \"look\"\nid = \"off\"\nlabel = \"Off\"\ntype = \"boolean\"\ndefault = \"false\"\n"
    "[[option]]\nfeature = \"look\"\nid = \"tint\"\nlabel = \"Tint\"\ntype = \"choice\"\ndefault = \"red\"\n"
    "disabled_by = \"off\"\n[[option.choice]]\nvalue = \"red\"\nlabel = \"Red\"\n"
    "[[option.choice]]\nvalue = \"blue\"\nlabel = \"Blue\"\n"
    "[[resource]]\nfeature = \"sound\"\nid = \"bank\"\nlabel = \"Bank\"\nformat = \"directory\"\n";

class Provider : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string links;
    // Nine links are one more than a package record reports, and the 600-character description
    // below is longer than its field, so beta 1.9.0 exercises both cuts.
    for (int i = 0; i < 9; ++i)
      links += "[[author_link]]\nname = \"n" + std::to_string(i) + "\"\nurl = \"https://example.org/" +
               std::to_string(i) + "\"\n";
    root.bundle("alpha", "1.0.0", 7, kFeatures, "author = \"Alpha author\"\n");
    root.add("installed", "beta", "1.9.0", 1, "", "description = \"" + std::string(600, 'd') + "\"\n" + links);
    root.add("installed", "beta", "1.10.0", 1, "", "description = \"" + std::string(200, 'e') + "\"\n");
    root.add("installed", "gamma", "1.0.0", 1, "");
    // The saved state has to be on disk before the runtime starts. It selects a gamma version that
    // does not exist and beta's 1.9.0 although 1.10.0 is installed, so the tests can tell a saved
    // choice from a default one.
    root.dir.write("state.toml", "format_version = 2\n\n[[package]]\nid = \"gamma\"\nversion = \"9.9.9\"\n"
                                 "\n[[package]]\nid = \"beta\"\nversion = \"1.9.0\"\n");
    ASSERT_NO_THROW(mod_runtime_initialize(root.dir.path(), "SLUS_007.43", 0x80010000u, {}));
  }
  // The provider table and its state belong to the process, not to this fixture, so they are
  // cleared before the next test starts with another scratch root.
  void TearDown() override { mod_runtime_clear_for_netplay(); }
  // Bound when the fixture is built, before SetUp starts the runtime. As a reference it also shows
  // later changes to the table's own fields, such as hide_hidden_features.
  PelmoraLauncherCModProvider &p = *mod_runtime_launcher_provider();
  ModRoot root;
};

TEST_F(Provider, PackagesVersionsAndTheirRecords) {
  // Packages are numbered in id order: alpha 0, beta 1, gamma 2. gamma is counted although its
  // record cannot be fetched, so a caller that walks the count must accept a 0 from package_get.
  EXPECT_EQ(p.package_count(nullptr), 3);
  PelmoraLauncherCModPackage pkg;
  // The fill pattern reveals whether a refused call wrote to the caller's record.
  std::memset(&pkg, 0x5A, sizeof pkg);
  EXPECT_EQ(p.package_get(nullptr, 2, &pkg), 0);  // gamma names a version that is not installed
  EXPECT_EQ(pkg.id[0], 0x5A);
  EXPECT_EQ(p.package_get(nullptr, 3, &pkg), 0);
  EXPECT_EQ(p.package_get(nullptr, -1, &pkg), 0);
  ASSERT_EQ(p.package_get(nullptr, 1, &pkg), 1);
  EXPECT_STREQ(pkg.id, "beta");
  EXPECT_STREQ(pkg.version, "1.9.0");
  // 511 of the 600 characters arrive, followed by the terminator.
  EXPECT_EQ(std::string(pkg.description), std::string(511, 'd'));
  EXPECT_EQ(pkg.author_link_count, 8);
  // Links 0 to 7 are kept in manifest order and the ninth is dropped.
  EXPECT_STREQ(pkg.author_links[7].url, "https://example.org/7");
  EXPECT_EQ(pkg.removable, 1);
  EXPECT_EQ(pkg.enabled, 0);
  ASSERT_EQ(p.package_get(nullptr, 0, &pkg), 1);
  EXPECT_STREQ(pkg.author, "Alpha author");
  EXPECT_EQ(pkg.option_count, 2);
  EXPECT_EQ(pkg.removable, 0);  // ships with the game

  ASSERT_EQ(p.version_count(nullptr, "beta"), 2);
  PelmoraLauncherCModVersion v;
  // Versions are compared as text: "1.10.0" and "1.9.0" first differ at the third character, where
  // '1' sorts before '9'. Index 0 is therefore neither the newest by rule nor the selected one.
  ASSERT_EQ(p.version_get(nullptr, "beta", 0, &v), 1);
  EXPECT_STREQ(v.version, "1.10.0");  // text order
  EXPECT_EQ(v.selected, 0);
  ASSERT_EQ(p.version_get(nullptr, "beta", 1, &v), 1);
  EXPECT_EQ(v.selected, 1);
  ASSERT_EQ(p.select(nullptr, "beta", "1.10.0"), 1);
  ASSERT_EQ(p.package_get(nullptr, 1, &pkg), 1);
  // The description follows the selected version. The same record held 511 characters a moment
  // ago, so this also shows that the shorter text is properly terminated and no old tail follows
  // it.
  EXPECT_EQ(std::string(pkg.description), std::string(200, 'e'));

  // A package in use cannot be removed.
  ASSERT_EQ(p.enable(nullptr, "beta", 1), 1);
  ASSERT_EQ(p.package_get(nullptr, 1, &pkg), 1);
  EXPECT_EQ(pkg.enabled, 1);
  EXPECT_EQ(pkg.removable, 0);
  ASSERT_EQ(p.version_get(nullptr, "beta", 0, &v), 1);
  EXPECT_EQ(v.removable, 0);
  // The lock is per version: 1.10.0 is selected and enabled and must stay, while the unselected
  // 1.9.0 can still be removed.
  ASSERT_EQ(p.version_get(nullptr, "beta", 1, &v), 1);
  EXPECT_EQ(v.removable, 1);
}

TEST_F(Provider, FeaturesOptionsChoicesAndResources) {
  EXPECT_EQ(p.feature_count(nullptr), 3);  // alpha's two and beta's legacy feature; gamma has no version
  PelmoraLauncherCModFeature f;
  // Feature indexes run on across packages: alpha's "look" is 0 and "sound" 1, and beta follows
  // with 2.
  ASSERT_EQ(p.feature_get(nullptr, 0, &f), 1);
  EXPECT_STREQ(f.id, "look");
  EXPECT_STREQ(f.author, "Alpha author");
  EXPECT_EQ(f.hidden, 1);
  EXPECT_EQ(f.channel, 1);
  EXPECT_EQ(f.option_count, 2);
  ASSERT_EQ(p.feature_get(nullptr, 1, &f), 1);
  EXPECT_STREQ(f.author, "Sound author");
  ASSERT_EQ(p.feature_get(nullptr, 2, &f), 1);
  // beta's manifest declares no feature, and the provider presents the whole package as one
  // feature with this id.
  EXPECT_STREQ(f.id, "legacy");
  EXPECT_STREQ(f.package_id, "beta");

  PelmoraLauncherCModOption o;
  ASSERT_EQ(p.feature_option_get(nullptr, "alpha", "look", 1, &o), 1);
  EXPECT_STREQ(o.id, "tint");
  EXPECT_EQ(o.type, 1);
  EXPECT_EQ(o.choice_count, 2);
  // Nothing has been chosen yet, so the value is the manifest's default.
  EXPECT_STREQ(o.value, "red");
  EXPECT_EQ(o.disabled, 0);
  ASSERT_EQ(p.feature_set_option(nullptr, "alpha", "look", "off", "true"), 1);
  // The record is a copy made by the call, so it must be fetched again to show the effect of the
  // change.
  ASSERT_EQ(p.feature_option_get(nullptr, "alpha", "look", 1, &o), 1);
  EXPECT_EQ(o.disabled, 1);
  PelmoraLauncherCModChoice c;
  ASSERT_EQ(p.feature_choice_get(nullptr, "alpha", "look", "tint", 1, &c), 1);
  EXPECT_STREQ(c.label, "Blue");
  // With two choices the valid indexes are 0 and 1, and 2 is answered with 0.
  EXPECT_EQ(p.feature_choice_get(nullptr, "alpha", "look", "tint", 2, &c), 0);
  // This call takes no feature id, yet it finds the option that a feature owns.
  EXPECT_EQ(p.choice_get(nullptr, "alpha", "tint", 0, &c), 1);
  EXPECT_STREQ(c.value, "red");

  ASSERT_EQ(p.feature_resource_count(nullptr, "alpha", "sound"), 1);
  PelmoraLauncherCModResource r;
  ASSERT_EQ(p.feature_resource_get(nullptr, "alpha", "sound", 0, &r), 1);
  EXPECT_STREQ(r.status, "Not selected");
  const std::filesystem::path bank = root.dir / "bank";
  std::filesystem::create_directories(bank);
  ASSERT_EQ(p.feature_resource_set_path(nullptr, "alpha", "sound", "bank", bank.c_str()), 1) << p.error(nullptr);
  ASSERT_EQ(p.feature_resource_get(nullptr, "alpha", "sound", 0, &r), 1);
  EXPECT_EQ(r.valid, 1);
  EXPECT_STREQ(r.status, "Selected");
  EXPECT_STREQ(r.path, bank.c_str());
  // The folder replaced by a file: the stored path no longer fits.
  std::filesystem::remove_all(bank);
  // The path exists again but as a file, while the resource's format is a directory. The record is
  // judged anew on each fetch, and the status says "missing" for a wrong kind as well.
  root.dir.write("bank", "x");
  ASSERT_EQ(p.feature_resource_get(nullptr, "alpha", "sound", 0, &r), 1);
  EXPECT_EQ(r.valid, 0);
  EXPECT_STREQ(r.status, "Selected path is missing");
}

TEST_F(Provider, MutationsLeaveTheirErrorAndLegacyFeaturesSwitchThePackage) {
  EXPECT_EQ(p.enable(nullptr, "alpha", 1), 0);
  EXPECT_STREQ(p.error(nullptr), "feature-style packages must be enabled per feature");
  // A null id is refused like a package that cannot be switched as a whole, with the same text.
  EXPECT_EQ(p.enable(nullptr, nullptr, 1), 0);
  EXPECT_STREQ(p.error(nullptr), "feature-style packages must be enabled per feature");
  ASSERT_EQ(p.feature_enable(nullptr, "alpha", "sound", 1), 1);
  // A successful change clears the message left by the failed one before it.
  EXPECT_STREQ(p.error(nullptr), "");
  EXPECT_EQ(p.diagnostic_count(nullptr, "alpha", "sound"), 0);  // no disc committed yet

  ASSERT_EQ(p.feature_enable(nullptr, "beta", "legacy", 1), 1);
  // Switching the legacy feature sets the package's own enabled flag, which is what the state
  // keeps for beta.
  EXPECT_TRUE(state().manager.selections.at("beta").enabled);

  EXPECT_EQ(p.commit_netplay(nullptr, "ignored"), 1);
  mod_runtime_set_hide_hidden_features(true);
  EXPECT_EQ(p.hide_hidden_features, 1);
  mod_runtime_set_hide_hidden_features(false);
  EXPECT_EQ(p.hide_hidden_features, 0);
  EXPECT_EQ(p.install_extension, nullptr);
}

TEST_F(Provider, AnInstallThatFailsNamesTheFileAndWhetherItHoldsAPackage) {
  // garbage.ridero and cut.zip fail for the same inner reason, but cut.zip opens with a ZIP entry
  // signature, so it is reported as a broken archive and not as something other than a package.
  // empty.zip is a bare end record, 4 + 18 = 22 bytes with zero entries: readable, but without a
  // manifest.
  const struct {
    const char *file;
    std::string bytes, error;
  } cases[] = {
      {"garbage.ridero", std::string(4096, 'g'),
       "garbage.ridero is not a mod package (a ZIP archive with manifest.toml at its root): ZIP end record is missing"},
      {"empty.zip", std::string("PK\x05\x06") + std::string(18, '\0'),
       "empty.zip is not a mod package (a ZIP archive with manifest.toml at its root): archive root does not "
       "contain manifest.toml"},
      {"cut.zip", std::string("PK\x03\x04") + std::string(40, '\0'), "cut.zip: ZIP end record is missing"},
  };
  for (const auto &c : cases) {
    // The expected texts begin with the bare file name, so the folder in this path must not appear
    // in them.
    const std::string path = root.dir.write("downloads/" + std::string(c.file), c.bytes).string();
    EXPECT_EQ(p.install(nullptr, path.c_str()), 0) << c.file;
    EXPECT_EQ(p.error(nullptr), c.error) << c.file;
  }
}

// A ZIP holding `manifest` as manifest.toml, written by Python's zipfile.
std::string zip_with_manifest(ModRoot &root, const std::string &name, const std::string &manifest) {
  // The manifest travels through a file and the command line carries just paths, so quotes and
  // newlines in the text never reach the shell. The entry is named manifest.toml whatever the
  // source file is called, which puts it at the archive root.
  const std::string text = root.dir.write("downloads/" + name + ".toml", manifest).string();
  const std::string zip = (root.dir.path() / "downloads" / name).string();
  const std::string command = "python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"w\").write(sys.argv[2], "
                              "\"manifest.toml\")' '" + zip + "' '" + text + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return zip;
}

std::vector<std::string> files_below(const std::filesystem::path &dir) {
  std::vector<std::string> out;
  // With an error code, a missing directory yields an empty list instead of an exception.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != decltype(it)(); it.increment(ec))
    out.push_back(it->path().string());
  // Directory order is unspecified, so the list is sorted to make two snapshots comparable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Provider, AnArchiveOfAShippedIdIsNamedBeforeItInstallsAndOthersAreNot) {
  const std::string feature = "[[feature]]\nid = \"main\"\nname = \"Main\"\n";
  const std::string shipped = zip_with_manifest(root, "alpha.ridero", package_manifest("alpha", "2.0.0", 2, feature));
  const std::string fresh = zip_with_manifest(root, "delta.ridero", package_manifest("delta", "1.0.0", 2, feature));
  const std::string garbage = root.dir.write("downloads/garbage.ridero", std::string(64, 'g')).string();
  // An entry of the table may be null, as install_extension is, so it is checked before the calls
  // below go through it.
  ASSERT_NE(p.install_replaces_shipped, nullptr);

  const std::vector<std::string> installed_before = files_below(root.dir.path() / "installed");
  PelmoraLauncherCModPackage out;
  // The fill is nonzero so that the later check of enabled against 0 proves the field was written.
  std::memset(&out, 0x55, sizeof out);
  ASSERT_EQ(p.install_replaces_shipped(nullptr, shipped.c_str(), &out), 1);
  EXPECT_STREQ(out.id, "alpha");
  EXPECT_STREQ(out.version, "2.0.0");
  EXPECT_STREQ(out.name, "alpha");
  EXPECT_EQ(out.enabled, 0);
  // Asking installs nothing: the user may still cancel.
  EXPECT_EQ(p.version_count(nullptr, "alpha"), 1);
  EXPECT_EQ(files_below(root.dir.path() / "installed"), installed_before);

  // 0 covers three different cases here: an id the game does not ship, an unreadable file and a
  // null path. It means that there is nothing to ask about, not that the install will succeed.
  EXPECT_EQ(p.install_replaces_shipped(nullptr, fresh.c_str(), &out), 0);
  EXPECT_EQ(p.install_replaces_shipped(nullptr, garbage.c_str(), &out), 0);
  EXPECT_EQ(p.install_replaces_shipped(nullptr, nullptr, &out), 0);
  EXPECT_EQ(p.version_count(nullptr, "delta"), 0);

  // Install, once answered, installs over the shipped id and selects it.
  ASSERT_EQ(p.install(nullptr, shipped.c_str()), 1) << p.error(nullptr);
  // The shipped 1.0.0 stays in the catalog beside the new 2.0.0; replacing it means being selected
  // in its place.
  EXPECT_EQ(p.version_count(nullptr, "alpha"), 2);
  PelmoraLauncherCModPackage now;
  ASSERT_EQ(p.package_get(nullptr, 0, &now), 1);
  EXPECT_STREQ(now.id, "alpha");
  EXPECT_STREQ(now.version, "2.0.0");
  EXPECT_TRUE(std::filesystem::is_regular_file(root.dir.path() / "installed/alpha/2.0.0/manifest.toml"));
}

}  // namespace
