// Start-up of precise geometry: the GTE and GPU hooks, geometry correction,
// perspective texturing and CPU mode from "game.toml" and the settings over
// it, the tolerance from "game.toml", each with its environment override.
#ifndef MORV_FRONTEND_STARTUP_PGXP_H
#define MORV_FRONTEND_STARTUP_PGXP_H

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}  // namespace MorvathenV4

struct GeometryChoices {
  bool geometry_correction = false;
  bool perspective_texturing = false;
  bool cpu_mode = false;   // the CPU-side vertex tracker
  double tolerance = 0.5;  // pixels a tracked vertex may stray from the GTE's
};

// From their sources (`game` null without a game configuration, `settings`
// without a settings file); nothing applied.
GeometryChoices geometry_choices_resolve(const MorvathenV4::RuntimeConfig *game,
                                         const MorvathenV4::UserSettings *settings);

// Into the GTE, the GPU and the tracker; said on standard output when a
// correction is on.
void apply_precise_geometry(const GeometryChoices &choices);

#endif
