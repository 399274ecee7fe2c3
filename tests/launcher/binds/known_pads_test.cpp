// The pads input.ini remembers, as the launcher sees them: listed in file
// order with their names, taken by a gamepad player while none is plugged
// in, forgotten on request, a seventeenth pad used but not remembered;
// a pad's stored name and dead zone taken by the player choosing it, named
// by the user, saved, and every gamepad player's pad stored before play.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/launcher_binds.h"
#include "tests/launcher/ini_probe.h"
#include "tests/launcher/model/model_fixture.h"

namespace {

const std::string G1 = "030000005e0400008e02000010010000";
const std::string G2 = "0300000009120000072f000011010000";

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* Each {section, key, value} of `want` holds in `text`. */
void expect_values(const std::string &text, const IniValues &want) {
  EXPECT_EQ(ini_missing(text, want), "") << text;
}

/* A GUID of 32 hex digits ending in the number `n`. */
std::string guid_n(int n) {
  char b[40];
  // Eight fixed characters and 24 zero-padded hex digits make 32. The number is in hex: guid_n(10)
  // ends in 0a and guid_n(17) in 11.
  std::snprintf(b, sizeof b, "03000000%024x", n);
  return b;
}

class KnownPadsTest : public ModelTest {
 protected:
  // Starts a case over. input.ini has to be written before launcher_binds_load, which is handed
  // only the paths of config.ini and keybinds.ini; the tests count on input.ini being read from
  // the same folder. More than two players turns the multitap on, so tests that use player indexes
  // 2 and 3 pass 3 or 4.
  void load(const std::string &input_ini, int players = 2) {
    PelmoraLauncherCGameInfo gi{};
    gi.title = "Game";
    gi.system_name = "PLAYSTATION";
    gi.max_players = players;
    PelmoraLauncherCSettings s{};
    s.multitap = players > 2;
    init(&s, &gi);
    t.write("input.ini", input_ini);
    launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  }
  struct Pad {
    std::string guid, name;
    int custom;
  };
  std::vector<Pad> known() {
    std::vector<Pad> out;
    for (int i = 0; i < launcher_binds_psx_known_count(); i++) {
      char guid[40], name[64];
      EXPECT_EQ(launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name), 1);
      out.push_back({guid, name, launcher_binds_psx_name_is_custom(guid)});
    }
    // The index one past the end must be refused with 0, for an empty list too, where this asks
    // for index 0.
    char guid[40] = "x", name[64] = "x";
    EXPECT_EQ(launcher_binds_psx_known_at(launcher_binds_psx_known_count(), guid, sizeof guid, name, sizeof name), 0);
    return out;
  }
};

std::string sixteen_pads() {
  std::string text = "[gamepads]\n";
  // These pads get no [mapping.<guid>] section: a [gamepads] line alone is enough to count as
  // known.
  for (int i = 1; i <= 16; i++) text += guid_n(i) + " = Pad " + std::to_string(i) + "\n";
  return text;
}

TEST_F(KnownPadsTest, TheFilesPadsAreListedInFileOrderWithTheirNames) {
  const struct {
    const char *what;
    std::string file;
    std::vector<Pad> want;
  } cases[] = {
      {"a pad section before the names: its header is where it is first met",
       "[mapping." + G2 + "]\nname_custom = 1\ncross = b\n[gamepads]\n" + G1 + " = Pad One\n" + G2 + " = Mine\n",
       {{G2, "Mine", 1}, {G1, "Pad One", 0}}},
      {"no name, or the placeholder: the GUID's last 8 characters; a short GUID none",
       "[gamepads]\n" + G1 + " = Gamepad\n[mapping.abc]\ndeadzone = 10\n",
       {{G1, "Controller \u202610010000", 0}, {"abc", "Controller", 0}}},
      {"GUIDs are read in lower case; other sections are not pads",
       "[controller]\nenabled = true\n[GamePads]\n030000005E0400008E02000010010000 = Big\n[launcher]\nx = 1\n",
       {{G1, "Big", 0}}},
      {"a pad named twice keeps its first place",
       "[gamepads]\n" + G1 + " = A\n[mapping." + G1 + "]\nname_custom = 0\n",
       {{G1, "A", 0}}},
      {"no pads", "[mapping]\ncross = a\n", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    const std::vector<Pad> got = known();
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].guid, c.want[i].guid) << i;
      EXPECT_EQ(got[i].name, c.want[i].name) << i;
      EXPECT_EQ(got[i].custom, c.want[i].custom) << i;
    }
  }
  EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(nullptr), 0);
}

