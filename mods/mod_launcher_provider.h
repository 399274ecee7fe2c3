/* The launcher's one table of mod operations and the fixed-size records it
   fills: the launcher lists, installs, removes, selects, configures and
   commits mods through it and never sees the package manager. Texts are cut
   to their array less one byte and always end with a NUL. */
#ifndef MORV_MODS_MOD_LAUNCHER_PROVIDER_H
#define MORV_MODS_MOD_LAUNCHER_PROVIDER_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelmoraLauncherCModAuthorLink {
  char name[64];
  char url[256];
} PelmoraLauncherCModAuthorLink;

typedef struct PelmoraLauncherCModPackage {
  char id[96];
  char version[32];
  char name[128];
  char author[96];
  PelmoraLauncherCModAuthorLink author_links[8];
  int author_link_count;
  char description[512];
  char license[64];
  char source_name[128];
  char source_url[256];
  char diagnostic[256];
  int enabled;
  int option_count;
  int removable;
  int has_diagnostic;
} PelmoraLauncherCModPackage;

typedef struct PelmoraLauncherCModVersion {
  char version[32];
  int selected;
  int removable;
} PelmoraLauncherCModVersion;

/* type: 0 boolean, 1 choice, 2 integer. */
typedef struct PelmoraLauncherCModOption {
  char id[96];
  char label[128];
  char description[512];
  char group[96];
  char value[128];
  char default_value[128];
  int type;
  int64_t min;
  int64_t max;
  int64_t step;
  int choice_count;
  int disabled;
} PelmoraLauncherCModOption;

typedef struct PelmoraLauncherCModChoice {
  char value[128];
  char label[128];
} PelmoraLauncherCModChoice;

/* channel: 0 stable, 1 experimental, 2 developer. */
typedef struct PelmoraLauncherCModFeature {
  char id[96];
  char package_id[96];
  char package_version[32];
  char package_name[128];
  char name[128];
  char author[96];
  PelmoraLauncherCModAuthorLink author_links[8];
  int author_link_count;
  char description[512];
  char source_name[128];
  char source_url[256];
  char group[96];
  char diagnostic[256];
  int enabled;
  int option_count;
  int has_diagnostic;
  int camera_controls;
  int hidden;
  int channel;
} PelmoraLauncherCModFeature;

/* package and feature: the other side as seen from the queried pair. */
typedef struct PelmoraLauncherCModDiagnostic {
  int severity;
  char location[192];
  char message[512];
  char package[96];
  char feature[96];
} PelmoraLauncherCModDiagnostic;

typedef struct PelmoraLauncherCModResource {
  char id[96];
  char label[128];
  char description[512];
  char path[1024];
  char status[256];
  char file_patterns[128];
  char file_description[128];
  int required;
  int valid;
  char format[64];
} PelmoraLauncherCModResource;

/* A package the catalog found but could not load: its name and why. */
typedef struct PelmoraLauncherCModLoadFailure {
  char name[128];
  char message[512];
} PelmoraLauncherCModLoadFailure;

/* Every operation takes user_data first and ignores it. Fills return 1 and
   zero the record first; 0 leaves it untouched. Mutations return 1 or 0 with
   the reason in error(). */
typedef struct PelmoraLauncherCModProvider {
  void *user_data;
  int (*package_count)(void *);
  int (*package_get)(void *, int index, PelmoraLauncherCModPackage *out);
  int (*option_get)(void *, const char *package, int index, PelmoraLauncherCModOption *out);
  int (*choice_get)(void *, const char *package, const char *option, int index, PelmoraLauncherCModChoice *out);
  int (*version_count)(void *, const char *package);
  int (*version_get)(void *, const char *package, int index, PelmoraLauncherCModVersion *out);
  int (*install)(void *, const char *archive);
  int (*remove)(void *, const char *package, const char *version);
  int (*enable)(void *, const char *package, int enabled);
  int (*select)(void *, const char *package, const char *version);
  int (*set_option)(void *, const char *package, const char *option, const char *value);
  int (*commit)(void *, const char *disc);
  const char *(*error)(void *);
  int (*feature_count)(void *);
  int (*feature_get)(void *, int index, PelmoraLauncherCModFeature *out);
  int (*feature_option_get)(void *, const char *package, const char *feature, int index,
                            PelmoraLauncherCModOption *out);
  int (*feature_choice_get)(void *, const char *package, const char *feature, const char *option, int index,
                            PelmoraLauncherCModChoice *out);
  int (*feature_enable)(void *, const char *package, const char *feature, int enabled);
  int (*feature_set_option)(void *, const char *package, const char *feature, const char *option, const char *value);
  int (*diagnostic_count)(void *, const char *package, const char *feature);
  int (*diagnostic_get)(void *, const char *package, const char *feature, int index,
                        PelmoraLauncherCModDiagnostic *out);
  const char *install_extension;
  const char *install_description;
  int (*commit_netplay)(void *, const char *ignored);
  int (*feature_resource_count)(void *, const char *package, const char *feature);
  int (*feature_resource_get)(void *, const char *package, const char *feature, int index,
                              PelmoraLauncherCModResource *out);
  int (*feature_resource_set_path)(void *, const char *package, const char *feature, const char *resource,
                                   const char *path);
  /* Optional: the packages that could not be loaded. */
  int (*load_failure_count)(void *);
  int (*load_failure_get)(void *, int index, PelmoraLauncherCModLoadFailure *out);
  int hide_hidden_features;
  /* Optional: 1, with the archive's package id and name in `out`, when
     installing the archive would replace a package the game ships; 0
     otherwise, an unreadable archive included (install then says why). */
  int (*install_replaces_shipped)(void *, const char *archive, PelmoraLauncherCModPackage *out);
} PelmoraLauncherCModProvider;

PelmoraLauncherCModProvider *mod_runtime_launcher_provider(void);
void mod_runtime_set_hide_hidden_features(bool hide);

#ifdef __cplusplus
}
#endif

#endif
