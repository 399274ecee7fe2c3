/*
 * Defines the one launcher session record that the LAN code shares.
 */
#include "lobby/lan/launcher_handoff_session.h"

LauncherSession g_lnch;
