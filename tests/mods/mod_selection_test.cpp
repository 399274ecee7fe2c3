/*
 * Drives a package manager over small TOML manifests and checks which versions, features, options
 * and resource paths it accepts. Manifests are bundled into a ModRoot first and picked up by scan,
 * so bundling has to come before it. The setters either store a choice or throw, and
 * thrown_message yields the text to compare. Some tests write to the selections map directly to
 * reach states such as a selected version that is not installed. A requirement inside one package
 * changes the stored selection, while one on another package shows only in effective_selections
 * and feature_implicitly_enabled.
 */
#include <gtest/gtest.h>

#include <set>

#include "mods/mod_selection_rules.h"
#include "tests/mods/mod_fixture.h"

using namespace MorvathenV4;

namespace {

// An option with no feature table around it. The tests reach it both through the package-level
// setters and, for reading, under the feature id "legacy". The range 60 to 120 makes 121 the first
// value refused at the top.
const std::string kLegacy =
    "[[option]]\nid = \"fov\"\nlabel = \"FOV\"\ntype = \"integer\"\nmin = 60\nmax = 120\ndefault = 90\n";

// Features a, b, c of one package: a needs b (and b's mode = fast), c needs a;
// x and y need each other; lo <= hi in feature a.
const std::string kFeatures =
    "[[feature]]\nid = \"a\"\nname = \"Alpha\"\n[[feature]]\nid = \"b\"\nname = \"Beta\"\n"
    "[[feature]]\nid = \"c\"\nname = \"C\"\n[[feature]]\nid = \"x\"\nname = \"X\"\n[[feature]]\nid = \"y\"\nname = \"Y\"\n"
    "[[option]]\nfeature = \"b\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\ndefault = \"slow\"\n"
    "choice = [{ value = \"slow\", label = \"Slow\" }, { value = \"fast\", label = \"Fast\" }]\n"
    "[[option]]\nfeature = \"a\"\nid = \"lo\"\nlabel = \"Low\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
    "[[option]]\nfeature = \"a\"\nid = \"hi\"\nlabel = \"High\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 5\n"
    "[[constraint]]\nfeature = \"a\"\nkind = \"requires_feature\"\nrequires_feature = \"b\"\n"
    "requires_option = \"mode\"\nrequires_value = \"fast\"\n"
    "[[constraint]]\nfeature = \"c\"\nkind = \"requires_feature\"\nrequires_feature = \"a\"\n"
    "[[constraint]]\nfeature = \"x\"\nkind = \"requires_feature\"\nrequires_feature = \"y\"\n"
    "[[constraint]]\nfeature = \"y\"\nkind = \"requires_feature\"\nrequires_feature = \"x\"\n"
    "[[constraint]]\nfeature = \"a\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\n"
    "options = [\"lo\", \"hi\"]\n";

// Gives each test a freshly scanned root with two versions of "old" and one feature-style package,
// "feat". Changes to the selections stay within the test that made them, because gtest builds a
// new fixture object for each one.
class SelectionModel : public ::testing::Test {
 protected:
  void SetUp() override {
    root.bundle("old", "1.9.0", 1, kLegacy);
    // Bundled next to 1.9.0 because the pair sorts differently as text and as numbers: as text
    // "1.9.0" is the greater, by number 10 beats 9.
    root.bundle("old", "1.10.0", 1, kLegacy);
    root.bundle("feat", "1.0.0", 4, kFeatures);
    root.scan();
  }
  ModPackageManager &m() { return root.manager; }
  ModRoot root;
};

}  // namespace

TEST_F(SelectionModel, HighestVersionBySemanticOrder) {
  ASSERT_NE(m().selected_package("old"), nullptr);
  EXPECT_EQ(m().selected_package("old")->version, "1.10.0");
  // A version must be named in full: "1.9" is not taken as short for 1.9.0, and the refusal comes
  // before the valid choice below so that it cannot be confused with its effect.
  EXPECT_EQ(thrown_message([&] { m().select_version("old", "1.9"); }), "package version is not installed");
  ASSERT_NO_THROW(m().select_version("old", "1.9.0"));
  EXPECT_EQ(m().selected_package("old")->version, "1.9.0");
}

