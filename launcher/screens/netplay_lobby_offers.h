/* The lobby page's memory-card and BIOS offers: the local card offered each
   frame, P2's card icon with its switches, the seat's BIOS tooltip, and the
   lines under the seats on P2's card and the session's BIOS. */
#ifndef MORV_LAUNCHER_SCREENS_NETPLAY_LOBBY_OFFERS_H
#define MORV_LAUNCHER_SCREENS_NETPLAY_LOBBY_OFFERS_H

#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay_table.h"
#include "launcher/screens/launcher_theme.h"

/* The profile plays from memory cards (the offers apply). */
bool np_offers_apply(const LauncherModel *model);
/* Slot 1's card as the settings have it: enabled and, once inspected, a
   formatted card. */
int np_local_card_offered(const LauncherModel *model);
/* Once per frame: the local memory-card offer, the share choice kept. */
void np_offer_local_memcard(LauncherModel *model, const PelmoraLauncherCNetplayCallbacks *table);
/* After P2's name: the memory-card icon, clicked by P2 to share its card or
   by the host to allow guest cards. */
void np_draw_p2_memcard_icon(LauncherModel *model, const LauncherTheme &theme,
                             const PelmoraLauncherCNetplayCallbacks *table, const PelmoraLauncherCNetplayMember &p2,
                             bool local_is_host);
/* Over a player's status: the member's BIOS offer. */
void np_bios_offer_tooltip(const PelmoraLauncherCNetplayMember &member);
/* Under the seats: P2's card as slot 2 and the BIOS the session will use;
   `seats` and `present` hold `slots` rows by wire seat. */
void np_draw_offer_lines(const LauncherModel *model, const LauncherTheme &theme,
                         const PelmoraLauncherCNetplayCallbacks *table, const PelmoraLauncherCNetplayMember *seats,
                         const bool *present, int slots);

#endif
