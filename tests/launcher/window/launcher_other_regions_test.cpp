// The controller view's regions for other consoles' hosts, in a launcher
// window opened in this process: the binding table of profiles other than
// the PlayStation (cells laid out as the profile says, a click and a key
// binding a cell, the automatic mapping walk, the reset), the 3D-camera keys
// of an enabled camera mod feature, the motion region of a gyro host, and
// the controller-pak region of a profile with pak ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

std::string slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/* A provider of one feature, on or off, that may take camera input. */
struct Feature {
  int enabled = 1, camera = 1;
};

int one_feature(void *) {
  return 1;
}

int feature_get(void *user, int index, PelmoraLauncherCModFeature *out) {
  if (index != 0) return 0;
  const Feature *f = static_cast<Feature *>(user);
  *out = PelmoraLauncherCModFeature{};
  std::snprintf(out->id, sizeof out->id, "voxel");
  std::snprintf(out->package_id, sizeof out->package_id, "voxel-pack");
  std::snprintf(out->name, sizeof out->name, "Voxel 3D");
  out->enabled = f->enabled;
  out->camera_controls = f->camera;
  return 1;
}

int no_packages(void *) {
  return 0;
}

/* A window tall enough for the camera table and the binding table under it. */
const std::string kTall = "size:1100x1500;wait:2;";

class LauncherOtherRegions : public InProcessLauncher {
 protected:
  /* A host of `system` whose player 1 plays on `source` (2: a pad with a GUID). */
  void host(const char *system, int source) {
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = system;
    settings = PelmoraLauncherCSettings{};
    settings.player_source[0] = source;
    settings.player_source[1] = 1;
    if (source == 2) std::snprintf(settings.pad_guid[0], sizeof settings.pad_guid[0], "0300000011112222");
  }

  std::string run(const std::string &script) {
    return InProcessLauncher::run("controller", script, [this](const LauncherModel &m) {
      after = m.settings;
      for (int c = 0; c < 12; c++) key[c] = m.key_label[0][c];
      camera3 = m.camera_key_label[3];
    });
  }

  /* Where the binding table starts after `script` (tall window), below
     whatever regions the view draws above it. */
  int table_y(const std::string &script) { return at(run(kTall + script), "gbind_0_0").second; }

  PelmoraLauncherCSettings after{};
  std::string key[12];
  std::string camera3;
};

