/* The display panel's shader row: the presets found under "assets/shaders"
   beside the executable (".glsl" and ".glslp", folders and files whose name
   starts with "_" or "." left out), any file picked, or none. */
#ifndef MORV_LAUNCHER_SCREENS_SHADER_PRESETS_H
#define MORV_LAUNCHER_SCREENS_SHADER_PRESETS_H

#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

struct ShaderPresetEntry {
  std::string name; /* "crt/royale_fast.glslp" shows as "Crt Royale Fast" */
  std::string path; /* the file's full path, "/" separated */
};

extern std::vector<ShaderPresetEntry> g_shader_presets;

/* The list again from the folder `root` (default: the executable's
   "assets/shaders"), sorted by name; what was found before an error stays. */
void refresh_shader_presets(const char *root = nullptr);
/* Whether `selected` names the entry's file: as it is, or resolved beside
   the executable; never for an empty or null selection. */
bool shader_path_matches(const std::string &entry_path, const char *selected);
void draw_shader_row(LauncherModel *model, const LauncherTheme &theme);

#endif