TEST_F(KnownPadsTest, ForgettingAPadSwitchesItsPlayersToTheKeyboardAndDropsItsLines) {
  const std::string before = "; mine\n[controller]\nenabled = true\n\n[gamepads]\n" + G1 + " = Pad One\n" + G2 +
                             " = Pad Two\n\n[mapping." + G1 + "]\nname_custom = 0\ncross = y\n\n[mapping." + G2 +
                             "]\ncross = b\n";
  load(before, 4);
  // set_source takes player indexes from 0, and source 2 is a gamepad. Players 1 and 3 share G1
  // and player 2 holds G2, so the deletion has to find a second holder of the pad and spare an
  // unrelated one.
  for (int p : {1, 3}) launcher_model_set_source(m.get(), p, 2, 0, "Pad One", G1.c_str());
  launcher_model_set_source(m.get(), 2, 2, 0, "Pad Two", G2.c_str());
  launcher_binds_refresh(m.get());
  EXPECT_STREQ(m->pad_label[1][6], "y");
  // The player argument here counts from 1, unlike the indexes into m->settings: 2 means index 1,
  // which holds G1. The rename, save and set_pad_button calls count the same way.
  launcher_binds_delete_psx_gamepad(m.get(), 2);
  const std::string after = slurp(t / "input.ini");
  EXPECT_EQ(after.find(G1), std::string::npos) << after;
  EXPECT_EQ(after.rfind("; mine\n[controller]\nenabled = true\n", 0), 0u) << after;
  expect_values(after, {{"gamepads", G2, "Pad Two"}, {"mapping." + G2, "cross", "b"}});
  // Index 0 was never given a source and keeps 0; indexes 1 and 3 held G1 and fall to 1, the
  // keyboard; index 2 keeps its gamepad.
  const int want_source[4] = {0, 1, 2, 1};
  for (int p = 0; p < 4; p++) EXPECT_EQ(m->settings.player_source[p], want_source[p]) << p;
  EXPECT_STREQ(m->settings.pad_guid[1], "");
  EXPECT_STREQ(m->settings.pad_guid[2], G2.c_str());
  ASSERT_EQ(known().size(), 1u);
  EXPECT_EQ(known()[0].guid, G2);
  launcher_binds_delete_psx_gamepad(m.get(), 1);  // player 1 has no pad: nothing
  EXPECT_EQ(known().size(), 1u);
}

TEST_F(KnownPadsTest, WithNoPadPluggedInAPlayerTakesTheFirstRememberedPadNobodyHolds) {
  load("[gamepads]\n" + G1 + " = Pad One\n[mapping." + G2 + "]\n[mapping.abc]\n", 4);
  for (int p = 0; p < 4; p++) m->settings.player_source[p] = 2;
  launcher_model_set_source(m.get(), 0, 2, 0, "Pad One", G1.c_str());
  const std::string before = slurp(t / "input.ini");
  launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
  // The file's order is G1, G2, abc. Player 0 already holds G1, so player 1 gets G2, player 2 gets
  // abc and player 3 finds none left. G2 and abc have no stored name and get a fallback; for a
  // GUID this short it shows the whole GUID, where the list from known() shows just "Controller".
  const struct {
    std::string guid;
    const char *name;
  } want[4] = {{G1, "Pad One"}, {G2, "Controller \u202611010000"}, {"abc", "Controller abc"}, {"", ""}};
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(m->settings.pad_guid[p], want[p].guid) << p;
    EXPECT_STREQ(m->pad_name[p], want[p].name) << p;
    EXPECT_EQ(m->pad_instance_id[p], 0) << p;
  }
  EXPECT_EQ(slurp(t / "input.ini"), before) << "nothing plugged in, nothing written";
}

