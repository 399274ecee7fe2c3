/*
 * Checks how ModPackageManager::resolve turns installed packages and the user's selections into a
 * plan or a list of errors. As a rule, manifests are placed under a temporary root, scan reads
 * them, selections are changed, and resolve is called with a game id, an executable digest and a
 * disc digest. The DemoMods tests use copies of the demo packages and compare plan text and
 * fingerprints; the ModResolve tests write small manifests of their own. Plugins and resolvers are
 * registered outside the manager, so tests that use them clear them first.
 */
#include <gtest/gtest.h>

#include "mods/mod_plan.h"
#include "mods/mod_registry.h"
#include "mods/mod_values.h"
#include "tests/mods/mod_fixture.h"

using namespace MorvathenV4;
namespace fs = std::filesystem;

namespace {

const std::string kGame = "SLUS_007.43";
// The disc digest the example plans were worked out for.
const std::string kDisc = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const fs::path kDemoMods = fs::path(MORV_SOURCE_DIR) / "guest/demo/mods";
const fs::path kExpected = fs::path(MORV_SOURCE_DIR) / "tests/mods/expected";

void glow() {}

// A mods root holding a copy of the demo packages, copied in `order`.
class DemoMods : public ::testing::Test {
 protected:
  // demo.glow has to be registered before a test resolves, because an enabled glow feature without
  // it is an error. If an assertion in copy_packages fails here, googletest skips the test body.
  void SetUp() override {
    mod_clear_plugins_for_tests();
    mod_register_activation_plugin("demo.glow", glow);
    copy_packages({"demo-tweaks", "spin-boost", "spin-classic", "title-text"});
  }
  void TearDown() override { mod_clear_plugins_for_tests(); }

  void copy_packages(const std::vector<std::string> &order) {
    fs::create_directories(dir / "bundled");
    for (const std::string &id : order)
      fs::copy(kDemoMods / "bundled" / id, dir / "bundled" / id, fs::copy_options::recursive);
    ASSERT_NO_THROW(manager.scan());
    ASSERT_TRUE(manager.ignored_manifests.empty()) << manager.ignored_manifests[0];
  }

  // The tweaks scenario: speed 64, title colour 0xF0C030, glow on, and the
  // spin-boost package whose write collides with the speed write.
  void select_tweaks(ModPackageManager &m) {
    ASSERT_NO_THROW(m.set_feature_option("demo-tweaks", "spin", "speed", "64"));
    ASSERT_NO_THROW(m.set_feature_enabled("demo-tweaks", "glow", true));
    // Option values are decimal text: 240 * 65536 + 192 * 256 + 48 = 15777840 is 0xF0C030.
    ASSERT_NO_THROW(m.set_feature_option("demo-tweaks", "title", "colour", "15777840"));
    ASSERT_NO_THROW(m.set_enabled("spin-boost", true));
  }

  // Rebuilds the text whose SHA-256 is the plan's fingerprint. The disc digest is not taken from
  // the plan, so the result matches a plan that was resolved with kDisc.
  std::string text_of(const ModResolution &plan) const {
    return canonical_resolution(plan.packages, plan.selections, plan.writes, plan.overlays, plan.derived_discs,
                                plan.plugins, plan.resources, kDisc);
  }

  // Must stay above manager, which is built from its path; members are initialised in the order of
  // declaration.
  TempDir dir;
  ModPackageManager manager{dir.path()};
};

}  // namespace

TEST_F(DemoMods, NothingSelectedIsTheEmptyPlan) {
  // demo-tweaks' spin feature is on by default, but speed 24 is the stock byte.
  const ModResolution plan = manager.resolve(kGame, "", "");
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.packages.size(), 1u);
  EXPECT_TRUE(plan.writes.empty());
  // A root that was not created and not scanned still resolves to a valid plan. The manager is a
  // temporary, gone by the next line, so just the flag and the fingerprint are read afterwards.
  const ModResolution none = ModPackageManager(dir / "empty").resolve(kGame, "", "");
  ASSERT_TRUE(none.ok);
  // sha256 of the 13 bytes "source_disc=\n", from coreutils' sha256sum.
  EXPECT_EQ(none.fingerprint, "21030b12b8aebc0d759d56d37deff28f08b576762138d3cd6e28de73cd65c87b");
}

