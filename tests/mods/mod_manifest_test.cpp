/*
 * Checks the manifest rules for header keys, features, options, resources, constraints,
 * requirements and plugins, plus the cleaning of texts for display. Four functions build tables of
 * manifest texts with the expected refusal, and run reads each one in a fresh temporary directory
 * and compares the outcome. Further tests read single manifests and check the records they yield,
 * the default values of the record types and the wording of errors that quote a path or a line.
 * The last test calls display_text directly with malformed and overlong UTF-8.
 */
#include <gtest/gtest.h>

#include "mods/mod_values.h"
#include "tests/mods/mod_manifest_test.h"

using namespace MorvathenV4;

namespace {

// "*" as reason means that some non-empty message is required without fixing its words; run gives
// it that meaning.
struct Case {
  const char *name;
  std::string text;
  std::string reason;  // empty: accepted
};

// Top-level keys go in through top. Text appended after the header falls into its [[target]] table
// until another table starts, because a TOML key belongs to the last table header above it. For
// the same reason some rows put conflicts or an empty feature array in front of H.
std::string H(int fv, const std::string &top = "") { return manifest_header(fv, top); }
std::string F(int fv) { return with_feature(fv); }
// A second feature without options, so a reference to option "n" through "g" has nothing to find.
const std::string kFeatureG = "[[feature]]\nid = \"g\"\nname = \"G\"\n";

std::vector<Case> header_cases() {
  const std::string body = "name = \"P\"\n[[target]]\ngame_id = \"*\"\n";
  return {
      {"accepted", H(1), ""},
      {"format 8", "format_version = 8\nid = \"p\"\nversion = \"1.0.0\"\n" + body, "unsupported format_version"},
      {"format 0", "format_version = 0\nid = \"p\"\nversion = \"1.0.0\"\n" + body, "unsupported format_version"},
      {"bad id first", "format_version = 1\nid = \"P\"\nversion = \"1.0.0\"\nname = \"\"\n[[target]]\ngame_id = \"*\"\n",
       "invalid package id"},
      {"bad version", "format_version = 1\nid = \"p\"\nversion = \"1.0\"\n" + body, "invalid semantic version"},
      {"version escaping the catalog", "format_version = 1\nid = \"p\"\nversion = \"1.0.0-/../../x\"\n" + body,
       "invalid semantic version"},
      {"empty name", "format_version = 1\nid = \"p\"\nversion = \"1.0.0\"\nname = \"\"\n[[target]]\ngame_id = \"*\"\n",
       "package name is empty"},
      {"resolver", H(1, "resolver = \"magic\"\n"), "resolver must be declarative or builtin:<id>"},
      {"resolver builtin without name", H(1, "resolver = \"builtin:\"\n"), ""},
      {"save compatibility", H(1, "save_compatibility = \"separate\"\n"),
       "save_compatibility must be shared or isolated"},
      {"author link name", H(1) + "[[author_link]]\nname = \"\"\nurl = \"https://a\"\n",
       "empty or duplicate author link name"},
      {"author link duplicate",
       H(1) + "[[author_link]]\nname = \"x\"\nurl = \"https://a\"\n[[author_link]]\nname = \"x\"\nurl = \"https://b\"\n",
       "empty or duplicate author link name"},
      {"author link url", H(1) + "[[author_link]]\nname = \"x\"\nurl = \"ftp://a\"\n",
       "author link URL must use http or https"},
      {"source url capitals", H(1, "source_url = \"HTTPS://a\"\n"), "source URL must use http or https"},
      {"channel", H(1, "channel = \"Stable\"\n"), "channel must be stable, experimental or developer"},
      {"empty game id", "format_version = 1\nid = \"p\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\ngame_id = \"\"\n",
       "target game_id is empty"},
      {"no target", "format_version = 1\nid = \"p\"\nversion = \"1.0.0\"\nname = \"P\"\n",
       "package has no [[target]] entries"},
      {"dependency id", H(1) + "[[dependency]]\nid = \"Q\"\n", "invalid dependency id"},
      {"conflict id", "conflicts = [\"q\", \"R\"]\n" + H(1), "invalid conflict id"},
  };
}

std::vector<Case> feature_cases() {
  const std::string opt = "[[option]]\nfeature = \"f\"\nid = \"o\"\nlabel = \"O\"\n";
  const std::string legacy_opt = "[[option]]\nid = \"o\"\nlabel = \"O\"\n";
  // Integer defaults have to lie on the grid counted from min: with min 0, max 10 and step 3 that
  // is 0, 3, 6 and 9, so 4 fails, 9 passes and 10 fails although it equals max. A step written as
  // the string "3" has the wrong type and counts as 1, which makes 4 selectable. Option ids are
  // unique within a feature, not across the package: "n" may occur in both f and g, and a resource
  // may share an option's id.
  return {
      {"feature channel below 6", H(5) + "[[feature]]\nid = \"f\"\nname = \"F\"\nchannel = \"stable\"\n",
       "per-feature channel requires format_version 6"},
      {"feature channel text", H(6) + "[[feature]]\nid = \"f\"\nname = \"F\"\nchannel = \"beta\"\n",
       "channel must be stable, experimental or developer"},
      {"duplicate feature", F(1) + "[[feature]]\nid = \"f\"\nname = \"F2\"\n", "invalid or duplicate feature id"},
      {"feature name", H(1) + "[[feature]]\nid = \"f\"\nname = \"\"\n", "feature name is empty"},
      {"empty feature array", "feature = []\n" + H(1), "package has no [[feature]] entries"},
      {"option unknown feature", F(1) + "[[option]]\nfeature = \"x\"\nid = \"o\"\nlabel = \"O\"\ntype = \"boolean\"\n",
       "option references unknown feature"},
      {"option duplicate", F(1) + "[[option]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"N2\"\ntype = \"boolean\"\n",
       "invalid or duplicate option id"},
      {"same option id in two features",
       F(1) + kFeatureG + "[[option]]\nfeature = \"g\"\nid = \"n\"\nlabel = \"N\"\ntype = \"boolean\"\n", ""},
      {"boolean default True", F(1) + opt + "type = \"boolean\"\ndefault = \"True\"\n",
       "boolean default must be true or false"},
      {"choice default", F(1) + opt + "type = \"choice\"\ndefault = \"c\"\n[[option.choice]]\nvalue = \"a\"\nlabel = \"A\"\n",
       "choice default is not declared"},
      {"choice without choices", F(1) + opt + "type = \"choice\"\ndefault = \"a\"\nchoice = []\n",
       "choice default is not declared"},
      {"integer default off step", F(1) + opt + "type = \"integer\"\nmin = 0\nmax = 10\nstep = 3\ndefault = 4\n",
       "invalid integer bounds/default"},
      {"integer default at max off step", F(1) + opt + "type = \"integer\"\nmin = 0\nmax = 10\nstep = 3\ndefault = 10\n",
       "invalid integer bounds/default"},
      {"integer default on step", F(1) + opt + "type = \"integer\"\nmin = 0\nmax = 10\nstep = 3\ndefault = 9\n", ""},
      {"string step counts as 1", F(1) + opt + "type = \"integer\"\nmin = 0\nmax = 10\nstep = \"3\"\ndefault = 4\n", ""},
      {"unknown type", F(1) + opt + "type = \"float\"\n", "unknown option type"},
      {"disabled_by itself", F(1) + opt + "type = \"boolean\"\ndisabled_by = \"o\"\n",
       "option disabled_by references itself"},
      {"disabled_by integer", F(1) + opt + "type = \"boolean\"\ndisabled_by = \"n\"\n",
       "option disabled_by must name a boolean option in the same feature"},
      {"disabled_by boolean", F(1) + opt + "type = \"boolean\"\ndisabled_by = \"b\"\n", ""},
      {"legacy option ignores feature key", H(1) + "[[option]]\nfeature = \"zzz\"\nid = \"o\"\nlabel = \"O\"\ntype = \"boolean\"\n",
       ""},
      {"resources below 5", F(4) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\n",
       "resources require format_version 5"},
      {"resource feature", F(5) + "[[resource]]\nfeature = \"x\"\nid = \"r\"\nlabel = \"R\"\n",
       "resource references unknown feature"},
      {"resource duplicate",
       F(5) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\n[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\n",
       "invalid or duplicate resource id"},
      {"resource shares an option id", F(5) + "[[resource]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"R\"\n", ""},
      {"resource label", F(5) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"\"\n", "resource label is empty"},
      {"resource format", F(5) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"zip\"\n",
       "resource format must be file or directory"},
      {"resource folder", F(5) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"folder\"\n", ""},
      {"legacy option and missing type", H(1) + legacy_opt, "*"},
  };
}

std::vector<Case> constraint_cases() {
  // The defaults are 5 for lo and 3 for hi, so lo <= hi fails with them and lo >= hi holds; the
  // same two options serve both directions. The labels differ from the ids because the refusal
  // message quotes the labels.
  const std::string ints =
      "[[option]]\nfeature = \"f\"\nid = \"lo\"\nlabel = \"Low\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 5\n"
      "[[option]]\nfeature = \"f\"\nid = \"hi\"\nlabel = \"High\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 3\n";
  const std::string ordered = "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\n";
  // Ends before the requires_feature key, which the row has to supply, so the required feature
  // need not be g.
  const std::string requires_g = "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\n";
  // The option of a requires_feature constraint is looked up in the required feature, not in the
  // owner: "n" exists in f, so asking g for it is an unknown option. Asked of f, the value "3"
  // falls off the step of 2 while "6" is selectable. The row "constraints below 3" also names n
  // twice, so the version has to be checked before the option list.
  return {
      {"constraints below 3", F(2) + ordered + "direction = \"nondecreasing\"\noptions = [\"n\", \"n\"]\n",
       "constraints require format_version 3"},
      {"constraint feature", F(3) + "[[constraint]]\nfeature = \"x\"\nkind = \"ordered_integer\"\n",
       "constraint references unknown feature"},
      {"legacy constraint names legacy",
       H(3) + "[[option]]\nid = \"a\"\nlabel = \"A\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
              "[[option]]\nid = \"c\"\nlabel = \"C\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 2\n"
              "[[constraint]]\nfeature = \"legacy\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\n"
              "options = [\"a\", \"c\"]\n",
       ""},
      {"direction", F(3) + ints + ordered + "direction = \"up\"\noptions = [\"lo\", \"hi\"]\n",
       "ordered_integer direction must be nondecreasing or nonincreasing"},
      {"one option", F(3) + ints + ordered + "direction = \"nondecreasing\"\noptions = [\"lo\"]\n",
       "ordered_integer requires at least two options"},
      {"boolean option", F(3) + ints + ordered + "direction = \"nondecreasing\"\noptions = [\"lo\", \"b\"]\n",
       "ordered_integer must reference same-feature integer options"},
      {"duplicate option", F(3) + ints + ordered + "direction = \"nondecreasing\"\noptions = [\"lo\", \"hi\", \"lo\"]\n",
       "ordered_integer contains a duplicate option"},
      {"defaults broken", F(3) + ints + ordered + "direction = \"nondecreasing\"\noptions = [\"lo\", \"hi\"]\n",
       "constraint defaults are invalid: Low must be less than or equal to High"},
      {"defaults hold", F(3) + ints + ordered + "direction = \"nonincreasing\"\noptions = [\"lo\", \"hi\"]\n", ""},
      {"requires_feature below 4", F(3) + kFeatureG + requires_g + "requires_feature = \"g\"\n",
       "requires_feature constraints require format_version 4"},
      {"requires unknown feature", F(4) + requires_g + "requires_feature = \"x\"\n",
       "requires_feature references unknown feature"},
      {"requires option alone", F(4) + kFeatureG + requires_g + "requires_feature = \"g\"\nrequires_option = \"n\"\n",
       "requires_feature option constraint requires both requires_option and requires_value"},
      {"requires unknown option",
       F(4) + kFeatureG + requires_g + "requires_feature = \"g\"\nrequires_option = \"n\"\nrequires_value = \"2\"\n",
       "requires_feature references unknown option"},
      {"requires invalid value",
       F(4) + requires_g + "requires_feature = \"f\"\nrequires_option = \"n\"\nrequires_value = \"3\"\n",
       "requires_feature references invalid option value"},
      {"requires valid value",
       F(4) + requires_g + "requires_feature = \"f\"\nrequires_option = \"n\"\nrequires_value = \"6\"\n", ""},
      {"unknown kind", F(4) + "[[constraint]]\nfeature = \"f\"\nkind = \"sum\"\n", "unknown constraint kind"},
  };
}

std::vector<Case> requirement_cases() {
  // Neither q nor g is declared in these texts, and a requirement naming them can still be
  // accepted. Reading a manifest checks the form of a requirement, not whether the other package
  // is there.
  const std::string req = "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"g\"\n";
  // The pair when_option/when_value and the when table feed one set of conditions. Naming n in
  // both is accepted if the values agree ("2" and "2") and refused if they differ ("2" and "4").
  // Values must be ones the option can take: "yes" is none for a boolean, and "5" is off the step
  // of n. The version key may be left out, but not given empty.
  return {
      {"legacy requirement", H(7) + "[[requirement]]\nfeature = \"legacy\"\npackage = \"q\"\nrequires_feature = \"g\"\n",
       "requirements require explicit [[feature]] ownership"},
      {"requirement below 7", F(6) + req, "requirements require format_version 7"},
      {"requirement unknown key", F(7) + req + "colour = \"red\"\n", "requirement has unknown field: colour"},
      {"requirement feature", F(7) + "[[requirement]]\nfeature = \"x\"\npackage = \"q\"\nrequires_feature = \"g\"\n",
       "requirement references unknown feature"},
      {"requirement bad id", F(7) + "[[requirement]]\nfeature = \"f\"\npackage = \"Q\"\nrequires_feature = \"g\"\n",
       "requirement references an invalid id"},
      {"requirement own package", F(7) + "[[requirement]]\nfeature = \"f\"\npackage = \"p\"\nrequires_feature = \"zz\"\n",
       "requirement names its own package; use a requires_feature [[constraint]] instead"},
      {"requirement empty version", F(7) + req + "version = \"\"\n", "requirement version is empty"},
      {"requirement condition half", F(7) + req + "when_option = \"b\"\n",
       "requirement condition requires both when_option and when_value"},
      {"requirement conflicting when", F(7) + req + "when_option = \"n\"\nwhen_value = \"2\"\nwhen = { n = \"4\" }\n",
       "requirement has conflicting conditions for n"},
      {"requirement same when", F(7) + req + "when_option = \"n\"\nwhen_value = \"2\"\nwhen = { n = \"2\" }\n", ""},
      {"requirement unknown option", F(7) + req + "when = { zz = \"1\" }\n", "requirement references unknown option"},
      {"requirement bad value", F(7) + req + "when = { b = \"yes\" }\n",
       "requirement condition has invalid option value"},
      {"plugin in legacy", H(5) + "[[plugin]]\nfeature = \"legacy\"\nid = \"x\"\n",
       "plugins require explicit [[feature]] ownership"},
      {"plugin below 5", F(4) + "[[plugin]]\nfeature = \"f\"\nid = \"x\"\n", "plugins require format_version 5"},
      {"plugin feature", F(5) + "[[plugin]]\nfeature = \"x\"\nid = \"x\"\n", "plugin references unknown feature"},
      {"plugin id", F(5) + "[[plugin]]\nfeature = \"f\"\nid = \"X\"\n", "invalid plugin id"},
      {"plugin condition", F(5) + "[[plugin]]\nfeature = \"f\"\nid = \"x\"\nwhen = { n = \"5\" }\n",
       "plugin condition has invalid option value"},
  };
}

// The case name goes into every failure message, since all tables fail at the same few lines in
// here. EXPECT keeps the loop going, so one run shows every broken row.
void run(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    TempDir dir;
    const ManifestResult r = read_manifest_text(dir, c.text);
    if (c.reason.empty()) {
      EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    } else if (c.reason == "*") {
      EXPECT_FALSE(r.ok) << c.name;  // the TOML library's own message
      EXPECT_FALSE(r.reason.empty()) << c.name;
    } else {
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_EQ(r.reason, c.reason) << c.name;
    }
  }
}

}  // namespace