TEST_F(KnownPadsTest, APlugInIsRememberedUnlessSixteenPadsAreKnown) {
  const struct {
    const char *what;
    std::string file;
    bool remembered;
  } cases[] = {
      {"room left", "[gamepads]\n" + guid_n(1) + " = Pad 1\n", true},
      {"sixteen known", sixteen_pads(), false},
  };
  const std::string fresh = guid_n(17);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    const std::string loaded = slurp(t / "input.ini");
    m->settings.player_source[0] = 2;
    const LauncherPadInfo row = {7, "Pad 17", {}, 0, 0.0f};
    LauncherPadInfo pads[1] = {row};
    std::snprintf(pads[0].guid, sizeof pads[0].guid, "%s", fresh.c_str());
    launcher_binds_sync_psx_pad_sources(m.get(), pads, 1);
    EXPECT_EQ(m->settings.pad_guid[0], fresh) << "matched either way";
    EXPECT_STREQ(m->pad_name[0], "Pad 17");
    EXPECT_EQ(m->pad_instance_id[0], 7);
    // Player 1 counted from 1, control 6 (cross), kind 1 for a button and 3, which is SDL's Y
    // button: the file gets "cross = y". With sixteen pads known the binding must not be written
    // at all.
    launcher_binds_set_pad_button(m.get(), 1, 6, 1, 3, 0);
    const std::string text = slurp(t / "input.ini");
    const bool named = text.find(fresh + " = Pad 17\n") != std::string::npos;
    const bool mapped = ini_missing(text, {{"mapping." + fresh, "cross", "y"}, {"mapping." + fresh, "deadzone", "10"}}).empty();
    EXPECT_EQ(named, c.remembered) << text;
    EXPECT_EQ(mapped, c.remembered) << text;
    if (!c.remembered) {
      // `loaded` was read before the sync, so this shows that neither the sync nor the binding
      // changed the file.
      EXPECT_EQ(text, loaded);
    }
    EXPECT_EQ(launcher_binds_psx_known_count(), c.remembered ? 2 : 16);
  }
}

/* SDL's pad names may hold ";" and "#": a name saved with the pad or
   given by a rename reads back whole, while the sources of [mapping] still
   end at a ";". */
TEST_F(KnownPadsTest, ANameWithSemicolonsAndHashesReadsBackWhole) {
  // The [mapping] line has a real comment after its source, while the pad's name has a ";" that
  // belongs to it. The two are read by different rules: cutting every value at ";" would shorten
  // the name to "Pad".
  const std::string head = "; mine\n[mapping]\ncross = x ; not a\n";
  load(head);
  launcher_model_set_source(m.get(), 0, 2, 3, "Pad; No. #2", G1.c_str());
  m->settings.deadzone_pct[0] = 25;
  launcher_binds_save_psx_gamepad(m.get(), 1);
  expect_values(slurp(t / "input.ini"), {{"gamepads", G1, "Pad; No. #2"},
                                         {"mapping", "cross", "x"},
                                         {"mapping." + G1, "deadzone", "25"},
                                         {"mapping." + G1, "name_custom", "0"}});
  ASSERT_EQ(known().size(), 1u);
  EXPECT_EQ(known()[0].name, "Pad; No. #2");
  EXPECT_STREQ(m->pad_label[0][6], "x");

  launcher_binds_rename_psx_gamepad(m.get(), 1, "Sofa ;) #1");
  expect_values(slurp(t / "input.ini"), {{"gamepads", G1, "Sofa ;) #1"},
                                         {"mapping." + G1, "deadzone", "25"},
                                         {"mapping." + G1, "name_custom", "1"}});
  // Loads the file again so that the name and its custom flag have to come from input.ini, not
  // from what the rename left in memory.
  launcher_binds_load(m.get(), (t / "config.ini").c_str(), (t / "keybinds.ini").c_str());
  ASSERT_EQ(known().size(), 1u);
  EXPECT_EQ(known()[0].name, "Sofa ;) #1");
  EXPECT_EQ(known()[0].custom, 1);
}

