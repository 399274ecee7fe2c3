// The panels of hosts the program does not build, in a launcher window
// opened in this process: the player-name panel on the dashboard of a host
// whose profile lists it and that offers it (typing names the player), the
// solar-sensor panel on the settings page of a host with the sensor
// ("Fixed" holds a level), and the input panel of a four-player PlayStation game, whose "Multitap" switch
// flips the multitap, and the display panel's "Geometry correction" switch.
// None of the first three, nor the transfer-pak panel, is drawn
// where the host lacks its subject.
#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/window/in_process_launcher.h"

namespace {

class LauncherAccessoryPanels : public InProcessLauncher {
 protected:
  void host(const char *system, int players) {
    gi = PelmoraLauncherCGameInfo{};
    gi.system_name = system;
    gi.max_players = players;
    settings = PelmoraLauncherCSettings{};
  }
  /* A run on `view` clicking control `name` (where a first run marked it) and then running `then`. */
  std::string click_then(const std::string &view, const std::string &name, const std::string &then) {
    const auto at_first = at(run(view, "wait:2"), name);
    EXPECT_GE(at_first.first, 0) << name;
    return run(view, click_at(at_first) + ";wait:2;" + then, [this](const LauncherModel &m) { after = m.settings; });
  }
  PelmoraLauncherCSettings after{};
};

TEST_F(LauncherAccessoryPanels, APlayerNameTypedInTheIdentityPanelIsKept) {
  host("NINTENDO DS", 1);
  gi.identity_offered = 1;
  const std::string err = click_then("dashboard", "identity_name", "text:Ember;wait:2");
  EXPECT_GE(at(err, "panel_identity").first, 0) << err;
  EXPECT_STREQ(after.identity_name, "Ember");
}

TEST_F(LauncherAccessoryPanels, FixedHoldsTheSolarSensorsLevel) {
  host("GAME BOY ADVANCE", 1);
  gi.solar_offered = 1;
  const std::string err = click_then("settings", "solar_fixed", "wait:2");
  EXPECT_GE(at(err, "panel_solar").first, 0) << err;
  EXPECT_TRUE(clicked(err, "solar_fixed")) << err;
  EXPECT_EQ(after.solar_source, 1);
}

TEST_F(LauncherAccessoryPanels, TheMultitapSwitchFlipsTheMultitap) {
  for (const int before : {0, 1}) {
    SCOPED_TRACE(before);
    host("PLAYSTATION", 4);
    gi.system_id = "psx";
    settings.multitap = before;
    const std::string err = click_then("settings", "multitap", "wait:2");
    EXPECT_GE(at(err, "panel_input").first, 0) << err;
    EXPECT_EQ(after.multitap, 1 - before);
  }
}

/* The Video page's "Geometry correction" switch flips the setting PLAY saves. */
TEST_F(LauncherAccessoryPanels, TheGeometryCorrectionSwitchFlipsIt) {
  for (const int before : {0, 1}) {
    SCOPED_TRACE(before);
    host("PLAYSTATION", 1);
    gi.system_id = "psx";
    gi.perspective_offered = 1;
    settings.geometry_correction = before;
    const std::string err = click_then("settings", "geometry_correction", "wait:2");
    EXPECT_TRUE(clicked(err, "geometry_correction")) << err;
    EXPECT_EQ(after.geometry_correction, 1 - before);
  }
}

/* Without the hosts' offers none of the three panels is drawn. */
TEST_F(LauncherAccessoryPanels, AbsentWhereTheHostLacksTheirSubject) {
  for (const char *view : {"dashboard", "settings"}) {
    SCOPED_TRACE(view);
    host("PLAYSTATION", 2);
    const std::string err = run(view, "wait:2");
    EXPECT_GE(at(err, std::string(view) == "dashboard" ? "panel_game" : "panel_video").first, 0) << err;
    for (const char *panel : {"panel_identity", "panel_solar", "panel_tpak"})
      EXPECT_LT(at(err, panel).first, 0) << panel;
  }
}

}  // namespace