TEST(ModManifest, HeaderRules) { run(header_cases()); }
TEST(ModManifest, FeatureOptionAndResourceRules) { run(feature_cases()); }
TEST(ModManifest, ConstraintRules) { run(constraint_cases()); }
TEST(ModManifest, RequirementAndPluginRules) { run(requirement_cases()); }

TEST(ModManifest, ErrorNamesThePathAsGiven) {
  TempDir dir;
  // Version 9 is refused, so this read throws after the file was opened. The file lies directly in
  // the temporary directory, since read_manifest takes whatever path it is given.
  const auto path = dir.write("m.toml", "format_version = 9\n");
  std::string error = thrown_message([&] { ModPackageManager::read_manifest(path); });
  // rfind with start 0 can match only at the beginning, which makes this a starts-with test.
  EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
  // Nothing was written under this name: failing to open a file must carry the same prefix as
  // refusing its content.
  error = thrown_message([&] { ModPackageManager::read_manifest(dir / "absent.toml"); });
  EXPECT_EQ(error.rfind((dir / "absent.toml").string() + ": ", 0), 0u) << error;
}

// A catalog scan reads manifests without value lines; a manifest it refuses
// is read again so the message still quotes the offending line.
TEST(ModManifest, AWrongTypedKeyQuotesItsLine) {
  TempDir dir;
  const ManifestResult r =
      read_manifest_text(dir, "format_version = 7\nid = \"p\"\nversion = \"1.0.0\"\nname = 5\n[[target]]\ngame_id = \"*\"\n");
  EXPECT_FALSE(r.ok);
  // The key is on the fourth line of the text, hence the 4; adding a line before it changes the
  // expected message.
  EXPECT_EQ(r.reason, "key \"name\" must be a string, not an integer\n 4 | name = 5");
}

