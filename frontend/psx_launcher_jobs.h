/* The PlayStation host's setup jobs in the launcher's game information: the
   disc-dump conversion, and preparing a BIOS module when this install can
   build one and no generate host is present. */
#ifndef MORV_FRONTEND_PSX_LAUNCHER_JOBS_H
#define MORV_FRONTEND_PSX_LAUNCHER_JOBS_H

#include "launcher/launcher_records.h"

/* Before the generate host adds its callbacks; only for a game with a
   disc-data folder (`disc_data_folder` not empty). */
void psx_launcher_offer_disc_conversion(PelmoraLauncherCGameInfo *gi, const char *disc_data_folder);
/* After it: the BIOS-prepare job for the executable's folder `exe_dir`. */
void psx_launcher_offer_bios_prepare(PelmoraLauncherCGameInfo *gi, const char *exe_dir);

#endif
