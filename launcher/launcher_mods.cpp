/*
 * Decides which features and packages of a mod provider the launcher shows, and sums up the active
 * ones in a line of text. The provider is reached through callbacks that take its user_data, and
 * nothing is cached, so each call asks again. One visibility rule, launcher_mod_feature_listed,
 * serves the count, the camera check and the status line; packages have a rule of their own.
 */
#include "launcher/launcher_mods.h"

#include <cstdio>
#include <cstring>

namespace {

// Checked before either callback is used, since a provider may come without them.
bool has_features(const PelmoraLauncherCModProvider *p) {
  return p && p->feature_count && p->feature_get;
}

}  // namespace

extern "C" int launcher_mod_feature_concealed(const PelmoraLauncherCModProvider *provider,
                                              const PelmoraLauncherCModFeature *feature) {
  if (!provider || !feature) return 0;
  return feature->hidden && provider->hide_hidden_features ? 1 : 0;
}

// A hidden feature shows only while enabled, and not even then if the provider hides such
// features. A null provider counts as not hiding them.
extern "C" int launcher_mod_feature_listed(const PelmoraLauncherCModProvider *provider,
                                           const PelmoraLauncherCModFeature *feature) {
  if (!feature) return 0;
  if (!feature->hidden) return 1;
  if (provider && provider->hide_hidden_features) return 0;
  return feature->enabled ? 1 : 0;
}

extern "C" int launcher_mod_listed_feature_count(const PelmoraLauncherCModProvider *provider) {
  if (!has_features(provider)) return 0;
  const int n = provider->feature_count(provider->user_data);
  int listed = 0;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModFeature f;
    // Zeroed so that fields the callback leaves alone read as 0.
    std::memset(&f, 0, sizeof f);
    if (provider->feature_get(provider->user_data, i, &f) && launcher_mod_feature_listed(provider, &f)) listed++;
  }
  return listed;
}

extern "C" int launcher_mod_camera_feature_on(const PelmoraLauncherCModProvider *provider) {
  if (!has_features(provider)) return 0;
  const int n = provider->feature_count(provider->user_data);
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    if (provider->feature_get(provider->user_data, i, &f) && launcher_mod_feature_listed(provider, &f) && f.enabled &&
        f.camera_controls)
      return 1;
  }
  return 0;
}

extern "C" void launcher_mod_lobby_status(const PelmoraLauncherCModProvider *provider, char *out, size_t size) {
  if (!out || size == 0) return;
  if (!provider) {
    std::snprintf(out, size, "LOBBY");
    return;
  }
  // Without callbacks the count is 0, which ends in the vanilla text.
  const int n = has_features(provider) ? provider->feature_count(provider->user_data) : 0;
  int on = 0;
  PelmoraLauncherCModFeature first;
  std::memset(&first, 0, sizeof first);
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    if (!provider->feature_get(provider->user_data, i, &f) || !f.enabled || !launcher_mod_feature_listed(provider, &f))
      continue;
    // Keeps the first active feature for its name while counting them all: three active with "Fog"
    // first give "Mods: Fog +2 more".
    if (on++ == 0) first = f;
  }
  if (on == 0)
    std::snprintf(out, size, "Mods: vanilla match");
  else if (on == 1)
    std::snprintf(out, size, "Mods: %s", first.name);
  else
    std::snprintf(out, size, "Mods: %s +%d more", first.name, on - 1);
}

// Listed unless the provider hides hidden features and the package has at least one feature, all
// of them hidden. One visible feature settles it at once.
extern "C" int launcher_mod_package_listed(const PelmoraLauncherCModProvider *provider, const char *package_id) {
  if (!has_features(provider) || !package_id || !provider->hide_hidden_features) return 1;
  const int n = provider->feature_count(provider->user_data);
  bool any = false;
  for (int i = 0; i < n; i++) {
    PelmoraLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    if (!provider->feature_get(provider->user_data, i, &f) || std::strcmp(f.package_id, package_id) != 0) continue;
    if (!f.hidden) return 1;
    any = true;
  }
  // No matching feature was found if any is still false, so the package stays listed.
  return any ? 0 : 1;
}
