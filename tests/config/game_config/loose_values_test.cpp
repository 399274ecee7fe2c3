// Values of "game.toml" that a loose reader would take for something else:
// each is refused with its key and value named.
#include <gtest/gtest.h>

#include "tests/config/game_toml_fixture.h"

namespace {

// [game] with the given layout lines in place of the fixture's.
std::string game_with(const std::string &layout) {
  // The layout lines belong to [game] because no other table header stands before them. The layout
  // must end in a newline, or the text appended after it would join its last line.
  return "[game]\nname = \"T\"\nexe = \"GAME.EXE\"\n" + layout + kRecompilerTable;
}

// These values agree with one another: the text runs from 0x80010000 up to 0x80011000, the entry
// is its first word and the stack starts just below 0x80200000. Changing one line therefore gives
// a layout whose fault lies in that line.
const std::string kLayout =
    "load_address = \"0x80010000\"\nentry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n";

// `layout` (the fixture's by default) with the line of `key` replaced.
std::string layout_with(const std::string &key, const std::string &value, const std::string &layout = kLayout) {
  // Rebuilds the layout line by line. A key that is not in the layout changes nothing, and the
  // value is pasted as it stands, so callers bring their own quotation marks.
  std::string out;
  for (size_t at = 0; at < layout.size();) {
    // Every line of the layout has to end in a newline. Without one, find gives npos, adding 1
    // wraps it to 0, and the loop would begin again at the top.
    const size_t end = layout.find('\n', at) + 1;
    const std::string line = layout.substr(at, end - at);
    // Searching backwards from position 0 can match at the line's start and nowhere else, which
    // makes this a prefix test. The " = " after the key keeps a key from matching a longer one
    // that begins with it.
    out += line.rfind(key + " = ", 0) == 0 ? key + " = " + value + "\n" : line;
    at = end;
  }
  return out;
}

}  // namespace

// std::stoul alone would skip a leading blank, wrap "-1" to a huge number and stop quietly at the
// first character that is no digit. Where unsigned long has 64 bits it would take 0x180010000 as
// well, so the reader needs checks of its own for these.
TEST(LooseValues, HexTextIsReadWholeAndWithin32Bits) {
  GameToml g;
  const struct {
    const char *key, *value, *message;
  } cases[] = {
      {"load_address", "\"0x180010000\"",
       "config field 'game.load_address': expected hex string, got '0x180010000' (more than 32 bits)"},
      {"load_address", "\"80010000zzzz\"",
       "config field 'game.load_address': expected hex string, got '80010000zzzz' (text after the digits)"},
      {"load_address", "\"-1\"", "config field 'game.load_address': expected hex string, got '-1' (stoul)"},
      {"load_address", "\" 80010000\"",
       "config field 'game.load_address': expected hex string, got ' 80010000' (stoul)"},
      {"entry_pc", "\"0x\"", "config field 'game.entry_pc': expected hex string, got '0x' (stoul)"},
      {"stack_base", "\"0x801FFFF0 \"",
       "config field 'game.stack_base': expected hex string, got '0x801FFFF0 ' (text after the digits)"},
  };
  // The whole message is compared, so the text in quotes must be the value as written, blanks
  // included.
  for (const auto &c : cases) EXPECT_EQ(g.error(game_with(layout_with(c.key, c.value))), c.message) << c.value;
  // Leading zeros are no extra bits; both spellings of the prefix are read.
  const MorvathenV4::GameConfig ok = g.load(game_with(layout_with("load_address", "\"0X0000000080010000\"")));
  // Sixteen digits would fill 64 bits, but the value still fits in 32, so the limit goes by value
  // and not by length.
  EXPECT_EQ(ok.load_address, 0x80010000u);
}

