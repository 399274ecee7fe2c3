// Persistent game options: "game_options.toml", the options file read at
// arming, the substituted initialising store and the save from guest RAM.
#include "config/game_options.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/config/temp_files.h"

using namespace MorvathenV4;

namespace {

// The fixture tests arm a set of options against an options file in a scratch directory, then look
// at the values psx_game_option_store returns, the file game_options_save writes or the debug
// JSON. The second argument of psx_game_option_store is what comes back when the file gives no
// usable value. Armed state is global, so a test arms again to pick up a changed file. Guest RAM
// is a map that poke fills and that peek exposes as the read callback. The last two tests cover
// the TOML that declares options and the naming of the options file.
constexpr uint32_t kVolume = 0x800F0000, kMode = 0x800F0010;

// Guest bytes by physical address; every other byte reads 0.
std::map<uint32_t, uint8_t> g_ram;

// The mask drops the top three address bits, so 0x000F0000, 0x800F0000 and 0xA00F0000 share one
// key.
void poke(uint32_t address, uint8_t value) {
  g_ram[address & 0x1FFFFFFFu] = value;
}

// Looks up with find so that a read never adds an entry. It yields one byte per call, so a
// halfword option takes two calls.
uint32_t peek(uint32_t address) {
  const auto it = g_ram.find(address & 0x1FFFFFFFu);
  return it == g_ram.end() ? 0 : it->second;
}

// Parallel vectors: index i across them describes one option. The count passed on is that of
// addrs, so the others must be at least as long.
struct Armed {
  std::string path;
  std::vector<uint32_t> addrs{kVolume, kMode};
  std::vector<uint8_t> sizes{1, 2};
  std::vector<const char *> names{"volume", "mode"};
  std::vector<int32_t> mins{0, 0};
  std::vector<int32_t> maxs{255, 1000};

  void arm(bool ranges = true) {
    game_options_configure(path.c_str(), addrs.data(), sizes.data(), names.data(), ranges ? mins.data() : nullptr,
                           ranges ? maxs.data() : nullptr, int(addrs.size()));
  }
};

class GameOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ram.clear();
    opts.path = (t / "CH.options").string();
  }
  // Runs while opts and t still exist, so the global state is reset before the path and arrays it
  // was given go away.
  void TearDown() override { game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0); }

  TempDir t;
  Armed opts;
};

}  // namespace