TEST_F(KnownPadsTest, UnnamedPadsAreNamedFromTheFileOrTheirGuid) {
  load("[gamepads]\n" + G1 + " = Pad One\n", 4);
  // Each row is one player, and one hydrate call serves all four. An empty name or "Gamepad"
  // counts as no name: the file's name is used first, then a fallback from the GUID. The last row
  // has the second row's GUID, yet its real name "Kept" is left alone.
  const struct {
    std::string guid;
    const char *name, *want;
  } cases[] = {
      {G1, "Gamepad", "Pad One"},
      {G2, "", "Controller \u202611010000"},
      {"abc1234", "Gamepad", "Controller abc1234"},
      {G2, "Kept", "Kept"},
  };
  for (int p = 0; p < 4; p++) launcher_model_set_source(m.get(), p, 2, 0, cases[p].name, cases[p].guid.c_str());
  launcher_binds_hydrate_psx_pad_names(m.get());
  for (int p = 0; p < 4; p++) EXPECT_STREQ(m->pad_name[p], cases[p].want) << p;
}

// What a case puts in the model for one player before the launch: source 2 is a gamepad, 1 the
// keyboard, and an empty GUID means no pad chosen yet.
struct Player {
  int source;
  std::string guid;
  const char *name;
  int deadzone;
};

struct Row {
  int instance;
  const char *name;
  std::string guid;
};

// What the model must hold for a player afterwards. The file is checked apart because the two can
// differ: for the unnamed pad the model keeps "Gamepad" while input.ini gets the fallback name.
struct Want {
  std::string guid;
  const char *name;
  int instance;
};