TEST_F(SelectionModel, LegacySetters) {
  EXPECT_EQ(thrown_message([&] { m().set_enabled("nope", true); }), "package is not installed");
  // "feat" is installed, so the refusal comes from its declaring features: no single switch stands
  // for a, b, c, x and y.
  EXPECT_EQ(thrown_message([&] { m().set_enabled("feat", true); }),
            "feature-style packages must be enabled per feature");
  EXPECT_EQ(thrown_message([&] { m().set_option("feat", "lo", "1"); }),
            "feature-style package options must name a feature");
  EXPECT_EQ(thrown_message([&] { m().set_option("old", "zoom", "1"); }), "unknown package option");
  EXPECT_EQ(thrown_message([&] { m().set_option("old", "fov", "121"); }), "invalid option value");
  ASSERT_NO_THROW(m().set_enabled("old", true));
  ASSERT_NO_THROW(m().set_option("old", "fov", "100"));
  // What the package-level setters stored is read back through the per-feature getters, so readers
  // can treat both package styles alike under the id "legacy".
  EXPECT_TRUE(m().feature_enabled("old", "legacy"));
  EXPECT_EQ(m().feature_option_value("old", "legacy", "fov"), "100");
  // Reading through "legacy" works, but the per-feature setter does not know that id even though
  // the feature is on. Writes have to use set_enabled.
  EXPECT_EQ(thrown_message([&] { m().set_feature_enabled("old", "legacy", true); }), "unknown package feature");
}

TEST_F(SelectionModel, MissingSelectedVersion) {
  // Written straight into the map because select_version would throw for a version that is not
  // installed. From here on both packages are known by id but have no manifest behind the
  // selection.
  m().selections["old"].version = "3.0.0";
  m().selections["feat"].version = "3.0.0";
  EXPECT_EQ(thrown_message([&] { m().set_enabled("old", true); }), "package/version is not installed");
  EXPECT_EQ(thrown_message([&] { m().set_option("old", "fov", "90"); }), "package/version is not installed");
  // The per-feature setters report the feature, option or resource as unknown, not the version as
  // missing, so callers cannot tell the two cases apart by this text.
  EXPECT_EQ(thrown_message([&] { m().set_feature_enabled("feat", "a", true); }), "unknown package feature");
  EXPECT_EQ(thrown_message([&] { m().set_feature_option("feat", "a", "lo", "1"); }), "unknown feature option");
  EXPECT_EQ(thrown_message([&] { m().set_feature_resource_path("feat", "a", "r", "/"); }), "unknown feature resource");
  // The getter does not throw here. It answers with an empty string, although lo has a default of
  // 1 in the installed 1.0.0.
  EXPECT_EQ(m().feature_option_value("feat", "a", "lo"), "");
}

TEST_F(SelectionModel, RequirementsCascadeOnInOnePackage) {
  // One call walks c to a to b. The last step also has to move b's mode from its default "slow" to
  // "fast", since a requires that value as well as the feature.
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "c", true));
  EXPECT_TRUE(m().feature_enabled("feat", "a"));
  EXPECT_TRUE(m().feature_enabled("feat", "b"));
  EXPECT_EQ(m().feature_option_value("feat", "b", "mode"), "fast");
  // x and y require each other, so the walk has to notice that it has come back to x and stop.
  // Without that, this call would not return.
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "x", true));
  EXPECT_TRUE(m().feature_enabled("feat", "y"));
}

TEST_F(SelectionModel, SwitchingOffCascades) {
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "c", true));
  // The walk runs the other way: with b off, a loses its requirement, and with a off, c loses its
  // own.
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "b", false));
  for (const char *f : {"a", "b", "c"}) {
    EXPECT_FALSE(m().feature_enabled("feat", f)) << f;
    // The cascade records an explicit "off" for a and c too, not only for b, which the caller
    // named. An unset entry would leave the answer to the feature's default.
    EXPECT_TRUE(m().selections["feat"].features[f].enabled_set) << f;
  }
}

