// The command line: options, unquoted path joining against real files,
// positional BIOS words, netplay switches and the headless environment.
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "config/settings_table.h"
#include "frontend/host_warning.h"
#include "input/host_text.h"
#include "tests/config/temp_files.h"

namespace {

// What one parse left behind. The headless switch is not in here: it lands in the global
// g_headless, which the next parse() clears, so check it before parsing again.
struct Parsed {
  LaunchOptions options;
  PsxNetplayConfig net;
  std::string stderr_text;
};

// Parses the words (the program name is added) in the scratch directory, so
// relative paths name its files.
Parsed parse(const TempDir &t, std::vector<std::string> words) {
  // Has to come before the pointers are gathered: argv points into these strings, and an insertion
  // afterwards could move them. The pointers end with this call.
  words.insert(words.begin(), "morvathen");
  std::vector<const char *> argv;
  for (const std::string &w : words) argv.push_back(w.c_str());
  Parsed p;
  // The parser changes only what the words name, so the defaults go in first; a delay that is not
  // given stays 2.
  psx_netplay_config_defaults(&p.net);
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back before returning, so that a
  // later test does not start in a scratch directory that is gone.
  std::filesystem::current_path(t.path());
  testing::internal::CaptureStderr();
  // Cleared for each parse, or a "--headless" from an earlier one would still show.
  g_headless = 0;
  parse_command_line(int(argv.size()), argv.data(), p.options, p.net);
  p.stderr_text = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(cwd);
  return p;
}

}  // namespace

TEST(CommandLine, Defaults) {
  TempDir t;
  const Parsed p = parse(t, {});
  EXPECT_EQ(p.options.bios_path, "bios/OpenBIOS.BIN");
  EXPECT_FALSE(p.options.bios_given);
  EXPECT_FALSE(p.options.game_config_path || p.options.disc_path || p.options.memcard_dir || p.options.window_title);
  // -1 stands for no request; software is 0, opengl 1 and vulkan 2.
  EXPECT_EQ(p.options.renderer_request, -1);
  EXPECT_FALSE(p.options.force_launcher || p.options.skip_launcher);
  EXPECT_EQ(g_headless, 0);
  EXPECT_EQ(p.net.enabled, 0);
}

TEST(CommandLine, EveryOption) {
  TempDir t;
  // The last two words are no known options. They are dropped without a message and, as they begin
  // with a dash, are not taken for a BIOS path either: bios_path stays "b.bin" and stderr stays
  // empty.
  const Parsed p = parse(t, {"--bios", "b.bin", "--game", "g.toml", "--disc", "d.cue", "--memcard-dir", "cards",
                             "--renderer", "vulkan", "--window-title", "My Title", "--debug-port", "4370", "--launcher",
                             "--no-launcher", "--headless", "--unknown", "-x"});
  EXPECT_EQ(p.options.bios_path, "b.bin");
  EXPECT_TRUE(p.options.bios_given);
  EXPECT_EQ(p.options.game_config_path, "g.toml");
  EXPECT_EQ(p.options.disc_path, "d.cue");
  EXPECT_EQ(p.options.memcard_dir, "cards");
  EXPECT_EQ(p.options.renderer_request, 2);
  EXPECT_EQ(p.options.window_title, "My Title");  // one word, taken unchanged
  EXPECT_EQ(p.options.debug_port, 4370);
  EXPECT_TRUE(p.options.force_launcher);
  EXPECT_TRUE(p.options.skip_launcher);
  EXPECT_EQ(g_headless, 1);
  EXPECT_EQ(p.stderr_text, "");
  EXPECT_EQ(parse(t, {"--renderer", "software"}).options.renderer_request, 0);
  // Both neighbours of the range 1 to 65535, a number with text behind it, and a negative one,
  // which is still consumed as the value although it begins with a dash. Each leaves the port at
  // 0, the server off.
  for (const char *bad : {"0", "65536", "43x", "-1"}) {
    const Parsed d = parse(t, {"--debug-port", bad});
    EXPECT_EQ(d.options.debug_port, 0) << bad;
    EXPECT_EQ(d.stderr_text, std::string("morvathen: --debug-port takes a port from 1 to 65535, not \"") + bad +
                                 "\"; debug server off\n");
  }
  EXPECT_EQ(parse(t, {"--renderer", "opengl"}).options.renderer_request, 1);
}