TEST_F(KnownPadsTest, BeforePlayEveryGamepadPlayersPadIsStoredWithItsNameAndDeadZone) {
  const std::string F = guid_n(17);
  // In the first case players 0 and 1 take the two pads and player 2 has to share G1. Both holders
  // of G1 have dead zone 25, so the stored value is the same whichever of them is written last. In
  // the unnamed pad's case a dead zone of 0 is stored as 0, not replaced by the default, and cross
  // = x is copied from [mapping] into the pad's new section.
  const struct {
    const char *what;
    std::string file;
    std::vector<Player> players;
    std::vector<Row> rows;
    std::vector<Want> want;
    IniValues want_values;  // in input.ini
    std::string absent;                                   // a GUID input.ini must not name
  } cases[] = {
      {"two pads plugged in, three players without one: the third shares the first",
       "[controller]\nenabled = true\n",
       {{2, "", "", 25}, {2, "", "", 30}, {2, "", "", 25}},
       {{5, "Pad A", G1}, {6, "Pad B", G2}},
       {{G1, "Pad A", 5}, {G2, "Pad B", 6}, {G1, "Pad A", 5}},
       {{"controller", "enabled", "true"},
        {"gamepads", G1, "Pad A"},
        {"gamepads", G2, "Pad B"},
        {"mapping." + G1, "deadzone", "25"},
        {"mapping." + G1, "name_custom", "0"},
        {"mapping." + G2, "deadzone", "30"},
        {"mapping." + G2, "name_custom", "0"}},
       ""},
      {"a name the user chose stays; a plugged-in pad's own name replaces the stored one",
       "[gamepads]\n" + G1 + " = My Pad\n" + G2 + " = Old Name\n[mapping." + G1 + "]\nname_custom = 1\n",
       {{2, G1, "My Pad", 10}, {2, G2, "Old Name", 40}},
       {{3, "Live One", G1}, {4, "Live Two", G2}},
       {{G1, "My Pad", 0}, {G2, "Live Two", 4}},
       {{"gamepads", G1, "My Pad"},
        {"gamepads", G2, "Live Two"},
        {"mapping." + G1, "name_custom", "1"},
        {"mapping." + G2, "deadzone", "40"},
        {"mapping." + G2, "name_custom", "0"}},
       ""},
      {"nothing plugged in: an unnamed pad is stored with its fallback name; keyboard players are left alone",
       "[mapping]\ncross = x\n",
       {{2, G1, "Gamepad", 0}, {1, "", "", 50}},
       {},
       {{G1, "Gamepad", 0}, {"", "", 0}},
       {{"mapping", "cross", "x"},
        {"gamepads", G1, "Controller \u202610010000"},
        {"mapping." + G1, "deadzone", "0"},
        {"mapping." + G1, "name_custom", "0"},
        {"mapping." + G1, "cross", "x"}},
       ""},
      {"sixteen pads known: a seventeenth is played but not stored",
       sixteen_pads(),
       {{2, "", "", 20}},
       {{9, "Pad 17", F}},
       {{F, "Pad 17", 9}},
       {{"gamepads", guid_n(16), "Pad 16"}},
       F},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file, 4);
    for (size_t p = 0; p < c.players.size(); p++) {
      const Player &pl = c.players[p];
      launcher_model_set_source(m.get(), (int)p, pl.source, 0, pl.name, pl.guid.c_str());
      m->settings.deadzone_pct[p] = pl.deadzone;
    }
    std::vector<LauncherPadInfo> rows(c.rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
      rows[i].instance_id = c.rows[i].instance;
      std::snprintf(rows[i].name, sizeof rows[i].name, "%s", c.rows[i].name);
      std::snprintf(rows[i].guid, sizeof rows[i].guid, "%s", c.rows[i].guid.c_str());
    }
    launcher_binds_prepare_psx_launch(m.get(), rows.data(), (int)rows.size());
    for (size_t p = 0; p < c.want.size(); p++) {
      EXPECT_EQ(m->settings.pad_guid[p], c.want[p].guid) << p;
      EXPECT_STREQ(m->pad_name[p], c.want[p].name) << p;
      EXPECT_EQ(m->pad_instance_id[p], c.want[p].instance) << p;
    }
    const std::string text = slurp(t / "input.ini");
    expect_values(text, c.want_values);
    // An empty `absent` has to be skipped: finding an empty string succeeds at position 0, so the
    // check would fail for cases that name none.
    if (!c.absent.empty()) {
      EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
  }
  // A pad stored for the first time plays with the file's [mapping].
  load("[mapping]\ncross = x\n");
  launcher_model_set_source(m.get(), 0, 2, 0, "Gamepad", G1.c_str());
  launcher_binds_prepare_psx_launch(m.get(), nullptr, 0);
  launcher_binds_refresh(m.get());
  // The built-in source for cross is a, so x can only have come from [mapping].
  EXPECT_STREQ(m->pad_label[0][6], "x");
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
}

