/* The Mods view: the installed packages page and the features page with
   their option widgets, drawn over the host's mod operation table. Every
   change goes to the provider at once; the game sees it at the next PLAY. */
#ifndef MORV_LAUNCHER_SCREENS_MOD_PAGES_H
#define MORV_LAUNCHER_SCREENS_MOD_PAGES_H

#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

/* The view's body: the ROM-patch box when the host offers patches, the
   packages that could not be loaded, the Features / Installed packages
   switch and the page. */
void draw_mods_view(LauncherModel *model, const LauncherTheme &theme);
/* Whether the provider offers the feature view (every feature_* operation
   the features page needs). */
bool mod_provider_has_feature_view(const PelmoraLauncherCModProvider *provider);
void draw_mod_packages(LauncherModel *model, const LauncherTheme &theme);
void draw_mod_features(LauncherModel *model, const LauncherTheme &theme);

/* The provider's last error into `mod_message`, else "The mod operation failed.". */
void mod_note_error(LauncherModel *model);
/* "by: " and the author text with each link's label drawn as its link. */
void draw_linkified_mod_author(const char *author, const PelmoraLauncherCModAuthorLink *links, int link_count,
                               const LauncherTheme &theme);
/* A text link that opens `url` in the browser (http and https only). */
void draw_mod_link(const char *label, const char *url, const LauncherTheme &theme);
/* The "Install .ext" button; the picked archive goes to the provider's
   install, after an Install / Cancel question when it replaces a package the
   game ships. */
void draw_mod_install_button(LauncherModel *model);
/* A picked archive: installed at once, or held in mod_install_pending with
   its question when it replaces a shipped package. */
void mod_install_picked(LauncherModel *model, const char *path);
/* The answer to the held archive's question: Install installs it, Cancel
   installs nothing and says so in mod_message. */
void mod_install_answer(LauncherModel *model, bool install);

/* Case-blind substring search of the package's name, id, author and
   description (empty query: a match). */
bool mod_text_matches(const char *query, const PelmoraLauncherCModPackage &package);
/* The same over a feature's texts and its maturity word. */
bool mod_feature_text_matches(const char *query, const PelmoraLauncherCModFeature &feature);
/* List order: group, name, package id, id (byte order). */
bool mod_feature_less(const PelmoraLauncherCModFeature &a, const PelmoraLauncherCModFeature &b);
/* Every feature that is not concealed on or off; the first failure puts
   the switched ones back and reports. */
void set_all_mod_features(LauncherModel *model, bool enable);

/* One feature option row; a change goes to feature_set_option. */
void draw_mod_feature_option(LauncherModel *model, const PelmoraLauncherCModFeature &feature,
                             const PelmoraLauncherCModOption &option);
/* One package option row (providers without the feature view); a change
   goes to set_option. */
void draw_mod_package_option(LauncherModel *model, const PelmoraLauncherCModPackage &package,
                             const PelmoraLauncherCModOption &option);
/* Option widgets: true when the user finished a change, its text in `buf`. */
bool draw_mod_text_option(const PelmoraLauncherCModOption &option, char *buf, size_t size);
bool draw_mod_integer_option(const PelmoraLauncherCModOption &option, char *buf, size_t size);
/* The integer a stored value shows: parsed base 10 (`min` when it does not
   parse) and held within min..max (a max below min gives min). */
int64_t mod_integer_shown(const char *value, int64_t min, int64_t max);
/* A finished edit: held within min..max, then down onto the step grid from min. */
int64_t mod_integer_commit(int64_t value, int64_t min, int64_t max, int64_t step);

#endif