TEST(CommandLine, OptionWithoutItsValueIsIgnored) {
  TempDir t;
  Parsed p = parse(t, {"--bios"});
  EXPECT_EQ(p.options.bios_path, "bios/OpenBIOS.BIN");
  EXPECT_FALSE(p.options.bios_given);
  p = parse(t, {"--renderer", "metal", "x.bin"});  // the bad value is consumed
  EXPECT_EQ(p.options.renderer_request, -1);
  EXPECT_EQ(p.options.bios_path, "x.bin");
  // Without its value the switch does not even turn netplay on, whereas "--net-delay x" in
  // NetplaySwitches does and sets the delay to 0.
  p = parse(t, {"--net-delay"});
  EXPECT_EQ(p.net.enabled, 0);
  EXPECT_EQ(p.net.delay, 2);
  EXPECT_FALSE(parse(t, {"--window-title"}).options.window_title);
  EXPECT_FALSE(parse(t, {"--bios=x.bin"}).options.bios_given);  // name and value in one word
  parse(t, {"--Headless"});                                     // names are case-sensitive
  EXPECT_EQ(g_headless, 0);
}

TEST(CommandLine, UnquotedPathsAreJoined) {
  TempDir t;
  t.write("My Game.cue", "");
  // "a b" and "a b c" both exist, so a join that stopped at the first hit would give "a b" for the
  // words a, b, c.
  t.write("a b", "");
  t.write("a b c", "");
  std::filesystem::create_directories(t / "dir with space");
  Parsed p = parse(t, {"--disc", "My", "Game.cue", "--no-launcher"});
  EXPECT_EQ(p.options.disc_path, "My Game.cue");
  EXPECT_TRUE(p.options.skip_launcher);
  EXPECT_EQ(parse(t, {"--disc", "a", "b", "c"}).options.disc_path, "a b c");  // the longest join wins
  // An existing directory ends a join just as a file does.
  EXPECT_EQ(parse(t, {"--memcard-dir", "dir", "with", "space"}).options.memcard_dir, "dir with space");
  p = parse(t, {"--disc", "x", "y"});  // nothing exists: the first word alone
  EXPECT_EQ(p.options.disc_path, "x");
  EXPECT_EQ(p.options.bios_path, "y");
  EXPECT_TRUE(p.options.bios_given);
  p = parse(t, {"--disc", "a", "b", "--", "c"});  // joining stops before a word beginning with "--"
  EXPECT_EQ(p.options.disc_path, "a b");
  EXPECT_EQ(p.options.bios_path, "c");
  p = parse(t, {"--game", "--disc", "x.cue"});  // the first value word is taken even when it is an option
  EXPECT_EQ(p.options.game_config_path, "--disc");
  EXPECT_FALSE(p.options.disc_path);
  EXPECT_EQ(p.options.bios_path, "x.cue");
  // The absolute path is cut at its last space, the one in the file name, so the test also holds
  // if the scratch directory's own path has spaces.
  const std::string abs = (t / "My Game.cue").string();
  const std::string first = abs.substr(0, abs.rfind(' '));
  EXPECT_EQ(parse(t, {"--bios", first, "Game.cue"}).options.bios_path, abs);
}

TEST(CommandLine, TakePathArgumentMovesToTheLastWordUsed) {
  TempDir t;
  t.write("p q", "");
  // Absolute, because this test calls the function directly and does not change the working
  // directory as parse() does.
  const std::string base = t.path().string() + "/p";
  const char *argv[] = {"prog", "--disc", base.c_str(), "q", "tail"};
  // The index goes in at the option and comes out at the last word used, so a caller's loop goes
  // on with the word after it. Here words 2 and 3 are joined and 4 is next.
  int index = 1;
  EXPECT_EQ(take_path_argument(5, argv, index), base + " q");
  EXPECT_EQ(index, 3);
  // Now word 3, "q", is in the option's place: the value is taken from the word after the index,
  // whatever stands at the index itself.
  index = 3;
  EXPECT_EQ(take_path_argument(5, argv, index), "tail");
  EXPECT_EQ(index, 4);
}

