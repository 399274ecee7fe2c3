// Malformed and oversized TOML given as "game.toml" and "settings.toml": each
// is refused with a message naming the file, and the file stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/user_settings.h"
#include "tests/config/game_toml_fixture.h"

namespace {

struct Case {
  const char *name;
  std::string text;
};

// Invalid documents of the kinds the TOML test suite names: bad UTF-8 in
// each string form and in comments, duplicate and redefined keys and tables,
// control characters and malformed values.
const std::vector<Case> &invalid_documents() {
  static const std::vector<Case> cases = {
      {"bad-utf8-in-string-literal", "bad = '\xC3'\n"},
      {"bad-utf8-in-multiline-literal", "bad = '''\xC3'''\n"},
      {"bad-utf8-in-string", "bad = \"\xC3\"\n"},
      {"bad-utf8-in-multiline", "bad = \"\"\"\xC3\"\"\"\n"},
      {"bad-utf8-in-comment", "# \xC3\nx = 1\n"},
      {"bad-utf8-at-end", "x = 1 # \xE2\x82"},
      {"surrogate-code-point", "x = \"\xED\xA0\x80\"\n"},
      {"duplicate-key", "a = 1\na = 2\n"},
      {"duplicate-table", "[a]\nb = 1\n[a]\nc = 2\n"},
      {"duplicate-key-in-table-from-dotted", "[a.b.c]\nz = 9\n[a]\nb.c.t = 9\n"},
      {"dotted-key-over-value", "a.b = 1\na.b.c = 2\n"},
      {"table-over-inline-table", "[t]\na = {b = 1}\n[t.a]\nc = 1\n"},
      {"inline-table-extended", "[product]\ntype = { name = \"Nail\" }\ntype.edible = false\n"},
      {"table-over-array-of-tables", "[[a]]\n[a]\n"},
      {"array-of-tables-over-array", "[x]\na = [1]\n[[x.a]]\n"},
      {"control-character-in-string", "a = \"\x01\"\n"},
      {"delete-character-in-comment", "a = 1 # \x7F\n"},
      {"bad-escape", "a = \"\\q\"\n"},
      {"leading-zero", "a = 012\n"},
      {"trailing-underscore", "a = 1_\n"},
      {"float-without-leading-digit", "a = .5\n"},
      {"float-without-trailing-digit", "a = 1.\n"},
      {"hour-out-of-range", "a = 1979-05-27T25:00:00Z\n"},
      {"empty-key", "= 1\n"},
      {"two-pairs-on-a-line", "a = 1 b = 2\n"},
      {"inline-table-trailing-comma", "a = {b = 1,}\n"},
      {"inline-table-newline", "a = {b = 1\n}\n"},
      {"unclosed-array", "a = [1, 2\n"},
      {"capitalised-boolean", "a = True\n"},
      {"bare-value", "a = hello\n"},
  };
  return cases;
}

std::string file_bytes(const std::filesystem::path &p) {
  return read_file(p);
}

}  // namespace

TEST(HostileToml, InvalidDocumentsAreRefusedWithTheirFileNamed) {
  GameToml g;
  for (const Case &c : invalid_documents()) {
    const std::string text = kGameTable + kRecompilerTable + c.text;
    const std::string e = g.error(text);
    EXPECT_EQ(e.rfind("TOML syntax error in " + g.file().string() + ": ", 0), 0u) << c.name << ": " << e;
    EXPECT_NE(e.find(" at line "), std::string::npos) << c.name << ": " << e;
    EXPECT_EQ(file_bytes(g.file()), text) << c.name;
  }
}

TEST(HostileToml, InvalidSettingsFilesAreFlaggedNotRead) {
  TempDir t;
  for (const Case &c : invalid_documents()) {
    const std::string text = "[video]\nrenderer = \"opengl\"\n" + c.text;
    const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", text));
    EXPECT_TRUE(s.syntax_error) << c.name;
    EXPECT_FALSE(s.renderer.present) << c.name;
    EXPECT_EQ(file_bytes(t / "settings.toml"), text) << c.name;
  }
}

TEST(HostileToml, TheRefusalQuotesTheLineWithItsBytesEscaped) {
  GameToml g;
  const std::string e = g.error("[game]\nname = 'caf\xC3'\n");
  EXPECT_NE(e.find("at line 2, column "), std::string::npos) << e;
  EXPECT_NE(e.find("\n 2 | name = 'caf\\xC3'"), std::string::npos) << e;
}