TEST_F(DemoMods, TextPatchPlan) {
  ASSERT_NO_THROW(manager.set_feature_enabled("demo-tweaks", "spin", false));
  ASSERT_NO_THROW(manager.set_enabled("title-text", true));
  const ModResolution plan = manager.resolve(kGame, "", kDisc);
  ASSERT_TRUE(plan.ok) << (plan.errors.empty() ? "" : plan.errors[0]);
  ASSERT_EQ(plan.packages.size(), 1u);  // demo-tweaks has no enabled feature left
  EXPECT_EQ(text_of(plan), read_file(kExpected / "title-text.plan"));
  // From sha256sum of the checked-in plan text.
  EXPECT_EQ(plan.fingerprint, "8bc0afea28574ab00588571eaef88f9bd1e235e414d162fbb0279506332bb405");
}

TEST_F(DemoMods, FeaturePackagePlanWithCollision) {
  select_tweaks(manager);
  const ModResolution plan = manager.resolve(kGame, "", kDisc);
  ASSERT_TRUE(plan.ok) << (plan.errors.empty() ? "" : plan.errors[0]);
  EXPECT_EQ(text_of(plan), read_file(kExpected / "demo-tweaks.plan"));
  EXPECT_EQ(plan.fingerprint, "741c7cc7e1201601983620dd7ab422a78827c9e6d1aaa8943509d9aa611eb56c");
  // A collision between two packages is a diagnostic, not an error: ok stays true and the
  // fingerprint is still given.
  ASSERT_EQ(plan.diagnostics.size(), 1u);
  EXPECT_EQ(plan.diagnostics[0].message,
            "spin-boost/legacy collides at main_exe:0x80013de0-0x80013de1 with demo-tweaks/spin");
  EXPECT_EQ(plan.diagnostics[0].other_feature, "spin");
}

TEST_F(DemoMods, ConflictingPackagesEmptyThePlan) {
  ASSERT_NO_THROW(manager.set_enabled("spin-boost", true));
  ASSERT_NO_THROW(manager.set_enabled("spin-classic", true));
  const ModResolution plan = manager.resolve(kGame, "", kDisc);
  EXPECT_FALSE(plan.ok);
  // The pair is reported once, from the side of spin-classic, and an error empties the plan so
  // that no part of it can be applied.
  EXPECT_EQ(plan.errors, std::vector<std::string>{"spin-classic conflicts with spin-boost"});
  EXPECT_TRUE(plan.packages.empty() && plan.writes.empty());
  EXPECT_TRUE(plan.fingerprint.empty());
}

TEST_F(DemoMods, OtherGameIsNotTargeted) {
  ASSERT_NO_THROW(manager.set_enabled("title-text", true));
  // demo-tweaks is refused too although nothing here enables it: its default-on feature makes it
  // active. Errors are gathered per package rather than ending at the first.
  const ModResolution plan = manager.resolve("SLUS_000.01", "", kDisc);
  EXPECT_EQ(plan.errors, (std::vector<std::string>{"package does not target this game/image: demo-tweaks",
                                                   "package does not target this game/image: title-text"}));
}

TEST_F(DemoMods, MissingGlowPluginFailsTheFeature) {
  select_tweaks(manager);
  // Cleared after the selections were made, so it is resolve that notices the missing plugin.
  mod_clear_plugins_for_tests();
  const ModResolution plan = manager.resolve(kGame, "", kDisc);
  EXPECT_EQ(plan.errors, std::vector<std::string>{"demo-tweaks/glow: trusted plugin is unavailable: demo.glow"});
}

TEST_F(DemoMods, FingerprintIgnoresCatalogOrder) {
  select_tweaks(manager);
  TempDir other_dir;
  ModPackageManager other(other_dir.path());
  fs::create_directories(other_dir / "bundled");
  // The reverse of the order used in SetUp. The roots also have different paths, so the equal
  // fingerprints show that neither copy order nor location enters the text.
  for (const char *id : {"title-text", "spin-classic", "spin-boost", "demo-tweaks"})
    fs::copy(kDemoMods / "bundled" / id, other_dir / "bundled" / id, fs::copy_options::recursive);
  ASSERT_NO_THROW(other.scan());
  select_tweaks(other);
  EXPECT_EQ(other.resolve(kGame, "", kDisc).fingerprint, manager.resolve(kGame, "", kDisc).fingerprint);
}

