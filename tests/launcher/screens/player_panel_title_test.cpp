// The player panels' titles: player 1 of a host with netplay is titled
// with the lobby seat of the local player's name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay_table.h"
#include "launcher/launcher_text.h"
#include "launcher/screens/launcher_screens.h"

namespace {

/* Two members: Bo in seat 1 (index 0) and Ada without a seat, second in the list. */
PelmoraLauncherCNetplayCallbacks lobby_table() {
  PelmoraLauncherCNetplayCallbacks t;
  std::memset(&t, 0, sizeof t);
  t.member_count = [](void *) { return 2; };
  t.member_get = [](void *, int index, PelmoraLauncherCNetplayMember *mb) {
    mb->seat = index == 0 ? 0 : -1;
    safe_copy(mb->name, sizeof mb->name, index == 0 ? "Bo" : "Ada");
    return 1;
  };
  return t;
}

TEST(PlayerPanelTitle, PlayerOneWithNetplayShowsTheLobbySeatOfTheLocalName) {
  PelmoraLauncherCNetplayCallbacks table = lobby_table();
  std::unique_ptr<LauncherModel> m(new LauncherModel{});
  const struct {
    bool netplay;
    const char *name;
    int index;
    const char *title;
  } cases[] = {
      {false, "Bo", 0, "PLAYER 1"},
      {true, "Bo", 1, "PLAYER 2"},
      {true, "Bo", 0, "PLAYER 1 / NETPLAY"},
      {true, "Ada", 0, "PLAYER 2 / NETPLAY"},  // no seat: its place in the list
      {true, "Cy", 0, "PLAYER 1 / NETPLAY"},   // not a member
      {true, "", 0, "PLAYER 1 / NETPLAY"},
  };
  for (const auto &c : cases) {
    m->game.netplay_available = c.netplay ? 1 : 0;
    m->game.netplay = c.netplay ? &table : nullptr;
    safe_copy(m->np.player_name, sizeof m->np.player_name, c.name);
    char title[48];
    player_panel_title(m.get(), c.index, title, sizeof title);
    EXPECT_STREQ(title, c.title) << c.name << " " << c.index;
  }
  table.member_count = [](void *) { return 0; };
  m->game.netplay_available = 1;
  m->game.netplay = &table;
  safe_copy(m->np.player_name, sizeof m->np.player_name, "Bo");
  char title[48];
  player_panel_title(m.get(), 0, title, sizeof title);
  EXPECT_STREQ(title, "PLAYER 1 / NETPLAY") << "an empty lobby";
}

}  // namespace