TEST_F(SelectionModel, OptionChangeCascadesAndConstraintsRefuse) {
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "a", true));
  // Enabling a has set mode to "fast". Going back to "slow" is accepted, and the feature that
  // depended on the value gives way instead of the option change being refused.
  ASSERT_NO_THROW(m().set_feature_option("feat", "b", "mode", "slow"));
  EXPECT_FALSE(m().feature_enabled("feat", "a"));  // a needs mode = fast
  // Switches a on again, which moves mode back to "fast", so that the ordering checks below run
  // against an enabled feature.
  ASSERT_NO_THROW(m().set_feature_enabled("feat", "a", true));
  // 7 is within lo's own range of 0 to 9 but above hi, which still has its default of 5. Unlike a
  // lost requirement, a broken ordering refuses the change. The message uses the labels Low and
  // High, not the ids.
  EXPECT_EQ(thrown_message([&] { m().set_feature_option("feat", "a", "lo", "7"); }),
            "feat/a: Low must be less than or equal to High");
  EXPECT_EQ(m().feature_option_value("feat", "a", "lo"), "1");  // nothing stored
  EXPECT_EQ(thrown_message([&] { m().set_feature_option("feat", "a", "lo", "x"); }), "invalid feature option value");
  // mode exists, but in b. Option ids are looked up within the named feature only.
  EXPECT_EQ(thrown_message([&] { m().set_feature_option("feat", "a", "mode", "fast"); }), "unknown feature option");
}

TEST_F(SelectionModel, ResourcePaths) {
  // Uses its own root, since none of the fixture's packages declares a resource. Only "dir" asks
  // for a folder; "img" gives no format and takes a file.
  ModRoot r;
  r.bundle("res", "1.0.0", 5,
           "[[feature]]\nid = \"f\"\nname = \"F\"\n"
           "[[resource]]\nfeature = \"f\"\nid = \"dir\"\nlabel = \"D\"\nformat = \"folder\"\n"
           "[[resource]]\nfeature = \"f\"\nid = \"img\"\nlabel = \"I\"\n");
  r.scan();
  // Writing the file also provides the directory "art", so one call supplies a valid path of both
  // kinds.
  const auto file = r.dir.write("art/bezel.png", "png");
  EXPECT_EQ(thrown_message([&] { r.manager.set_feature_resource_path("res", "f", "dir", file); }),
            "selected resource path is not a directory");
  EXPECT_EQ(thrown_message([&] { r.manager.set_feature_resource_path("res", "f", "img", r.dir / "art"); }),
            "selected resource path is not a file");
  EXPECT_EQ(thrown_message([&] { r.manager.set_feature_resource_path("res", "f", "img", ""); }),
            "resource path is empty");
  // The path itself would suit "img", so the id is the only thing left to refuse.
  EXPECT_EQ(thrown_message([&] { r.manager.set_feature_resource_path("res", "f", "nope", file); }),
            "unknown feature resource");
  ASSERT_NO_THROW(r.manager.set_feature_resource_path("res", "f", "img", file));
  ASSERT_NO_THROW(r.manager.set_feature_resource_path("res", "f", "dir", r.dir / "art"));
  EXPECT_EQ(r.manager.feature_resource_path("res", "f", "img"), file);
}

