/* What a read-only program folder means for the user, said in the launcher
   and on the on-screen display: where the choices are kept instead, that
   they cannot be kept, and which memory cards cannot be saved. */
#ifndef MORV_FRONTEND_READ_ONLY_INSTALL_H
#define MORV_FRONTEND_READ_ONLY_INSTALL_H

#include <string>

#include "config/settings_location.h"
#include "launcher/launcher_settings.h"

/* The launcher's note for `where` and the cards of `s`; empty when all is
   saved where the user expects. */
std::string read_only_install_note(const MorvathenV4::SettingsLocation &where, const PelmoraLauncherCSettings &s);
/* The same, shortened for the on-screen display, shown as the game starts
   (`written`: PLAY saved the choices). */
void read_only_install_osd(const MorvathenV4::SettingsLocation &where, bool written, const PelmoraLauncherCSettings &s);

#endif
