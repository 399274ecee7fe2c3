/*
 * Holds k_settings_table to what the program really does, in two ways. Some tests scan source
 * files and the README as text with regular expressions, so they need the source tree at
 * MORV_SOURCE_DIR when they run. The others write small TOML files, load them with the real
 * readers and compare the member a row names in the loaded record with the same member of an
 * unread or minimal one. Both kinds walk the table row by row, and row_name gives a row the
 * identity used in messages and in the list of rows without a consumer. A new row therefore often
 * needs a matching entry here: a sample value, a candidate or a place in a list.
 */
#include "config/settings_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "config/setting_names.h"
#include "config/user_settings.h"
#include "tests/config/game_toml_fixture.h"
#include "tests/config/settings_table/member_compare.h"
#include "tests/config/temp_files.h"

namespace {

// A file that can't be opened gives an empty string, not an error, which is why callers that
// depend on one particular file assert that the text isn't empty.
std::string source_text(const std::string &relative) {
  std::ifstream in(std::string(MORV_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// These words start the strings in kCheckedNotApplied, so changing one here means changing it
// there. The "?" after the switch is for a value outside the four sources.
const char *source_name(SettingSource s) {
  switch (s) {
    case SETTING_GAME_TOML:
      return "game.toml";
    case SETTING_USER_TOML:
      return "settings.toml";
    case SETTING_ENVIRONMENT:
      return "environment";
    case SETTING_OPTION:
      return "command line";
  }
  return "?";
}

// The source is part of the name because game.toml and settings.toml may share a key:
// quillet_timing.mode is a row of both, and only the prefix tells the two apart.
std::string row_name(const SettingEntry &e) {
  return std::string(source_name(e.source)) + " " + e.key;
}

// The file that reads a source's rows into their records, and how it names a key.
struct Reader {
  SettingSource source;
  const char *file;
  // The start of the lookup call, up to and including the opening quote. A search appends the key,
  // a closing quote and a parenthesis to it.
  const char *lookup;
};
// A source may have several reader files, and a lookup in one of them is enough.
const Reader kReaders[] = {
    {SETTING_GAME_TOML, "config/runtime_config.cpp", "game_key(\""},
    {SETTING_GAME_TOML, "config/config_loader.cpp", "game_key(\""},
    {SETTING_USER_TOML, "config/user_settings.cpp", "user_key(\""},
    {SETTING_ENVIRONMENT, "config/run_options_env.cpp", "env_key(\""},
    {SETTING_ENVIRONMENT, "netplay/netplay_env.cpp", "env_key(\""},
    {SETTING_OPTION, "frontend/command_line.cpp", "option_key(\""},
};

// The path is compared as a std::string because == on two const char pointers would compare
// addresses, not text.
bool is_reader_of(SettingSource s, const char *file) {
  for (const Reader &r : kReaders)
    if (r.source == s && std::string(r.file) == file) return true;
  return false;
}

// Rows the program checks and carries but applies nowhere, each for its
// reason; a row that gains a consumer leaves this list.
const char *const kCheckedNotApplied[] = {
    // [runtime] controller: the pads' modes come from [controller]; the word is
    // only checked, so a game.toml with another word is refused.
    "game.toml runtime.controller",
    // The rhythm-window tweak: checked in both files and written back on Play
    // for the game code that reads it; no start-up step hands it on, and this
    // build's game has no rhythm windows.
    "game.toml quillet_timing.mode",
    "game.toml quillet_timing.extra_early",
    "game.toml quillet_timing.extra_late",
    "settings.toml quillet_timing.mode",
    "settings.toml quillet_timing.extra_early",
    "settings.toml quillet_timing.extra_late",
    // Movie skipping and frame interpolation are the mods' to choose: the
    // launcher offers neither switch, whatever the game allows, and a
    // settings.toml value for either is dropped at start-up.
    "game.toml video.offer_skip_fmv",
    "game.toml video.offer_frame_interpolation",
    // Carried for the outside tools that read game.toml: the disc's SHA-1 (disc
    // identity checks the serial and the CRC-32; the launcher checks a SHA-1
    // for cartridge images only) and the vsync query's any-site switch (the
    // shortcut skips at the listed sites only).
    "game.toml game.disc_sha1",
    "game.toml load_accel.vsync_query.event_horizon_any",
};

// Passed to setting_member just to learn whether a row's member has a given type. The returned
// pointer is tested for null and the value behind it is never used.
const MorvathenV4::GameConfig kNoGame;

// Looks for the lookup call as text. For the key video.vsync in game.toml the wanted text would be
// game_key("video.vsync"), and the closing quote keeps a longer key with the same beginning from
// matching.
TEST(SettingsTable, EveryRowIsReadWhereItsSourceIsRead) {
  std::string texts[std::size(kReaders)];
  for (std::size_t r = 0; r < std::size(kReaders); ++r) {
    texts[r] = source_text(kReaders[r].file);
    // Stops at once when a reader has moved. Otherwise its rows would be reported one by one as
    // never looked up.
    ASSERT_FALSE(texts[r].empty()) << kReaders[r].file;
  }
  for (const SettingEntry &e : k_settings_table) {
    if (!e.field) continue;  // its consumer reads it
    // settings.toml's reader, game.toml's run-time tables, its hex rows and
    // its text rows of one string, and the command line loop over the rows:
    // TheSettingsReaderFillsEveryRowsMember, TheGameFileReaderFillsEveryRowsMember,
    // CommandLine.EveryOptionRowFillsTheMemberItNames
    const bool one_text = e.type == SETTING_TEXT && setting_member<std::string>(e.field, kNoGame);
    // What remains after this are environment rows with a member, and game.toml rows that fill the
    // game configuration and are neither hexadecimal nor a single string.
    if (e.source == SETTING_USER_TOML || e.source == SETTING_OPTION || e.type == SETTING_HEX || one_text ||
        e.field.record == SETTING_RECORD_RUNTIME_CONFIG)
      continue;
    bool read = false;
    for (std::size_t r = 0; r < std::size(kReaders); ++r)
      read = read || (kReaders[r].source == e.source &&
                      texts[r].find(std::string(kReaders[r].lookup) + e.key + "\")") != std::string::npos);
    EXPECT_TRUE(read) << row_name(e) << ": no reader looks it up";
  }
}

// A row's consumer is the file that acts on the value. The test proves by text search that this
// file mentions the member or, for a row with no member, the variable's own quoted name.
TEST(SettingsTable, EveryRowsConsumerReadsWhatTheRowFills) {
  for (const SettingEntry &e : k_settings_table) {
    if (!e.consumer) continue;
    const std::string text = source_text(e.consumer);
    ASSERT_FALSE(text.empty()) << row_name(e) << ": no file " << e.consumer;
    if (!e.field) {  // the consumer reads the variable itself
      EXPECT_NE(text.find(std::string("\"") + e.key + "\""), std::string::npos)
          << row_name(e) << ": " << e.consumer << " never names it";
      continue;
    }
    // The reader mentions the member too when it fills it, so naming the reader as consumer would
    // satisfy the search below without the setting being applied.
    EXPECT_FALSE(is_reader_of(e.source, e.consumer)) << row_name(e) << ": its reader is no consumer";
    const std::string field = e.field.name;
    const size_t colons = field.rfind("::");
    ASSERT_NE(colons, std::string::npos) << row_name(e) << ": field " << field;
    // Takes the part after the last "::" and wants it behind "." or "->". For a name ending in
    // ::vsync this finds x.vsync and x->vsync, while the word boundary rejects x.vsync_mode.
    const std::regex member("(\\.|->)" + field.substr(colons + 2) + "\\b");
    EXPECT_TRUE(std::regex_search(text, member)) << row_name(e) << ": " << e.consumer << " never reads " << field;
  }
}

// Compares in both directions: a row without a consumer must be listed, and a listed name must
// still be a row without one. An entry left behind after its row was renamed or given a consumer
// fails as well.
TEST(SettingsTable, RowsNothingAppliesAreTheListedOnes) {
  std::set<std::string> open;
  for (const SettingEntry &e : k_settings_table)
    if (!e.consumer) open.insert(row_name(e));
  const std::set<std::string> listed(std::begin(kCheckedNotApplied), std::end(kCheckedNotApplied));
  for (const std::string &name : open) EXPECT_TRUE(listed.count(name)) << name << " is parsed and applied nowhere";
  for (const std::string &name : listed)
    EXPECT_TRUE(open.count(name)) << name << " has a consumer: drop it from the list";
}

TEST(SettingsTable, KeysAreUniqueAndWrittenAsTheirSourceSpellsThem) {
  // A TOML key needs at least one dot, and its first part takes no digits. An option may have one
  // dash or two. regex_match tests the whole key, so stray characters at either end fail.
  const std::regex toml_key("[a-z_]+(\\.[a-z0-9_]+)+"), variable("[A-Z][A-Z0-9_]*"), option("--?[a-z][a-z0-9-]*");
  std::set<std::string> seen;
  for (const SettingEntry &e : k_settings_table) {
    // insert reports false in second when the name was already there. Source and key count
    // together, so one key in both TOML files is no duplicate.
    EXPECT_TRUE(seen.insert(row_name(e)).second) << row_name(e) << " twice";
    const std::regex &shape = e.source == SETTING_ENVIRONMENT ? variable
                              : e.source == SETTING_OPTION    ? option
                                                              : toml_key;
    EXPECT_TRUE(std::regex_match(e.key, shape)) << row_name(e);
    EXPECT_NE(e.fallback, nullptr) << row_name(e);
    // Other tests build a std::string from range, which is undefined for a null pointer. A row
    // without a range has to say so with text.
    EXPECT_NE(e.range, nullptr) << row_name(e);
  }
}

// Ties rank to the numeric order of SettingSource: the source with value 0 must have rank 1, the
// next rank 2. Reordering the enumerators shifts the ranks expected here.
TEST(SettingsTable, PrecedenceIsGameThenSettingsThenEnvironmentThenCommandLine) {
  for (const SettingEntry &e : k_settings_table) EXPECT_EQ(int(e.rank), int(e.source) + 1) << row_name(e);
}

TEST(SettingsTable, EveryVariableTheStartUpNamesIsARow) {
  // Takes a quoted upper-case literal with at least one underscore, whether or not it is passed to
  // a call that reads the environment. A literal of this shape added for another purpose in the
  // scanned code must also be a row, or the test fails.
  const std::regex variable("\"([A-Z][A-Z0-9]*(_[A-Z0-9]+)+)\"");
  int files = 0;
  const auto check = [&](const std::filesystem::path &path) {
    ++files;
    // source_text puts MORV_SOURCE_DIR in front, so the absolute path is made relative first.
    const std::string text = source_text(std::filesystem::relative(path, MORV_SOURCE_DIR).string());
    // The iterator keeps references into text and to the regex, so both must outlive the loop. The
    // default-constructed end marks the end of the matches.
    for (std::sregex_iterator v(text.begin(), text.end(), variable), end; v != end; ++v)
      EXPECT_TRUE(setting_find(SETTING_ENVIRONMENT, (*v)[1].str()))
          << path.filename().string() << " reads " << (*v)[1] << ", which the table lacks";
  };
  for (const char *folder : {"config", "frontend"}) {
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(std::string(MORV_SOURCE_DIR) + "/" + folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".cpp" || ext == ".h") check(entry.path());
    }
  }
  // The netplay configuration's reader.
  check(std::filesystem::path(MORV_SOURCE_DIR) / "netplay/netplay_env.cpp");
  // Keeps the test from passing on next to nothing, for example after most of the sources have
  // moved to another folder.
  EXPECT_GE(files, 100);
}

TEST(SettingsTable, EveryVariableTheProgramReadsIsARow) {
  // getenv("X"), env_switch_on("X"), env_u32("X", ...), switch_set("X") and the like
  const std::regex read("(getenv|env_[a-z0-9_]+|switch_on|switch_set)\\(\\s*\"([A-Z][A-Z0-9_]*)\"");
  int reads = 0;
  // The folders are listed by hand, so a new source folder is scanned only once it is added.
  for (const char *folder : {"core", "devices", "gpu", "media", "mods", "snapshots", "overlays", "netplay", "net",
                             "debug", "launcher", "config", "frontend", "input", "util"}) {
    for (const auto &entry :
         std::filesystem::recursive_directory_iterator(std::string(MORV_SOURCE_DIR) + "/" + folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = source_text(std::filesystem::relative(entry.path(), MORV_SOURCE_DIR).string());
      for (std::sregex_iterator v(text.begin(), text.end(), read), end; v != end; ++v, ++reads)
        EXPECT_TRUE(setting_find(SETTING_ENVIRONMENT, (*v)[2].str()))
            << entry.path().filename().string() << " reads " << (*v)[2] << ", which the table lacks";
    }
  }
  EXPECT_GE(reads, 50);
}

// Takes the table by reference to an array so that its length is deduced and no row can be left
// out by a wrong count. The result is a set, which drops order and duplicates.
template <std::size_t N>
std::set<std::string> names_of(const SettingName (&names)[N]) {
  std::set<std::string> out;
  for (const SettingName &n : names) out.insert(n.name);
  return out;
}

// The words allowed by a row's range must be exactly the names in the table for that setting. A
// name added to one and not the other fails in either direction.
TEST(SettingsTable, EnumeratedRangesAreTheirNameTables) {
  struct Case {
    SettingSource source;
    const char *key;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {SETTING_GAME_TOML, "video.renderer", names_of(k_renderer_names)},
      {SETTING_USER_TOML, "video.renderer", names_of(k_renderer_names)},
      {SETTING_OPTION, "--renderer", names_of(k_renderer_names)},
      {SETTING_GAME_TOML, "video.texture_filtering", names_of(k_texture_filter_names)},
      {SETTING_USER_TOML, "video.texture_filtering", names_of(k_texture_filter_names)},
      {SETTING_GAME_TOML, "video.fmv_filter", names_of(k_fmv_filter_names)},
      {SETTING_USER_TOML, "video.fmv_filter", names_of(k_fmv_filter_names)},
      {SETTING_GAME_TOML, "video.crt_filter", names_of(k_crt_filter_names)},
      {SETTING_USER_TOML, "video.crt_filter", names_of(k_crt_filter_names)},
      {SETTING_GAME_TOML, "video.vsync", names_of(k_vsync_names)},
      {SETTING_USER_TOML, "video.vsync", names_of(k_vsync_names)},
      {SETTING_GAME_TOML, "quillet_timing.mode", names_of(k_timing_mode_names)},
      {SETTING_USER_TOML, "quillet_timing.mode", names_of(k_timing_mode_names)},
      {SETTING_GAME_TOML, "controller.p1_mode", names_of(k_pad_mode_names)},
      {SETTING_GAME_TOML, "controller.default_mode", names_of(k_pad_mode_names)},
  };
  for (const Case &c : cases) {
    const SettingEntry *e = setting_find(c.source, c.key);
    ASSERT_NE(e, nullptr) << c.key;
    std::set<std::string> range;
    std::stringstream words(e->range);
    // Splits at '|', so "a|b" becomes {a, b}. Spaces aren't trimmed, so these ranges can hold
    // nothing but the words themselves. Their order is free because sets are compared.
    for (std::string w; std::getline(words, w, '|');) range.insert(w);
    EXPECT_EQ(range, c.names) << row_name(*e);
  }
}

// A value the settings.toml reader accepts for the row.
std::string sample_value(const SettingEntry &e) {
  // Integer rows not named here get 1. A new row needs an entry when its reader refuses 1, or when
  // 1 would leave the member equal to that of an unread record.
  static const std::map<std::string, std::string> kInts = {
      {"video.window_width", "1280"}, {"video.frame_interpolation_fps", "120"}, {"audio.frequency", "48000"}};
  const std::string range = e.range;
  switch (e.type) {
    case SETTING_BOOL:
      return "true";
    case SETTING_INT:
      return kInts.count(e.key) ? kInts.at(e.key) : "1";
    case SETTING_FLOAT:
      return "0.25";
    case SETTING_WORD:
      // The first word of the range, quoted for TOML: "a|b" gives "a". Without a '|', find returns
      // npos and substr takes the whole range.
      return "\"" + range.substr(0, range.find('|')) + "\"";
    default:
      return std::string(e.key) == "video.aspect_ratio" ? "\"16:9\"" : "\"x\"";
  }
}

// ---- each row's member, reached through the row's member pointer ----

TEST(SettingsTable, EveryRowFillsARecordItsSourceIsReadInto) {
  // Each source may fill only the records its own readers produce. A netplay record is open to
  // both the environment and the command line.
  const auto allowed = [](const SettingEntry &e) {
    switch (e.source) {
      case SETTING_GAME_TOML:
        return e.field.record == SETTING_RECORD_RUNTIME_CONFIG || e.field.record == SETTING_RECORD_GAME_CONFIG;
      case SETTING_USER_TOML:
        return e.field.record == SETTING_RECORD_USER_SETTINGS;
      case SETTING_ENVIRONMENT:
        return e.field.record == SETTING_RECORD_RUN_OPTIONS || e.field.record == SETTING_RECORD_HOST_OPTIONS ||
               e.field.record == SETTING_RECORD_NETPLAY_CONFIG;
      case SETTING_OPTION:
        return e.field.record == SETTING_RECORD_LAUNCH_OPTIONS || e.field.record == SETTING_RECORD_NETPLAY_CONFIG;
    }
    // Reached only for a source outside the four cases, which then fails the row.
    return false;
  };
  for (const SettingEntry &e : k_settings_table) {
    if (!e.field) continue;
    EXPECT_TRUE(allowed(e)) << row_name(e) << " fills " << e.field.name;
  }
}

// setting_member must return the address of the very member in the record passed in, and null when
// either the type or the record doesn't fit. Other tests rely on that null to find out what kind
// of member a row has.
TEST(SettingsTable, AFieldReachesOnlyItsOwnRecordAndType) {
  const SettingEntry *row = setting_find(SETTING_USER_TOML, "video.scanline_strength");
  ASSERT_NE(row, nullptr);
  MorvathenV4::UserSettings s;
  MorvathenV4::Setting<double> *member = setting_member<MorvathenV4::Setting<double>>(row->field, s);
  ASSERT_EQ(member, &s.scanline_strength);
  EXPECT_EQ(setting_member<MorvathenV4::Setting<int>>(row->field, s), nullptr);
  MorvathenV4::RuntimeConfig rc;
  EXPECT_EQ(setting_member<MorvathenV4::Setting<double>>(row->field, rc), nullptr);
  const SettingEntry *p3 = setting_find(SETTING_USER_TOML, "controller.p3_deadzone");
  ASSERT_NE(p3, nullptr);
  // Keys count players from 1 and the array counts from 0, so p3 is element 2.
  EXPECT_EQ(setting_member<MorvathenV4::Setting<int>>(p3->field, s), &s.deadzone[2]);
}

// The records a row's member lives in, one of each.
struct Records {
  MorvathenV4::RuntimeConfig runtime;
  MorvathenV4::UserSettings user;
  MorvathenV4::GameConfig game;
  // The empty braces zero members that have no initialiser of their own. Left indeterminate, they
  // could make two untouched records compare as different.
  PsxRunOptions run{};
  PsxHostOptions host{};
  LaunchOptions launch;
  PsxNetplayConfig netplay{};
};

// Picks the part of both records that the field belongs to. Callers expect 0 for equal and 1 for
// different. The -1 for a field without a record matches neither, so such a row fails whichever
// result the test wants.
int differs(const SettingField &f, const Records &a, const Records &b) {
  switch (f.record) {
    case SETTING_RECORD_RUNTIME_CONFIG:
      return member_compare::member_differs(f, a.runtime, b.runtime);
    case SETTING_RECORD_USER_SETTINGS:
      return member_compare::member_differs(f, a.user, b.user);
    case SETTING_RECORD_GAME_CONFIG:
      return member_compare::member_differs(f, a.game, b.game);
    case SETTING_RECORD_RUN_OPTIONS:
      return member_compare::member_differs(f, a.run, b.run);
    case SETTING_RECORD_HOST_OPTIONS:
      return member_compare::member_differs(f, a.host, b.host);
    case SETTING_RECORD_LAUNCH_OPTIONS:
      return member_compare::member_differs(f, a.launch, b.launch);
    case SETTING_RECORD_NETPLAY_CONFIG:
      return member_compare::member_differs(f, a.netplay, b.netplay);
    case SETTING_RECORD_NONE:
      break;
  }
  return -1;
}

// The ground for the reader tests below: two untouched records must compare as equal for each row
// with a member, or a later "different" would prove nothing about the reader.
TEST(SettingsTable, EveryRowsMemberCanBeCompared) {
  const Records a, b;
  for (const SettingEntry &e : k_settings_table) {
    if (!e.field) continue;
    EXPECT_EQ(differs(e.field, a, b), 0) << row_name(e) << ": " << e.field.name;
  }
}

TEST(SettingsTable, TheSettingsReaderFillsEveryRowsMember) {
  TempDir t;
  // Only the user part of read is filled here, and none stays untouched as the reference.
  Records none, read;
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_USER_TOML) continue;
    const std::string key = e.key;
    const size_t dot = key.find('.');
    // One key per file, so a change can come from this row alone. video.window_width becomes the
    // line [video] followed by window_width = 1280.
    const std::string text = "[" + key.substr(0, dot) + "]\n" + key.substr(dot + 1) + " = " + sample_value(e) + "\n";
    read.user = MorvathenV4::load_user_settings(t.write("settings.toml", text));
    // Separates a sample that isn't valid TOML from one that parses but never reaches its member.
    ASSERT_FALSE(read.user.syntax_error) << text;
    EXPECT_EQ(differs(e.field, read, none), 1) << row_name(e) << " never reaches " << e.field.name << "\n" << text;
  }
}

// TOML values to try for a game.toml row until one is accepted and changes its member.
std::vector<std::string> game_candidates(const SettingEntry &e) {
  std::vector<std::string> out;
  const std::string range = e.range, key = e.key;
  // These three keys take tables or arrays of tables, which no general candidate below would
  // satisfy.
  if (key == "localization.languages") return {"[{ code = \"fr\", label = \"F\" }]"};
  if (key == "runtime.warm_cd_route") return {"{ arm_lba = 1, lbas = [2] }"};
  if (key == "runtime.warm_cd_routes") return {"[{ arm_lba = 1, lbas = [2] }]"};
  // The hexadecimal form has to come first. With the alternatives swapped, 0x10 would be found as
  // the two numbers 0 and 10.
  const std::regex number("(0x[0-9A-Fa-f]+|[0-9]+)");
  switch (e.type) {
    case SETTING_BOOL:
      // One of the two always differs from the value in the minimal file, whichever that is.
      return {"true", "false"};
    case SETTING_FLOAT:
      return {"0.25", "0.75"};
    case SETTING_WORD: {
      // Only the part of the range before the first space is a list of words. Text after it is
      // left to the number search, which the case below runs over the whole range.
      std::stringstream words(range.substr(0, range.find(' ')));
      for (std::string w; std::getline(words, w, '|');) out.push_back("\"" + w + "\"");
      [[fallthrough]];
    }
    case SETTING_INT:
      for (std::sregex_iterator n(range.begin(), range.end(), number), end; n != end; ++n) out.push_back(n->str());
      // General values for when the range's own numbers are refused or equal the value already
      // loaded.
      for (const char *n : {"1", "2", "3", "5", "16", "100", "120", "1000", "1280", "0x10000"}) out.push_back(n);
      return out;
    default:
      return {"\"x\"",          "\"16:9\"",          "\"fr\"",          "\"0x80010004\"",  "[\"0x80010004\"]",
              "\"0x2000\"",     "\"0x801FFF00\"",    "\"0x80010400\"",    "[\"x.bin\"]",     "\"x.bin\"",       "[\"SLUS_000.01\"]",
              "\"SLUS_000.01\"", "\"0x12345678\"",   "[\"ABCD1234\"]", "\"ABCD1234\""};
  }
}

// The five addresses a vsync query needs together.
const char kVsyncQuery[] =
    "func = \"0x80010000\"\ncounter_addr = \"0x80010004\"\ngpustat_ptr_addr = \"0x80010008\"\n"
    "timer1_ptr_addr = \"0x8001000C\"\ntimer1_cache_addr = \"0x80010010\"\n";

// The minimal game.toml with `name = value` in `section`.
std::string game_text(const std::string &section, const std::string &name, const std::string &value) {
  // Any section but [game] is added as a table of its own after the minimal file. A [game] key has
  // to be worked into the existing table instead.
  if (section != "game") {
    std::string before;  // the keys the row's key needs beside it
    if (section == "load_accel.vsync_query") {
      std::stringstream lines(kVsyncQuery);
      // Leaves out the line for the key under test, since TOML refuses the same key twice in a
      // table. The " =" in the comparison keeps a longer key with the same beginning.
      for (std::string line; std::getline(lines, line);)
        if (!line.starts_with(name + " =")) before += line + "\n";
    }
    if (section == "netplay" && name == "local_viewport_aspect") before = "local_viewport = \"vertical_split\"\n";
    return kGameTable + kRecompilerTable + "[" + section + "]\n" + before + name + " = " + value + "\n";
  }
  std::string out;
  std::stringstream lines(kGameTable);
  bool placed = false;
  for (std::string line; std::getline(lines, line);) {
    // A rom takes the place of the exe line rather than standing beside it.
    const bool exe = line.starts_with("exe =") && name == "rom";
    // Changed before the replacement below. For the candidate load address 0x80010400 the entry
    // point 0x80010800 lies 0x400 bytes into the image.
    if (name == "load_address" && line.starts_with("entry_pc =")) line = "entry_pc = \"0x80010800\"";  // inside it
    if (line.starts_with(name + " =") || exe) {
      line = name + " = " + value;
      placed = true;
    }
    out += line + "\n";
  }
  // A key the minimal table lacks is added before kRecompilerTable, so it still belongs to [game].
  if (!placed) out += name + " = " + value + "\n";
  return out + kRecompilerTable;
}

TEST(SettingsTable, TheGameFileReaderFillsEveryRowsMember) {
  GameToml g;
  Records base, read;
  // The reference is a loaded minimal file, not a default-constructed record, so values that
  // loading sets by itself don't count as filled by the row.
  base.game = g.load(kGameTable + kRecompilerTable);
  base.runtime = base.game.runtime;
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_GAME_TOML || !e.field) continue;
    const std::string key = e.key;
    // Splits at the last dot because sections may be nested:
    // load_accel.vsync_query.event_horizon_any is the key event_horizon_any in
    // [load_accel.vsync_query].
    const size_t dot = key.rfind('.');
    bool filled = false;
    for (const std::string &value : game_candidates(e)) {
      try {
        // The loader throws on a value it refuses, and the next candidate is tried. A value that
        // is accepted but changes nothing is passed over in the same way.
        read.game = g.load(game_text(key.substr(0, dot), key.substr(dot + 1), value));
      } catch (const std::exception &) {
        continue;
      }
      // Fields of the runtime record are compared through Records::runtime, so the copy nested in
      // the game configuration has to be brought up to date after each load.
      read.runtime = read.game.runtime;
      if (differs(e.field, read, base) == 1) {
        filled = true;
        break;
      }
    }
    EXPECT_TRUE(filled) << row_name(e) << ": no value reaches " << e.field.name;
  }
}

