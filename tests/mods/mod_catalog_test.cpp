/*
 * Checks how a package manager builds its catalog from manifests on disk and keeps the user's
 * selections in state.toml. The tests lay out packages under bundled, installed or the older
 * packages directory of a temporary root, and scan fills the catalog from them. Directories and
 * manifests that a scan cannot use are reported in ignored_manifests, while refused operations and
 * unusable state files raise exceptions whose text is compared. Selections live in memory until
 * save_state writes them, and load_state replaces them. Enabling and removing packages work on the
 * scanned catalog, so scan comes first there.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/mods/mod_fixture.h"
#include "tests/unprivileged.h"

using namespace MorvathenV4;
namespace fs = std::filesystem;

namespace {

// The option names no feature, which makes a package of the older kind: its values are saved in
// the package entry itself.
const std::string kFov = "[[option]]\nid = \"fov\"\nlabel = \"FOV\"\ntype = \"integer\"\nmin = 60\nmax = 120\ndefault = 90\n";

// The extra text follows the keys of the feature directly, so plain keys such as default_enabled
// must come first in it; after a table header they would belong to that table.
std::string features(const std::string &extra = "") {
  return "[[feature]]\nid = \"f\"\nname = \"F\"\n" + extra;
}

}  // namespace

TEST(ModCatalog, EmptyRootScansToAnEmptyCatalog) {
  ModRoot r;
  r.scan();
  EXPECT_TRUE(r.manager.catalog.empty());
  // A root directory that does not exist counts as empty and is no error.
  ModPackageManager absent(r.dir / "nothing-here");
  EXPECT_NO_THROW(absent.scan());
}

TEST(ModCatalog, ScanAdmitsMatchingDirectoriesOnly) {
  ModRoot r;
  r.bundle("a", "1.0.0", 1, "");
  // A version directory without a manifest is passed over silently, as is the stray file below;
  // only b and c count among the two reports.
  r.dir.write("bundled/a/2.0.0/readme.txt", "no manifest");
  // The directory says 1.0.0 and the manifest 1.0.1. Both id and version must agree with the path.
  r.dir.write("bundled/b/1.0.0/manifest.toml", package_manifest("b", "1.0.1", 1, ""));
  r.dir.write("bundled/c/1.0.0/manifest.toml", "format_version = 1\n");
  r.dir.write("bundled/stray.txt", "");
  ModPackageManager &m = r.manager;
  ASSERT_NO_THROW(m.scan());
  EXPECT_EQ(m.catalog.size(), 1u);
  EXPECT_EQ(m.catalog.at("a").at("1.0.0").origin, ModPackageOrigin::bundled);
  ASSERT_EQ(m.ignored_manifests.size(), 2u);
  const std::string b = (r.dir / "bundled/b/1.0.0/manifest.toml").string();
  const std::string c = (r.dir / "bundled/c/1.0.0/manifest.toml").string();
  // Directory order is the file system's: compare as a set.
  const std::set<std::string> lines(m.ignored_manifests.begin(), m.ignored_manifests.end());
  EXPECT_TRUE(lines.count(b + ": package path does not match manifest id/version"));
  // For c only the file name at the start of the line is fixed; the wording of the reason is left
  // open.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(c + ": ", 0) == 0; }),
            1);
}

TEST(ModCatalog, InstalledCopyReplacesTheBundledOne) {
  ModRoot r;
  r.bundle("a", "1.0.0", 1, "");
  r.add("installed", "a", "1.0.0", 1, "");
  r.add("installed", "a", "1.1.0", 1, "");
  r.add("installed", "z", "1.0.0", 1, "");
  r.scan();
  const auto &versions = r.manager.catalog.at("a");
  EXPECT_EQ(versions.at("1.0.0").origin, ModPackageOrigin::installed);
  EXPECT_TRUE(versions.at("1.0.0").has_bundled_version);
  // The flag belongs to the package id and not to the single version: 1.1.0 was never bundled, but
  // 1.0.0 of the same package was. Package z has no bundled version at all.
  EXPECT_TRUE(versions.at("1.1.0").has_bundled_version);
  EXPECT_FALSE(r.manager.catalog.at("z").at("1.0.0").has_bundled_version);
}

TEST(ModCatalog, DeveloperFeaturesAreStripped) {
  ModRoot r;
  // The only feature is a developer one, so nothing is left after stripping and the whole package
  // drops out of the catalog.
  r.bundle("dev", "1.0.0", 6, "[[feature]]\nid = \"d\"\nname = \"D\"\nchannel = \"developer\"\n");
  // Both features own an option with the id o. Stripping must therefore go by the owning feature,
  // since going by option id would remove both or neither.
  r.bundle("mix", "1.0.0", 6,
           "[[feature]]\nid = \"d\"\nname = \"D\"\nchannel = \"developer\"\n[[feature]]\nid = \"s\"\nname = \"S\"\n"
           "[[option]]\nfeature = \"d\"\nid = \"o\"\nlabel = \"O\"\ntype = \"boolean\"\n"
           "[[option]]\nfeature = \"s\"\nid = \"o\"\nlabel = \"O\"\ntype = \"boolean\"\n"
           "[[patch]]\nfeature = \"d\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n");
  r.bundle("devpkg", "1.0.0", 1, "", "channel = \"developer\"\n");
  r.scan();
  EXPECT_FALSE(r.manager.catalog.count("dev"));
  EXPECT_FALSE(r.manager.catalog.count("devpkg"));  // its legacy feature inherits the channel
  const ModPackage &mix = r.manager.catalog.at("mix").at("1.0.0");
  ASSERT_EQ(mix.features.size(), 1u);
  EXPECT_EQ(mix.features[0].id, "s");
  ASSERT_EQ(mix.options.size(), 1u);
  EXPECT_EQ(mix.options[0].feature, "s");
  EXPECT_TRUE(mix.patches.empty());
}

TEST(ModCatalog, LegacyCatalogMigrates) {
  ModRoot r;
  r.bundle("a", "1.0.0", 1, "");
  r.add("packages", "a", "1.0.0", 1, "");   // shipped copy wins
  r.add("packages", "b", "1.0.0", 1, "");   // moves
  r.add("installed", "c", "1.0.0", 1, "");
  r.add("packages", "c", "1.0.0", 1, "");   // installed copy wins
  r.scan();
  // The old directory disappears completely, including the copies of a and c that lost to one
  // already present.
  EXPECT_FALSE(fs::exists(r.dir / "packages"));
  EXPECT_TRUE(fs::exists(r.dir / "installed/b/1.0.0/manifest.toml"));
  EXPECT_EQ(r.manager.catalog.at("b").at("1.0.0").origin, ModPackageOrigin::installed);
  EXPECT_EQ(r.manager.catalog.size(), 3u);
}

TEST(ModCatalog, UnmovableLegacyVersionKeepsTheOldCatalog) {
  ModRoot r;
  r.add("packages", "b", "1.0.0", 1, "");
  r.add("packages", "c", "1.0.0", 1, "");
  // A plain file stands where the directory for b must be made, so moving that package fails.
  r.dir.write("installed/b", "a file where the package directory would go");
  ASSERT_NO_THROW(r.manager.scan());
  // One failure does not stop the others: c has moved, b stays where it was, and the old directory
  // is kept because it still holds a package.
  EXPECT_TRUE(fs::exists(r.dir / "installed/c/1.0.0/manifest.toml"));
  EXPECT_TRUE(fs::exists(r.dir / "packages/b/1.0.0/manifest.toml"));
  ASSERT_EQ(r.manager.ignored_manifests.size(), 1u);
  EXPECT_EQ(r.manager.ignored_manifests[0], (r.dir / "packages").string() + ": could not migrate 1 package version(s) to " +
                                                (r.dir / "installed").string() + "; the old catalog was left in place");
}

TEST(ModCatalog, UnreadablePackageDirectoryIsSkippedAndReported) {
  // Permission bits do not hold back root, so the body runs without privileges; otherwise the
  // directory would stay readable and nothing would be reported.
  EXPECT_TRUE(morvtest::run_unprivileged([] {
    ModRoot r;
    r.bundle("a", "1.0.0", 1, "");
    r.bundle("b", "1.0.0", 1, "");
    fs::permissions(r.dir / "bundled/a", fs::perms::none);
    const std::string error = thrown_message([&] { r.manager.scan(); });
    // Access is restored before any check, because a failed ASSERT leaves the function early and
    // the directory could then not be cleaned up normally.
    fs::permissions(r.dir / "bundled/a", fs::perms::owner_all);
    EXPECT_EQ(error, "<no exception>");
    EXPECT_TRUE(r.manager.catalog.count("b"));
    ASSERT_EQ(r.manager.ignored_manifests.size(), 1u);
    EXPECT_EQ(
        r.manager.ignored_manifests[0].rfind((r.dir / "bundled/a").string() + ": cannot scan package directory: ", 0),
        0u);
  }));
}

TEST(ModState, LegacySelectionFileIsEightLines) {
  ModRoot r;
  r.bundle("wide", "1.0.0", 1, kFov);
  r.scan();
  ASSERT_NO_THROW(r.manager.select_version("wide", "1.0.0"));
  ASSERT_NO_THROW(r.manager.set_enabled("wide", true));
  ASSERT_NO_THROW(r.manager.set_option("wide", "fov", "90"));
  ASSERT_NO_THROW(r.manager.save_state());
  // The whole file is compared byte for byte, so the order of the keys, the blank line and the
  // quoted number are part of the format.
  EXPECT_EQ(read_file(r.dir / "state.toml"),
            "format_version = 2\n\n[[package]]\nid = \"wide\"\nversion = \"1.0.0\"\nenabled = true\n"
            "[package.values]\nfov = \"90\"\n");
}

TEST(ModState, FeatureSelectionsRoundTrip) {
  ModRoot r;
  r.bundle("feat", "1.0.0", 5,
           features("default_enabled = true\n[[option]]\nfeature = \"f\"\nid = \"a.b\"\nlabel = \"AB\"\ntype = \"boolean\"\n"
                    "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\n"));
  r.scan();
  ModPackageManager &m = r.manager;
  m.selections["feat"].enabled = true;  // not written: feature-style
  // Both flags are false, meaning that no choice was made. Saving then takes default_enabled from
  // the manifest, which is why the file says enabled = true. The resource path holds quotes, a
  // backslash and a line break to exercise the escaping.
  m.selections["feat"].features["f"] = {false, false, {{"a.b", "true"}}, {{"art", "/x/\"q\"\\\n.png"}}};
  m.selections["gone"].version = "2.0.0";
  m.selections["gone"].enabled = true;  // not written: not in the catalog
  m.selections["gone"].features["g"] = {true, true, {}, {}};
  ASSERT_NO_THROW(m.save_state());
  // The key a.b is quoted because a bare dot in TOML would make b a key inside a table a; art
  // needs no quotes. An empty version, as for feat, is left out.
  EXPECT_EQ(read_file(r.dir / "state.toml"),
            "format_version = 2\n\n[[package]]\nid = \"feat\"\n\n[[package]]\nid = \"gone\"\nversion = \"2.0.0\"\n"
            "\n[[feature]]\npackage_id = \"feat\"\nid = \"f\"\nenabled = true\n[feature.values]\n\"a.b\" = \"true\"\n"
            "[feature.resources]\nart = \"/x/\\\"q\\\"\\\\\\n.png\"\n"
            "\n[[feature]]\npackage_id = \"gone\"\nid = \"g\"\nenabled = true\n");
  ModPackageManager back(r.dir.path());
  // The catalog is copied instead of scanned, so the second manager differs only in having its
  // selections read from the file.
  back.catalog = m.catalog;
  ASSERT_NO_THROW(back.load_state());
  const ModFeatureSelection &f = back.selections.at("feat").features.at("f");
  EXPECT_TRUE(f.enabled && f.enabled_set);  // the default was written out
  EXPECT_EQ(f.values.at("a.b"), "true");
  EXPECT_EQ(f.resources.at("art"), "/x/\"q\"\\\n.png");
  EXPECT_FALSE(back.selections.at("feat").enabled);
  EXPECT_EQ(back.selections.at("gone").version, "2.0.0");
  EXPECT_FALSE(back.selections.at("gone").enabled);
}

TEST(ModState, ControlCharactersStayValidToml) {
  EXPECT_EQ(ModPackageManager::quote_toml("a\x01\x7f\tb"), "\"a\\u0001\\u007F\tb\"");
  ModRoot r;
  r.manager.selections["p"].features["f"].resources["r"] = std::string("x\x02y");
  r.manager.selections["p"].features["f"].enabled_set = true;
  ASSERT_NO_THROW(r.manager.save_state());
  ASSERT_NO_THROW(r.manager.load_state());
  EXPECT_EQ(r.manager.selections.at("p").features.at("f").resources.at("r"), "x\x02y");
}

TEST(ModState, Reading) {
  ModRoot r;
  ModPackageManager &m = r.manager;
  EXPECT_NO_THROW(m.load_state());  // no file: no selections
  // A number for enabled or version is passed over and leaves false and an empty string, without
  // failing the file. Option values may be integers, booleans or strings, and are kept as text: -5
  // becomes "-5".
  r.dir.write("state.toml",
              "format_version = 2\n[[package]]\nid = \"p\"\nenabled = 1\nversion = 3\nvalues = { n = -5, b = true, s = \"x\" }\n"
              "[[feature]]\npackage_id = \"q\"\nid = \"g\"\nenabled = false\n");
  ASSERT_NO_THROW(m.load_state());
  const ModSelection &p = m.selections.at("p");
  EXPECT_FALSE(p.enabled);
  EXPECT_EQ(p.version, "");
  EXPECT_EQ(p.values, (ModValueMap{{"b", "true"}, {"n", "-5"}, {"s", "x"}}));
  // A stored false is still a choice, and must not be taken for the manifest's default.
  EXPECT_TRUE(m.selections.at("q").features.at("g").enabled_set);
  // Under format 1 a feature table is not read. The empty result also shows that loading clears p
  // and q from the load before.
  r.dir.write("state.toml", "format_version = 1\n[[feature]]\npackage_id = \"q\"\nid = \"g\"\nenabled = false\n");
  ASSERT_NO_THROW(m.load_state());
  EXPECT_TRUE(m.selections.empty());
}

TEST(ModState, BadFileIsMovedAsideAndReported) {
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"format_version = 3\n", "unsupported state format_version"},
      {"format_version = 2\n[[package]]\nid = \"P\"\n", "invalid state package id"},
      {"format_version = 2\n[[package]]\nid = \"p\"\nvalues = { f = 1.5 }\n", "state option values must be scalar"},
      {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"G\"\nenabled = true\n", "invalid state feature identity"},
      {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"g\"\nenabled = true\nvalues = { a = [1] }\n",
       "state feature option values must be scalar"},
      {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"g\"\nenabled = true\nresources = { R = \"x\" }\n",
       "invalid state feature resource id"},
      {"format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"g\"\nenabled = true\nresources = { r = 1 }\n",
       "state feature resource paths must be strings"},
      {"format_version = 2\n[[package]\n", ""},
  };
  for (const Case &c : cases) {
    ModRoot r;
    const fs::path state = r.dir.write("state.toml", c.text);
    const std::string e = thrown_message([&] { r.manager.load_state(); });
    const std::string prefix = state.string() + ": ";
    EXPECT_EQ(e.rfind(prefix, 0), 0u) << e;
    // An empty reason stands for a syntax error, where only the file name in front of the message
    // is checked.
    if (!c.reason.empty()) {
      EXPECT_EQ(e, prefix + c.reason + "; moved aside to " + state.string() + ".bad");
    }
    // The file is renamed with its contents unchanged, so the user's text is kept and the next
    // load finds no state file.
    EXPECT_FALSE(fs::exists(state));
    EXPECT_EQ(read_file(state.string() + ".bad"), c.text);
  }
}

TEST(ModCatalog, RemoveVersion) {
  ModRoot r;
  r.bundle("shipped", "1.0.0", 1, "");
  r.add("installed", "lib", "1.0.0", 1, "");
  r.add("installed", "lib", "2.0.0", 1, "");
  // The range ^1.0.0 admits 1.x versions from 1.0.0 up, so of the two installed versions only
  // 1.0.0 satisfies it.
  r.add("installed", "user", "1.0.0", 1, "[[dependency]]\nid = \"lib\"\nversion = \"^1.0.0\"\n");
  // This feature is on by default, so its requirement counts although nothing here enables the
  // package.
  r.add("installed", "feat", "1.0.0", 7,
        features("default_enabled = true\n[[requirement]]\nfeature = \"f\"\npackage = \"dep\"\nrequires_feature = \"g\"\n"));
  r.add("installed", "dep", "1.0.0", 1, "[[feature]]\nid = \"g\"\nname = \"G\"\n");
  r.scan();
  ModPackageManager &m = r.manager;
  ASSERT_NO_THROW(m.set_enabled("user", true));
  ASSERT_NO_THROW(m.set_enabled("lib", true));
  // No version was selected for lib, and 2.0.0 is the one in use once it is enabled.
  EXPECT_EQ(thrown_message([&] { m.remove_version("lib", "2.0.0"); }), "cannot remove an active package version");
  ASSERT_NO_THROW(m.set_enabled("lib", false));
  // Disabling lib does not free 1.0.0: user is still enabled, and 2.0.0 could not take its place.
  EXPECT_EQ(thrown_message([&] { m.remove_version("lib", "1.0.0"); }), "cannot remove a version required by user");
  // The message names package and feature, since the requirement belongs to the feature f and not
  // to the package as a whole.
  EXPECT_EQ(thrown_message([&] { m.remove_version("dep", "1.0.0"); }), "cannot remove a version required by feat/f");
  EXPECT_EQ(thrown_message([&] { m.remove_version("lib", "3.0.0"); }), "package version is not installed");
  EXPECT_EQ(thrown_message([&] { m.remove_version("shipped", "1.0.0"); }),
            "cannot remove a bundled package; it ships with the game");
  // Now inactive and outside the range user asks for, 2.0.0 may go, from the disk and from the
  // catalog alike.
  ASSERT_NO_THROW(m.remove_version("lib", "2.0.0"));
  EXPECT_FALSE(fs::exists(r.dir / "installed/lib/2.0.0"));
  EXPECT_TRUE(m.catalog.at("lib").count("1.0.0"));
  ASSERT_NO_THROW(m.set_enabled("user", false));
  // A dependency counts only while the package that declares it is enabled. This was the last
  // version of lib, so its id leaves the catalog too.
  ASSERT_NO_THROW(m.remove_version("lib", "1.0.0"));
  EXPECT_FALSE(m.catalog.count("lib"));
  EXPECT_TRUE(m.selections.count("lib"));  // the selection stays
  EXPECT_EQ(thrown_message([&] { m.remove_version("lib", "../../installed"); }), "package version is not installed");
}

TEST(ModState, ALetterAfterALineEndingBackslashIsKept) {
  ModRoot r;
  r.dir.write("state.toml", read_file(fs::path(MOD_HOSTILE_DIR) / "state_backslash_then_letter.toml"));
  ASSERT_NO_THROW(r.manager.load_state());
  // The letter is the two UTF-8 bytes C3 A9, neither of them ASCII. Both must survive when the
  // line break after the backslash is trimmed.
  EXPECT_EQ(r.manager.selections.at("p").features.at("f").resources.at("art"), "a\xC3\xA9.png");
}
