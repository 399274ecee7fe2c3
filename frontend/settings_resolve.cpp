#include "frontend/settings_resolve.h"

bool settings_resolve(const SettingSources &sources, ResolvedSettings &out) {
  out = ResolvedSettings{};
  out.options = sources.command_line;
  if (sources.game) startup_apply_game(*sources.game, out.values);
  if (sources.user) startup_apply_settings(*sources.user, out.options, out.values);
  out.video = video_choices_resolve(sources.game ? &sources.game->runtime : nullptr, sources.user);
  return startup_apply_command_line(out.options, sources.exe_dir, out.values);
}
