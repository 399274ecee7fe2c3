// Valid TOML 1.0 documents (tests/config/toml_valid: the format's published
// examples and the cases parsers have got wrong) read by every configuration
// reader: as "game.toml", as "settings.toml" and as plain documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "util/toml_read.h"
#include "config/user_settings.h"
#include "tests/config/game_toml_fixture.h"

namespace fs = std::filesystem;
namespace tr = MorvathenV4::toml_read;

namespace {

// Looks at this one folder and not at those below it. TOML_VALID_DIR has to be defined as a string
// when the test is compiled.
std::vector<fs::path> valid_documents() {
  std::vector<fs::path> out;
  for (const fs::directory_entry &e : fs::directory_iterator(TOML_VALID_DIR))
    if (e.path().extension() == ".toml") out.push_back(e.path());
  // A directory is listed in no particular order, so sorting makes failures appear in the same
  // order on every machine.
  std::sort(out.begin(), out.end());
  return out;
}

// A document that does not parse throws from here, which fails the calling test.
toml::value parsed(const char *name) {
  return tr::parse_file(fs::path(TOML_VALID_DIR) / name);
}

}  // namespace

TEST(ValidToml, EveryReaderTakesEveryValidDocument) {
  const std::vector<fs::path> docs = valid_documents();
  // Without a minimum, an empty folder would let the loop below pass without having read anything.
  ASSERT_GE(docs.size(), 15u);
  GameToml g;
  TempDir t;
  for (const fs::path &p : docs) {
    // The text is read once and handed to the readers below, and the name labels their failures.
    const std::string text = read_file(p), name = p.filename().string();
    EXPECT_NO_THROW((void)tr::parse_file(p)) << name;
    // settings.toml is written anew for each document, so no round sees what an earlier one left.
    const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", text));
    EXPECT_FALSE(s.syntax_error) << name;
    // Loading settings must leave the user's file as it was, byte for byte, even when it holds
    // nothing the reader knows.
    EXPECT_EQ(read_file(t / "settings.toml"), text) << name;
    // The document goes first so that its top-level keys stay at the top level; after kGameTable
    // they would fall into one of its tables. The added newline covers a document that does not
    // end in one. Reading the name "T" shows that the game table survived what came before it.
    EXPECT_EQ(g.load(text + "\n" + kGameTable + kRecompilerTable).name, "T") << name;
  }
}

TEST(ValidToml, TablesDefinedAfterTheirArraysOfTablesHoldBoth) {
  const toml::value open = parsed("open-parent-table.toml");
  // The array and the plain key share one parent table. A parser that replaced the table when its
  // header came later would lose one of them.
  EXPECT_EQ(toml::find(open, "parent-table", "arr").as_array().size(), 2u);
  EXPECT_EQ(toml::find<int>(open, "parent-table", "not-arr"), 1);
  const toml::value after = parsed("array-implicit-and-explicit-after.toml");
  EXPECT_EQ(toml::find<int>(toml::find(after, "a", "b").as_array().at(0), "x"), 1);
  EXPECT_EQ(toml::find<int>(after, "a", "y"), 2);
  const toml::value super = parsed("super-table-after-sub-table.toml");
  EXPECT_EQ(toml::find<int>(super, "x", "a"), 1);
  // The deepest table is looked up through parents that the document names later or not at all.
  EXPECT_TRUE(toml::find(super, "x", "y", "z", "w").is_table());
  // The middle key is a single non-ASCII letter, written here as its two UTF-8 bytes.
  EXPECT_TRUE(toml::find(super, "j", "\xCA\x9E", "l").contains("k"));
}

