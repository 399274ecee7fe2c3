/* The pictures the launcher screens draw, read from "assets/img/" beside
   the executable before the first frame and freed after the last; a
   picture that cannot be read stays absent (id 0). The country-flag sheet
   "assets/img/flags.png" goes to the emoji sprites. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_PICTURES_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_PICTURES_H

#include <string>

#include "launcher/window/launcher_texture.h"

/* The disc verdict badges of the game panel. */
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;

/* `name` itself when it is absolute, else joined to the executable's directory
   (backslashes read as slashes); asset("") is that directory. */
std::string asset(const char *name);

void launcher_pictures_load(void);
void launcher_pictures_free(void);

#endif