TEST(HostileToml, FilesOverOneMebibyteAreRefusedUnread) {
  GameToml g;
  // A long string and many dotted keys, each just over the limit.
  const std::string long_string =
      kGameTable + kRecompilerTable + "[video]\nx = \"" + std::string(1 << 20, 'x') + "\"\n";
  std::string keys = kGameTable + kRecompilerTable + "[video]\n";
  for (int i = 0; keys.size() <= (1u << 20); ++i) keys += "k" + std::to_string(i) + ".a.b = 1\n";
  for (const std::string &text : {long_string, keys}) {
    const std::string e = g.error(text);
    EXPECT_EQ(e, g.prefix() + "cannot read " + g.file().string() + ": it is " + std::to_string(text.size()) +
                     " bytes; configuration files are limited to 1 MiB");
    EXPECT_EQ(file_bytes(g.file()).size(), text.size());
  }
  // Exactly the limit is still read (and here refused for its last line).
  std::string at_limit = kGameTable + kRecompilerTable + "# ";
  at_limit += std::string((1u << 20) - at_limit.size() - 5, 'x') + "\n= 1\n";
  ASSERT_EQ(at_limit.size(), 1u << 20);
  const std::string e = g.error(at_limit);
  EXPECT_EQ(e.rfind("TOML syntax error in " + g.file().string() + ": ", 0), 0u) << e.substr(0, 200);
  EXPECT_NE(e.find(" at line 11"), std::string::npos) << e.substr(0, 200);
}

TEST(HostileToml, DeepDottedKeysAreRefusedBeforeParsing) {
  GameToml g;
  std::string header = "[a";
  for (int i = 0; i < 200000; ++i) header += ".a";
  EXPECT_EQ(g.error_with(header + "]\n"),
            "TOML syntax error in " + g.file().string() + ": a dotted key has more than 128 parts at line 10");
  std::string key = "b";
  for (int i = 0; i < 127; ++i) key += ".b";  // 128 parts: allowed
  EXPECT_EQ(g.load_with("[video]\n" + key + " = 1\n").name, "T");
  EXPECT_NE(g.error_with("[video]\n" + key + ".b = 1\n").find("a dotted key has more than 128 parts at line 11"),
            std::string::npos);
  // Dots in values do not add up: a line of floats is no dotted key.
  std::string floats = "[video]\nlist = [";
  for (int i = 0; i < 300; ++i) floats += "1.5, ";
  EXPECT_EQ(g.load_with(floats + "2.5]\n").name, "T");
}

TEST(HostileToml, AFifoIsNotOpened) {
  GameToml g;
  std::filesystem::create_directories(g.file().parent_path());
  ASSERT_EQ(mkfifo(g.file().c_str(), 0600), 0);
  EXPECT_EQ(thrown_message([&] { MorvathenV4::load_game_config(g.file()); }),
            g.prefix() + "cannot read " + g.file().string() + ": it is not a regular file");
  const std::filesystem::path settings = g.dir / "settings.toml";
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(settings);
  EXPECT_FALSE(s.syntax_error);
  EXPECT_EQ(s.read_error, "cannot read " + settings.string() + ": it is not a regular file");
}

TEST(HostileToml, AnOversizedSettingsFileIsNamedAndKept) {
  TempDir t;
  const std::string text = "[video]\nrenderer = \"opengl\"\n# " + std::string(1 << 20, 'x') + "\n";
  const MorvathenV4::UserSettings s = MorvathenV4::load_user_settings(t.write("settings.toml", text));
  EXPECT_FALSE(s.renderer.present);
  EXPECT_EQ(s.read_error, "cannot read " + (t / "settings.toml").string() + ": it is " + std::to_string(text.size()) +
                              " bytes; configuration files are limited to 1 MiB");
  EXPECT_EQ(file_bytes(t / "settings.toml"), text);
}

// Characters such as U+00E9, U+3001 and U+FDFF are classified by a switch of the
// strict checker's library that has no case for them: each must be read as
// the ordinary character it is, wherever it stands.
TEST(HostileToml, NonAsciiCharactersOutsideTheWhitespaceTablesAreOrdinary) {
  GameToml g;
  const std::string accented = "\xC3\xA9", ideographic_comma = "\xE3\x80\x81", cjk = "\xE4\xB8\x80";
  for (const std::string &c : {accented, ideographic_comma, std::string("\xD2\x99"), std::string("\xE2\xB1\x9E"),
                            std::string("\xEF\xB7\xBF")}) {
    // Valid: a line-ending backslash trims whitespace up to the character.
    std::string text = kGameTable + kRecompilerTable;
    text.replace(text.find("name = \"T\"\n"), 11, "name = \"\"\"T\\\n   " + c + "\"\"\"\n");
    EXPECT_EQ(g.load(text).name, "T" + c);
    // Invalid: the character right after a bare key, refused at its column,
    // named in the message as it is in the file.
    const std::string e = g.error("[game]\nname" + c + " = 'x'\n");
    EXPECT_NE(e.find("at line 2, column 5"), std::string::npos) << e;
    EXPECT_EQ(e.find("\xF3"), std::string::npos) << e;
    const std::string same = g.error("[game]\nname" + cjk + " = 'x'\n");
    EXPECT_EQ(e.substr(0, e.find(" at line ")).find(c) == std::string::npos,
              same.substr(0, same.find(" at line ")).find(cjk) == std::string::npos)
        << e << "\n" << same;
  }
}
