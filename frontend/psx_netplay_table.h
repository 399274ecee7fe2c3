/* The PlayStation host's netplay operation table: the LAN lobby when this
   launcher hosts or joined one, else the online lobby client. */
#ifndef MORV_FRONTEND_PSX_NETPLAY_TABLE_H
#define MORV_FRONTEND_PSX_NETPLAY_TABLE_H

#include "launcher/launcher_netplay_table.h"

/* The table, its slots filled (the same record on every call). */
const PelmoraLauncherCNetplayCallbacks *psx_netplay_table(void);

#endif