TEST(ValidToml, ValuesReadAsTheSpecificationDefinesThem) {
  const toml::value s = parsed("strings.toml");
  // Escapes and non-ASCII characters are compared as UTF-8 bytes, so the result does not depend on
  // the encoding of this source.
  EXPECT_EQ(toml::find<std::string>(s, "basic"),
            "I'm a string. \"You can quote me\". Name\tJos\xC3\xA9\nLocation\tSF. \xF0\x9F\x98\x80");
  EXPECT_EQ(toml::find<std::string>(s, "trimmed"), "The quick brown fox jumps over the lazy dog.");
  EXPECT_EQ(toml::find<std::string>(s, "fifteen"), "Here are fifteen quotation marks: \"\"\"\"\"\"\"\"\"\"\"\"\"\"\".");
  EXPECT_EQ(toml::find<std::string>(s, "winpath"), "C:\\Users\\nodejs\\templates");
  EXPECT_EQ(toml::find<std::string>(s, "still"), "'That,' she said, 'is still pointless.'");
  const toml::value i = parsed("integers.toml");
  // This value is above the largest signed 32-bit integer, so it has to be read as 64 bits.
  EXPECT_EQ(toml::find<int64_t>(i, "hex1"), 0xDEADBEEF);
  // The leading zero makes the C++ literal octal as well. The number is 342391 in decimal.
  EXPECT_EQ(toml::find<int64_t>(i, "oct1"), 01234567);
  EXPECT_EQ(toml::find<int64_t>(i, "bin1"), 0xD6);
  EXPECT_EQ(toml::find<int64_t>(i, "min"), INT64_MIN);
  const toml::value f = parsed("floats.toml");
  EXPECT_EQ(toml::find<double>(f, "flt8"), 224617.445991228);
  // Negative infinity needs two checks, since isinf does not look at the sign here.
  EXPECT_TRUE(std::isinf(toml::find<double>(f, "sf3")) && toml::find<double>(f, "sf3") < 0);
  // NaN is not equal even to itself, so an equality check could never pass.
  EXPECT_TRUE(std::isnan(toml::find<double>(f, "sf6")));
  const toml::value d = parsed("dates-and-booleans.toml");
  EXPECT_EQ(toml::find(d, "odt2").as_offset_datetime().offset.hour, -7);
  // The library stores a fraction of a second in groups of three digits, so this is the second
  // group and not the whole fraction.
  EXPECT_EQ(toml::find(d, "ldt2").as_local_datetime().time.microsecond, 999);
  EXPECT_EQ(toml::find(d, "ld1").as_local_date().day, 27);
  const toml::value k = parsed("dotted-keys.toml");
  // Without quotation marks 3.14159 is no number as a key but two parts joined by a dot, giving a
  // table "3" that holds "14159".
  EXPECT_EQ(toml::find<std::string>(k, "3", "14159"), "pi");
  EXPECT_EQ(toml::find<std::string>(k, ""), "blank");
  EXPECT_TRUE(toml::find<bool>(k, "fruit", "apple", "taste", "sweet"));
  const toml::value a = parsed("array-of-tables.toml");
  EXPECT_EQ(toml::find(a, "products").as_array().size(), 3u);
  // A nested array of tables belongs to the latest element of the outer one, so the first fruit
  // must hold its own two varieties and none of the second's.
  EXPECT_EQ(toml::find(a, "fruits").as_array().at(0).at("varieties").as_array().size(), 2u);
  const toml::value w = parsed("whitespace-and-crlf.toml");
  EXPECT_EQ(toml::find<std::string>(w, "table", "key"), "value");
  const std::string multi = toml::find<std::string>(w, "table", "multi");  // a parser may keep CRLF or make it LF
  EXPECT_TRUE(multi == "a\nb" || multi == "a\r\nb") << multi;
}

// Characters the strict parser's library cannot classify come back as they
// were, in keys and in strings, after a line-ending backslash too.
TEST(ValidToml, EveryCharacterOfKeysAndStringsIsKept) {
  const toml::value u = parsed("unicode.toml");
  // The expected text is split before its last letter because a hex escape takes every hex digit
  // that follows: "\xA9e" would be read as one number.
  EXPECT_EQ(toml::find<std::string>(u, "caf\xC3\xA9"),
            "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
            "e");
  // Mixes Greek letters with characters from other blocks, so losing or replacing one of them
  // shows up in the bytes.
  EXPECT_EQ(toml::find<std::string>(u, "greek"),
            "\xCE\xB1\xCE\xB2\xCE\xB3 \xD2\x99 \xE2\xB1\x9E \xE3\x80\x81 \xEF\xB7\xBF \xEF\xB9\x80");
  EXPECT_EQ(toml::find<std::string>(u, "joined"), "ascii \xC3\xA9 after a line-ending backslash");
  EXPECT_EQ(toml::find<std::string>(u, "also"), "\xE3\x80\x81ideographic comma first");
  // The last three bytes differ in one bit from the UTF-8 byte order mark EF BB BF and must not be
  // dropped as if they were one.
  EXPECT_EQ(toml::find<std::string>(u, "literal"), "\xE2\xB1\x9E \xEF\xBB\xBE");
}