TEST_F(DemoMods, FingerprintFollowsEveryByteOfThePlan) {
  select_tweaks(manager);
  const ModResolution plan = manager.resolve(kGame, "", kDisc);
  const std::string text = text_of(plan);
  for (size_t i = 0; i < text.size(); ++i) {
    std::string changed = text;
    // Flipping the lowest bit changes the byte whatever it holds, for example '0' (0x30) to '1'
    // (0x31).
    changed[i] = char(changed[i] ^ 1);
    EXPECT_NE(fingerprint_text(changed), plan.fingerprint) << i;
  }
  // Every input of the text moves it: the disc, an option of a disabled
  // feature, a write's bytes.
  EXPECT_NE(manager.resolve(kGame, "", std::string(64, '0')).fingerprint, plan.fingerprint);
  // The copy carries the scanned catalog and the selections with it, so it can be resolved without
  // another scan, and manager keeps its own selections.
  ModPackageManager copy = manager;
  ASSERT_NO_THROW(copy.set_feature_enabled("demo-tweaks", "glow", false));
  // Taken with glow already off, so the next difference comes from the pulse option and not from
  // the switch.
  const std::string without_glow = copy.resolve(kGame, "", kDisc).fingerprint;
  ASSERT_NO_THROW(copy.set_feature_option("demo-tweaks", "glow", "pulse", "true"));
  EXPECT_NE(copy.resolve(kGame, "", kDisc).fingerprint, without_glow);
  ASSERT_NO_THROW(copy.set_feature_option("demo-tweaks", "spin", "speed", "68"));
  EXPECT_NE(copy.resolve(kGame, "", kDisc).fingerprint, without_glow);
}