TEST(ModSelectionCrossPackage, RequirementSwitchesOnAnotherPackagesFeature) {
  // p/f has three requirements. The first holds whenever f is on, and q 1.2.0 satisfies ^1.0.0.
  // The other two apply only while the option "on" is "false", and it starts out as "true".
  ModRoot r;
  r.bundle("p", "1.0.0", 7,
           "[[feature]]\nid = \"f\"\nname = \"F\"\n"
           "[[option]]\nfeature = \"f\"\nid = \"on\"\nlabel = \"On\"\ntype = \"boolean\"\ndefault = \"true\"\n"
           "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"g\"\nversion = \"^1.0.0\"\n"
           "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"h\"\nwhen = { on = \"false\" }\n"
           "[[requirement]]\nfeature = \"f\"\npackage = \"gone\"\nrequires_feature = \"g\"\nwhen = { on = \"false\" }\n");
  r.bundle("q", "1.2.0", 1, "[[feature]]\nid = \"g\"\nname = \"G\"\n[[feature]]\nid = \"h\"\nname = \"H\"\n");
  r.scan();
  ModPackageManager &m = r.manager;
  ASSERT_NO_THROW(m.set_feature_enabled("p", "f", true));
  std::vector<ModResolution::ImplicitFeature> implicit;
  std::vector<ModResolution::Diagnostic> diagnostics;
  std::vector<std::string> errors;
  // The result is a separate set of selections with the required features added. The three output
  // lists are optional, as the calls below with nullptr show.
  const ModSelections eff = m.effective_selections(&implicit, &diagnostics, &errors);
  EXPECT_TRUE(eff.at("q").features.at("g").enabled && eff.at("q").features.at("g").enabled_set);
  EXPECT_FALSE(eff.at("q").features.count("h"));  // its condition does not hold
  ASSERT_EQ(implicit.size(), 1u);
  EXPECT_EQ(implicit[0].required_by_package, "p");
  EXPECT_TRUE(diagnostics.empty() && errors.empty());
  // feature_enabled reports the user's own choice, so it stays false for a feature that is on only
  // because p/f needs it. Code that wants to know about the latter has to ask
  // feature_implicitly_enabled.
  EXPECT_FALSE(m.feature_enabled("q", "g"));
  EXPECT_TRUE(m.feature_implicitly_enabled("q", "g"));
  EXPECT_FALSE(m.selections.count("q"));  // never stored

  ASSERT_NO_THROW(m.set_feature_option("p", "f", "on", "false"));
  // Both lists are emptied before they are reused, so that the counts below can only come from the
  // next call.
  errors.clear();
  diagnostics.clear();
  m.effective_selections(nullptr, &diagnostics, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "p/f requires gone/g, but package gone is not in this build's mod catalog");
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].location, "requirement:gone/g");
  EXPECT_EQ(diagnostics[0].other_package, "gone");
  // The failed requirement on "gone" does not hold up its neighbours: h is switched on by the same
  // option change.
  EXPECT_TRUE(m.feature_implicitly_enabled("q", "h"));

  ASSERT_NO_THROW(m.set_feature_enabled("p", "f", false));
  // Nothing has to be undone in q. The implied state is worked out from p's selection, so it goes
  // away with p/f.
  EXPECT_FALSE(m.feature_implicitly_enabled("q", "g"));
  EXPECT_FALSE(m.feature_enabled("q", "g"));
}

TEST(ModSelectionCrossPackage, VersionAndFeatureReasons) {
  ModRoot r;
  r.bundle("p", "1.0.0", 7,
           "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
           "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"g\"\nversion = \">=2.0.0\"\n"
           "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"zz\"\n");
  r.bundle("q", "1.2.0", 1, "[[feature]]\nid = \"g\"\nname = \"G\"\n");
  r.scan();
  std::vector<std::string> errors;
  // f is on by default, so its requirements count although no setter has run and nothing is stored
  // for p. Each failing one adds its own line, in manifest order.
  r.manager.effective_selections(nullptr, nullptr, &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "p/f requires q/g, but q 1.2.0 does not satisfy >=2.0.0");
  EXPECT_EQ(errors[1], "p/f requires q/zz, but q 1.2.0 has no feature zz");
  // With the selected version missing there is no manifest of q to compare, so this reason
  // replaces the version mismatch reported for q/g above.
  r.manager.selections["q"].version = "9.9.9";
  errors.clear();
  r.manager.effective_selections(nullptr, nullptr, &errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "p/f requires q/g, but the selected version of q is not installed");
}

TEST_F(SelectionModel, DormantSelections) {
  m().selections["gone"].enabled = true;
  m().selections["old"].enabled = true;
  // "old" is installed and therefore not listed, although it is enabled in the same way. "gone" is
  // reported but kept, so listing dormant entries does not delete the user's choice.
  EXPECT_EQ(m().dormant_selections(), std::vector<std::string>{"gone"});
  EXPECT_TRUE(m().selections.count("gone"));
}

