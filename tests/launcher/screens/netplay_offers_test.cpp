// The lobby page's local memory-card offer without a window: slot 1's card
// as the settings and its inspection have it, offered each frame with the
// share choice kept, and only by a profile that plays from memory cards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/screens/netplay_lobby_offers.h"

namespace {

struct Offer {
  int has_card, share;
};
std::vector<Offer> g_offers;

PelmoraLauncherCNetplayCallbacks recording_table() {
  PelmoraLauncherCNetplayCallbacks t;
  std::memset(&t, 0, sizeof t);
  t.memcard_offer_set = [](void *, int has_card, int share) {
    g_offers.push_back({has_card, share});
    return 0;
  };
  return t;
}

LauncherModel g_model;  // large: kept off the stack

TEST(NetplayOffers, SlotOnesCardIsOfferedAsTheSettingsAndItsInspectionHaveIt) {
  struct Case {
    const char *what;
    int enabled;
    const char *path;
    int inspected, formatted;
    int offered;
  } cases[] = {
      {"enabled, no path", 1, "", 0, 0, 1},
      {"enabled, not yet inspected", 1, "card1.mcd", 0, 0, 1},
      {"enabled, a formatted card", 1, "card1.mcd", 1, 1, 1},
      {"enabled, not a card", 1, "card1.mcd", 1, 0, 0},
      {"turned off", -1, "card1.mcd", 1, 1, 0},
      {"never set", 0, "", 0, 0, 0},
  };
  const PelmoraLauncherCNetplayCallbacks table = recording_table();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(&g_model, 0, sizeof g_model);
    g_model.profile = launcher_profile_by_name("PLAYSTATION");
    ASSERT_NE(g_model.profile, nullptr);
    g_model.settings.memcard_enabled[0] = c.enabled;
    std::snprintf(g_model.settings.memcard_path[0], sizeof g_model.settings.memcard_path[0], "%s", c.path);
    g_model.memcard_inspected[0] = (uint8_t)c.inspected;
    g_model.memcard_formatted[0] = (uint8_t)c.formatted;
    EXPECT_EQ(np_local_card_offered(&g_model), c.offered);
    g_offers.clear();
    np_offer_local_memcard(&g_model, &table);
    ASSERT_EQ(g_offers.size(), 1u);
    EXPECT_EQ(g_offers[0].has_card, c.offered);
    EXPECT_EQ(g_offers[0].share, -1);  // the share choice stays the player's
  }
  // A profile without memory cards offers none.
  g_model.profile = launcher_profile_by_name("SUPER NINTENDO");
  ASSERT_NE(g_model.profile, nullptr);
  g_offers.clear();
  np_offer_local_memcard(&g_model, &table);
  EXPECT_TRUE(g_offers.empty());
}

}  // namespace