TEST_F(LauncherOtherRegions, EachProfileGetsItsBindingTable) {
  const struct {
    const char *name, *system;
    int source;
    bool key_slot0, key_slot1, pad_cell, psx_table;
  } cases[] = {
      {"SNES keyboard player: one key a control", "SUPER NINTENDO", 1, true, false, false, false},
      {"Game Boy: two key slots", "GAME BOY", 1, true, true, false, false},
      {"SNES gamepad player: the pad's inputs", "SUPER NINTENDO", 2, false, false, true, false},
      {"NES gamepad player: keys (no pad editor)", "NINTENDO ENTERTAINMENT SYSTEM", 2, true, false, false, false},
      {"PlayStation: its own table", "PLAYSTATION", 1, false, false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    host(c.system, c.source);
    const std::string err = run("wait:1");
    EXPECT_EQ(at(err, "gbind_0_0").first >= 0, c.key_slot0);
    EXPECT_EQ(at(err, "gbind_0_1").first >= 0, c.key_slot1);
    EXPECT_EQ(at(err, "gbind_pad_0").first >= 0, c.pad_cell);
    EXPECT_EQ(at(err, "automap").first >= 0, !c.psx_table);
    EXPECT_EQ(at(err, "map_all").first >= 0, c.psx_table);
  }
}

/* The N64 table: three columns of six, the d-pad with L and R, then the
   stick with A and B, then the C buttons with Z and Start. */
TEST_F(LauncherOtherRegions, TheN64TableFollowsItsLayout) {
  host("NINTENDO 64", 1);
  const std::string err = run("wait:1");
  const auto dpad_up = at(err, "gbind_4_0"), r = at(err, "gbind_9_0"), stick_up = at(err, "gbind_14_0"),
             a = at(err, "gbind_0_0"), c_up = at(err, "gbind_10_0"), start = at(err, "gbind_3_0");
  ASSERT_GE(dpad_up.first, 0);
  EXPECT_EQ(r.first, dpad_up.first) << "R ends the first column";
  EXPECT_GT(r.second, dpad_up.second);
  EXPECT_EQ(stick_up.second, dpad_up.second) << "the second column starts on the first row";
  EXPECT_GT(stick_up.first, dpad_up.first);
  EXPECT_EQ(a.first, stick_up.first);
  EXPECT_EQ(a.second, at(err, "gbind_8_0").second) << "A on L's row";
  EXPECT_EQ(c_up.second, dpad_up.second);
  EXPECT_GT(c_up.first, stick_up.first);
  EXPECT_EQ(start.first, c_up.first);
  EXPECT_EQ(start.second, r.second) << "Start on R's row";
}

TEST_F(LauncherOtherRegions, AClickAndAKeyBindACellAndResetUndoesIt) {
  host("SUPER NINTENDO", 1);
  const std::string first = run("wait:1");
  const std::string a_before = key[4];
  ASSERT_NE(a_before, "K");
  const std::string err = run(click_at(at(first, "gbind_4_0")) + ";wait:3;key:K;wait:3");
  EXPECT_TRUE(clicked(err, "gbind_4_0"));
  EXPECT_EQ(key[4], "K");
  EXPECT_NE(slurp(t.path() / "keybinds.ini").find("[player1]\na       = K\n"), std::string::npos)
      << slurp(t.path() / "keybinds.ini");
  run(click_at(at(first, "binds_reset")));
  EXPECT_EQ(key[4], a_before);
}

/* The walk captures the cells in order (SNES: cell k is control k) and
   Escape ends it, the later cells unchanged. */
TEST_F(LauncherOtherRegions, TheWalkCapturesEachCellInTurnUntilEscape) {
  host("SUPER NINTENDO", 1);
  const std::string first = run("wait:1");
  const std::string left_before = key[2];
  ASSERT_NE(left_before, "J");
  const std::string err = run(click_at(at(first, "automap")) + ";wait:3;key:W;wait:3;key:S;wait:3;key:escape;wait:3");
  EXPECT_EQ(key[0], "W");
  EXPECT_EQ(key[1], "S");
  EXPECT_EQ(key[2], left_before);
  EXPECT_GE(at(err, "automap_cancel").first, 0) << "the walk ran";
  EXPECT_GE(at(err, "automap_status").first, 0);
  EXPECT_EQ(run("key:J;wait:3").find("zel:item automap_cancel "), std::string::npos) << "no walk after Escape";
  EXPECT_EQ(key[2], left_before);
}

class LauncherCameraRegion : public LauncherOtherRegions {
 protected:
  void SetUp() override {
    LauncherOtherRegions::SetUp();
    if (IsSkipped()) return;
    mods.user_data = &feature;
    mods.package_count = no_packages;
    mods.feature_count = one_feature;
    mods.feature_get = feature_get;
  }
  void nes() {
    host("NINTENDO ENTERTAINMENT SYSTEM", 1);
    gi.mods = &mods;
  }

  Feature feature;
  PelmoraLauncherCModProvider mods{};
};

/* Drawn, the region pushes the binding table down; for player 2 the table
   sits where it does without the region (marks name only what is drawn). */
TEST_F(LauncherCameraRegion, ShownForPlayerOneWhileACameraFeatureIsOn) {
  nes();
  feature.enabled = 0;
  const int bare = table_y("wait:2");
  ASSERT_GT(bare, 0);
  const struct {
    const char *name;
    int enabled, camera, player;
    bool drawn;
  } cases[] = {
      {"enabled camera feature, player 1", 1, 1, 0, true},
      {"feature without camera input", 1, 0, 0, false},
      {"player 2", 1, 1, 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    nes();
    feature.enabled = c.enabled;
    feature.camera = c.camera;
    const std::string err = run(kTall + "player:" + std::to_string(c.player) + ";wait:3");
    EXPECT_EQ(at(err, "gbind_0_0").second > bare, c.drawn);
    EXPECT_EQ(at(err, "gbind_0_0").second == bare, !c.drawn);
    if (c.player == 0) {
      EXPECT_EQ(at(err, "camera_key_0").first >= 0, c.drawn);
    }
  }
}

/* Look right (camera key 3, default Keypad 6) takes L, Backspace unbinds it,
   the reset brings the default back; each lands in keybinds.ini at once. */
TEST_F(LauncherCameraRegion, AKeyCaptureBindsACameraAction) {
  nes();
  const auto look_right = at(run(kTall + "wait:1"), "camera_key_3");
  ASSERT_GE(look_right.first, 0);
  EXPECT_EQ(camera3, "Keypad 6");
  const struct {
    std::string script;
    const char *line, *label;
  } steps[] = {
      {kTall + click_at(look_right) + ";wait:3;key:L;wait:3", "\nlook_right = L\n", "L"},
      {kTall + click_at(look_right) + ";wait:3;key:Backspace;wait:3", "\nlook_right = None\n", "(unbound)"},
      {kTall + click_at(at(run(kTall + "wait:1"), "camera_reset")), "\nlook_right = Keypad 6\n", "Keypad 6"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.line);
    run(s.script);
    EXPECT_NE(slurp(t.path() / "keybinds.ini").find(s.line), std::string::npos) << slurp(t.path() / "keybinds.ini");
    EXPECT_EQ(camera3, s.label);
  }
}

TEST_F(LauncherOtherRegions, TheMotionRegionIsPlayerOnesOnAGyroHost) {
  host("SUPER NINTENDO", 1);
  const int bare = table_y("wait:2");
  ASSERT_GT(bare, 0);
  const struct {
    const char *name;
    int gyro, player;
    bool drawn;
  } cases[] = {{"gyro host, player 1", 1, 0, true}, {"gyro host, player 2", 1, 1, false}, {"no gyro", 0, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    host("SUPER NINTENDO", 1);
    gi.gyro_offered = c.gyro;
    const std::string err = run(kTall + "player:" + std::to_string(c.player) + ";wait:3");
    EXPECT_EQ(at(err, "gbind_0_0").second == bare, !c.drawn);
    if (c.player != 0) continue;
    for (const char *control : {"gyro_sensitivity", "gyro_source", "gyro_meter"})
      EXPECT_EQ(at(err, control).first >= 0, c.drawn) << control;
  }
}

/* The N64's pak port: the kind combo switches the Transfer Pak on, whose
   card then offers a cartridge, and off again. */
TEST_F(LauncherOtherRegions, ThePakKindComboSwitchesTheTransferPak) {
  host("PLAYSTATION", 1);
  EXPECT_LT(at(run("wait:1"), "pak_kind").first, 0) << "no pak ports";
  host("NINTENDO 64", 1);
  const std::string first = run("wait:1");
  const auto combo = at(first, "pak_kind");
  ASSERT_GE(combo.first, 0);
  EXPECT_LT(at(first, "tpak_insert").first, 0);
  const auto item = at(run(click_at(combo) + ";wait:3"), "pak_kind_1");
  ASSERT_GE(item.first, 0);
  run(click_at(combo) + ";wait:3;" + click_at(item));
  EXPECT_EQ(after.tpak_enabled[0], 1);
  settings = after;
  const std::string shown = run("wait:1");
  EXPECT_GE(at(shown, "tpak_insert").first, 0) << "the Transfer Pak's card";
  const auto none = at(run(click_at(combo) + ";wait:3"), "pak_kind_0");
  run(click_at(combo) + ";wait:3;" + click_at(none));
  EXPECT_EQ(after.tpak_enabled[0], -1) << "switched off";
}

/* The N64 home view: a card for the port holding a Transfer Pak, none
   without one; removing the cartridge keeps the pak in the port. */
TEST_F(LauncherOtherRegions, TheHomeViewShowsATransferPakCard) {
  host("NINTENDO 64", 1);
  settings.tpak_enabled[0] = -1;
  EXPECT_LT(at(InProcessLauncher::run("dashboard", "wait:1"), "tpak_insert").first, 0);
  host("NINTENDO 64", 1);
  std::snprintf(settings.tpak_rom[0], sizeof settings.tpak_rom[0], "%s", "/nonexistent/cart.gb");
  const std::string err = InProcessLauncher::run("dashboard", "wait:1");
  ASSERT_GE(at(err, "tpak_insert").first, 0);
  const auto remove = at(err, "tpak_remove");
  ASSERT_GE(remove.first, 0);
  InProcessLauncher::run("dashboard", click_at(remove) + ";wait:3",
                         [this](const LauncherModel &m) { after = m.settings; });
  EXPECT_STREQ(after.tpak_rom[0], "");
  EXPECT_EQ(after.tpak_enabled[0], 1) << "the port keeps its Transfer Pak";
}

}  // namespace