// Without a [[feature]] table the package still gets one feature, so code that walks the features
// finds an entry here too. Name, author, description and channel are taken over from the package,
// and the legacy flag tells it from a declared feature. It starts disabled.
TEST(ModManifest, LegacyPackageGetsOneSynthesizedFeature) {
  TempDir dir;
  const ManifestResult r =
      read_manifest_text(dir, H(1, "author = \"A\"\ndescription = \"D\"\nchannel = \"experimental\"\n"
                                     "source_url = \"https://x\"\n"));
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.package.features.size(), 1u);
  const ModFeature &f = r.package.features[0];
  EXPECT_EQ(f.id, "legacy");
  EXPECT_EQ(f.name, "P");
  EXPECT_EQ(f.author, "A");
  EXPECT_EQ(f.description, "D");
  EXPECT_EQ(f.group, "General");
  EXPECT_EQ(f.channel, ModChannel::experimental);
  EXPECT_TRUE(f.legacy);
  EXPECT_FALSE(f.default_enabled);
  EXPECT_EQ(r.package.source_name, "Project page");
  EXPECT_EQ(r.package.directory, dir / "p/1.0.0");
  EXPECT_EQ(r.package.resolver, "declarative");
  EXPECT_EQ(r.package.save_compatibility, "shared");
}