TEST(CommandLine, PositionalBiosWordIsNeverJoined) {
  TempDir t;
  // The joined name exists, so only the rule for positional words keeps "my" and "bios.bin" apart.
  t.write("my bios.bin", "");
  Parsed p = parse(t, {"my", "bios.bin"});
  EXPECT_EQ(p.options.bios_path, "my");
  EXPECT_EQ(p.stderr_text, "morvathen: ignoring unexpected positional argument after BIOS selection: bios.bin\n");
  // "--bios" counts as the selection too: a later bare word is reported and does not replace it.
  p = parse(t, {"--bios", "x.bin", "extra"});
  EXPECT_EQ(p.options.bios_path, "x.bin");
  EXPECT_EQ(p.stderr_text, "morvathen: ignoring unexpected positional argument after BIOS selection: extra\n");
}

TEST(CommandLine, NetplaySwitches) {
  TempDir t;
  // Longer than the endpoint field holds: of 100 characters the first 63 are kept, and the text
  // still ends in a zero.
  const std::string long_peer(100, 'p');
  Parsed p = parse(t, {"--net-slot", "1", "--net-input-player", "2", "--net-delay", "x", "--net-bind", "127.0.0.1:9000",
                       "--net-peer", long_peer, "--net-session-id", "4000000000"});
  EXPECT_EQ(p.net.enabled, 1);
  EXPECT_EQ(p.net.slot, 1);
  EXPECT_EQ(p.net.input_player, 2);
  EXPECT_EQ(p.net.delay, 0);  // not a number reads as 0
  EXPECT_STREQ(p.net.bind, "127.0.0.1:9000");
  EXPECT_EQ(std::string(p.net.peer), long_peer.substr(0, 63));
  // Above 2,147,483,647, the largest signed 32-bit value, so the id has to be read as unsigned.
  EXPECT_EQ(p.net.session_id, 4000000000u);
  EXPECT_EQ(parse(t, {"--netplay"}).net.enabled, 1);
  // A slot alone turns netplay on, without "--netplay".
  EXPECT_EQ(parse(t, {"--net-slot", "3"}).net.enabled, 1);
}

TEST(HeadlessEnv, OnUnlessEmptyOrZero) {
  // "00" is off as well, so the test is not a plain comparison with "0", while a word such as
  // "yes" is on.
  const std::pair<const char *, bool> cases[] = {{"0", false}, {"", false}, {"yes", true}, {"1", true}, {"00", false}};
  for (const auto &[value, on] : cases) {
    setenv("PSX_HEADLESS", value, 1);
    // Repeated after each change of the variable, so that the host options follow the environment
    // before they are applied.
    psx_host_options_set(nullptr);
    LaunchOptions o;
    g_headless = 0;
    apply_headless_env(o);
    EXPECT_EQ(g_headless, on ? 1 : 0) << value;
    // Headless from the environment also skips the launcher, as the "--headless" option does.
    EXPECT_EQ(o.skip_launcher, on) << value;
  }
  unsetenv("PSX_HEADLESS");
  psx_host_options_set(nullptr);
  LaunchOptions o;
  g_headless = 0;
  apply_headless_env(o);
  EXPECT_EQ(g_headless, 0);
}

TEST(HostText, TrimCopy) {
  // The blanks inside the text stay; only those at its two ends go, vertical tab and form feed
  // included.
  EXPECT_EQ(trim_copy("  \t pad 1 \r\n\v\f"), "pad 1");
  EXPECT_EQ(trim_copy(" \n "), "");
  EXPECT_EQ(trim_copy("x"), "x");
}

TEST(LauncherWarning, HeadlessWritesOnlyTheLine) {
  g_headless = 1;
  testing::internal::CaptureStderr();
  launcher_warning("Settings file ignored", "text");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Settings file ignored: text\n");
}

