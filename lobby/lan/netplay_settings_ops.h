/* The adapter's netplay settings as operations of the launcher's table:
   input delay (2..20), prediction (2..16) and the match switches. A LAN room
   uses them directly; an online room's host sends them as the room's match
   capabilities, and the others read the room's. Launcher thread only. */
#ifndef MORV_LOBBY_LAN_NETPLAY_SETTINGS_OPS_H
#define MORV_LOBBY_LAN_NETPLAY_SETTINGS_OPS_H

#include "lobby/online/psx_lobby_caps.h"

/* Every pad is digital: multitap analog stays off. */
extern int g_force_digital_pads;

/* The adapter's settings over the rules of `caps` (delay, prediction, the
   switches), marked present. */
void ae_np_caps_apply_rules(PsxLobbyMatchCaps *caps);
/* The room's capabilities with the adapter's settings, sent to the room. */
void ae_np_push_match_caps();

int ae_np_input_delay_get(void *user);
int ae_np_input_delay_set(void *user, int frames);
int ae_np_input_prediction_get(void *user);
int ae_np_input_prediction_set(void *user, int frames);
int ae_np_rollback_get(void *user);
int ae_np_rollback_set(void *user, int on);
int ae_np_force_turn_get(void *user);
int ae_np_force_turn_set(void *user, int on);
int ae_np_force_input_relay_get(void *user);
int ae_np_force_input_relay_set(void *user, int on);
int ae_np_multitap_analog_get(void *user);
int ae_np_multitap_analog_set(void *user, int on);
int ae_np_guest_memcard_get(void *user);

#endif