// For these keys a value of the wrong TOML type falls back to the default instead of refusing the
// manifest: default = true is not the string "true", and "yes" is not a boolean. The hidden key
// has the right type and is read.
TEST(ModManifest, OptionDefaultsAndLenientKeys) {
  TempDir dir;
  const ManifestResult r = read_manifest_text(
      dir, F(1) + "[[option]]\nfeature = \"f\"\nid = \"t\"\nlabel = \"T\"\ntype = \"boolean\"\ndefault = true\n"
                  "[[feature]]\nid = \"g\"\nname = \"G\"\ndefault_enabled = \"yes\"\nhidden = true\n");
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.package.options[2].default_value, "false");  // a TOML boolean is the wrong kind
  EXPECT_EQ(r.package.options[0].default_value, "4");
  EXPECT_EQ(r.package.options[0].step, 2);
  EXPECT_EQ(r.package.options[1].step, 1);
  EXPECT_FALSE(r.package.features[1].default_enabled);
  EXPECT_TRUE(r.package.features[1].hidden);
}

TEST(ModManifest, DefaultRecords) {
  const ModPackage p;
  // 0 is a version the reader refuses, so a record nobody filled cannot pass for one that was
  // read.
  EXPECT_EQ(p.format_version, 0);
  EXPECT_EQ(p.resolver, "declarative");
  EXPECT_EQ(p.save_compatibility, "shared");
  EXPECT_EQ(p.channel, ModChannel::stable);
  EXPECT_EQ(p.origin, ModPackageOrigin::installed);
  EXPECT_FALSE(p.has_bundled_version);
  EXPECT_TRUE(p.features.empty() && p.patches.empty() && p.targets.empty());
  EXPECT_EQ(ModFeature().group, "General");
}