// The text is the half-open range from load_address to load_address + text_size. With the default
// start, 0x1F0004 ends at 0x80200004 and is refused, while 0x1F0000 ends exactly at 0x80200000 and
// passes. The range printed in a RAM error follows the segment of the address given, as 0xC0001000
// shows.
TEST(LooseValues, TheLayoutMustDescribeARunnableProgram) {
  GameToml g;
  const struct {
    const char *key, *value, *message;
  } cases[] = {
      {"text_size", "\"0x0\"", "game.text_size must be nonzero"},
      {"text_size", "\"0x1002\"", "game.text_size 0x1002 is not instruction-aligned"},
      {"text_size", "\"0x1F0004\"", "game.text_size 0x1F0004 extends past PS1 RAM"},  // one word past 0x80200000
      {"entry_pc", "\"0x80010002\"", "game.entry_pc 0x80010002 is not word-aligned"},
      {"entry_pc", "\"0x80011000\"", "game.text_size 0x1000 excludes entry_pc 0x80011000"},  // one past the text
      {"entry_pc", "\"0x8000FFFC\"", "game.text_size 0x1000 excludes entry_pc 0x8000FFFC"},
      {"load_address", "\"0x80010001\"", "game.load_address 0x80010001 is not word-aligned"},
      {"load_address", "\"0x80000000\"",
       "game.load_address 0x80000000 is not in RAM above the kernel (0x80010000-0x801FFFFF)"},
      {"load_address", "\"0x00000000\"",
       "game.load_address 0x00000000 is not in RAM above the kernel (0x00010000-0x001FFFFF)"},
      {"stack_base", "\"0x80400000\"",
       "game.stack_base 0x80400000 is not in RAM above the kernel (0x80010000-0x801FFFFF)"},
      {"stack_base", "\"0xC0001000\"",
       "game.stack_base 0xC0001000 is not in RAM above the kernel (0xC0010000-0xC01FFFFF)"},
  };
  for (const auto &c : cases) {
    std::string layout = layout_with(c.key, c.value);
    // Moving the entry with the start keeps the entry check from being a second reason to fail.
    // For 0x80010001 both values are misaligned, and the expected message shows that load_address
    // is reported first.
    if (std::string(c.key) == "load_address") layout = layout_with("entry_pc", c.value, layout);  // the text's start
    EXPECT_EQ(g.error(game_with(layout)), c.message) << c.key << " = " << c.value;
  }
  // The text may end, and the stack start, at the very end of RAM (the stack grows down).
  EXPECT_EQ(g.load(game_with(layout_with("text_size", "\"0x1F0000\""))).text_size, 0x1F0000u);
  // 0x80200000 lies one past the range that the stack_base message prints, yet it is accepted.
  // Holding the stack to the printed range would refuse this layout.
  EXPECT_EQ(g.load(game_with(layout_with("stack_base", "\"0x80200000\""))).stack_base, 0x80200000u);
}

// The range has to be checked on the 64-bit TOML integer before it is narrowed. 4294967296 is
// 2^32, which would become 0 in 32 bits and pass as a valid lead-out.
TEST(LooseValues, CountsAreInRange) {
  GameToml g;
  EXPECT_EQ(g.error(kGameTable + "players = 99999999999\n" + kRecompilerTable),
            "[game] players must be 1 to 8, got 99999999999");
  EXPECT_EQ(g.error(kGameTable + "players = 0\n" + kRecompilerTable), "[game] players must be 1 to 8, got 0");
  // Both ends of a range belong to it: 8 players load, and 0 is refused because the range starts
  // at 1.
  EXPECT_EQ(g.load(kGameTable + "players = 8\n" + kRecompilerTable).players, 8);
  EXPECT_EQ(g.error_with("[netplay]\nrequired_tracks = -1\n"), "[netplay] required_tracks must be 0 to 99, got -1");
  EXPECT_EQ(g.error_with("[netplay]\nrequired_leadout_lba = 4294967296\n"),
            "[netplay] required_leadout_lba must be 0 to 449999, got 4294967296");
}
