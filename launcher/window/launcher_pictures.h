/* The pictures the launcher screens draw, read from "assets/img/" beside
   the executable before the first frame and freed after the last; a
   picture that cannot be read stays absent (id 0). The country-flag sheet
   "assets/img/flags.png" goes to the emoji sprites. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_PICTURES_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_PICTURES_H

#include <string>

#include "launcher/launcher_model.h"
#include "launcher/window/launcher_texture.h"

/* The game panel's cover. */
extern LauncherTexture g_boxart;
/* The transfer-pak panel's empty pak and cartridges (empty, red, blue,
   yellow, green); read only for profiles with controller-pak ports. */
extern LauncherTexture g_tpak, g_cart[5];
/* The controller pictures of the player panels (plain, analog, digital). */
extern LauncherTexture g_pad, g_pad_analog, g_pad_digital;
/* The header's brand mark and word mark. */
extern LauncherTexture g_brand, g_wordmark;
/* The disc verdict badges of the game panel. */
extern LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
/* The memory-card slots' card. */
extern LauncherTexture g_memcard;

/* `name` itself when it is absolute, else joined to the executable's directory
   (backslashes read as slashes); asset("") is that directory. */
std::string asset(const char *name);

/* The cover's file: the host's box-art path, else "assets/img/boxart.tga",
   a relative one under the executable's directory. */
std::string launcher_boxart_path(const LauncherModel *model);

/* True when the TGA at `path` has 32 bits a pixel (its own alpha); the
   controller picture is colour-keyed otherwise. */
bool launcher_picture_has_alpha(const char *path);

/* The cover the host names (else the shipped one) and the pictures the
   model's profile names (the defaults without one). */
void launcher_pictures_load(const LauncherModel *model);
void launcher_pictures_free(void);

#endif