// Multi-line strings whose line-ending backslash is followed by a letter the
// parser's library cannot classify as whitespace or not (U+00E9, U+3001,
// U+FDFF, U+0499): read as the letters they are.
TEST(ModManifest, ALetterAfterALineEndingBackslashIsKept) {
  TempDir d;
  const ManifestResult r =
      read_manifest_text(d, read_file(std::filesystem::path(MOD_HOSTILE_DIR) / "manifest_backslash_then_letter.toml"));
  ASSERT_TRUE(r.ok) << r.reason;
  // The results are compared as UTF-8 bytes: C3 A9 is U+00E9, and in the description E3 80 81 is
  // U+3001, EF B7 BF is U+FDFF and D2 99 is U+0499.
  EXPECT_EQ(r.package.name, "P \xC3\xA9");
  EXPECT_EQ(r.package.description, "\xE3\x80\x81 then \xEF\xB7\xBF and \xD2\x99");
}

namespace {

// Names the launcher shows reach it as printable UTF-8 of bounded length.
TEST(ModManifest, DisplayTextsAreCleanedAndCut) {
  TempDir dir;
  const std::string long_name(100000, 'N');
  // The doubled backslashes leave the escapes to the TOML parser, so the control characters arise
  // only in parsing and have to be removed from the decoded values.
  const ManifestResult r = read_manifest_text(
      dir, "format_version = 2\nid = \"p\"\nversion = \"1.0.0\"\nname = \"Wide\\u001B[2Jscreen\\u0007 \\u00e9\"\n"
           "author = \"A\\u009Bb\"\ndescription = \"one\\ntwo\\u001B\"\n[[target]]\ngame_id = \"*\"\n"
           "[[feature]]\nid = \"f\"\nname = \"" + long_name + "\"\n");
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.package.name, "Wide[2Jscreen \xC3\xA9");  // ESC and BEL dropped, the e-acute kept
  EXPECT_EQ(r.package.author, "Ab");                   // U+009B, a C1 control
  // A description may run over several lines, so its newline survives while ESC is dropped.
  EXPECT_EQ(r.package.description, "one\ntwo");
  EXPECT_EQ(r.package.features[0].name, std::string(128, 'N'));