TEST_F(KnownPadsTest, ChoosingAPadTakesItsStoredNameAndDeadZone) {
  // The stored "Gamepad" is the placeholder for no name, so it doesn't replace "Live". A pad
  // without a stored dead zone gets 10, and 250 is cut to 100.
  const struct {
    const char *what;
    std::string file;
    const char *name_before, *name;
    int deadzone;
  } cases[] = {
      {"stored name and dead zone", "[gamepads]\n" + G1 + " = Couch Pad\n[mapping." + G1 + "]\ndeadzone = 35\n",
       "Gamepad", "Couch Pad", 35},
      {"a dead zone past 100 reads as 100", "[mapping." + G1 + "]\ndeadzone = 250\n", "Live", "Live", 100},
      {"no section: the default dead zone", "[gamepads]\n" + G1 + " = Gamepad\n", "Live", "Live", 10},
      {"an unknown pad keeps its name", "", "Live", "Live", 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    launcher_model_set_source(m.get(), 1, 2, 0, c.name_before, G1.c_str());
    // 77 is no case's expected result, so each check proves that the profile set the dead zone,
    // even where it is the default.
    m->settings.deadzone_pct[1] = 77;
    const std::string before = slurp(t / "input.ini");
    // This call counts players from 0, unlike the delete, rename and save calls: 1 is the player
    // set up just above.
    launcher_binds_apply_psx_pad_profile(m.get(), 1);
    EXPECT_STREQ(m->pad_name[1], c.name);
    EXPECT_EQ(m->settings.deadzone_pct[1], c.deadzone);
    EXPECT_EQ(slurp(t / "input.ini"), before) << "nothing written";
  }
  launcher_model_set_source(m.get(), 0, 1, 0, nullptr, nullptr);
  m->settings.deadzone_pct[0] = 77;
  launcher_binds_apply_psx_pad_profile(m.get(), 0);
  EXPECT_EQ(m->settings.deadzone_pct[0], 77) << "a keyboard player has no pad profile";
}

TEST_F(KnownPadsTest, APadIsRenamedAndSavedWithThePlayersDeadZone) {
  const std::string head = "; mine\n[gamepads]\n" + G1 + " = Couch Pad\n[mapping." + G1 + "]\n";
  load(head + "deadzone = 35\nname_custom = 0\ncross = y\n", 3);
  launcher_model_set_source(m.get(), 0, 2, 0, "Couch Pad", G1.c_str());
  // Past the limit: the save stores 100, and takes the player's value over the 35 in the file. The
  // section's cross = y must survive the rewrite.
  m->settings.deadzone_pct[0] = 120;
  launcher_binds_save_psx_gamepad(m.get(), 1);
  expect_values(slurp(t / "input.ini"), {{"gamepads", G1, "Couch Pad"},
                                         {"mapping." + G1, "deadzone", "100"},
                                         {"mapping." + G1, "name_custom", "0"},
                                         {"mapping." + G1, "cross", "y"}});
  launcher_binds_rename_psx_gamepad(m.get(), 1, "Sofa");
  expect_values(slurp(t / "input.ini"), {{"gamepads", G1, "Sofa"},
                                         {"mapping." + G1, "deadzone", "100"},
                                         {"mapping." + G1, "name_custom", "1"},
                                         {"mapping." + G1, "cross", "y"}});
  EXPECT_STREQ(m->pad_name[0], "Sofa");
  EXPECT_EQ(launcher_binds_psx_name_is_custom(G1.c_str()), 1);
  EXPECT_STREQ(m->pad_label[0][6], "y");

  // A saved pad keeps the user's choice of name; a pad without a name saves its fallback one.
  m->settings.deadzone_pct[0] = 5;
  launcher_binds_save_psx_gamepad(m.get(), 1);
  launcher_model_set_source(m.get(), 1, 2, 0, "Gamepad", G2.c_str());
  m->settings.deadzone_pct[1] = 45;
  launcher_binds_save_psx_gamepad(m.get(), 2);
  // Saving puts the fallback name in the model too, while launcher_binds_prepare_psx_launch leaves
  // "Gamepad" there and writes the fallback only to the file.
  EXPECT_STREQ(m->pad_name[1], "Controller \u202611010000");
  const std::string saved = slurp(t / "input.ini");
  expect_values(saved, {{"gamepads", G1, "Sofa"},
                        {"gamepads", G2, "Controller \u202611010000"},
                        {"mapping." + G1, "deadzone", "5"},
                        {"mapping." + G1, "name_custom", "1"},
                        {"mapping." + G1, "cross", "y"},
                        {"mapping." + G2, "deadzone", "45"},
                        {"mapping." + G2, "name_custom", "0"}});
  EXPECT_EQ(saved.rfind("; mine\n", 0), 0u) << saved;

  // Nothing for an empty name, a player without a pad or a keyboard player's save.
  launcher_binds_rename_psx_gamepad(m.get(), 1, "");
  // Index 2 becomes a keyboard player without a pad, and is player 3 in the two calls below.
  // `saved` was read before these calls, so each of them must leave the file byte for byte the
  // same.
  launcher_model_set_source(m.get(), 2, 1, 0, nullptr, nullptr);
  launcher_binds_rename_psx_gamepad(m.get(), 3, "Nobody");
  launcher_binds_save_psx_gamepad(m.get(), 3);
  EXPECT_EQ(slurp(t / "input.ini"), saved);
  EXPECT_STREQ(m->pad_name[0], "Sofa");
}

}  // namespace