TEST(SettingsTable, TheSettingsWriterWritesOnlyRowsAndEveryRowItKeeps) {
  // every row set, section by section
  std::map<std::string, std::string> sections;
  // Gathers rows by section first, because TOML refuses a second [video] heading and a section's
  // rows need not be neighbours in the table.
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_USER_TOML) continue;
    const std::string key = e.key;
    const size_t dot = key.find('.');
    sections[key.substr(0, dot)] += key.substr(dot + 1) + " = " + sample_value(e) + "\n";
  }
  std::string text;
  for (const auto &[section, body] : sections) text += "[" + section + "]\n" + body;
  TempDir t;
  const MorvathenV4::UserSettings read = MorvathenV4::load_user_settings(t.write("settings.toml", text));
  ASSERT_FALSE(read.syntax_error) << text;
  std::set<std::string> written;
  // Sends the settings through reader and writer, then collects the keys from the written text.
  // Keys are found by line shape, and since an assignment must begin the line, one behind a #
  // isn't counted.
  std::stringstream lines(MorvathenV4::format_user_settings(read));
  const std::regex heading("\\[([a-z_]+)\\]"), assignment("([a-z0-9_]+) *=.*");
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Remembers the latest heading so that the assignments under it can be turned back into full
    // keys such as video.vsync.
    if (std::regex_match(line, m, heading)) section = m[1];
    if (std::regex_match(line, m, assignment)) written.insert(section + "." + m[1].str());
  }
  for (const std::string &key : written)
    EXPECT_TRUE(setting_find(SETTING_USER_TOML, key)) << "settings.toml is written with " << key;
  // read and kept in another key: turbo_loads is never written, pN_analog becomes pN_mode
  const std::set<std::string> read_only = {"video.turbo_loads",    "controller.p1_analog", "controller.p2_analog",
                                           "controller.p3_analog", "controller.p4_analog", "controller.p5_analog"};
  for (const SettingEntry &e : k_settings_table) {
    // Any other settings.toml row must come out again. A new row that is read but deliberately not
    // written belongs in read_only.
    if (e.source != SETTING_USER_TOML || read_only.count(e.key)) continue;
    EXPECT_TRUE(written.count(e.key)) << e.key << " is read and never written";
  }
}

