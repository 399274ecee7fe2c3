/*
 * Answers the launcher's reads and writes of the netplay settings from two sources, the choices
 * kept in g_lnch and the capabilities of an online room. Getters prefer the room's values once
 * those are marked present, and fall back to g_lnch outside a room or in a LAN role. A setter
 * stores into g_lnch first; if this player hosts an online room, the complete rule set is then
 * pushed to it.
 */
#include "lobby/lan/netplay_settings_ops.h"

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_state.h"
#include "lobby/lan/launcher_handoff_session.h"
#include "lobby/online/psx_lobby.h"

int g_force_digital_pads = 0;

namespace {

bool lan_role() {
  return g_lnch.hosting_lan || g_lnch.joined_lan;
}

// The online room's capabilities when this player sits in one, else null.
const PsxLobbyMatchCaps *room_caps() {
  if (lan_role() || !psx_lobby_in_lobby()) return nullptr;
  const PsxLobbyMatchCaps *c = psx_lobby_match_caps();
  return c && c->present ? c : nullptr;
}

// A setter's last step: the online room's host sends the new rules.
int changed() {
  // The push reads g_lnch, so a setter must store its value before calling this. An online guest's
  // change stays local, and its getters go on showing the room's value.
  if (!lan_role() && psx_lobby_in_lobby() && psx_lobby_is_host()) ae_np_push_match_caps();
  return 0;
}

// `adapter` is this player's own switch, used when no room capabilities apply; either source comes
// out as 0 or 1.
int flag(const int adapter, int PsxLobbyMatchCaps::*field) {
  const PsxLobbyMatchCaps *c = room_caps();
  return c ? c->*field != 0 : adapter != 0;
}

}  // namespace

void ae_np_caps_apply_rules(PsxLobbyMatchCaps *c) {
  c->present = 1;
  c->input_delay = ae_np_clamp(g_lnch.lobby_input_delay, 2, 20);
  c->input_prediction = ae_np_clamp(g_lnch.lobby_input_prediction, 2, 16);
  c->force_input_relay = g_lnch.force_input_relay ? 1 : 0;
  c->force_turn = g_lnch.force_turn ? 1 : 0;
  c->rollback = g_lnch.rollback ? 1 : 0;
  c->multitap_analog = g_lnch.multitap_analog ? 1 : 0;
  c->guest_memcard = g_lnch.guest_memcard ? 1 : 0;
}

void ae_np_push_match_caps() {
  const PsxLobbyMatchCaps *room = psx_lobby_match_caps();
  PsxLobbyMatchCaps c{};
  if (room && room->present) {
    // Starting from a copy of the room's record keeps the fields that the rules do not cover, such
    // as the aspect.
    c = *room;
  } else {
    c.aspect_num = 4;
    c.aspect_den = 3;
  }
  ae_np_caps_apply_rules(&c);
  psx_lobby_set_match_caps(&c);
}

int ae_np_input_delay_get(void *) {
  const PsxLobbyMatchCaps *c = room_caps();
  return ae_np_clamp(c ? c->input_delay : g_lnch.lobby_input_delay, 2, 20);
}

int ae_np_input_delay_set(void *, int frames) {
  // Out-of-range requests are clamped, not refused: 25 is stored as 20, and 1 as 2.
  g_lnch.lobby_input_delay = ae_np_clamp(frames, 2, 20);
  return changed();
}

int ae_np_input_prediction_get(void *) {
  const PsxLobbyMatchCaps *c = room_caps();
  return ae_np_clamp(c ? c->input_prediction : g_lnch.lobby_input_prediction, 2, 16);
}

int ae_np_input_prediction_set(void *, int frames) {
  g_lnch.lobby_input_prediction = ae_np_clamp(frames, 2, 16);
  return changed();
}

int ae_np_rollback_get(void *) {
  return flag(g_lnch.rollback, &PsxLobbyMatchCaps::rollback);
}

int ae_np_rollback_set(void *, int on) {
  g_lnch.rollback = on != 0;
  return changed();
}

int ae_np_force_turn_get(void *) {
  return flag(g_lnch.force_turn, &PsxLobbyMatchCaps::force_turn);
}

int ae_np_force_turn_set(void *, int on) {
  if (lan_role()) return 0;  // a LAN match has no relay
  g_lnch.force_turn = on != 0;
  return changed();
}

int ae_np_force_input_relay_get(void *) {
  return flag(g_lnch.force_input_relay, &PsxLobbyMatchCaps::force_input_relay);
}

int ae_np_force_input_relay_set(void *, int on) {
  g_lnch.force_input_relay = on != 0;
  return changed();
}

int ae_np_multitap_analog_get(void *) {
  // The digital-pad override wins even over a room whose capabilities allow analog.
  return g_force_digital_pads ? 0 : flag(g_lnch.multitap_analog, &PsxLobbyMatchCaps::multitap_analog);
}

int ae_np_multitap_analog_set(void *, int on) {
  g_lnch.multitap_analog = on && !g_force_digital_pads;
  return changed();
}

int ae_np_guest_memcard_get(void *) {
  // A LAN guest reads lan_guest_memcard_allow instead of its own switch, which only counts when it
  // hosts.
  if (g_lnch.joined_lan) return g_lnch.lan_guest_memcard_allow;
  if (g_lnch.hosting_lan) return g_lnch.guest_memcard;
  return flag(g_lnch.guest_memcard, &PsxLobbyMatchCaps::guest_memcard);
}
