/* The PlayStation host's netplay operation table for the launcher: LAN
   rooms through the LAN lobby, everything else through the online client. */
#ifndef MORV_FRONTEND_NETPLAY_TABLE_H
#define MORV_FRONTEND_NETPLAY_TABLE_H

#include "launcher/launcher_netplay_table.h"

const PelmoraLauncherCNetplayCallbacks *ae_psx_netplay_table();

#endif