// The README's "[section] `key`" form doesn't say which of the two files is meant, so a row in
// either one will do.
bool any_toml_row(const std::string &key) {
  return setting_find(SETTING_GAME_TOML, key) || setting_find(SETTING_USER_TOML, key);
}

TEST(SettingsTable, EveryOptionVariableAndKeyTheReadmeNamesIsARow) {
  const std::string readme = source_text("README.md");
  ASSERT_FALSE(readme.empty());
  int options = 0, variables = 0, keys = 0;
  // options as the text quotes them: inside `...`
  const std::regex quoted("`([^`]*)`"), option("(^|[^a-z0-9-])(--[a-z][a-z0-9-]*)");
  // a span that starts with the lobby server's name quotes that program's options
  const std::regex other_program("^(\\S*/)?lobby_server( |$)");
  for (std::sregex_iterator q(readme.begin(), readme.end(), quoted), end; q != end; ++q) {
    const std::string span = (*q)[1];
    if (std::regex_search(span, other_program)) continue;
    // The option pattern wants a character other than a letter, digit or dash before the two
    // dashes, or the start of the span, so dashes inside a longer word start no option. Group 2 is
    // the option without that character.
    for (std::sregex_iterator o(span.begin(), span.end(), option); o != end; ++o, ++options)
      EXPECT_TRUE(setting_find(SETTING_OPTION, (*o)[2].str())) << "README names option " << (*o)[2];
  }
  // (a name followed by a dot and a digit is a file or disc serial: "SLUS_007.43")
  const std::regex variable("\\b[A-Z][A-Z0-9]+(_[A-Z0-9]+)+\\b(?!\\.[0-9])");
  // Covers the whole text, quoted or not. In SLUS_007.43 the match would end before ".4", which
  // the pattern forbids, and the word boundary prevents a shorter match such as SLUS_00.
  for (std::sregex_iterator v(readme.begin(), readme.end(), variable), end; v != end; ++v, ++variables)
    EXPECT_TRUE(setting_find(SETTING_ENVIRONMENT, v->str())) << "README names variable " << v->str();
  // "[video] `scanlines` and `scanline_strength`", "`overlay_cache` in game.toml"
  const std::regex in_section("\\[([a-z_]+)\\] `([a-z0-9_]+)[^`]*`((?: (?:and|or) `[a-z0-9_]+[^`]*`)*)");
  const std::regex more("`([a-z0-9_]+)");
  for (std::sregex_iterator k(readme.begin(), readme.end(), in_section), end; k != end; ++k) {
    const std::string section = (*k)[1];
    // Puts back the backtick that group 2 lacks, so one pattern finds the first key and those
    // joined by "and" or "or". "[video] `scanlines` and `scanline_strength`" yields two keys, both
    // looked up under video.
    std::string named = "`" + (*k)[2].str() + (*k)[3].str();
    for (std::sregex_iterator m(named.begin(), named.end(), more); m != end; ++m, ++keys)
      EXPECT_TRUE(any_toml_row(section + "." + (*m)[1].str())) << "README names [" << section << "] " << (*m)[1];
  }
  const std::regex game_key("`([a-z0-9_]+)` in game\\.toml");
  for (std::sregex_iterator k(readme.begin(), readme.end(), game_key), end; k != end; ++k, ++keys) {
    bool found = false;
    for (const SettingEntry &e : k_settings_table)
      found = found || (e.source == SETTING_GAME_TOML && std::string(e.key).ends_with("." + (*k)[1].str()));
    EXPECT_TRUE(found) << "README names game.toml " << (*k)[1];
  }
  // the README's lists are there to be checked
  EXPECT_GE(options, 10);
  EXPECT_GE(variables, 10);
  EXPECT_GE(keys, 5);
}

}  // namespace