  // The emptiness check has to come after the cleaning; done before it, two control characters
  // would count as a name and show as nothing.
  const ManifestResult only_controls = read_manifest_text(
      dir, "format_version = 2\nid = \"p\"\nversion = \"1.0.0\"\nname = \"\\u001B\\u0007\"\n[[target]]\ngame_id = \"*\"\n"
           "[[feature]]\nid = \"f\"\nname = \"F\"\n");
  EXPECT_FALSE(only_controls.ok);
  EXPECT_EQ(only_controls.reason, "package name is empty");  // nothing printable is left
}

TEST(ModValues, DisplayTextKeepsWholeCharactersOfValidUtf8) {
  // The limit counts bytes: "ab" plus a three-byte euro sign makes 5, so a limit of 4 drops the
  // sign whole, while a four-byte character just fits in 4. Each byte that is not part of a valid
  // sequence becomes its own question mark, two for the overlong slash and three for the
  // surrogate. Some literals are split before a "b" because a hex escape would swallow that letter
  // as another digit.
  const struct {
    const char *what;
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"a cut inside a character drops it whole", "ab\xE2\x82\xAC", 4, "ab"},
      {"a stray continuation byte", "a\x80" "b", 10, "a?b"},
      {"an overlong slash", "a\xC0\xAF", 10, "a??"},
      {"a surrogate", "\xED\xA0\x80", 10, "???"},
      {"tab and CR become blanks", "a\tb\rc", 10, "a b c"},
      {"DEL goes", "a\x7F" "b", 10, "ab"},
      {"a four-byte character stays", "\xF0\x9F\x98\x80", 4, "\xF0\x9F\x98\x80"},
  };
  for (const auto &c : cases) EXPECT_EQ(MorvathenV4::display_text(c.in, c.max), c.out) << c.what;
  // A newline becomes a blank unless the third argument asks to keep it.
  EXPECT_EQ(MorvathenV4::display_text("a\nb", 10), "a b");
  EXPECT_EQ(MorvathenV4::display_text("a\nb", 10, true), "a\nb");
}

}  // namespace
