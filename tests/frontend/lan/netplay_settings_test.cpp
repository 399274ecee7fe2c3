// The adapter's netplay settings as table operations outside an online room:
// delay and prediction clamped to their ranges, multitap analog held off
// while every pad is digital, TURN left alone in a LAN room, and the room
// capabilities built from them and the launcher's record.
#include <gtest/gtest.h>

#include "frontend/lan/lan_start.h"
#include "launcher/launcher_settings.h"
#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/lan/netplay_settings_ops.h"

namespace {

// Exercises the netplay setters and getters with a null context, then the room capabilities built
// from the same values. The settings live in the global g_lnch, which outlasts each test, so a
// test sets the fields it depends on first. Limits are checked on both paths: when a setter stores
// a value and when the capabilities are built.
TEST(NetplaySettings, DelayAndPredictionAreClampedToTheirRanges) {
  const struct {
    int (*set)(void *, int);
    int (*get)(void *);
    int given, stored;
  } cases[] = {
      {ae_np_input_delay_set, ae_np_input_delay_get, 1, 2},
      {ae_np_input_delay_set, ae_np_input_delay_get, 25, 20},
      {ae_np_input_delay_set, ae_np_input_delay_get, 7, 7},
      {ae_np_input_prediction_set, ae_np_input_prediction_get, 17, 16},
      {ae_np_input_prediction_set, ae_np_input_prediction_get, 0, 2},
  };
  for (const auto &c : cases) {
    // The setter reports success even when it changes the value: a delay of 25 is stored as 20, a
    // prediction of 0 as 2.
    EXPECT_EQ(c.set(nullptr, c.given), 0);
    EXPECT_EQ(c.get(nullptr), c.stored) << c.given;
  }
}

TEST(NetplaySettings, SwitchesThatCannotApplyStayOff) {
  g_force_digital_pads = 1;
  ae_np_multitap_analog_set(nullptr, 1);
  // The refused switch is stored as 0, not merely hidden by the getter.
  EXPECT_EQ(g_lnch.multitap_analog, 0);
  EXPECT_EQ(ae_np_multitap_analog_get(nullptr), 0);
  g_force_digital_pads = 0;
  ae_np_multitap_analog_set(nullptr, 1);
  EXPECT_EQ(ae_np_multitap_analog_get(nullptr), 1);

  // Starting from 0 shows that the setter leaves the switch alone in a LAN room.
  g_lnch.force_turn = 0;
  g_lnch.hosting_lan = true;
  ae_np_force_turn_set(nullptr, 1);
  EXPECT_EQ(ae_np_force_turn_get(nullptr), 0) << "a LAN room has no relay";
  g_lnch.hosting_lan = false;
  ae_np_force_turn_set(nullptr, 1);
  EXPECT_EQ(ae_np_force_turn_get(nullptr), 1);
  ae_np_force_turn_set(nullptr, 0);
}

TEST(NetplaySettings, RoomCapabilitiesFollowTheSettings) {
  // Written straight to the field, 30 bypasses the setter's clamp, so the capabilities must limit
  // it to 20 themselves.
  g_lnch.lobby_input_delay = 30;
  g_lnch.lobby_input_prediction = 9;
  g_lnch.rollback = 0;
  g_lnch.multitap_analog = 1;
  PsxLobbyMatchCaps c = ae_netplay_caps_from_settings(nullptr);
  EXPECT_EQ(c.present, 1);
  EXPECT_EQ(c.aspect_num, 4);
  EXPECT_EQ(c.aspect_den, 3);
  EXPECT_EQ(c.input_delay, 20);
  EXPECT_EQ(c.input_prediction, 9);
  EXPECT_EQ(c.rollback, 0);
  EXPECT_EQ(c.multitap_analog, 1);
  // Aspect 3 gives 4:3, the same as 0.
  const struct { int aspect, num, den; } aspects[] = {{0, 4, 3}, {1, 16, 9}, {2, 21, 9}, {3, 4, 3}};
  for (const auto &a : aspects) {
    // The zeroed record has multitap off while g_lnch has it on, so the 0 expected below proves
    // which one is read.
    PelmoraLauncherCSettings s{};
    s.aspect = a.aspect;
    s.skip_fmv = 1;
    c = ae_netplay_caps_from_settings(&s);
    EXPECT_EQ(c.aspect_num, a.num) << a.aspect;
    EXPECT_EQ(c.aspect_den, a.den) << a.aspect;
    EXPECT_EQ(c.auto_skip_fmv, 1);
    EXPECT_EQ(c.multitap_analog, 0) << "the record's switch, not the adapter's";
  }
  g_lnch.lobby_input_delay = 6;
  g_lnch.lobby_input_prediction = 10;
  g_lnch.rollback = 1;
}

}  // namespace