// Each hexadecimal row of game.toml takes the texts parse_hex32 takes (a list
// row an array of them, in order), and a text that is no number is refused
// naming the row's key.
TEST(SettingsTable, EveryHexRowReadsItsTextsAndABadTextNamesTheRow) {
  GameToml g;
  int rows = 0;
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_GAME_TOML || e.type != SETTING_HEX) continue;
    ++rows;
    const std::string key = e.key;
    const std::string section = key.substr(0, key.rfind('.')), name = key.substr(key.rfind('.') + 1);
    const MorvathenV4::GameConfig none;
    // Whether a row takes an array is read from its member's type, which may sit in either the
    // runtime or the game record.
    const bool list = setting_member<std::vector<uint32_t>>(e.field, none.runtime) ||
                      setting_member<std::vector<uint32_t>>(e.field, none);
    bool accepted = false;
    // Forms with a lower-case prefix, an upper-case prefix and none. The first word the key
    // accepts ends the loop, so a row is checked with one of them, not with all four.
    for (const char *word : {"0x80010004", "0X2000", "801FFF00", "0x80010400"}) {
      // A list gets a second, fixed element, so that the comparison below also proves length and
      // order.
      const std::string value =
          list ? std::string("[\"") + word + "\", \"0x1F801810\"]" : std::string("\"") + word + "\"";
      MorvathenV4::GameConfig read;
      try {
        read = g.load(game_text(section, name, value));
      } catch (const std::exception &) {
        continue;  // a word the key's own checks refuse
      }
      // Works out the expected number without the function under test. "0X2000" is read from its
      // third character as 0x2000, while "801FFF00" has no prefix and is read from the start.
      const uint32_t expected = uint32_t(std::stoul(word + (word[1] == 'x' || word[1] == 'X' ? 2 : 0), nullptr, 16));
      if (list) {
        const std::vector<uint32_t> *got = setting_member<std::vector<uint32_t>>(e.field, read);
        if (!got) got = setting_member<std::vector<uint32_t>>(e.field, read.runtime);
        // got can't be null here: list is true only if one of the two lookups found a member of
        // this type.
        EXPECT_EQ(*got, (std::vector<uint32_t>{expected, 0x1F801810u})) << key;
      } else {
        // Single numbers are looked up in the game record alone. A row filling the runtime record
        // with one would stop the test at the assertion.
        const uint32_t *got = setting_member<uint32_t>(e.field, read);
        ASSERT_NE(got, nullptr) << key;
        EXPECT_EQ(*got, expected) << key;
      }
      accepted = true;
      break;
    }
    EXPECT_TRUE(accepted) << key << ": no hex text was accepted";
    // The first list element is valid, so the message has to name the element that failed and not
    // merely the first.
    const std::string bad = list ? "[\"0x10\", \"0xZZ\"]" : "\"0xZZ\"";
    try {
      g.load(game_text(section, name, bad));
      ADD_FAILURE() << key << ": 0xZZ was accepted";
    } catch (const std::exception &error) {
      // Looks for the text anywhere in the message, so the loader may add words around it, but the
      // key, the wording and the refused text are fixed.
      EXPECT_NE(std::string(error.what()).find("config field '" + key + "': expected hex string, got '0xZZ'"),
                std::string::npos)
          << key << ": " << error.what();
    }
  }
  // An exact count: adding or removing a hexadecimal game.toml row means changing this number.
  EXPECT_EQ(rows, 14);
}