TEST_F(SelectionModel, StaleValueIsReturnedAsStored) {
  m().selections["old"].values["fov"] = "5000";
  // The setter would refuse 5000, as it is above the maximum of 120. The getter neither clamps nor
  // replaces it, so callers must expect values outside the declared range.
  EXPECT_EQ(m().feature_option_value("old", "legacy", "fov"), "5000");
}

// A feature that requires one only developers get (stripped from this build)
// cannot be switched on, neither by the user nor by another package's
// requirement; the refusal names the feature.
TEST(SelectionRequirements, ARequiredFeatureThisBuildDropsRefusesTheFeature) {
  ModRoot r;
  r.bundle("dev", "1.0.0", 6,
           "[[feature]]\nid = \"f\"\nname = \"F\"\n[[feature]]\nid = \"d\"\nname = \"D\"\nchannel = \"developer\"\n"
           "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\nrequires_feature = \"d\"\n");
  r.bundle("user", "1.0.0", 7,
           "[[feature]]\nid = \"u\"\nname = \"U\"\ndefault_enabled = true\n"
           "[[requirement]]\nfeature = \"u\"\npackage = \"dev\"\nrequires_feature = \"f\"\n");
  r.scan();
  ModPackageManager &m = r.manager;
  // Confirms the premise first: d is in the manifest but has been dropped by the scan, while the
  // constraint that names it is still there.
  ASSERT_EQ(m.selected_feature("dev", "d"), nullptr);
  EXPECT_EQ(thrown_message([&] { m.set_feature_enabled("dev", "f", true); }), "f: has an invalid feature requirement");
  EXPECT_FALSE(m.feature_enabled("dev", "f"));
  // A refused change must not leave even an empty entry behind for the package.
  EXPECT_FALSE(m.selections.count("dev"));
  std::vector<ModResolution::ImplicitFeature> implicit;
  std::vector<std::string> errors;
  m.effective_selections(&implicit, nullptr, &errors);
  EXPECT_TRUE(implicit.empty());
  // The reason from inside dev is passed on as the tail of the message for user/u, so the user
  // sees both ends of the chain.
  EXPECT_EQ(errors, std::vector<std::string>{"user/u requires dev/f, but f: has an invalid feature requirement"});
}

// The requirement walk the per-frame queries use answers with the refusal
// instead of throwing it; the setters' form throws the same text, and a walk
// that succeeds switches the chain on in either form.
TEST(SelectionRequirements, TheRefusalFormAnswersWhatTheThrowingFormThrows) {
  ModRoot r;
  r.bundle("dev", "1.0.0", 6,
           "[[feature]]\nid = \"f\"\nname = \"F\"\n[[feature]]\nid = \"g\"\nname = \"G\"\n[[feature]]\nid = \"h\"\n"
           "name = \"H\"\n[[feature]]\nid = \"d\"\nname = \"D\"\nchannel = \"developer\"\n"
           "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\nrequires_feature = \"d\"\n"
           "[[constraint]]\nfeature = \"g\"\nkind = \"requires_feature\"\nrequires_feature = \"h\"\n");
  r.scan();
  const ModPackage *p = r.manager.selected_package("dev");
  ASSERT_NE(p, nullptr);
  ModSelection selection;
  std::set<std::string> visited;
  EXPECT_EQ(apply_feature_requirements_or_refusal(*p, selection, "f", visited),
            "f: has an invalid feature requirement");
  // The refused walk may have left names in the set. Starting the second form from an empty set
  // keeps those from affecting its answer.
  visited.clear();
  EXPECT_EQ(thrown_message([&] { apply_feature_requirements(*p, selection, "f", visited); }),
            "f: has an invalid feature requirement");
  ModSelection chain;
  visited.clear();
  // An empty string means success, so callers must test for emptiness and not for a particular
  // text.
  EXPECT_EQ(apply_feature_requirements_or_refusal(*p, chain, "g", visited), "");
  EXPECT_TRUE(chain.features["h"].enabled && chain.features["h"].enabled_set);
  // After a successful walk the set is empty again and can be handed to the next walk as it is.
  EXPECT_TRUE(visited.empty());
}