TEST(ModResolve, ActiveSetRules) {
  ModRoot r;
  r.bundle("auto", "1.0.0", 1, "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
  r.dir.write("bundled/exact/1.0.0/manifest.toml",
              "format_version = 1\nid = \"exact\"\nversion = \"1.0.0\"\nname = \"E\"\n"
              "[[target]]\ngame_id = \"G\"\nexe_sha256 = \"e\"\ndisc_sha256 = \"d\"\n");
  r.bundle("a", "1.0.0", 1, "[[dependency]]\nid = \"b\"\n");
  r.bundle("b", "1.0.0", 1, "[[dependency]]\nid = \"a\"\n");
  r.scan();
  ModPackageManager &m = r.manager;
  EXPECT_TRUE(m.resolve("anything", "", "").ok);  // "*" and empty digests match any game and image
  m.selections["exact"].enabled = true;
  EXPECT_TRUE(m.resolve("G", "e", "d").ok);
  // Not installed, and no version is named: such a selection is passed over without an error.
  // Compare a below, whose named version 2.0.0 is missing and is reported.
  m.selections["gone"].enabled = true;
  m.selections["a"].enabled = true;
  m.selections["b"].enabled = true;
  // Game and executable match; the disc digest alone, x against d, is enough to refuse exact.
  const ModResolution plan = m.resolve("G", "e", "x");
  EXPECT_EQ(plan.errors,
            (std::vector<std::string>{"package does not target this game/image: exact", "dependency cycle includes a"}));
  // With this version missing, a drops out, so b lacks its dependency and there is no cycle left
  // to report.
  m.selections["a"].version = "2.0.0";
  EXPECT_EQ(m.resolve("G", "e", "d").errors,
            (std::vector<std::string>{"selected package/version is not installed: a", "b requires enabled package a"}));
}

TEST(ModResolve, DependencyVersions) {
  // A caret accepts the same major number from the given version upwards: ^1.2.0 takes 1.9.0 but
  // not 1.1.9 or 2.0.0. Major 0 gets no narrower range, so ^0.3.0 takes 0.9.0. A bare version must
  // match exactly.
  struct Case {
    const char *required, *present;
    bool ok;
  } cases[] = {{"^1.2.0", "1.9.0", true}, {"^1.2.0", "2.0.0", false}, {"^1.2.0", "1.1.9", false},
               {"^0.3.0", "0.9.0", true}, {"1.2.0", "1.2.0", true},  {"1.2.0", "1.2.1", false}};
  for (const Case &c : cases) {
    ModRoot r;
    r.bundle("app", "1.0.0", 1, std::string("[[dependency]]\nid = \"lib\"\nversion = \"") + c.required + "\"\n");
    r.bundle("lib", c.present, 1, "");
    r.scan();
    r.manager.selections["app"].enabled = true;
    r.manager.selections["lib"].enabled = true;
    const ModResolution plan = r.manager.resolve("g", "", "");
    EXPECT_EQ(plan.ok, c.ok) << c.required << " " << c.present;
    if (plan.ok) {
      ASSERT_EQ(plan.packages.size(), 2u);
      EXPECT_EQ(plan.packages[0]->id, "lib");  // dependencies first
    } else {
      EXPECT_EQ(plan.errors, std::vector<std::string>{std::string("app requires lib ") + c.required});
    }
  }
}

TEST(ModResolve, ConstraintsAndValuesAreChecked) {
  ModRoot r;
  r.bundle("p", "1.0.0", 4,
           "[[feature]]\nid = \"a\"\nname = \"A\"\n[[feature]]\nid = \"b\"\nname = \"Beta\"\n"
           "[[option]]\nfeature = \"a\"\nid = \"x\"\nlabel = \"X\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
           "[[option]]\nfeature = \"a\"\nid = \"y\"\nlabel = \"Y\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 3\n"
           "[[option]]\nfeature = \"a\"\nid = \"z\"\nlabel = \"Z\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 5\n"
           "[[option]]\nfeature = \"a\"\nid = \"w\"\nlabel = \"W\"\ntype = \"boolean\"\n"
           "[[constraint]]\nfeature = \"a\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\n"
           "options = [\"x\", \"y\", \"z\"]\n"
           "[[constraint]]\nfeature = \"a\"\nkind = \"requires_feature\"\nrequires_feature = \"b\"\n");
  r.scan();
  ModPackageManager &m = r.manager;
  // 1 <= 3 holds and 3 <= 2 fails, so the message names Y and Z by label. Feature b is off as
  // well, yet the second constraint is not reported: the first failure ends the check of the
  // feature.
  m.selections["p"].features["a"] = {true, true, {{"x", "1"}, {"y", "3"}, {"z", "2"}}, {}};
  EXPECT_EQ(m.resolve("g", "", "").errors,
            std::vector<std::string>{"p/a: Y must be less than or equal to Z"});
  // Replacing the map drops x, y and z back to their defaults 1, 3 and 5, which are in order, and
  // b is enabled next, so the bad boolean is the one error left.
  m.selections["p"].features["a"].values = {{"w", "maybe"}};
  m.selections["p"].features["b"] = {true, true, {}, {}};
  EXPECT_EQ(m.resolve("g", "", "").errors, std::vector<std::string>{"p/a: invalid value for w"});
  m.selections["p"].features["a"].values.clear();
  m.selections["p"].features["b"].enabled = false;
  EXPECT_EQ(m.resolve("g", "", "").errors, std::vector<std::string>{"p/a: requires Beta to be enabled"});
}

TEST(ModResolve, BuiltinResolvers) {
  mod_clear_builtin_resolvers_for_tests();
  ModRoot r;
  r.bundle("b", "1.0.0", 1, "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n",
           "resolver = \"builtin:demo\"\n");
  r.scan();
  EXPECT_EQ(r.manager.resolve("g", "", "").errors,
            std::vector<std::string>{"b: built-in resolver is unavailable: demo"});
  int calls = 0;
  // The lambda holds a reference to calls, so it has to be cleared from the registry before this
  // test returns.
  ASSERT_TRUE(mod_register_builtin_resolver(
      "demo", [&](const ModPackage &p, const ModSelection &, const ModBuiltinResolverContext &ctx,
                  std::vector<ModResolution::Write> &writes, std::vector<std::string> &) {
        ++calls;
        EXPECT_TRUE(ctx.packages.count("b"));
        ModResolution::Write w;
        w.address = 0x80010000;
        w.guard = {1, 2, 3};
        // Offset 0 with two bytes covers 0 and 1, and offset 1 covers 1 again. Both fields lie
        // inside the three guarded bytes, so the overlap is what makes the write invalid.
        w.fields = {{0, {4, 4}}, {1, {5}}};  // overlapping fields
        w.package = p.id;
        w.feature = "f";
        writes.push_back(w);
        return true;
      }));
  EXPECT_EQ(r.manager.resolve("g", "", "").errors, std::vector<std::string>{"b/f: resolver emitted invalid write"});
  EXPECT_EQ(calls, 1);
  mod_clear_builtin_resolvers_for_tests();
  ASSERT_TRUE(mod_register_builtin_resolver(
      "demo", [](const ModPackage &, const ModSelection &, const ModBuiltinResolverContext &,
                 std::vector<ModResolution::Write> &, std::vector<std::string> &) { return false; }));
  EXPECT_EQ(r.manager.resolve("g", "", "").errors, std::vector<std::string>{"b: built-in resolver failed"});
  mod_clear_builtin_resolvers_for_tests();
}

TEST(ModResolve, OverlaysResourcesAndDerivedDiscs) {
  ModRoot r;
  const std::string payload = "payload", sha = fingerprint_text(payload);
  r.dir.write("bundled/ov/1.0.0/o.bin", payload);
  r.bundle("ov", "1.0.0", 5,
           "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
           "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\nrequired = true\n"
           "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 4096\nfile = \"o.bin\"\nsha256 = \"" + sha +
               "\"\n",
           "");
  // The overlay needs an exact disc on every target.
  const fs::path m = r.dir / "bundled/ov/1.0.0/manifest.toml";
  std::string text = read_file(m);
  // The 14 characters are the whole game_id line with its newline. If bundle wrote that line
  // differently, find would return npos and replace would throw.
  text.replace(text.find("game_id = \"*\"\n"), 14, "game_id = \"*\"\ndisc_sha256 = \"" + std::string(64, 'd') + "\"\n");
  r.dir.write("bundled/ov/1.0.0/manifest.toml", text);
  r.dir.write("bundled/dd/1.0.0/d.vcdiff", "delta");
  r.dir.write("bundled/dd2/1.0.0/d.vcdiff", "delta");
  const std::string derived = "[[derived_disc]]\npatch = \"d.vcdiff\"\npatch_sha256 = \"" + std::string(64, 'a') +
                              "\"\noutput_size = 2352\noutput_sha256 = \"" + std::string(64, 'b') + "\"\n";
  r.bundle("dd", "1.0.0", 1, derived);
  r.bundle("dd2", "1.0.0", 1, derived);
  r.scan();
  ModPackageManager &mm = r.manager;
  const std::string disc(64, 'd');
  EXPECT_EQ(mm.resolve("g", "", disc).errors, std::vector<std::string>{"ov/f: required resource not selected: art"});
  const fs::path art = r.dir.write("art.png", "png");
  ASSERT_NO_THROW(mm.set_feature_resource_path("ov", "f", "art", art));
  ModResolution plan = mm.resolve("g", "", disc);
  ASSERT_TRUE(plan.ok) << plan.errors[0];
  ASSERT_EQ(plan.overlays.size(), 1u);
  EXPECT_EQ(plan.overlays[0].payload, ModBytes(payload.begin(), payload.end()));
  ASSERT_EQ(plan.resources.size(), 1u);
  EXPECT_EQ(plan.resources[0].path, art);
  // The patch file holds the text delta and its digest is 64 times a; resolve lists the derived
  // disc without comparing the two.
  mm.selections["dd"].enabled = true;
  plan = mm.resolve("g", "", disc);
  ASSERT_TRUE(plan.ok);
  ASSERT_EQ(plan.derived_discs.size(), 1u);
  EXPECT_EQ(plan.derived_discs[0].provider, "dd");
  // Each provider yields a whole disc image, so a plan can hold one.
  mm.selections["dd2"].enabled = true;
  EXPECT_EQ(mm.resolve("g", "", disc).errors,
            std::vector<std::string>{"more than one derived-disc provider is active: dd, dd2"});
  mm.selections["dd2"].enabled = false;
  // Seven bytes as before, so the digest is what gives the change away. The file is read again by
  // this resolve, not remembered from the last one.
  r.dir.write("bundled/ov/1.0.0/o.bin", "PAYLOAD");
  EXPECT_EQ(mm.resolve("g", "", disc).errors,
            std::vector<std::string>{"ov/f: overlay payload changed after installation"});
  fs::remove(r.dir / "bundled/ov/1.0.0/o.bin");
  EXPECT_EQ(mm.resolve("g", "", disc).errors,
            std::vector<std::string>{"ov/f: cannot open " + (r.dir / "bundled/ov/1.0.0/o.bin").string()});
}