TEST_F(GameOptions, SavedFileReadsBackEveryOption) {
  opts.arm();
  poke(kVolume, 200);
  poke(kMode, 0x34);
  poke(kMode + 1, 0x02);  // little-endian halfword 0x0234
  game_options_save(peek);
  EXPECT_EQ(read_file(opts.path),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nvolume=200\nmode=564\n");
  opts.arm();
  // The fallback 7 differs from both saved values, so 200 and 564 can only have come from the
  // file.
  EXPECT_EQ(psx_game_option_store(kVolume, 7), 200u);
  EXPECT_EQ(psx_game_option_store(kMode, 7), 564u);
  EXPECT_EQ(psx_game_option_store(0x800F0020, 7), 7u);  // not an option
}

TEST_F(GameOptions, FileSyntaxAndRanges) {
  t.write("CH.options", "# c\n\nvolume=0x10\nmode = 3\nunknown=5\nnoequals\nmode=2000\n");
  opts.arm();
  EXPECT_EQ(psx_game_option_store(kVolume, 1), 16u);
  EXPECT_EQ(psx_game_option_store(kMode, 1), 1u);  // "mode " names nothing, 2000 is past max
  char json[1024];
  game_options_debug_json(json, sizeof json, peek);
  // Only volume=0x10 counts as matched and only mode=2000 as rejected. The unknown name, the line
  // without an equals sign and "mode = 3" raise neither count.
  EXPECT_NE(std::string(json).find("\"matched\":1,\"rejected\":1,"), std::string::npos) << json;

  t.write("CH.options", "volume=300\n");  // max 255
  opts.arm();
  EXPECT_EQ(psx_game_option_store(kVolume, 9), 9u);
  opts.arm(false);  // without ranges every 32-bit value is accepted
  // 300 does not fit the option's single byte, yet it comes back whole: the size does not limit a
  // loaded value.
  EXPECT_EQ(psx_game_option_store(kVolume, 9), 300u);
  t.write("CH.options", "volume=010\n");  // octal
  opts.arm();
  EXPECT_EQ(psx_game_option_store(kVolume, 9), 8u);
}

TEST_F(GameOptions, NewerFormatIsIgnoredWholly) {
  // The version line comes last on purpose: 12 and 3 precede it and must still be dropped.
  t.write("CH.options", "volume=12\nmode=3\nformat_version=2\n");
  opts.arm();
  EXPECT_EQ(psx_game_option_store(kVolume, 1), 1u);
  EXPECT_EQ(psx_game_option_store(kMode, 1), 1u);
  t.write("CH.options", "format_version=1\nvolume=12\n");
  opts.arm();
  EXPECT_EQ(psx_game_option_store(kVolume, 1), 12u);
}

TEST_F(GameOptions, AnySegmentOfTheAddressMatches) {
  t.write("CH.options", "volume=5\n");
  opts.addrs[0] = 0x000F0000;  // configured as KUSEG
  opts.arm();
  EXPECT_EQ(psx_game_option_store(0x800F0000, 1), 5u);
  EXPECT_EQ(psx_game_option_store(0xA00F0000, 1), 5u);
}

TEST_F(GameOptions, UntouchedOptionsLeaveNoFile) {
  opts.arm();
  game_options_save(peek);
  EXPECT_FALSE(std::filesystem::exists(opts.path));
  // One nonzero byte is enough to create the file. It is the high byte of mode, hence 256, and
  // volume is written too, as 0.
  poke(kMode + 1, 1);
  game_options_save(peek);
  EXPECT_EQ(read_file(opts.path),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nvolume=0\nmode=256\n");
}

TEST_F(GameOptions, AtMostThirtyTwoOptions) {
  std::vector<uint32_t> addrs;
  std::vector<uint8_t> sizes(40, 1);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    addrs.push_back(0x800F1000 + uint32_t(i));
    names.push_back("o" + std::to_string(i));
  }
  std::vector<const char *> cnames;
  // Pointers are taken only once names is complete, since growing the vector could move the
  // strings and leave earlier c_str() results dangling.
  for (const auto &n : names) cnames.push_back(n.c_str());
  std::string file;
  // Values are i + 1, so none equals the fallback 0: o31 holds 32 and o32 holds 33.
  for (int i = 0; i < 40; ++i) file += names[i] + "=" + std::to_string(i + 1) + "\n";
  t.write("CH.options", file);
  game_options_configure(opts.path.c_str(), addrs.data(), sizes.data(), cnames.data(), nullptr, nullptr, 40);
  EXPECT_EQ(psx_game_option_store(0x800F1000 + 31, 0), 32u);
  EXPECT_EQ(psx_game_option_store(0x800F1000 + 32, 0), 0u);
  poke(0x800F1000 + 35, 9);
  game_options_save(peek);
  const std::string saved = read_file(opts.path);
  // The kept options all read 0 from RAM, so o31=0 replaces the loaded 32. The byte poked for o35
  // belongs to an option past the limit.
  EXPECT_NE(saved.find("o31=0\n"), std::string::npos);
  EXPECT_EQ(saved.find("o32="), std::string::npos);
}

TEST_F(GameOptions, DebugJson) {
  t.write("CH.options", "volume=3\n");
  // The quote checks JSON escaping and also stops the file's "volume" line from matching, so
  // loaded and matched stay 0 although the file opens.
  opts.names[0] = "vol\"ume";
  opts.arm();
  char json[2048];
  const int n = game_options_debug_json(json, sizeof json, peek);
  const std::string path = opts.path;
  const std::string expected =
      "{\"count\":2,\"have_file\":0,\"fopen\":1,\"matched\":0,\"rejected\":0,\"version_rejected\":0,"
      "\"format_version\":1,\"path\":\"" +
      path +
      "\",\"fields\":["
      "{\"name\":\"vol\\\"ume\",\"addr\":\"0x800F0000\",\"size\":1,\"min\":0,\"max\":255,\"loaded\":0,\"valid\":0,"
      "\"cur\":0},"
      "{\"name\":\"mode\",\"addr\":\"0x800F0010\",\"size\":2,\"min\":0,\"max\":1000,\"loaded\":0,\"valid\":0,\"cur\":0}"
      "]}";
  EXPECT_EQ(std::string(json), expected);
  EXPECT_EQ(n, int(expected.size()));
  // A small buffer keeps whole fields and always closes the object.
  const size_t one_field = expected.find(",{\"name\":\"mode\"");
  // Room for the text up to the end of the first field, the two closing characters and the
  // terminating NUL.
  std::vector<char> small(one_field + 3);
  // The return value is the full length even when the output is cut, so a caller can compare it
  // with the buffer size to detect truncation.
  EXPECT_EQ(game_options_debug_json(small.data(), small.size(), peek), n);
  EXPECT_EQ(std::string(small.data()), expected.substr(0, one_field) + "]}");
}

TEST(GameOptionsFile, ReadsOptionsAndRules) {
  TempDir t;
  EXPECT_TRUE(load_game_options(t / "missing.toml").empty());
  // Covers addresses with and without the 0x prefix, and a max without a min, where min becomes 0.
  const auto ok = t.write("game_options.toml",
                          "[[option]]\nname = \"volume\"\naddr = \"800F0000\"\nsize = 1\nmax = 255\n"
                          "[[option]]\nname = \"mode\"\naddr = \"0x800F0010\"\nsize = 2\ninit_store_pc = \"80012340\"\n"
                          "min = 5\n");
  const std::vector<GameOption> o = load_game_options(ok);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_TRUE(o[0].has_range);
  EXPECT_EQ(o[0].min, 0);
  EXPECT_EQ(o[0].max, 255);
  EXPECT_EQ(o[1].init_store_pc, 0x80012340u);
  EXPECT_FALSE(o[1].has_range);  // min without max is ignored
  const std::pair<std::string, std::string> bad[] = {
      {"[[option]]\nname = \"v\"\naddr = \"q\"\nsize = 1\n",
       "config field 'game_options [[option]] 'v' addr': expected hex string, got 'q' (stoul)"},
      {"[[option]]\nname = \"v\"\naddr = \"1\"\nsize = 4\n", "game_options [[option]] 'v' size must be 1 or 2: 4"},
      {"[[option]]\nname = \"v\"\naddr = \"1\"\nsize = 1\ninit_store_pc = \"\"\n",
       "config field 'game_options 'v' init_store_pc': expected hex string, got '' (stoul)"},
      {"[[option]]\nname = \"v\"\naddr = \"1\"\nsize = 1\nmin = 10\nmax = 9\n", "game_options 'v' max (9) < min (10)"},
  };
  for (const auto &[text, message] : bad)
    EXPECT_EQ(thrown_message([&] { load_game_options(t.write("bad.toml", text)); }), message);
  // Broken TOML syntax must throw, but the wording is left unchecked.
  EXPECT_NE(thrown_message([&] { load_game_options(t.write("bad.toml", "[[option]\n")); }), "<no exception>");
}

TEST(GameOptionsFile, ArmingNamesTheFileAfterTheGame) {
  TempDir t;
  EXPECT_EQ(game_options_file(t / "state", "CH"), t / "state/CH.options");
  EXPECT_EQ(game_options_file(t / "state", ""), t / "state/game.options");
  t.write("state/CH.options", "volume=44\nmode=70000\n");
  GameOption volume{"volume", 0x800F0000, 1, 0, true, 0, 50};
  // With has_range false the zero bounds are not applied; a range of 0 to 0 would have refused
  // 70000.
  GameOption mode{"mode", 0x800F0010, 2, 0, false, 0, 0};
  game_options_configure_all({volume, mode}, game_options_file(t / "state", "CH"));
  EXPECT_EQ(psx_game_option_store(0x800F0000, 0), 44u);
  EXPECT_EQ(psx_game_option_store(0x800F0010, 0), 70000u);  // no range: the whole 32-bit range
  // The file still says 44, which the new limit of 40 refuses on rearming, so the fallback 0 comes
  // back.
  volume.max = 40;
  game_options_configure_all({volume, mode}, game_options_file(t / "state", "CH"));
  EXPECT_EQ(psx_game_option_store(0x800F0000, 0), 0u);
  // No fixture teardown runs for this test, so it has to reset the global state itself.
  game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}
