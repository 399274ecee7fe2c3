/* Which mod features and packages the launcher shows, over the host's mod
   operation table: a hidden feature is concealed while the provider hides
   hidden features; otherwise it is listed only while it is on. */
#ifndef MORV_LAUNCHER_LAUNCHER_MODS_H
#define MORV_LAUNCHER_LAUNCHER_MODS_H

#include <stddef.h>

#include "mods/mod_launcher_provider.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the feature is hidden and the provider hides hidden features. */
int launcher_mod_feature_concealed(const PelmoraLauncherCModProvider *provider,
                                   const PelmoraLauncherCModFeature *feature);
/* 0 for a null record; a visible feature is listed, a hidden one only
   while hiding is off and it is enabled. */
int launcher_mod_feature_listed(const PelmoraLauncherCModProvider *provider, const PelmoraLauncherCModFeature *feature);
/* The features launcher_mod_feature_listed lists (0 without the operations). */
int launcher_mod_listed_feature_count(const PelmoraLauncherCModProvider *provider);
/* 1 when some listed feature is enabled and takes 3D-camera input. */
int launcher_mod_camera_feature_on(const PelmoraLauncherCModProvider *provider);
/* The lobby header's status: "LOBBY" without a provider, else the listed
   features that are on ("Mods: vanilla match" when none, "Mods: NAME" for
   one, "Mods: NAME +N more" for more). */
void launcher_mod_lobby_status(const PelmoraLauncherCModProvider *provider, char *out, size_t size);
/* 0 only when hiding is on and the package has features, all hidden. */
int launcher_mod_package_listed(const PelmoraLauncherCModProvider *provider, const char *package_id);

#ifdef __cplusplus
}
#endif

#endif