TEST(CommandLine, TimeLimitTakesPositiveSeconds) {
  TempDir t;
  EXPECT_EQ(parse(t, {}).options.time_limit, 0.0);
  EXPECT_EQ(parse(t, {"--time-limit", "2.5"}).options.time_limit, 2.5);
  // Zero and a negative number, a word, a number with text behind it, infinity, which strtod would
  // accept, and an empty word. Each leaves the limit at 0.0, which means none.
  for (const char *bad : {"0", "-1", "ten", "5s", "inf", ""}) {
    const Parsed p = parse(t, {"--time-limit", bad, "--headless"});
    EXPECT_EQ(p.options.time_limit, 0.0) << bad;
    EXPECT_EQ(p.stderr_text,
              std::string("morvathen: --time-limit takes a positive number of seconds, not \"") + bad + "\"; no limit\n");
    EXPECT_TRUE(p.options.skip_launcher) << bad;  // the next option is still read
  }
}

// Every option row with a member: its word (and a value of the row's type)
// fills that member, read back through the row's member pointer.
TEST(CommandLine, EveryOptionRowFillsTheMemberItNames) {
  TempDir t;
  using Endpoint = char[PSX_NETPLAY_ENDPOINT_MAX + 1];
  int rows = 0;
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_OPTION || !e.field) continue;
    ++rows;
    std::vector<std::string> words = {e.key};
    // The value has to be one its row accepts, since a refused one would leave a message on stderr
    // and fail the last check: 4321 is a valid port and 2.5 a valid time limit. A flag gets no
    // value, as the word after it would be read on its own.
    const char *value = e.type == SETTING_FLAG    ? nullptr
                        : e.type == SETTING_INT   ? "4321"
                        : e.type == SETTING_FLOAT ? "2.5"
                        : e.type == SETTING_WORD  ? "vulkan"
                                                  : "value-of-the-row";
    if (value) words.push_back(value);
    const Parsed p = parse(t, words);
    const std::string text = value ? value : "";
    // setting_member gives null unless the row names a member of that type in that record, so the
    // chain finds the one branch that fits. int and int32_t can be the same type; there the
    // record, options or net, tells them apart.
    if (const bool *flag = setting_member<bool>(e.field, p.options)) {
      EXPECT_TRUE(*flag) << e.key;
    } else if (const std::string *s = setting_member<std::string>(e.field, p.options)) {
      EXPECT_EQ(*s, text) << e.key;
    } else if (const std::optional<std::string> *opt = setting_member<std::optional<std::string>>(e.field, p.options)) {
      // "unset" makes an empty optional fail the comparison with a readable text instead of being
      // dereferenced.
      EXPECT_EQ(opt->value_or("unset"), text) << e.key;
    } else if (const int *n = setting_member<int>(e.field, p.options)) {
      EXPECT_EQ(*n, e.type == SETTING_WORD ? 2 : 4321) << e.key;  // vulkan is renderer 2
    } else if (const double *seconds = setting_member<double>(e.field, p.options)) {
      EXPECT_EQ(*seconds, 2.5) << e.key;
    } else if (const int32_t *word = setting_member<int32_t>(e.field, p.net)) {
      EXPECT_EQ(*word, e.type == SETTING_FLAG ? 1 : 4321) << e.key;
    } else if (const uint32_t *id = setting_member<uint32_t>(e.field, p.net)) {
      EXPECT_EQ(*id, 4321u) << e.key;
    } else if (const Endpoint *endpoint = setting_member<Endpoint>(e.field, p.net)) {
      EXPECT_STREQ(*endpoint, text.c_str()) << e.key;
    } else {
      // A row whose member has a new type ends here, until the chain gets a branch for it.
      ADD_FAILURE() << e.key << " names a member of a type the command line does not fill";
    }
    // Each row that fills the netplay record also turns netplay on, even if it is not "--netplay"
    // itself.
    if (e.field.record == SETTING_RECORD_NETPLAY_CONFIG) {
      EXPECT_EQ(p.net.enabled, 1) << e.key;
    }
    EXPECT_EQ(p.stderr_text, "") << e.key;
  }
  EXPECT_GE(rows, 20);
}
